#pragma once
// The single instance of a manager component: `static inline engine::InstanceSlot<SoundManager> instance;`
// and in Awake: `if (!instance.Claim(this)) return;` — a second copy destroys its own object.
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Object.h"

namespace engine {

template <class T>
class InstanceSlot {
 public:
  T* get() const { return ref_.get(); }
  T* operator->() const { return ref_.get(); }
  explicit operator bool() const { return bool(ref_); }
  bool operator==(const T* p) const { return ref_.get() == p; }

  // True when `self` is (now) the instance; false when another one exists, after destroying self's object.
  bool Claim(T* self) {
    if (T* existing = ref_.get(); existing && existing != self) {
      Destroy(self->gameObject());
      return false;
    }
    ref_ = Ref<T>(self);
    return true;
  }
  void Release(const T* self) {
    if (ref_.get() == self) ref_.reset();
  }

 private:
  Ref<T> ref_;
};

}  // namespace engine
