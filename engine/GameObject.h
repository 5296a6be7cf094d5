#pragma once
// A scene object: a name, a tag, an active flag, one transform and any number of components.
// Objects are owned by the engine; game code holds them by raw pointer only inside a call and
// remembers them with Ref<GameObject>.
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Transform.h"

namespace engine {

class GameObject : public Object {
 public:
  // A new object in the scene being built, else in the active scene; under `parent` when given.
  static GameObject* Create(const std::string& name, Transform* parent = nullptr);
  // Same, with a transform of another kind (the UI's rect transform).
  template <class TTransform>
  static GameObject* CreateWith(const std::string& name, Transform* parent = nullptr);

  // The first active object with this name, or with this tag; nullptr if none (or no engine).
  static GameObject* Find(std::string_view name);
  static GameObject* FindWithTag(std::string_view tag);
  static std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);

  std::string name;
  std::string tag = "Untagged";
  int layer = 0;

  Transform* transform() const { return transform_; }
  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool value);
  bool CompareTag(std::string_view t) const { return tag == t; }
  // Build-list index of the object's scene (-1: kept across scene loads).
  int sceneHandle() const;
  bool destroyPending() const { return destroyPending_; }

  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = owned.get();
    Attach(std::move(owned));
    return raw;
  }
  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyPending()) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyPending()) out.push_back(t);
    return out;
  }
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  template <class T>
  T* GetComponentInParent() const;

  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

 private:
  friend class Engine;
  friend class Transform;
  friend class Component;
  friend void DontDestroyOnLoad(GameObject* go);
  GameObject() = default;
  void Attach(std::unique_ptr<Component> component);
  static GameObject* CreateWithTransform(const std::string& name, Transform* parent,
                                         std::unique_ptr<Transform> transform);

  Transform* transform_ = nullptr;
  std::vector<std::unique_ptr<Component>> components_;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;
  bool underConstruction_ = false;  // built by a template or scene builder that has not finished
  bool destroyPending_ = false;
  int sceneHandle_ = 0;  // meaningful on roots; children take their root's
};

template <class T>
T* Component::GetComponent() const {
  return gameObject_ ? gameObject_->template GetComponent<T>() : nullptr;
}

template <class TTransform>
GameObject* GameObject::CreateWith(const std::string& name, Transform* parent) {
  return CreateWithTransform(name, parent, std::make_unique<TTransform>());
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy_) return nullptr;
  if (T* t = GetComponent<T>()) return t;
  for (Transform* child : transform_->children())
    if (T* t = child->gameObject()->template GetComponentInChildren<T>(includeInactive)) return t;
  return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  if (!includeInactive && !activeInHierarchy_) return out;
  for (T* t : GetComponents<T>()) out.push_back(t);
  for (Transform* child : transform_->children())
    for (T* t : child->gameObject()->template GetComponentsInChildren<T>(includeInactive)) out.push_back(t);
  return out;
}

template <class T>
T* GameObject::GetComponentInParent() const {
  for (const Transform* t = transform_; t; t = t->parent())
    if (T* c = t->gameObject()->template GetComponent<T>()) return c;
  return nullptr;
}

}  // namespace engine
