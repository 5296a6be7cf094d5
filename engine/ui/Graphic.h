#pragma once
// Anything drawn on a canvas (images, texts). A graphic fills its rect transform, is tinted by its
// `color` and, on top of that, by the `tint` its selectable sets for the pressed and disabled looks
// (so a label's own colour survives a press), and by the alpha of the canvas groups above it.
// With `raycastTarget` it catches the pointer: the event system hands a press on it to the nearest
// handler at or above its object.
#include <optional>
#include <vector>

#include "engine/Color.h"
#include "engine/Component.h"
#include "engine/Rect.h"
#include "engine/Vector2.h"

namespace engine {

class Canvas;
class GameObject;
class RectTransform;
class Transform;

class Graphic : public Component {
 public:
  Color color = Color::white();
  bool raycastTarget = true;

  // Set by selectables for their looks; white when nothing tints the graphic.
  Color tint() const { return tint_; }
  void set_tint(Color c) { tint_ = c; }

  RectTransform* rectTransform() const;
  // The nearest enabled canvas above the graphic, and the root one (nullptr when outside any).
  Canvas* canvas() const;
  Canvas* rootCanvas() const;
  // Colour as drawn: color × tint, with the alpha of the canvas groups above.
  Color DrawColor() const;
  // Drawn at all: active, enabled, inside a canvas, with some alpha and some size.
  bool IsDrawn() const;
  // The same, with the graphic's ClipRect() already at hand (a renderer needs it anyway).
  bool IsDrawnWithin(const std::optional<Rect>& clip) const;
  // The screen rectangle the masks above the graphic leave visible; nothing when no mask applies.
  std::optional<Rect> ClipRect() const;

  // Whether a screen point hits this graphic: a raycast target, active and enabled, inside its
  // rectangle and inside every mask above it, and not under a canvas group that lets rays through.
  virtual bool Raycast(Vector2 screenPoint) const;

  // The enabled graphics of an active object, in the order they were enabled (usually one).
  static void GraphicsOf(const GameObject* go, std::vector<Graphic*>& out);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void DumpSummary(nlohmann::json& out) const override;

 private:
  Color tint_ = Color::white();
  mutable Transform* seenTransform_ = nullptr;
  mutable RectTransform* rectTransform_ = nullptr;
};

}  // namespace engine
