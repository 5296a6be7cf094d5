#pragma once
// Position, rotation about the view axis (degrees, counter-clockwise) and scale, relative to the
// parent. World values are composed through the parents on request.
#include <string_view>
#include <vector>

#include "engine/Component.h"
#include "engine/Vector2.h"
#include "engine/Vector3.h"

namespace engine {

class Transform : public Component {
 public:
  Transform() = default;
  Transform(const Transform& o);
  ~Transform() override;

  Vector3 localPosition() const { return localPosition_; }
  void set_localPosition(Vector3 p) { localPosition_ = p; }
  Vector3 localScale() const { return localScale_; }
  void set_localScale(Vector3 s) { localScale_ = s; }
  float localRotation() const { return localRotation_; }  // degrees about the view axis
  void set_localRotation(float degrees) { localRotation_ = degrees; }
  Vector3 localEulerAngles() const { return {0, 0, localRotation_}; }
  void set_localEulerAngles(Vector3 e) { localRotation_ = e.z; }

  Vector3 position() const;
  void set_position(Vector3 world);
  float rotation() const;  // world degrees
  void set_rotation(float worldDegrees);
  Vector3 eulerAngles() const { return {0, 0, rotation()}; }
  void set_eulerAngles(Vector3 e) { set_rotation(e.z); }
  Vector3 lossyScale() const;

  // World ↔ local points, through every parent.
  Vector3 TransformPoint(Vector3 local) const;
  Vector3 InverseTransformPoint(Vector3 world) const;

  Transform* parent() const { return parent_; }
  // Keeps the world position, rotation and scale when worldPositionStays, else the local ones.
  void SetParent(Transform* newParent, bool worldPositionStays = true);
  Transform* root() const;
  const std::vector<Transform*>& children() const { return children_; }
  int childCount() const { return int(children_.size()); }
  Transform* GetChild(int index) const;
  // A direct child by name, or a path of names separated by '/'.
  Transform* Find(std::string_view path) const;
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();
  bool IsChildOf(const Transform* other) const;  // true for itself too

  std::string TypeName() const override { return "Transform"; }
  std::unique_ptr<Component> CloneComponent() const override { return std::make_unique<Transform>(*this); }

 protected:
  // Hook for transforms that lay themselves out (the UI's rect transform); told whether the world
  // placement was kept, or the local one.
  virtual void OnParentChanged(bool worldPositionStays) {}

 private:
  friend class Engine;
  friend class GameObject;
  void DetachFromParent();

  Vector3 localPosition_{};
  Vector3 localScale_{1, 1, 1};
  float localRotation_ = 0;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
};

}  // namespace engine
