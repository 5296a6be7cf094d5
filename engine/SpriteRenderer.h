#pragma once
// Draws a sprite at its object's transform: simple (the sprite's own size) or sliced (a nine-slice
// picture stretched to `size` with its borders kept), tinted by `color`, ordered by `sortingOrder`
// (higher in front; equal orders keep creation order), optionally mirrored. The headless run keeps
// all of it so tests, the state dump and the software renderer can read it.
#include <memory>
#include <string_view>
#include <vector>

#include "engine/Color.h"
#include "engine/Component.h"
#include "engine/ComponentRegistry.h"
#include "engine/Rect.h"
#include "engine/Sprite.h"
#include "engine/Vector2.h"

namespace engine {

enum class SpriteDrawMode { Simple, Sliced };

class SpriteRenderer : public ComponentT<SpriteRenderer> {
 public:
  const std::shared_ptr<const Sprite>& sprite() const { return sprite_; }
  void set_sprite(std::shared_ptr<const Sprite> sprite);
  // By registry name; an unknown name logs a warning and leaves the sprite as it was.
  bool set_sprite(std::string_view name);

  SpriteDrawMode drawMode() const { return drawMode_; }
  void set_drawMode(SpriteDrawMode mode);

  // Drawn size in local units. Simple mode always draws the sprite's own size. In sliced mode it is
  // the size set here, which starts as the sprite's size when a sprite is given or the mode switched.
  Vector2 size() const;
  void set_size(Vector2 size);  // negative components are taken as their magnitude

  Color color() const { return color_; }
  void set_color(Color c) { color_ = c; }
  int sortingOrder() const { return sortingOrder_; }
  void set_sortingOrder(int order) { sortingOrder_ = order; }
  bool flipX() const { return flipX_; }
  void set_flipX(bool v) { flipX_ = v; }
  bool flipY() const { return flipY_; }
  void set_flipY(bool v) { flipY_ = v; }

  // The drawn rectangle in local space (pivot at the origin, flips applied); empty without a sprite.
  Rect localBounds() const;
  // The world-space box around the drawn rectangle, through every parent's position, rotation, scale.
  Rect bounds() const;

  // Enabled renderers of active objects, in creation order (the drawing list before sorting).
  static const std::vector<SpriteRenderer*>& Active();

  void OnEnable() override;
  void OnDisable() override;
  ~SpriteRenderer() override;
  std::string TypeName() const override { return "SpriteRenderer"; }
  void DumpSummary(nlohmann::json& out) const override;

 private:
  std::shared_ptr<const Sprite> sprite_;
  SpriteDrawMode drawMode_ = SpriteDrawMode::Simple;
  Vector2 size_{};
  bool sizeSet_ = false;
  Color color_ = Color::white();
  int sortingOrder_ = 0;
  bool flipX_ = false, flipY_ = false;
  ComponentRegistry<SpriteRenderer>::Ticket ticket_;
};

}  // namespace engine
