#pragma once
// Components: behaviour attached to a game object, called by the engine at fixed moments.
//
// The order of callbacks (see also Engine.h, which says what changes made during a frame do):
//   - When a component's object becomes active in the hierarchy (or the component is added to an
//     active object): Awake once, then OnEnable if the component is enabled, both at once. Objects
//     built by a template, a clone or a scene builder get these after the whole tree is built, parents
//     first, components in the order they were added, Awake and OnEnable per component.
//   - Start once, right before the first fixed step or Update after the component was first enabled
//     and active. One that becomes active during Update or later in a frame starts in the next frame
//     and gets no LateUpdate before it.
//   - Each frame: FixedUpdate (per fixed step), Update, timed calls and routines, LateUpdate. Each of
//     these passes calls the components that were already running when it began.
//   - OnDisable when it stops being active and enabled (disabled, object deactivated, destroyed).
//   - OnDestroy at the end of the frame in which Destroy was called (at once for DestroyImmediate), if
//     Awake had run; a component marked for destruction takes part in no pass.
//   - OnApplicationPause(bool) and OnApplicationQuit to every live component.
// Components of an inactive object, and disabled components, get no Start/Update/FixedUpdate/LateUpdate.
// Routines stop when the object is deactivated or the component destroyed, not when it is disabled;
// timed calls go on while the object is inactive and stop when the component is destroyed.
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/Object.h"
#include "engine/Routine.h"

namespace engine {

class GameObject;
class Transform;

class Component : public Object {
 public:
  Component() = default;
  Component(const Component& other) : Object(other), enabled_(other.enabled_) {}
  ~Component() override = default;

  GameObject* gameObject() const { return gameObject_; }
  Transform* transform() const;
  const std::string& name() const;
  const std::string& tag() const;
  bool CompareTag(std::string_view tag) const;

  bool enabled() const { return enabled_; }
  void set_enabled(bool value);
  bool isActiveAndEnabled() const;

  template <class T>
  T* GetComponent() const;

  // Timed calls by name. The named forms call a method registered with RegisterMethod.
  void Invoke(const std::string& method, float delay, std::function<void()> call);
  void Invoke(const std::string& method, float delay);
  void InvokeRepeating(const std::string& method, float delay, float rate, std::function<void()> call);
  void InvokeRepeating(const std::string& method, float delay, float rate);
  void CancelInvoke(const std::string& method);
  void CancelInvoke();
  bool IsInvoking(const std::string& method) const;
  bool IsInvoking() const;
  void RegisterMethod(const std::string& method, std::function<void()> call);

  // Starts a routine now: it runs until its first wait before this returns.
  Coroutine StartCoroutine(Routine routine);
  void StopCoroutine(Coroutine handle);
  void StopAllCoroutines();

  // Engine callbacks; all optional.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationPause(bool paused) {}
  virtual void OnApplicationQuit() {}

  // A copy of this component for a cloned object (nullptr: this kind cannot be cloned).
  virtual std::unique_ptr<Component> CloneComponent() const { return nullptr; }
  // After a clone: point references into the original tree at the copies.
  virtual void RemapReferences(const CloneMap& map) {}

  // For the state dump: the component's type and a short summary of its state.
  virtual std::string TypeName() const;
  virtual void DumpSummary(nlohmann::json& out) const {}

  bool awakeCalled() const { return awoken_; }
  bool startCalled() const { return started_; }
  bool destroyPending() const { return destroyPending_; }

 private:
  friend class GameObject;
  friend class Engine;
  GameObject* gameObject_ = nullptr;
  // Passes the engine begins after this many call the component; kNotRunning while it is not enabled
  // and active, not started, or marked for destruction. One word, so a pass checks each with one load.
  static constexpr uint64_t kNotRunning = ~uint64_t(0);
  uint64_t runsAfterPass_ = kNotRunning;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enabledCalled_ = false;  // OnEnable ran and OnDisable has not yet
  bool destroyPending_ = false;
  bool queuedForStart_ = false;
  int registryIndex_ = -1;  // slot in the engine's component list
  std::unordered_map<std::string, std::function<void()>> methods_;
};

// Gives a component cloning by copy: `class Tube : public engine::ComponentT<Tube> { ... };`
// (or `ComponentT<Button, Selectable>` to derive from another component).
template <class Derived, class Base = Component>
class ComponentT : public Base {
 public:
  using Base::Base;
  std::unique_ptr<Component> CloneComponent() const override {
    return std::make_unique<Derived>(static_cast<const Derived&>(*this));
  }
};

}  // namespace engine

// Component::GetComponent is defined in GameObject.h, which every user of components includes.
