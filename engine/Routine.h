#pragma once
// Routines: C++20 coroutines that a component starts and the engine resumes once per frame (or per
// fixed step) until they finish. Inside a routine:
//   co_await NextFrame{};                 // resume next frame, after Update
//   co_await WaitForSeconds{1.5f};        // scaled time (frozen at time scale 0)
//   co_await WaitForSecondsRealtime{1};   // unscaled time
//   co_await WaitUntil{[&] { return done; }};
//   co_await WaitForFixedUpdate{};        // resume right after the next fixed step
//   co_await OtherRoutine();              // run a nested routine to its end
// A routine stops when its owner component is destroyed or its object is deactivated, or when it is
// stopped by handle; a stopped routine never resumes, and its frame (with its locals) is destroyed.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace engine {

class Routine {
 public:
  struct promise_type {
    std::coroutine_handle<> continuation;

    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    auto final_suspend() noexcept {
      struct Final {
        bool await_ready() noexcept { return false; }
        std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
          auto c = h.promise().continuation;
          return c ? c : std::noop_coroutine();
        }
        void await_resume() noexcept {}
      };
      return Final{};
    }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      Release();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  ~Routine() { Release(); }

  bool valid() const { return bool(h_); }
  bool done() const { return !h_ || h_.done(); }
  Handle handle() const { return h_; }

  // Awaiting a routine runs it inside the awaiting one.
  bool await_ready() const noexcept { return done(); }
  std::coroutine_handle<> await_suspend(std::coroutine_handle<> parent) noexcept {
    h_.promise().continuation = parent;
    return h_;
  }
  void await_resume() noexcept {}

 private:
  void Release() {
    if (h_) h_.destroy();
    h_ = {};
  }
  Handle h_;
};

// What a suspended routine waits for; written by the awaitables below into the routine being resumed.
enum class WaitKind { None, NextFrame, ScaledSeconds, RealSeconds, Until, FixedUpdate };

namespace detail {
// Records the wait of the routine the engine is resuming right now.
void SetCurrentWait(WaitKind kind, double until, std::function<bool()> condition, std::coroutine_handle<> h);
}

struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> h) const { detail::SetCurrentWait(WaitKind::NextFrame, 0, {}, h); }
  void await_resume() const noexcept {}
};

struct WaitForSeconds {
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> h) const;
  void await_resume() const noexcept {}
};

struct WaitForSecondsRealtime {
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> h) const;
  void await_resume() const noexcept {}
};

// Goes on at once when the condition already holds; otherwise checks it every frame after Update.
struct WaitUntil {
  std::function<bool()> condition;
  bool await_ready() const { return condition(); }
  void await_suspend(std::coroutine_handle<> h) const {
    detail::SetCurrentWait(WaitKind::Until, 0, condition, h);
  }
  void await_resume() const noexcept {}
};

struct WaitWhile {
  std::function<bool()> condition;
  bool await_ready() const { return !condition(); }
  void await_suspend(std::coroutine_handle<> h) const {
    detail::SetCurrentWait(WaitKind::Until, 0, [c = condition] { return !c(); }, h);
  }
  void await_resume() const noexcept {}
};

struct WaitForFixedUpdate {
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> h) const { detail::SetCurrentWait(WaitKind::FixedUpdate, 0, {}, h); }
  void await_resume() const noexcept {}
};

// Identifies a started routine, for StopCoroutine. 0 is no routine.
struct Coroutine {
  uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
};

}  // namespace engine
