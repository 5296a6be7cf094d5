/*
 * Builds scene objects and looks them up through the current engine. Creation hands the new object
 * to the engine, which owns it from then on, and only then fits its transform, parent and active
 * state. Lookups walk the engine's list in creation order, so each costs a full scan when nothing
 * matches.
 */
#include "engine/GameObject.h"

#include "engine/Engine.h"

namespace engine {

GameObject* GameObject::Create(const std::string& name, Transform* parent) {
  return CreateWithTransform(name, parent, std::make_unique<Transform>());
}

GameObject* GameObject::CreateWithTransform(const std::string& name, Transform* parent,
                                            std::unique_ptr<Transform> transform) {
  Engine& e = Engine::Current();
  auto owned = std::unique_ptr<GameObject>(new GameObject());
  GameObject* go = owned.get();
  go->name = name;
  go->sceneHandle_ = e.targetScene();
  go->underConstruction_ = e.constructing();
  e.Register(std::move(owned));
  go->transform_ = transform.get();
  transform->gameObject_ = go;
  go->components_.push_back(std::move(transform));
  e.RegisterComponent(go->transform_);
  // Parented before the active state is worked out, so an object made under an inactive parent
  // doesn't wake first.
  if (parent) go->transform_->SetParent(parent, false);
  e.ActiveStateChanged(go);
  return go;
}

void GameObject::Attach(std::unique_ptr<Component> component) {
  Component* c = component.get();
  // Set before activation, because Awake can run inside this call and may ask for its object.
  c->gameObject_ = this;
  components_.push_back(std::move(component));
  Engine& e = Engine::Current();
  e.RegisterComponent(c);
  if (activeInHierarchy_) e.ComponentActivated(c);
}

void GameObject::SetActive(bool value) {
  // Compares the object's own flag, so SetActive(true) under an inactive parent changes nothing if
  // the flag was already true.
  if (activeSelf_ == value) return;
  activeSelf_ = value;
  Engine::Current().ActiveStateChanged(this);
}

// A child stored with handle 1 under a root with handle 2 reports 2.
int GameObject::sceneHandle() const { return transform_->root()->gameObject()->sceneHandle_; }

GameObject* GameObject::Find(std::string_view name) {
  if (!Engine::Exists()) return nullptr;
  // Among duplicates the oldest wins.
  for (auto& go : Engine::Current().objects())
    if (go->activeInHierarchy_ && !go->destroyPending_ && go->name == name) return go.get();
  return nullptr;
}

GameObject* GameObject::FindWithTag(std::string_view tag) {
  if (!Engine::Exists()) return nullptr;
  for (auto& go : Engine::Current().objects())
    if (go->activeInHierarchy_ && !go->destroyPending_ && go->tag == tag) return go.get();
  return nullptr;
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view tag) {
  std::vector<GameObject*> out;
  if (!Engine::Exists()) return out;
  for (auto& go : Engine::Current().objects())
    if (go->activeInHierarchy_ && !go->destroyPending_ && go->tag == tag) out.push_back(go.get());
  return out;
}

}  // namespace engine
