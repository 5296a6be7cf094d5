/*
 * Converts points between screen pixels, viewport fractions and the world, with the viewport as
 * the middle step: the screen and world conversions are chains of the two viewport ones. Both
 * directions depend on halfExtents, which follows the orthographic size and the aspect. Enabled
 * cameras sit in a shared registry, from which main() picks.
 */
#include "engine/Camera.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/Mathf.h"
#include "engine/Screen.h"
#include "engine/Transform.h"

namespace engine {

namespace {
ComponentRegistry<Camera>& Registry() {
  static ComponentRegistry<Camera> registry;
  return registry;
}
}  // namespace

// Two passes, so that a tagged camera wins over an untagged one listed earlier. Cameras whose
// object is about to be destroyed are passed over in both, as they can still be in the registry.
Camera* Camera::main() {
  const auto& all = Registry().items();
  for (Camera* c : all)
    if (c->gameObject()->CompareTag("MainCamera") && !c->gameObject()->destroyPending()) return c;
  for (Camera* c : all)
    if (!c->gameObject()->destroyPending()) return c;
  return nullptr;
}

const std::vector<Camera*>& Camera::allCameras() {
  return Registry().items();
}

void Camera::set_orthographicSize(float size) {
  // Zero has to be refused because WorldToViewportPoint divides by the half extents; set_aspect
  // refuses it for the same reason.
  if (!std::isfinite(size) || size <= 0) {
    Debug::LogWarning("an orthographic size of " + std::to_string(size) +
                      " cannot be used; the camera keeps " + std::to_string(orthographicSize_));
    return;
  }
  orthographicSize_ = size;
}

float Camera::aspect() const {
  // The flag decides, not the value: ResetAspect leaves the old number in aspect_.
  return aspectSet_ ? aspect_ : Screen::aspect();
}

void Camera::set_aspect(float aspect) {
  if (!std::isfinite(aspect) || aspect <= 0) {
    Debug::LogWarning("a camera aspect of " + std::to_string(aspect) + " cannot be used");
    return;
  }
  aspect_ = aspect;
  aspectSet_ = true;
}

int Camera::pixelWidth() const {
  return Screen::width();
}
int Camera::pixelHeight() const {
  return Screen::height();
}

Vector2 Camera::halfExtents() const {
  return {orthographicSize_ * aspect(), orthographicSize_};
}

// Maps 0..1 to -1..1, scales by the half extents, then turns the offset by the camera's rotation.
// With size 5 and aspect 2, viewport (1, 0.5) is the offset (10, 0); a camera rotated by 90
// degrees puts it at (0, 10) from the eye.
Vector3 Camera::ViewportToWorldPoint(Vector3 viewport) const {
  Vector2 half = halfExtents();
  float dx = (viewport.x * 2 - 1) * half.x, dy = (viewport.y * 2 - 1) * half.y;
  Vector3 eye = transform()->position();
  float r = transform()->rotation() * Mathf::Deg2Rad, cs = std::cos(r), sn = std::sin(r);
  return {eye.x + dx * cs - dy * sn, eye.y + dx * sn + dy * cs, eye.z + viewport.z};
}

// Undoes ViewportToWorldPoint in reverse order: subtract the eye, turn by the negative angle, then
// divide by the full extents and shift by 0.5. A change to one of the two needs its mirror in the
// other, or points no longer survive the round trip.
Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
  Vector2 half = halfExtents();
  Vector3 eye = transform()->position();
  float r = -transform()->rotation() * Mathf::Deg2Rad, cs = std::cos(r), sn = std::sin(r);
  float x = world.x - eye.x, y = world.y - eye.y;
  float dx = x * cs - y * sn, dy = x * sn + y * cs;
  return {dx / (2 * half.x) + 0.5f, dy / (2 * half.y) + 0.5f, world.z - eye.z};
}

Vector3 Camera::ScreenToViewportPoint(Vector3 screen) const {
  return {screen.x / float(pixelWidth()), screen.y / float(pixelHeight()), screen.z};
}

Vector3 Camera::ViewportToScreenPoint(Vector3 viewport) const {
  return {viewport.x * float(pixelWidth()), viewport.y * float(pixelHeight()), viewport.z};
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
  // On an 800x600 screen, pixel (400, 300) becomes viewport (0.5, 0.5), which is the camera's own
  // x and y.
  return ViewportToWorldPoint(ScreenToViewportPoint(screen));
}
Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
  return ViewportToScreenPoint(WorldToViewportPoint(world));
}

void Camera::OnEnable() {
  Registry().Add(this, ticket_);
}
void Camera::OnDisable() {
  Registry().Remove(this);
}
Camera::~Camera() {
  Registry().Remove(this);
}

void Camera::DumpSummary(nlohmann::json& out) const {
  out["orthographicSize"] = orthographicSize_;
  out["aspect"] = aspect();
  out["backgroundColor"] = backgroundColor_.ToHex();
}

}  // namespace engine
