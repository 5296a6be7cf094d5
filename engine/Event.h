#pragma once
// A moment that others may hear of: a list of listeners, called in the order they subscribed.
//   - AddListener(fn): any callable, heard until RemoveListener(id).
//   - AddListener(owner, fn): also dropped for good once `owner` (a scene object or component) is
//     destroyed, so a listener never runs on behalf of something that is gone.
//   - AddListener(target, &Type::Method): a call bound to a scene component; dropped once it is gone,
//     and pointed at the copy when the object tree holding the target is cloned (Remap), so a cloned
//     button calls its own copy of the handler.
//   - AddScopedListener(fn): heard for as long as the returned handle lives (for owners that are not
//     scene objects); the handle may safely outlive the event.
//
// While the event runs, listeners may subscribe, unsubscribe, fire the event again or destroy it:
//   - a listener added during a run is first called by the next Invoke;
//   - a listener removed (or whose owner is destroyed) during a run is not called again, not even
//     later in the same run;
//   - an Invoke from inside a listener runs the listeners in force at its start, then the outer run
//     carries on where it was;
//   - when a listener destroys the event, the run stops after that listener.
// Main thread only, like everything the scene holds.
#include <cstddef>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/Object.h"

namespace engine {

// Unsubscribes its listener when it goes; empty when default-made or moved from.
class ScopedListener {
 public:
  ScopedListener() = default;
  explicit ScopedListener(std::function<void()> remove) : remove_(std::move(remove)) {}
  ScopedListener(ScopedListener&& other) noexcept : remove_(std::exchange(other.remove_, nullptr)) {}
  ScopedListener& operator=(ScopedListener&& other) noexcept {
    if (this != &other) {
      Reset();
      remove_ = std::exchange(other.remove_, nullptr);
    }
    return *this;
  }
  ScopedListener(const ScopedListener&) = delete;
  ScopedListener& operator=(const ScopedListener&) = delete;
  ~ScopedListener() { Reset(); }

  void Reset() {
    if (auto remove = std::exchange(remove_, nullptr)) remove();
  }
  explicit operator bool() const { return bool(remove_); }

 private:
  std::function<void()> remove_;
};

template <class... Args>
class Event {
 public:
  using ListenerId = int;

  Event() = default;
  // A copy has its own list with the same listeners (a cloned widget's event, remapped afterwards).
  Event(const Event& other) : lastId_(other.lastId_) { CopyFrom(other); }
  Event& operator=(const Event& other) {
    if (this != &other) {
      Close();
      state_.reset();
      lastId_ = other.lastId_;
      CopyFrom(other);
    }
    return *this;
  }
  Event(Event&& other) noexcept : state_(std::move(other.state_)), lastId_(other.lastId_) {}
  Event& operator=(Event&& other) noexcept {
    if (this != &other) {
      Close();
      state_ = std::move(other.state_);
      lastId_ = other.lastId_;
    }
    return *this;
  }
  ~Event() { Close(); }

  ListenerId AddListener(std::function<void(Args...)> fn) {
    return Add(Entry{0, [fn = std::move(fn)](Object*, Args... a) { fn(a...); }, {}, false, false});
  }
  ListenerId AddListener(const Object* owner, std::function<void(Args...)> fn) {
    return Add(Entry{0, [fn = std::move(fn)](Object*, Args... a) { fn(a...); },
                     Ref<Object>(const_cast<Object*>(owner)), owner != nullptr, false});
  }
  template <class T>
  requires std::is_base_of_v<Object, T> ListenerId AddListener(T* target, void (T::*method)(Args...)) {
    return Add(Entry{0,
                     [method](Object* o, Args... a) {
                       if (T* t = dynamic_cast<T*>(o)) (t->*method)(a...);
                     },
                     Ref<Object>(target), true, true});
  }
  // Calls a method without the event's arguments (a button wired to a handler that takes none).
  template <class T>
  requires(std::is_base_of_v<Object, T> && sizeof...(Args) != 0) ListenerId
      AddListener(T* target, void (T::*method)()) {
    return Add(Entry{0,
                     [method](Object* o, Args...) {
                       if (T* t = dynamic_cast<T*>(o)) (t->*method)();
                     },
                     Ref<Object>(target), true, true});
  }
  [[nodiscard]] ScopedListener AddScopedListener(std::function<void(Args...)> fn) {
    const ListenerId id = AddListener(std::move(fn));
    return ScopedListener([weak = std::weak_ptr<State>(state_), id] {
      if (auto state = weak.lock()) Remove(*state, id);
    });
  }

