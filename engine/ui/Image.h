#pragma once
// A picture on a canvas: a sprite (or a plain coloured rectangle without one) stretched over its
// rect transform, simple, nine-slice sliced, tiled, or filled: only the part `fillAmount` (0..1)
// shows, growing horizontally, vertically or round the centre (radial 360) from `fillOrigin`.
// With `preserveAspect` a simple or filled picture keeps the sprite's proportions inside the rect,
// placed by the pivot. The geometry helpers below are what the renderers draw.
#include <memory>
#include <vector>

#include "engine/Sprite.h"
#include "engine/ui/Graphic.h"

namespace engine {

class Image : public ComponentT<Image, Graphic> {
 public:
  enum class Type { Simple, Sliced, Tiled, Filled };
  enum class FillMethod { Horizontal, Vertical, Radial360 };
  // fillOrigin values per method.
  enum OriginHorizontal { Left = 0, Right = 1 };
  enum OriginVertical { Bottom = 0, Top = 1 };
  enum Origin360 { RadialBottom = 0, RadialRight = 1, RadialTop = 2, RadialLeft = 3 };

  std::shared_ptr<const Sprite> sprite;
  // Shown instead of `sprite` while set (a button's pressed face), leaving `sprite` as it is.
  std::shared_ptr<const Sprite> overrideSprite;
  const Sprite* activeSprite() const { return overrideSprite ? overrideSprite.get() : sprite.get(); }
  Type type = Type::Simple;
  FillMethod fillMethod = FillMethod::Radial360;
  int fillOrigin = 0;
  bool fillClockwise = true;
  bool fillCenter = true;  // sliced: draw the middle band too
  bool preserveAspect = false;

  float fillAmount() const { return fillAmount_; }
  void set_fillAmount(float v);  // clamped to 0..1

  // Sizes the rect transform to the sprite's pixels at the canvas' reference density.
  void SetNativeSize();

  // The rectangle the picture occupies in local space (the rect, or the aspect-kept part of it).
  Rect DrawRect() const;
  // Whether a local point is inside the visible part of the picture (the fill taken into account).
  bool IsFilledAt(Vector2 localPoint) const;
  // The visible part as a polygon in local space, counter-clockwise and star-shaped around its first
  // point (the centre of a radial fill), so it can be drawn as a triangle fan; empty when nothing
  // shows.
  std::vector<Vector2> FillPolygon() const;

  std::string TypeName() const override { return "Image"; }
  void DumpSummary(nlohmann::json& out) const override;

 private:
  float fillAmount_ = 1;
};

const char* ImageTypeName(Image::Type type);
const char* FillMethodName(Image::FillMethod method);

}  // namespace engine
