#pragma once
// An event of a UI widget (a click, a changed value) with its listeners.
//   - AddListener(target, &Type::Method): a call bound to a scene component. It is skipped once the
//     component is gone, and when the widget's object tree is cloned a target inside that tree is
//     pointed at its copy, so a cloned button calls its own copy of the handler.
//   - AddListener(fn): any callable; AddListener(owner, fn) also skips it once `owner` is gone.
// Listeners run in the order they were added; listeners added or removed while the event runs take
// effect from the next Invoke.
#include <functional>
#include <type_traits>
#include <vector>

#include "engine/Object.h"

namespace engine {

template <class... Args>
class UIEvent {
 public:
  using ListenerId = int;

  ListenerId AddListener(std::function<void(Args...)> fn) {
    return Add(Entry{0, [fn = std::move(fn)](Object*, Args... a) { fn(a...); }, {}, false, false});
  }
  ListenerId AddListener(const Object* owner, std::function<void(Args...)> fn) {
    Entry e{0, [fn = std::move(fn)](Object*, Args... a) { fn(a...); },
            Ref<Object>(const_cast<Object*>(owner)), owner != nullptr, false};
    return Add(std::move(e));
  }
  template <class T>
  requires std::is_base_of_v<Object, T> ListenerId AddListener(T* target, void (T::*method)(Args...)) {
    Entry e{0,
            [method](Object* o, Args... a) {
              if (T* t = dynamic_cast<T*>(o)) (t->*method)(a...);
            },
            Ref<Object>(target), true, true};
    return Add(std::move(e));
  }
  // Calls a method without the event's arguments (a button wired to a handler that takes none).
  template <class T>
  requires(std::is_base_of_v<Object, T> && sizeof...(Args) != 0) ListenerId
      AddListener(T* target, void (T::*method)()) {
    Entry e{0,
            [method](Object* o, Args...) {
              if (T* t = dynamic_cast<T*>(o)) (t->*method)();
            },
            Ref<Object>(target), true, true};
    return Add(std::move(e));
  }

  void RemoveListener(ListenerId id) {
    std::erase_if(entries_, [id](const Entry& e) { return e.id == id; });
  }
  void RemoveAllListeners() { entries_.clear(); }
  int listenerCount() const { return int(entries_.size()); }

  void Invoke(Args... args) const {
    std::vector<Entry> snapshot = entries_;
    for (const Entry& e : snapshot) {
      if (!e.hasTarget) {
        e.call(nullptr, args...);
        continue;
      }
      if (Object* t = e.target.get()) e.call(t, args...);
    }
  }

  // After a clone: listeners bound to objects of the cloned tree call the copies.
  void Remap(const CloneMap& map) {
    for (Entry& e : entries_)
      if (e.remappable) e.target.Remap(map);
  }

 private:
  struct Entry {
    ListenerId id;
    std::function<void(Object*, Args...)> call;
    Ref<Object> target;
    bool hasTarget;
    bool remappable;
  };
  ListenerId Add(Entry e) {
    ListenerId id = e.id = ++lastId_;
    entries_.push_back(std::move(e));
    return id;
  }

  std::vector<Entry> entries_;
  ListenerId lastId_ = 0;
};

}  // namespace engine
