/*
 * Turns injected touch, mouse, wheel and key events into input state that stays the same from one
 * Input phase to the next. The Inject calls and the script commands built on them only append to
 * one queue. BeginFrame, run as a frame hook, clears the one-frame flags and applies events in
 * order until one would hide a change already made this frame. The queries read the single shared
 * State, so an injected event shows only after the next BeginFrame. Install ties that hook to an
 * engine and runs before each event is queued.
 */
#include "engine/Input.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>
#include <string>

#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/Screen.h"
#include "engine/Script.h"
#include "engine/Time.h"

namespace engine {

namespace {

// One record serves every kind, so a field's meaning depends on `kind`: `id` also carries the
// KeyCode of a Key event, and `position` carries the wheel delta of a Scroll. `phase` is read for
// touches only, `down` for mouse buttons and keys only.
struct Event {
  enum Kind { TouchEvent, MouseButton, MouseMove, Scroll, Key } kind;
  int id = 0;  // finger id or mouse button
  TouchPhase phase = TouchPhase::Began;
  bool down = false;
  Vector2 position;
};

// Two taps count as one multi-tap when the second press comes this soon after the first release,
// and about where it was.
constexpr float kMultiTapSeconds = 0.3f;
// Turned into pixels through the screen's dpi, with a floor of 10 pixels: 160 dpi gives 40 pixels,
// 30 dpi would give 7.5 and so uses 10.
constexpr float kMultiTapInches = 0.25f;

// The held arrays last across frames, while down, up, changed and scroll describe one frame and
// are cleared by BeginFrame. A changed flag means the button or key has had its one transition
// this frame; the two finger lists do the same job for touches.
struct State {
  std::deque<Event> queue;
  std::vector<Touch> touches;
  std::vector<int> beganThisFrame, endedThisFrame;
  bool held[Input::kMouseButtons] = {};
  bool down[Input::kMouseButtons] = {};
  bool up[Input::kMouseButtons] = {};
  bool changed[Input::kMouseButtons] = {};
  Vector2 mouse;
  Vector2 scroll;
  static constexpr int kKeys = int(KeyCode::Count);
  bool keyHeld[kKeys] = {};
  bool keyDown[kKeys] = {};
  bool keyUp[kKeys] = {};
  bool keyChanged[kKeys] = {};
  bool lastTapValid = false;
  Vector2 lastTapPosition;
  float lastTapTime = 0;
  int lastTapCount = 0;
  std::weak_ptr<int> installed;  // alive while the current engine holds our hook
};

// Built on first use and shared by all engines in the process, which is why Install has to reset
// it when it hooks a new one.
State& S() {
  static State s;
  return s;
}

// Keeps NaN and infinity out of stored positions and running sums, where one bad value would spoil
// every delta added after it.
bool Finite(Vector2 v) {
  return std::isfinite(v.x) && std::isfinite(v.y);
}
bool Contains(const std::vector<int>& v, int id) {
  return std::find(v.begin(), v.end(), id) != v.end();
}

// Ended and cancelled touches stay in the list until the next BeginFrame, so they are skipped
// here: a lifted finger counts as not down. The pointer goes stale once a touch is added to or
// erased from the list.
Touch* LiveTouch(int fingerId) {
  for (Touch& t : S().touches)
    if (t.fingerId == fingerId && t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled) return &t;
  return nullptr;
}

std::string Where(Vector2 p) {
  return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")";
}

// Applied and Dropped both take the event off the queue; Wait leaves it at the front and ends the
// frame's processing.
enum class Outcome { Applied, Dropped, Wait };

// Moves a finger through Began, then any number of Moved, then Ended or Canceled. Events that
// don't fit, such as a move of a finger that is not down, are dropped with a warning and change
// nothing.
Outcome ApplyTouch(const Event& e) {
  State& s = S();
  if (!Finite(e.position)) {
    Debug::LogWarning("a touch of finger " + std::to_string(e.id) +
                      " at a position that is not a number is ignored");
    return Outcome::Dropped;
  }
  Touch* t = LiveTouch(e.id);
  switch (e.phase) {
    case TouchPhase::Began: {
      // The ended touch is still listed for this frame, so applying the press now would put two
      // touches with the same finger id in the list.
      if (Contains(s.endedThisFrame, e.id)) return Outcome::Wait;
      if (t) {
        Debug::LogWarning("finger " + std::to_string(e.id) +
                          " pressed again while it is down; the press is ignored");
        return Outcome::Dropped;
      }
      Touch n;
      n.fingerId = e.id;
      n.position = e.position;
      n.phase = TouchPhase::Began;
      // Times are taken when events are applied, not when they are injected, so time spent waiting
      // in the queue counts.
      float now = Time::realtimeSinceStartup;
      float reach = std::max(10.0f, Screen::dpi() * kMultiTapInches);
      // Finger ids are not compared, so another finger can continue the count. With a release at
      // 2.0 s, a press at 2.2 s within reach gets tapCount 2, while one at 2.4 s is past the 0.3 s
      // limit and starts again at 1.
      bool again = s.lastTapValid && now - s.lastTapTime <= kMultiTapSeconds &&
                   Vector2::Distance(e.position, s.lastTapPosition) <= reach;
      n.tapCount = again ? s.lastTapCount + 1 : 1;
      s.touches.push_back(n);
      s.beganThisFrame.push_back(e.id);
      return Outcome::Applied;
    }
    case TouchPhase::Moved:
    case TouchPhase::Ended:
    case TouchPhase::Canceled: {
      if (!t) {
        Debug::LogWarning(std::string("finger ") + std::to_string(e.id) + " is not down; its " +
                          TouchPhaseName(e.phase) + " at " + Where(e.position) + " is ignored");
        return Outcome::Dropped;
      }
      if (Contains(s.beganThisFrame, e.id)) return Outcome::Wait;  // Began keeps its own frame
      // Adds up, since several moves may be applied in one frame: from x 0 to 3 and then to 5
      // gives 3 + 2 = 5. It must come before the position is overwritten.
      t->deltaPosition += e.position - t->position;
      t->position = e.position;
      if (e.phase == TouchPhase::Moved) {
        t->phase = TouchPhase::Moved;
        return Outcome::Applied;
      }
      // Replaces a Moved set earlier in the same frame, but the movement gathered so far stays in
      // deltaPosition.
      t->phase = e.phase;
      s.endedThisFrame.push_back(e.id);
      // A cancelled touch breaks the chain, so the press after it counts as a first tap.
      s.lastTapValid = e.phase == TouchPhase::Ended;
      s.lastTapPosition = e.position;
      s.lastTapTime = Time::realtimeSinceStartup;
      s.lastTapCount = t->tapCount;
      return Outcome::Applied;
    }
    // Resting is worked out by BeginFrame for each finger that no event moved.
    case TouchPhase::Stationary:
      Debug::LogWarning("a Stationary touch cannot be injected; finger " + std::to_string(e.id) +
                        " is left as it is");
      return Outcome::Dropped;
  }
  return Outcome::Dropped;
}

// Moves never wait and the last one applied wins. A button event indexes the arrays with its id
// unchecked, relying on InjectMouseButton to have refused bad numbers.
Outcome ApplyMouse(const Event& e) {
  State& s = S();
  if (!Finite(e.position)) {
    Debug::LogWarning("a mouse event at a position that is not a number is ignored");
    return Outcome::Dropped;
  }
  if (e.kind == Event::MouseMove) {
    s.mouse = e.position;
    return Outcome::Applied;
  }
  int b = e.id;
  // One transition per button per frame: a press and release injected together are seen as down in
  // one frame and up in the next, where applying both at once would leave the button flagged down
  // and up but not held.
  if (s.changed[b]) return Outcome::Wait;
  if (e.down == s.held[b]) {
    Debug::LogWarning("mouse button " + std::to_string(b) + (e.down ? " is already down" : " is not down") +
                      "; the event is ignored");
    return Outcome::Dropped;
  }
  // Set only once the event is accepted, so a dropped or waiting button event does not move the
  // mouse.
  s.mouse = e.position;
  s.held[b] = e.down;
  (e.down ? s.down : s.up)[b] = true;
  s.changed[b] = true;
  return Outcome::Applied;
}

// Follows the same one-transition rule as mouse buttons, but drops events that change nothing
// without a warning.
Outcome ApplyKey(const Event& e) {
  State& s = S();
  int k = e.id;
  if (s.keyChanged[k]) return Outcome::Wait;
  // A second press is the system's key repeat, a release of a key not down one that began before
  // the game listened: neither is news.
  if (e.down == s.keyHeld[k]) return Outcome::Dropped;
  s.keyHeld[k] = e.down;
  (e.down ? s.keyDown : s.keyUp)[k] = true;
  s.keyChanged[k] = true;
  return Outcome::Applied;
}

// Excludes the None and Count markers, so a key that passes can index the key arrays.
bool ValidKey(KeyCode key) {
  return int(key) > int(KeyCode::None) && int(key) < int(KeyCode::Count);
}

// Install must come first: when it hooks a new engine it resets the state, queue included, and
// would discard an event pushed before it. For the same reason, events queued while no engine
// exists are lost at the first Install that finds one.
void Queue(Event e) {
  Input::Install();
  S().queue.push_back(e);
}

}  // namespace

const char* TouchPhaseName(TouchPhase phase) {
  switch (phase) {
    case TouchPhase::Began:
      return "Began";
    case TouchPhase::Moved:
      return "Moved";
    case TouchPhase::Stationary:
      return "Stationary";
    case TouchPhase::Ended:
      return "Ended";
    case TouchPhase::Canceled:
      return "Canceled";
  }
  return "?";
}

int Input::touchCount() {
  return int(S().touches.size());
}

// A bad index logs an error and yields a default Touch, so callers always get a value. The result
// is a copy and does not follow later frames.
Touch Input::GetTouch(int index) {
  const auto& t = S().touches;
  if (index < 0 || index >= int(t.size())) {
    Debug::LogError("index out of range: touch " + std::to_string(index) + " of " + std::to_string(t.size()));
    return Touch{};
  }
  return t[size_t(index)];
}

// The list behind this reference is rewritten by each BeginFrame; copy a touch to keep it beyond
// the frame.
const std::vector<Touch>& Input::touches() {
  return S().touches;
}

namespace {
bool ValidButton(int b) {
  return b >= 0 && b < Input::kMouseButtons;
}
}  // namespace

// Reading does not use up the flag: every caller in the frame gets the same answer. An invalid
// button number reads as false, here and in the two queries below.
bool Input::GetMouseButtonDown(int button) {
  return ValidButton(button) && S().down[button];
}
bool Input::GetMouseButton(int button) {
  return ValidButton(button) && S().held[button];
}
bool Input::GetMouseButtonUp(int button) {
  return ValidButton(button) && S().up[button];
}
Vector3 Input::mousePosition() {
  return {S().mouse.x, S().mouse.y, 0};
}
Vector2 Input::mouseScrollDelta() {
  return S().scroll;
}

bool Input::GetKeyDown(KeyCode key) {
  return ValidKey(key) && S().keyDown[int(key)];
}
bool Input::GetKey(KeyCode key) {
  return ValidKey(key) && S().keyHeld[int(key)];
}
bool Input::GetKeyUp(KeyCode key) {
  return ValidKey(key) && S().keyUp[int(key)];
}
bool Input::controlHeld() {
  return GetKey(KeyCode::LeftControl) || GetKey(KeyCode::RightControl);
}
bool Input::shiftHeld() {
  return GetKey(KeyCode::LeftShift) || GetKey(KeyCode::RightShift);
}
bool Input::altHeld() {
  return GetKey(KeyCode::LeftAlt) || GetKey(KeyCode::RightAlt);
}
// Looks at keys only; mouse buttons and touches do not count.
bool Input::anyKey() {
  const State& s = S();
  return std::any_of(std::begin(s.keyHeld), std::end(s.keyHeld), [](bool b) { return b; });
}
bool Input::anyKeyDown() {
  const State& s = S();
  return std::any_of(std::begin(s.keyDown), std::end(s.keyDown), [](bool b) { return b; });
}

// Nothing is checked here, because whether the finger is down depends on the events queued ahead
// of this one; ApplyTouch decides when its turn comes.
void Input::InjectTouch(int fingerId, TouchPhase phase, Vector2 screen) {
  Queue({Event::TouchEvent, fingerId, phase, false, screen});
}

void Input::InjectMouseButton(int button, bool down, Vector2 screen) {
  if (!ValidButton(button)) {
    Debug::LogWarning("there is no mouse button " + std::to_string(button) + "; the event is ignored");
    return;
  }
  Queue({Event::MouseButton, button, TouchPhase::Began, down, screen});
}

void Input::InjectMouseMove(Vector2 screen) {
  Queue({Event::MouseMove, 0, TouchPhase::Began, false, screen});
}

// The delta travels in the event's position field.
void Input::InjectMouseScroll(Vector2 delta) {
  Queue({Event::Scroll, 0, TouchPhase::Began, false, delta});
}

void Input::InjectKey(KeyCode key, bool down) {
  if (!ValidKey(key)) {
    Debug::LogWarning("there is no key " + std::to_string(int(key)) + "; the event is ignored");
    return;
  }
  Queue({Event::Key, int(key), TouchPhase::Began, down, {}});
}

// Can be above zero right after a frame, when an event had to wait and held back those behind it.
int Input::pendingEvents() {
  return int(S().queue.size());
}

// Does nothing without an engine or while an earlier hook is still alive, so it may be called as
// often as needed.
void Input::Install() {
  if (!Engine::Exists() || !S().installed.expired()) return;
  // A new engine is a new run: nothing pressed in the last one is still down.
  Reset();
  // The hook's captured copy is what keeps the token alive after this function returns; when the
  // engine goes and its hooks with it, `installed` expires and the next call hooks again. Without
  // the capture it would expire at once, and each injected event would wipe the state and add
  // another hook.
  auto token = std::make_shared<int>(0);
  S().installed = token;
  Engine::Current().AddFrameHook(FramePhase::Input, [token] { Input::BeginFrame(); });
}

// Clearing comes before the queue is read, so the event at the front never waits twice: the flags
// that stopped it are gone. Down, up and down of one finger queued together therefore take three
// frames.
void Input::BeginFrame() {
  State& s = S();
  // Last frame's ends are gone; everything else rests unless an event moves it.
  s.touches.erase(std::remove_if(s.touches.begin(), s.touches.end(),
                                 [](const Touch& t) {
                                   return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
                                 }),
                  s.touches.end());
  // Resting is the default; a Moved or Ended applied below overrides it.
  for (Touch& t : s.touches) {
    t.phase = TouchPhase::Stationary;
    t.deltaPosition = {};
  }
  s.beganThisFrame.clear();
  s.endedThisFrame.clear();
  for (int b = 0; b < kMouseButtons; ++b) s.down[b] = s.up[b] = s.changed[b] = false;
  s.scroll = {};
  for (int k = 0; k < State::kKeys; ++k) s.keyDown[k] = s.keyUp[k] = s.keyChanged[k] = false;

  while (!s.queue.empty()) {
    // A reference into the queue, so the event may be popped only after its last use.
    const Event& e = s.queue.front();
    Outcome o = Outcome::Applied;
    switch (e.kind) {
      case Event::TouchEvent:
        o = ApplyTouch(e);
        break;
      case Event::MouseButton:
      case Event::MouseMove:
        o = ApplyMouse(e);
        break;
      case Event::Scroll:
        // Wheel events never wait: all those reached in a frame are summed. One that is not finite
        // is skipped silently.
        if (Finite(e.position)) s.scroll += e.position;
        break;
      case Event::Key:
        o = ApplyKey(e);
        break;
    }
    if (o == Outcome::Wait) break;  // it and everything behind it go next frame, in order
    s.queue.pop_front();
  }
}

// Forgets queued events, held buttons and keys, touches and the tap history, but keeps
// `installed`. Losing that would make the next injection hook the same engine again, and a second
// BeginFrame in a frame would clear what the first had just applied.
void Input::Reset() {
  State& s = S();
  std::weak_ptr<int> installed = s.installed;
  s = State{};
  s.installed = installed;
}

// Each check returns nullopt to accept the arguments or a message to refuse them. The actions
// dereference parsed numbers without testing them, so a check must cover every argument its action
// reads.
void Input::RegisterScriptCommands() {
  using SC = ScriptCommands;
  // Builds a check that every argument from index `from` onwards is a number; earlier ones are
  // left to the caller.
  auto numbers = [](size_t from) {
    return [from](const std::vector<std::string>& a) -> std::optional<std::string> {
      for (size_t i = from; i < a.size(); ++i)
        if (!SC::ToNumber(a[i])) return "expected a number, got '" + a[i] + "'";
      return std::nullopt;
    };
  };
  // `what` is captured as a bare pointer, so pass a string literal or something else that outlives
  // the registered command.
  auto idAndPoint = [numbers](const char* what) {
    return [numbers, what](const std::vector<std::string>& a) -> std::optional<std::string> {
      auto id = SC::ToInt(a[0]);
      if (!id || *id < 0) return std::string("expected a ") + what + " number, got '" + a[0] + "'";
      return numbers(1)(a);
    };
  };
  auto point = [](const std::vector<std::string>& a, size_t i) {
    return Vector2{float(*SC::ToNumber(a[i])), float(*SC::ToNumber(a[i + 1]))};
  };
  struct TouchCommand {
    const char* name;
    TouchPhase phase;
    const char* usage;
  };
  const TouchCommand touchCommands[] = {
      {"touch-down", TouchPhase::Began, "touch-down ID X Y: press finger ID at screen pixel X Y"},
      {"touch-move", TouchPhase::Moved, "touch-move ID X Y: move finger ID to screen pixel X Y"},
      {"touch-up", TouchPhase::Ended, "touch-up ID X Y: lift finger ID at screen pixel X Y"},
      {"touch-cancel", TouchPhase::Canceled, "touch-cancel ID X Y: the system takes finger ID away"},
  };
  for (const auto& c : touchCommands) {
    TouchPhase phase = c.phase;
    SC::Register(c.name, {c.usage, 3, 3, idAndPoint("finger"), [phase, point](auto& a, ScriptContext&) {
                            InjectTouch(*SC::ToInt(a[0]), phase, point(a, 1));
                          }});
  }
  SC::Register("tap", {"tap X Y: press and lift finger 0 at screen pixel X Y (two frames)", 2, 2, numbers(0),
                       [point](auto& a, ScriptContext&) {
                         // Both events are queued at once; the lift waits because the finger began
                         // in the same frame, which gives the two frames the usage text promises.
                         InjectTouch(0, TouchPhase::Began, point(a, 0));
                         InjectTouch(0, TouchPhase::Ended, point(a, 0));
                       }});
  auto buttonCheck = [numbers](const std::vector<std::string>& a) -> std::optional<std::string> {
    auto b = SC::ToInt(a[0]);
    if (!b || *b < 0 || *b >= kMouseButtons) return "expected a mouse button 0 to 6, got '" + a[0] + "'";
    return numbers(1)(a);
  };
  SC::Register("mouse-down", {"mouse-down B X Y: press mouse button B at screen pixel X Y", 3, 3, buttonCheck,
                              [point](auto& a, ScriptContext&) {
                                InjectMouseButton(*SC::ToInt(a[0]), true, point(a, 1));
                              }});
  SC::Register("mouse-up", {"mouse-up B X Y: release mouse button B at screen pixel X Y", 3, 3, buttonCheck,
                            [point](auto& a, ScriptContext&) {
                              InjectMouseButton(*SC::ToInt(a[0]), false, point(a, 1));
                            }});
  SC::Register("mouse-move", {"mouse-move X Y: move the mouse to screen pixel X Y", 2, 2, numbers(0),
                              [point](auto& a, ScriptContext&) { InjectMouseMove(point(a, 0)); }});
  SC::Register("scroll", {"scroll DX DY: turn the mouse wheel", 2, 2, numbers(0),
                          [point](auto& a, ScriptContext&) { InjectMouseScroll(point(a, 0)); }});
  auto wheelCheck = [numbers](const std::vector<std::string>& a) -> std::optional<std::string> {
    // The argument limits of 1 and 4 let 2 and 3 through, so those are refused here. In `2 at 100
    // 200` the word `at` is left out of the number check, which sees 2, 100 and 200.
    if (a.size() != 1 && !(a.size() == 4 && a[1] == "at")) return std::string("expected DY or DY at X Y");
    return a.size() == 1 ? numbers(0)(a) : numbers(0)(std::vector<std::string>{a[0], a[2], a[3]});
  };
  SC::Register("wheel",
               {"wheel DY [at X Y]: turn the mouse wheel DY notches (more than 0 away from you, less "
                "than 0 towards you), with the mouse moved to screen pixel X Y first",
                1, 4, wheelCheck, [point](auto& a, ScriptContext&) {
                  // Queued before the wheel event so that the mouse is already in place. Neither
                  // kind ever waits, so both land in the same frame.
                  if (a.size() == 4) InjectMouseMove(point(a, 2));
                  InjectMouseScroll({0, float(*SC::ToNumber(a[0]))});
                }});

  // "ctrl+shift+z": every key of the chord in the order written.
  auto chord = [](const std::string& text) {
    // An empty result means failure: one unknown name rejects the whole chord. For `ctrl+z` the
    // first piece is 0 to 4, the next starts at 5 and ends at the text's end, 6, and `from`
    // becomes 7, which stops the loop.
    std::vector<KeyCode> keys;
    size_t from = 0;
    // With `<=`, a trailing plus yields one more, empty name to look up instead of being ignored.
    while (from <= text.size()) {
      size_t plus = text.find('+', from);
      if (plus == std::string::npos) plus = text.size();
      auto key = KeyCodeFromName(std::string_view(text).substr(from, plus - from));
      if (!key) return std::vector<KeyCode>{};
      keys.push_back(*key);
      from = plus + 1;
    }
    return keys;
  };
  const std::string kKeyNames =
      "a key is a letter, a digit, f1 to f12, up, down, left, right, return, escape, space, backspace, tab, "
      "delete, home, end, page-up, page-down, minus, equals, comma, period, slash, ctrl, shift, alt, cmd "
      "(the left ones) or left-/right-ctrl, -shift, -alt, -cmd";
  auto chordCheck = [chord, kKeyNames](const std::vector<std::string>& a) -> std::optional<std::string> {
    if (chord(a[0]).empty()) return "unknown key in '" + a[0] + "' (" + kKeyNames + ")";
    return std::nullopt;
  };
  SC::Register("key", {"key KEY[+KEY...]: press the keys together (e.g. ctrl+z, escape) and release them the "
                       "next frame",
                       1, 1, chordCheck, [chord](auto& a, ScriptContext&) {
                         std::vector<KeyCode> keys = chord(a[0]);
                         // For `ctrl+z` the queue holds ctrl down, z down, z up, ctrl up. Both
                         // presses apply in one frame; z up then waits for its key's next frame
                         // and holds ctrl up behind it, so both keys are held together for a whole
                         // frame.
                         for (KeyCode k : keys) InjectKey(k, true);
                         for (auto k = keys.rbegin(); k != keys.rend(); ++k) InjectKey(*k, false);
                       }});
  auto oneKeyCheck = [kKeyNames](const std::vector<std::string>& a) -> std::optional<std::string> {
    if (!KeyCodeFromName(a[0])) return "unknown key '" + a[0] + "' (" + kKeyNames + ")";
    return std::nullopt;
  };
  // The key stays held across frames because only a release event or a Reset clears it.
  SC::Register("key-down", {"key-down KEY: press a key and hold it (until key-up)", 1, 1, oneKeyCheck,
                            [](auto& a, ScriptContext&) { InjectKey(*KeyCodeFromName(a[0]), true); }});
  SC::Register("key-up", {"key-up KEY: release a held key", 1, 1, oneKeyCheck,
                          [](auto& a, ScriptContext&) { InjectKey(*KeyCodeFromName(a[0]), false); }});
}

}  // namespace engine
