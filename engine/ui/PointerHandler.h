#pragma once
// What the event system tells UI components about the pointer (a finger, or the left mouse button).
// A component that wants pointer events derives from PointerHandler as well as from its component
// base, and says which events it takes; the event system hands each event to the nearest enabled
// component at or above the object under the pointer that takes that event.
#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/Vector2.h"

namespace engine {

struct PointerEventData {
  int pointerId = -1;  // the finger id, or -1 for the left mouse button
  Vector2 position;
  Vector2 delta;  // moved since the last frame
  Vector2 pressPosition;
  Vector2 scrollDelta;
  bool dragging = false;
  bool eligibleForClick = false;
  Ref<GameObject> pointerEnter;  // the handler object the pointer is over
  Ref<GameObject> pointerPress;  // the handler object that took the press
  Ref<GameObject> pointerDrag;   // the handler object that takes the drag
  Ref<GameObject> hit;           // the object under the pointer now (the graphic's)
};

enum PointerEvent : unsigned {
  kPointerEnter = 1u << 0,
  kPointerExit = 1u << 1,
  kPointerDown = 1u << 2,
  kPointerUp = 1u << 3,
  kPointerClick = 1u << 4,
  kInitializePotentialDrag = 1u << 5,
  kBeginDrag = 1u << 6,
  kDrag = 1u << 7,
  kEndDrag = 1u << 8,
  kScroll = 1u << 9,
};

class PointerHandler {
 public:
  virtual ~PointerHandler() = default;
  // The PointerEvent bits this component takes.
  virtual unsigned handledPointerEvents() const = 0;

  virtual void OnPointerEnter(PointerEventData& data) {}
  virtual void OnPointerExit(PointerEventData& data) {}
  virtual void OnPointerDown(PointerEventData& data) {}
  virtual void OnPointerUp(PointerEventData& data) {}
  virtual void OnPointerClick(PointerEventData& data) {}
  virtual void OnInitializePotentialDrag(PointerEventData& data) {}
  virtual void OnBeginDrag(PointerEventData& data) {}
  virtual void OnDrag(PointerEventData& data) {}
  virtual void OnEndDrag(PointerEventData& data) {}
  virtual void OnScroll(PointerEventData& data) {}

  // The nearest enabled component at or above `from` (on active objects) that takes `event`.
  static Component* FindHandler(const GameObject* from, PointerEvent event);
  // Sends `event` to every enabled component on `target` that takes it; false when none did.
  static bool Send(GameObject* target, PointerEvent event, PointerEventData& data);
};

}  // namespace engine
