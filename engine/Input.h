#pragma once
// Touches and the mouse, as the game reads them during a frame. The backends (and the automation)
// inject raw events at any time; they are queued and applied at the start of the next frame by
// BeginFrame, which runs as a frame hook of the Input phase. The first injection into an engine
// installs that hook; an app may call Install() itself to have it in place before its own hooks.
//
// Frame semantics:
//   - a touch is Began for exactly one frame, then Moved in frames in which it moved and Stationary
//     in the others, then Ended (or Canceled) for one frame, after which it is gone;
//   - a press and a release of the same finger queued before one frame still give a Began frame and
//     then an Ended frame: an event that would change a finger's phase twice in one frame (move or
//     release after Began, press after Ended) waits for the next frame, and so does everything queued
//     behind it, so the order of events across fingers is kept;
//   - moves queued for a finger in one frame add up into one Moved frame;
//   - mouse button down and up flags last one frame each; a down and an up of one button queued
//     before the same frame come out in two frames, as touches do;
//   - keys likewise: GetKeyDown and GetKeyUp are true for one frame, GetKey while held; a press and
//     a release of one key queued before one frame come out in two. A press of a key already down
//     (the system's key repeat) changes nothing.
// Touches are listed in the order they began.
#include <vector>

#include "engine/KeyCode.h"
#include "engine/Vector2.h"
#include "engine/Vector3.h"

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = -1;
  Vector2 position;       // screen pixels, origin bottom-left
  Vector2 deltaPosition;  // moved since the last frame
  TouchPhase phase = TouchPhase::Canceled;
  int tapCount = 0;  // 1 for a single tap; 2 and more for quick taps at about the same place
};

const char* TouchPhaseName(TouchPhase phase);

class Input {
 public:
  static constexpr int kMouseButtons = 7;

  // Whether the device has a touch screen (set by the backend; the headless run says yes).
  static inline bool touchSupported = true;

  static int touchCount();
  // Touch i of this frame, 0 <= i < touchCount(); any other index logs "index out of range" and gives
  // a touch with finger id -1 in the Canceled phase.
  static Touch GetTouch(int index);
  static const std::vector<Touch>& touches();

  static bool GetMouseButtonDown(int button);  // went down this frame
  static bool GetMouseButton(int button);      // held
  static bool GetMouseButtonUp(int button);    // went up this frame
  static Vector3 mousePosition();              // screen pixels, z = 0
  static Vector2 mouseScrollDelta();           // wheel movement this frame, in notches (y > 0 away)

  static bool GetKeyDown(KeyCode key);  // went down this frame
  static bool GetKey(KeyCode key);      // held
  static bool GetKeyUp(KeyCode key);    // went up this frame
  // A modifier of either side held.
  static bool controlHeld();
  static bool shiftHeld();
  static bool altHeld();
  static bool anyKey();      // some key held
  static bool anyKeyDown();  // some key went down this frame

  // Raw events. Positions that are not finite, unknown buttons, phases that make no sense for the
  // finger (a move or release of a finger that is not down, a second press of one that is, an
  // injected Stationary) are dropped with a warning when they come up.
  static void InjectTouch(int fingerId, TouchPhase phase, Vector2 screen);
  static void InjectMouseButton(int button, bool down, Vector2 screen);
  static void InjectMouseMove(Vector2 screen);
  static void InjectMouseScroll(Vector2 delta);
  static void InjectKey(KeyCode key, bool down);
  // Events still waiting for a frame.
  static int pendingEvents();

  // Registers BeginFrame as an Input-phase frame hook of the current engine, once per engine. Called
  // for a new engine it also forgets the previous run's input.
  static void Install();
  // Applies the queued events for this frame (normally called by the hook).
  static void BeginFrame();
  // Forgets every touch, button and queued event.
  static void Reset();

  // Script commands for the automation: touch-down, touch-move, touch-up, touch-cancel (finger id and
  // screen x y), mouse-down, mouse-up (button and x y), mouse-move (x y), scroll (dx dy), wheel (dy
  // [at x y]), tap (x y: a press and a release of finger 0), key (a chord such as ctrl+z: pressed
  // together, released the next frame), key-down and key-up (one key, held across frames).
  static void RegisterScriptCommands();
};

}  // namespace engine
