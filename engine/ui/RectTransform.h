#pragma once
// The transform of a UI element: a rectangle placed inside its parent's rectangle by anchors (fractions
// of the parent's rectangle), a pivot (a fraction of its own rectangle) and offsets.
//
//   - anchorMin/anchorMax: where the element's corners are tied in the parent (0..1 on each axis);
//     equal anchors tie the element to one point, apart ones stretch it with the parent;
//   - sizeDelta: the size beyond the anchors' span (the plain size when the anchors meet);
//   - anchoredPosition: where the pivot sits, relative to the anchors' reference point;
//   - offsetMin/offsetMax: the lower-left and upper-right corners relative to their anchors.
//
// The local position of the transform is the truth the rest of the engine sees; anchoredPosition is
// read from it, and when the parent's rectangle changes the element keeps its anchoredPosition (its
// local position moves with the anchors). Moving the transform directly moves the anchored position.
// Under an overlay canvas one world unit is one screen pixel, so world corners are screen corners.
#include <array>

#include "engine/Component.h"
#include "engine/Rect.h"
#include "engine/Transform.h"
#include "engine/Vector2.h"
#include "engine/Vector3.h"

namespace engine {

class Canvas;

class RectTransform : public ComponentT<RectTransform, Transform> {
 public:
  RectTransform() = default;
  RectTransform(const RectTransform& o);

  Vector2 anchorMin() const { return anchorMin_; }
  void set_anchorMin(Vector2 v);
  Vector2 anchorMax() const { return anchorMax_; }
  void set_anchorMax(Vector2 v);
  Vector2 pivot() const { return pivot_; }
  void set_pivot(Vector2 v);
  Vector2 sizeDelta() const { return sizeDelta_; }
  void set_sizeDelta(Vector2 v);
  Vector2 anchoredPosition() const;
  void set_anchoredPosition(Vector2 v);
  Vector2 offsetMin() const;
  void set_offsetMin(Vector2 v);
  Vector2 offsetMax() const;
  void set_offsetMax(Vector2 v);

  // Several at once, laid out once: the usual way a scene builder places an element.
  void SetLayout(Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot, Vector2 anchoredPosition,
                 Vector2 sizeDelta);
  // Stretches over the whole parent (anchors 0 and 1, no offsets).
  void StretchToParent();
  // Sets the size along one axis (0 x, 1 y) whatever the anchors, as the usual editors do.
  void SetSizeWithCurrentAnchors(int axis, float size);

  // The rectangle in the element's own local space: the pivot at the origin, in canvas units.
  Rect rect() const;
  // Corners in world space, in the order lower-left, upper-left, upper-right, lower-right. Under an
  // overlay canvas these are screen pixels.
  void GetWorldCorners(std::array<Vector3, 4>& corners) const;
  std::array<Vector3, 4> GetWorldCorners() const;
  // The axis-aligned bounds of the corners in screen pixels.
  Rect GetScreenRect() const;
  // The same bounds in canvas units, from the lower-left corner of the root canvas.
  Rect GetCanvasRect() const;
  // Whether a screen point falls inside the (possibly rotated) rectangle.
  bool ContainsScreenPoint(Vector2 screenPoint) const;
  // A screen point in the element's local space (the space of rect()).
  Vector2 ScreenToLocalPoint(Vector2 screenPoint) const;

  // The nearest enabled canvas at or above this element, and the root one; nullptr outside a canvas.
  Canvas* canvas() const;
  Canvas* rootCanvas() const;

  // Recomputes this element's place after its parent's rectangle changed, and its children's.
  void RefreshLayout();

  std::string TypeName() const override { return "RectTransform"; }
  void DumpSummary(nlohmann::json& out) const override;

 protected:
  void OnParentChanged(bool worldPositionStays) override;

 private:
  friend class Canvas;
  const RectTransform* ParentRectTransform() const;
  Rect ParentRect() const;
  Vector2 AnchorReference() const;
  // Moves the local position so that the anchored position stays, then lays out the children.
  void Relayout(bool keepAnchoredPosition);
  void RelayoutChildren();

  Vector2 anchorMin_{0.5f, 0.5f};
  Vector2 anchorMax_{0.5f, 0.5f};
  Vector2 pivot_{0.5f, 0.5f};
  Vector2 sizeDelta_{100, 100};
  // The anchors' reference point in the parent's local space, as last applied.
  Vector2 reference_{};
  // The parent as a rect transform (or nullptr), remembered for the parent it was found for.
  mutable const Transform* seenParent_ = nullptr;
  mutable const RectTransform* parentRect_ = nullptr;
};

}  // namespace engine
