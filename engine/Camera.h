#pragma once
// An orthographic camera looking down the view axis at its object's position. `orthographicSize` is
// half the visible height in world units; the visible width follows the aspect, which is the
// screen's unless set. Screen points are in pixels with the origin at the bottom-left, y up;
// viewport points run 0..1 over the screen. The z of a screen point is its distance in front of the
// camera, so a point converted to world and back keeps its z.
#include <vector>

#include "engine/Color.h"
#include "engine/Component.h"
#include "engine/ComponentRegistry.h"
#include "engine/Vector2.h"
#include "engine/Vector3.h"

namespace engine {

class Camera : public ComponentT<Camera> {
 public:
  // The first enabled camera of an active object tagged "MainCamera"; failing that, the first enabled
  // camera at all (so a scene that forgot the tag still converts touches); nullptr when there is none.
  static Camera* main();
  static const std::vector<Camera*>& allCameras();

  bool orthographic() const { return true; }  // the only kind this engine draws
  float orthographicSize() const { return orthographicSize_; }
  // A size of zero or less (or not finite) is refused with a warning.
  void set_orthographicSize(float size);
  // Width over height: the screen's, unless a fixed aspect was set.
  float aspect() const;
  void set_aspect(float aspect);  // zero or less is refused
  void ResetAspect() { aspectSet_ = false; }
  Color backgroundColor() const { return backgroundColor_; }
  void set_backgroundColor(Color c) { backgroundColor_ = c; }
  float depth() const { return depth_; }  // cameras draw in increasing depth
  void set_depth(float d) { depth_ = d; }
  int pixelWidth() const;
  int pixelHeight() const;

  Vector3 ScreenToWorldPoint(Vector3 screen) const;
  Vector3 WorldToScreenPoint(Vector3 world) const;
  Vector3 ViewportToWorldPoint(Vector3 viewport) const;
  Vector3 WorldToViewportPoint(Vector3 world) const;
  Vector3 ScreenToViewportPoint(Vector3 screen) const;
  Vector3 ViewportToScreenPoint(Vector3 viewport) const;
  // Half the visible width and height in world units.
  Vector2 halfExtents() const;

  void OnEnable() override;
  void OnDisable() override;
  ~Camera() override;
  std::string TypeName() const override { return "Camera"; }
  void DumpSummary(nlohmann::json& out) const override;

 private:
  float orthographicSize_ = 5;
  float aspect_ = 0;
  bool aspectSet_ = false;
  Color backgroundColor_{0.19f, 0.3f, 0.47f, 1};
  float depth_ = -1;
  ComponentRegistry<Camera>::Ticket ticket_;
};

}  // namespace engine
