/*
 * Works out which part of an image shows, in the local space of its rect transform. DrawRect fits
 * the picture into the rect, and IsFilledAt and FillPolygon both start from it, one testing a
 * point, the other building the outline. Both use the same radial helpers, so they agree on where
 * a sweep starts and which way it turns. Nothing is cached: a changed field shows in the next
 * call.
 */
#include "engine/ui/Image.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/Mathf.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace engine {

namespace {
constexpr float kTwoPi = 2 * Mathf::PI;

// Radial fills work in the rect's normalised space (-1..1 on each axis around the centre), so the
// sweep reaches the corners at the diagonals whatever the rect's proportions.
Vector2 StartDirection(int origin) {
  switch (origin) {
    case Image::RadialRight:
      return {1, 0};
    case Image::RadialTop:
      return {0, 1};
    case Image::RadialLeft:
      return {-1, 0};
    default:
      return {0, -1};
  }
}

// The angle from the start direction to `u`, in the direction of the fill, in [0, 2π).
float Swept(Vector2 start, Vector2 u, bool clockwise) {
  // From the bottom clockwise to the left: atan2 gives π and -π/2, the difference 3π/2 is negated,
  // and adding 2π leaves π/2, a quarter turn. fmod keeps the sign of its argument, so a negative
  // remainder needs that last step.
  float a = std::atan2(u.y, u.x) - std::atan2(start.y, start.x);
  if (clockwise) a = -a;
  a = std::fmod(a, kTwoPi);
  if (a < 0) a += kTwoPi;
  return a;
}

// Where a ray from the centre in direction `d` leaves the normalised square.
Vector2 SquareExit(Vector2 d) {
  // Dividing by the larger component brings it to ±1, on the square's edge: (0.5, 0.25) becomes
  // (1, 0.5).
  float m = std::max(std::fabs(d.x), std::fabs(d.y));
  return m > 0 ? d / m : Vector2{};
}

Vector2 Rotate(Vector2 v, float radians) {
  float c = std::cos(radians), s = std::sin(radians);
  return {v.x * c - v.y * s, v.x * s + v.y * c};
}
}  // namespace

const char* ImageTypeName(Image::Type type) {
  switch (type) {
    case Image::Type::Simple:
      return "simple";
    case Image::Type::Sliced:
      return "sliced";
    case Image::Type::Tiled:
      return "tiled";
    case Image::Type::Filled:
      return "filled";
  }
  return "simple";
}

const char* FillMethodName(Image::FillMethod method) {
  switch (method) {
    case Image::FillMethod::Horizontal:
      return "horizontal";
    case Image::FillMethod::Vertical:
      return "vertical";
    case Image::FillMethod::Radial360:
      return "radial360";
  }
  return "radial360";
}

void Image::set_fillAmount(float v) {
  // NaN is caught first, as ordered comparisons with it are false and it could pass through a
  // clamp.
  fillAmount_ = std::isnan(v) ? 0.0f : Mathf::Clamp01(v);
}

void Image::SetNativeSize() {
  RectTransform* rt = rectTransform();
  if (!rt || !sprite || sprite->pixelsPerUnit <= 0) return;
  Canvas* c = canvas();
  float refPpu = c ? c->referencePixelsPerUnit : 100.0f;
  // A sprite 200 pixels wide at 50 pixels per unit, under a canvas reference of 100, becomes 400
  // units wide.
  rt->set_sizeDelta(sprite->pixelSize * (refPpu / sprite->pixelsPerUnit));
}

Rect Image::DrawRect() const {
  RectTransform* rt = rectTransform();
  if (!rt) return {};
  Rect r = rt->rect();
  bool keeps = preserveAspect && (type == Type::Simple || type == Type::Filled);
  const Sprite* shown = activeSprite();
  if (!keeps || !shown || shown->pixelSize.x <= 0 || shown->pixelSize.y <= 0 || r.width <= 0 || r.height <= 0)
    return r;
  float spriteAspect = shown->pixelSize.x / shown->pixelSize.y;
  float rectAspect = r.width / r.height;
  Vector2 pivot = rt->pivot();
  // A sprite wider in proportion than the rect keeps the full width and gives up height. A 200×100
  // sprite in a 100×100 rect is 50 high, and a pivot of 0.5 puts it 25 above the bottom edge.
  if (spriteAspect > rectAspect) {
    float h = r.width / spriteAspect;
    return {r.x, r.y + (r.height - h) * pivot.y, r.width, h};
  }
  float w = r.height * spriteAspect;
  return {r.x + (r.width - w) * pivot.x, r.y, w, r.height};
}

