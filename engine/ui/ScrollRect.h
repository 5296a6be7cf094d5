#pragma once
// A scroll view: `content` (a rect transform, usually a child of `viewport`) moves inside the viewport
// as the pointer drags it, keeps gliding after release with the speed of the drag (`inertia`, slowing
// by `decelerationRate` per second) and, when pulled past its ends, either springs back (Elastic,
// within about `elasticity` seconds), stops at the ends (Clamped) or goes anywhere (Unrestricted).
// A mouse wheel scrolls it too. normalizedPosition reads and sets where it is: (0, 0) the lower-left
// end of the content, (1, 1) the upper-right; vertically 1 shows the top of the content. Motion runs
// in LateUpdate on unscaled time, so scroll views work while the game is paused.
#include "engine/Object.h"
#include "engine/Rect.h"
#include "engine/ui/PointerHandler.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIEvent.h"

namespace engine {

class ScrollRect : public ComponentT<ScrollRect>, public PointerHandler {
 public:
  enum class MovementType { Unrestricted, Elastic, Clamped };

  Ref<RectTransform> content;
  Ref<RectTransform> viewport;  // the object's own rect when empty
  bool horizontal = false;
  bool vertical = true;
  MovementType movementType = MovementType::Elastic;
  float elasticity = 0.1f;
  bool inertia = true;
  float decelerationRate = 0.135f;  // the share of the speed left after one second
  float scrollSensitivity = 60;     // canvas units per wheel step
  UIEvent<Vector2> onValueChanged;

  Vector2 velocity() const { return velocity_; }
  void set_velocity(Vector2 v) { velocity_ = v; }
  void StopMovement() { velocity_ = {}; }
  bool dragging() const { return dragging_; }

  Vector2 normalizedPosition() const {
    return {horizontalNormalizedPosition(), verticalNormalizedPosition()};
  }
  void set_normalizedPosition(Vector2 v);
  float horizontalNormalizedPosition() const { return NormalizedPosition(0); }
  void set_horizontalNormalizedPosition(float v) { SetNormalizedPosition(v, 0); }
  float verticalNormalizedPosition() const { return NormalizedPosition(1); }
  void set_verticalNormalizedPosition(float v) { SetNormalizedPosition(v, 1); }

  unsigned handledPointerEvents() const override {
    return kInitializePotentialDrag | kBeginDrag | kDrag | kEndDrag | kScroll;
  }
  void OnInitializePotentialDrag(PointerEventData& data) override;
  void OnBeginDrag(PointerEventData& data) override;
  void OnDrag(PointerEventData& data) override;
  void OnEndDrag(PointerEventData& data) override;
  void OnScroll(PointerEventData& data) override;

  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;
  void RemapReferences(const CloneMap& map) override;
  std::string TypeName() const override { return "ScrollRect"; }
  void DumpSummary(nlohmann::json& out) const override;

 private:
  struct Bounds {
    Vector2 min, max;
    Vector2 size() const { return max - min; }
    bool operator==(const Bounds& o) const { return min == o.min && max == o.max; }
  };
  RectTransform* View() const;
  Bounds ViewBounds() const;
  Bounds ContentBounds() const;  // in the viewport's space, grown to the view where it is smaller
  Vector2 CalculateOffset(Vector2 delta) const;
  float NormalizedPosition(int axis) const;
  void SetNormalizedPosition(float value, int axis);
  void SetContentAnchoredPosition(Vector2 position);
  bool LocalPoint(Vector2 screen, Vector2& local) const;

  Vector2 velocity_{};
  bool dragging_ = false;
  Vector2 pointerStartLocal_{};
  Vector2 contentStartPosition_{};
  Vector2 prevPosition_{};
  Bounds prevViewBounds_{}, prevContentBounds_{};
  bool hasPrev_ = false;
  bool scrolling_ = false;
};

}  // namespace engine