  void RemoveListener(ListenerId id) {
    if (state_) Remove(*state_, id);
  }
  void RemoveAllListeners() {
    if (!state_) return;
    for (auto& e : state_->entries) e->removed = true;
    Compact(*state_);
  }
  // Listeners that would still be called (dropped ones not counted).
  int listenerCount() const {
    if (!state_) return 0;
    int n = 0;
    for (const auto& e : state_->entries)
      if (!e->removed && (!e->hasTarget || e->target.get())) ++n;
    return n;
  }

  void Invoke(Args... args) const {
    if (!state_) return;
    // Held for the whole run: a listener may destroy the event, and the list must outlive that.
    const std::shared_ptr<State> state = state_;
    struct Running {
      State& s;
      explicit Running(State& st) : s(st) { ++s.running; }
      ~Running() {
        if (--s.running == 0) Compact(s);
      }
    } running(*state);
    const size_t count = state->entries.size();
    for (size_t i = 0; i < count && !state->closed; ++i) {
      // A copy of the entry: listeners added meanwhile may move the list's storage.
      const std::shared_ptr<Entry> e = state->entries[i];
      if (e->removed) continue;
      if (!e->hasTarget) {
        e->call(nullptr, args...);
        continue;
      }
      if (Object* target = e->target.get()) {
        e->call(target, args...);
      } else {
        e->removed = true;  // its owner is gone: dropped for good
      }
    }
  }

  // After a clone: listeners bound to objects of the cloned tree call the copies.
  void Remap(const CloneMap& map) {
    if (!state_) return;
    for (auto& e : state_->entries)
      if (e->remappable) e->target.Remap(map);
  }

 private:
  struct Entry {
    ListenerId id;
    std::function<void(Object*, Args...)> call;
    Ref<Object> target;
    bool hasTarget;
    bool remappable;
    bool removed = false;
  };
  struct State {
    std::vector<std::shared_ptr<Entry>> entries;
    int running = 0;      // runs in progress (nested ones included)
    bool closed = false;  // the event was destroyed or replaced
  };

  ListenerId Add(Entry e) {
    if (!state_) state_ = std::make_shared<State>();
    if (state_->running == 0) Compact(*state_);
    const ListenerId id = e.id = ++lastId_;
    state_->entries.push_back(std::make_shared<Entry>(std::move(e)));
    return id;
  }
  static void Remove(State& state, ListenerId id) {
    for (auto& e : state.entries)
      if (e->id == id) e->removed = true;
    Compact(state);
  }
  // Drops removed entries and those whose owner is gone, unless a run is walking the list.
  static void Compact(State& state) {
    if (state.running > 0) return;
    std::erase_if(state.entries, [](const std::shared_ptr<Entry>& e) {
      return e->removed || (e->hasTarget && !e->target.get());
    });
  }
  void CopyFrom(const Event& other) {
    if (!other.state_) return;
    state_ = std::make_shared<State>();
    for (const auto& e : other.state_->entries)
      if (!e->removed) state_->entries.push_back(std::make_shared<Entry>(*e));
  }
  void Close() {
    if (state_) state_->closed = true;
  }

  std::shared_ptr<State> state_;
  ListenerId lastId_ = 0;
};

}  // namespace engine
