#pragma once
// Routes the pointer to the UI. Every frame (in its Update) the event system reads the touches of the
// frame, or the mouse when no finger is down, finds the topmost graphic under each pointer (canvases
// front first by sorting order, then the elements of a canvas front first; only raycast targets on
// active objects, inside their masks, and not under a canvas group that lets rays through) and sends
// to the nearest handler at or above it:
//   - enter/exit as the pointer comes over a handler and leaves it (the mouse hovers; a finger
//     enters when it touches and leaves when it lifts);
//   - press (down) and release (up);
//   - click, when the release is over the same handler that took the press and no drag took over;
//   - drag: once a pressed pointer moves `pixelDragThreshold` pixels, the nearest drag handler gets
//     begin, drag and end; a drag taken by another handler than the press (a scroll view under a
//     button) releases the press, so that button does not click.
// Only the first enabled event system works; it keeps working while the game's time is frozen.
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Vector2.h"
#include "engine/ui/PointerHandler.h"

namespace engine {

class Canvas;
class Graphic;

struct RaycastResult {
  Graphic* graphic = nullptr;
  GameObject* gameObject = nullptr;
  Canvas* canvas = nullptr;  // the root canvas
};

class EventSystem : public ComponentT<EventSystem> {
 public:
  static EventSystem* current();

  int pixelDragThreshold = 10;

  // Graphics under a screen point, front first.
  static std::vector<RaycastResult> RaycastAll(Vector2 screenPoint);
  // The object of the topmost graphic under a screen point, or nullptr.
  static GameObject* RaycastTop(Vector2 screenPoint);
  // Whether a screen point is over any UI that catches the pointer (game input ignores such touches).
  static bool IsPointerOverUI(Vector2 screenPoint);
  // Taps the first active, interactable selectable (in creation order) whose object has this name:
  // press, release and click, as a finger would. False, with a log line saying why, when there is none.
  static bool PressByName(const std::string& objectName);

  // The automation's "press NAME" command (the name is the rest of the line, words joined by single
  // spaces, so "press Item 4: German" works).
  static void RegisterScriptCommands();

  // Whether a pointer (finger id, -1 the mouse) is pressed on some UI handler now.
  bool IsPointerPressingUI(int pointerId) const;
  nlohmann::json DumpState() const;

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  std::string TypeName() const override { return "EventSystem"; }
  void DumpSummary(nlohmann::json& out) const override;

 private:
  struct Pointer {
    PointerEventData data;
    bool pressed = false;
  };
  void ProcessTouches();
  void ProcessMouse();
  void Press(Pointer& p, Vector2 position);
  void Move(Pointer& p, Vector2 position);
  void Release(Pointer& p, Vector2 position, bool canceled);
  void UpdateEnter(Pointer& p, GameObject* hit);
  void ReleaseAll();

  std::map<int, Pointer> pointers_;
  bool processing_ = false;
  bool releaseAfterProcessing_ = false;
};

}  // namespace engine
