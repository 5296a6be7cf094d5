#pragma once
// The base of everything that lives in a scene (game objects and components), and `Ref<T>`, the weak
// checked handle through which one scene thing remembers another. A Ref reads as empty once its
// target is destroyed, so a stale reference is a null check, never a dangling pointer.
#include <memory>
#include <unordered_map>

namespace engine {

class Object {
 public:
  Object() : alive_(std::make_shared<bool>(true)) {}
  // A copy is a new object with its own identity.
  Object(const Object&) : alive_(std::make_shared<bool>(true)) {}
  Object& operator=(const Object&) = delete;
  virtual ~Object() { *alive_ = false; }

  std::weak_ptr<const bool> AliveToken() const { return alive_; }
  bool IsAlive() const { return *alive_; }

 protected:
  // Called by the engine when the object is destroyed (before its memory goes).
  void MarkDead() { *alive_ = false; }
  friend class Engine;

 private:
  std::shared_ptr<bool> alive_;
};

// Original → copy, filled while an object tree is cloned, so that references inside the tree can be
// pointed at the copies.
class CloneMap {
 public:
  void Add(const Object* from, Object* to) { map_[from] = to; }
  Object* Find(const Object* from) const {
    auto it = map_.find(from);
    return it == map_.end() ? nullptr : it->second;
  }

 private:
  std::unordered_map<const Object*, Object*> map_;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) : ptr_(target) {
    if (target) alive_ = target->AliveToken();
  }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.get())) {}

  T* get() const {
    if (!ptr_) return nullptr;
    auto a = alive_.lock();
    return (a && *a) ? ptr_ : nullptr;
  }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  void reset() {
    ptr_ = nullptr;
    alive_.reset();
  }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  bool operator==(const T* p) const { return get() == p; }
  bool operator==(std::nullptr_t) const { return get() == nullptr; }

  // Points the reference at the copy of its target when the target was part of a cloned tree.
  void Remap(const CloneMap& map) {
    if (Object* to = map.Find(get())) *this = Ref(dynamic_cast<T*>(to));
  }

 private:
  T* ptr_ = nullptr;
  std::weak_ptr<const bool> alive_;
};

}  // namespace engine