bool Image::IsFilledAt(Vector2 p) const {
  Rect r = DrawRect();
  if (r.width <= 0 || r.height <= 0) return false;
  if (p.x < r.x || p.x > r.xMax() || p.y < r.y || p.y > r.yMax()) return false;
  if (type != Type::Filled) return true;
  if (fillAmount_ <= 0) return false;
  if (fillAmount_ >= 1) return true;
  switch (fillMethod) {
    case FillMethod::Horizontal:
      return fillOrigin == Right ? p.x >= r.xMax() - fillAmount_ * r.width
                                 : p.x <= r.x + fillAmount_ * r.width;
    case FillMethod::Vertical:
      return fillOrigin == Top ? p.y >= r.yMax() - fillAmount_ * r.height
                               : p.y <= r.y + fillAmount_ * r.height;
    case FillMethod::Radial360: {
      Vector2 c = r.center();
      Vector2 u{(p.x - c.x) / (r.width / 2), (p.y - c.y) / (r.height / 2)};
      // The centre has no direction to measure, so it counts as filled for every fill above zero.
      if (u.sqrMagnitude() < 1e-12f) return true;
      return Swept(StartDirection(fillOrigin), u, fillClockwise) <= fillAmount_ * kTwoPi;
    }
  }
  return true;
}

std::vector<Vector2> Image::FillPolygon() const {
  Rect r = DrawRect();
  if (r.width <= 0 || r.height <= 0) return {};
  auto quad = [](Rect q) -> std::vector<Vector2> {
    return {{q.x, q.y}, {q.xMax(), q.y}, {q.xMax(), q.yMax()}, {q.x, q.yMax()}};
  };
  // A full fill leaves here whatever the method, so the radial code below only sees a sweep short
  // of a full turn.
  if (type != Type::Filled || fillAmount_ >= 1) return quad(r);
  if (fillAmount_ <= 0) return {};
  switch (fillMethod) {
    case FillMethod::Horizontal: {
      float w = fillAmount_ * r.width;
      return quad({fillOrigin == Right ? r.xMax() - w : r.x, r.y, w, r.height});
    }
    case FillMethod::Vertical: {
      float h = fillAmount_ * r.height;
      return quad({r.x, fillOrigin == Top ? r.yMax() - h : r.y, r.width, h});
    }
    case FillMethod::Radial360:
      break;
  }
  // Radial: the centre, where the sweep starts on the boundary, the corners it passes, where it ends.
  Vector2 start = StartDirection(fillOrigin);
  float limit = fillAmount_ * kTwoPi;
  float sign = fillClockwise ? -1.0f : 1.0f;
  // In normalised space, a quarter fill clockwise from the bottom gives the centre, (0, -1), the
  // corner (-1, -1) at π/4, and the end (-1, 0); the other corners lie beyond the limit of π/2.
  std::vector<Vector2> unit{{0, 0}, SquareExit(start)};
  std::vector<std::pair<float, Vector2>> corners;
  for (Vector2 k : {Vector2{1, 1}, Vector2{-1, 1}, Vector2{-1, -1}, Vector2{1, -1}}) {
    float a = Swept(start, k, fillClockwise);
    // A corner right at the end of the sweep is the end point itself.
    if (a < limit - 1e-4f) corners.emplace_back(a, k);
  }
  // The corners were gathered in a fixed order; the polygon needs them in the order the sweep
  // meets them, or its edges would cross.
  std::sort(corners.begin(), corners.end(), [](auto& a, auto& b) { return a.first < b.first; });
  for (auto& [_, k] : corners) unit.push_back(k);
  unit.push_back(SquareExit(Rotate(start, sign * limit)));
  Vector2 c = r.center();
  std::vector<Vector2> out;
  out.reserve(unit.size());
  for (Vector2 u : unit) out.push_back({c.x + u.x * r.width / 2, c.y + u.y * r.height / 2});
  // A clockwise sweep lists the boundary clockwise; keep the centre first and turn the rest round.
  if (fillClockwise) std::reverse(out.begin() + 1, out.end());
  return out;
}

void Image::DumpSummary(nlohmann::json& out) const {
  Graphic::DumpSummary(out);
  out["sprite"] = sprite ? nlohmann::json(sprite->name) : nlohmann::json(nullptr);
  if (overrideSprite) out["overrideSprite"] = overrideSprite->name;
  if (type != Type::Simple) out["imageType"] = ImageTypeName(type);
  if (type == Type::Filled) {
    out["fillAmount"] = fillAmount_;
    out["fillMethod"] = FillMethodName(fillMethod);
  }
}

}  // namespace engine
