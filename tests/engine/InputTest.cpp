// Touches and the mouse across frames: what a component reads in each frame after events were
// injected between frames.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Script.h"
#include "tests/engine/SceneFixture.h"

using namespace engine;

namespace {

// What the game saw in one frame, written by a component in its Update.
struct Seen {
  // Copied in index order from GetTouch, so the vector keeps the order in which the engine lists
  // the fingers. A finger's place here is not its fingerId.
  std::vector<Touch> touches;
  bool down = false, held = false, up = false;
  Vector3 mouse;
};

// Takes one snapshot per Update and appends it to the test's vector. The tests can then inject,
// run a frame and look at seen.back() as the input a component read during that frame.
class InputProbe : public ComponentT<InputProbe> {
 public:
  // Not owned. Update dereferences it without a check, so it must be set between AddComponent and
  // the first Frame(), and the vector must outlive the probe's last Update.
  std::vector<Seen>* log = nullptr;
  void Update() override {
    Seen s;
    for (int i = 0; i < Input::touchCount(); ++i) s.touches.push_back(Input::GetTouch(i));
    s.down = Input::GetMouseButtonDown(0);
    s.held = Input::GetMouseButton(0);
    s.up = Input::GetMouseButtonUp(0);
    s.mouse = Input::mousePosition();
    log->push_back(s);
  }
};

struct InputTest : SceneFixture {
  // Input::Install comes after the base fixture is set up. The log pointer is set in the same
  // statement that creates the probe, before any frame can run its Update.
  void SetUp() override {
    SceneFixture::SetUp();
    Input::Install();
    GameObject::Create("probe")->AddComponent<InputProbe>()->log = &seen;
  }
  // The phases of the touches of the last frame, as "id:Phase".
  std::vector<std::string> Phases() const {
    // Reads seen.back(), so at least one Frame() must have run before the call. Order matters in
    // the result: {"0:Began", "1:Began"} does not equal the same two the other way round.
    std::vector<std::string> out;
    for (const Touch& t : seen.back().touches)
      out.push_back(std::to_string(t.fingerId) + ":" + TouchPhaseName(t.phase));
    return out;
  }
  std::vector<Seen> seen;
};

using P = std::vector<std::string>;

// Walks one finger through its whole life. Id 3 is used although it is the only touch, which shows
// that fingerId is the injected id and not the index 0 at which the touch is read.
TEST_F(InputTest, PressMoveReleaseAcrossFrames) {
  Input::InjectTouch(3, TouchPhase::Began, {100, 200});
  Frame();
  EXPECT_EQ(Phases(), (P{"3:Began"}));
  EXPECT_EQ(seen.back().touches[0].position, Vector2(100, 200));
  EXPECT_EQ(seen.back().touches[0].tapCount, 1);
  // No event is injected here. A frame without news for a finger that is down turns its phase into
  // Stationary, while the touch itself stays in the list.
  Frame();
  EXPECT_EQ(Phases(), (P{"3:Stationary"}));
  Input::InjectTouch(3, TouchPhase::Moved, {110, 200});
  // Both moves are taken in one frame, and the delta runs from the position of the previous frame
  // to the last move: (130, 190) - (100, 200) = (30, -10). A delta counted from the move before it
  // would be (20, -10).
  Input::InjectTouch(3, TouchPhase::Moved, {130, 190});
  Frame();
  EXPECT_EQ(Phases(), (P{"3:Moved"})) << "moves of one frame make one Moved frame";
  EXPECT_EQ(seen.back().touches[0].deltaPosition, Vector2(30, -10));
  Frame();
  EXPECT_EQ(Phases(), (P{"3:Stationary"}));
  EXPECT_EQ(seen.back().touches[0].deltaPosition, Vector2(0, 0));
  // The release lies 10 to the right of the last move, and the Ended frame reports that new
  // position without a Moved frame in between.
  Input::InjectTouch(3, TouchPhase::Ended, {140, 190});
  Frame();
  EXPECT_EQ(Phases(), (P{"3:Ended"}));
  EXPECT_EQ(seen.back().touches[0].position, Vector2(140, 190));
  Frame();
  EXPECT_EQ(Phases(), (P{})) << "an ended touch is gone the frame after";
}

// Guards the rule that a component can see each press and each release even when both arrive
// between two frames. The release has to stay queued for one frame, because a touch has only one
// phase per frame.
TEST_F(InputTest, PressAndReleaseBeforeOneFrameStillGiveTwoFrames) {
  Input::InjectTouch(0, TouchPhase::Began, {10, 10});
  Input::InjectTouch(0, TouchPhase::Ended, {10, 10});
  Frame();
  EXPECT_EQ(Phases(), (P{"0:Began"}));
  Frame();
  EXPECT_EQ(Phases(), (P{"0:Ended"}));
  Frame();
  EXPECT_EQ(Phases(), (P{}));
  // The release that had to wait has left the queue, so the second half of the test starts from an
  // empty one.
  EXPECT_EQ(Input::pendingEvents(), 0);

  // A drag done between two frames: the press keeps its place, the move rides with the release.
  Input::InjectTouch(0, TouchPhase::Began, {10, 10});
  Input::InjectTouch(0, TouchPhase::Moved, {60, 10});
  // The move to 60 never shows up as a Moved frame. The Ended frame covers the whole way from the
  // press, 80 - 10 = 70, so code that adds up deltaPosition still gets the full length of the
  // drag.
  Input::InjectTouch(0, TouchPhase::Ended, {80, 10});
  Frame();
  EXPECT_EQ(Phases(), (P{"0:Began"}));
  EXPECT_EQ(seen.back().touches[0].position, Vector2(10, 10));
  Frame();
  EXPECT_EQ(Phases(), (P{"0:Ended"}));
  EXPECT_EQ(seen.back().touches[0].position, Vector2(80, 10));
  EXPECT_EQ(seen.back().touches[0].deltaPosition, Vector2(70, 0));
}

// Events of one finger must not change the phase of another, and a finger keeps its place in the
// list for as long as the ones before it are down.
TEST_F(InputTest, TwoFingersKeepTheirOrderAndTheirOwnPhases) {
  Input::InjectTouch(0, TouchPhase::Began, {10, 10});
  Input::InjectTouch(1, TouchPhase::Began, {500, 900});
  Frame();
  EXPECT_EQ(Phases(), (P{"0:Began", "1:Began"}));
  Input::InjectTouch(1, TouchPhase::Moved, {520, 900});
  Frame();
  EXPECT_EQ(Phases(), (P{"0:Stationary", "1:Moved"}));
  Input::InjectTouch(0, TouchPhase::Ended, {10, 10});
  Frame();
  EXPECT_EQ(Phases(), (P{"0:Ended", "1:Stationary"}));
  // Finger 0 leaves the list after its Ended frame, so finger 1 moves up from index 1 to index 0.
  // Code that follows a finger across frames must compare fingerId, not the index.
  Frame();
  EXPECT_EQ(Phases(), (P{"1:Stationary"}));
  EXPECT_EQ(seen.back().touches[0].position, Vector2(520, 900));
  // Canceled behaves like Ended: it is visible for exactly one frame and then the touch is gone.
  Input::InjectTouch(1, TouchPhase::Canceled, {520, 900});
  Frame();
  EXPECT_EQ(Phases(), (P{"1:Canceled"}));
  Frame();
  EXPECT_EQ(Phases(), (P{}));
}

// The queue is strictly first in, first out. When its front event cannot be applied in this frame,
// the ones behind it wait too, even those of other fingers.
TEST_F(InputTest, AnEventThatMustWaitHoldsBackTheOnesBehindIt) {
  // Finger 0 taps and finger 1 presses, all before one frame: finger 1 must not come before the
  // release of finger 0 that was injected ahead of it.
  Input::InjectTouch(0, TouchPhase::Began, {10, 10});
  Input::InjectTouch(0, TouchPhase::Ended, {10, 10});
  // Finger 1 could be pressed in the first frame, since nothing about it is pending. It still
  // comes one frame later, together with the release of finger 0 that stands before it in the
  // queue.
  Input::InjectTouch(1, TouchPhase::Began, {50, 50});
  Frame();
  EXPECT_EQ(Phases(), (P{"0:Began"}));
  Frame();
  EXPECT_EQ(Phases(), (P{"0:Ended", "1:Began"}));
  Frame();
  EXPECT_EQ(Phases(), (P{"1:Stationary"}));

  // Two quick taps of the same finger come out as four frames.
  Input::InjectTouch(2, TouchPhase::Began, {70, 70});
  Input::InjectTouch(2, TouchPhase::Ended, {70, 70});
  // The second press is 2 away from the first and follows within a few frames, so its tapCount is
  // 2. The release of that tap carries the same count.
  Input::InjectTouch(2, TouchPhase::Began, {72, 70});
  Input::InjectTouch(2, TouchPhase::Ended, {72, 70});
  std::vector<std::string> finger2;
  // Five frames for four expected entries: the extra one shows that nothing follows the last
  // release. Finger 1 is still down throughout, which is why the loop picks out finger 2 by its
  // id.
  for (int i = 0; i < 5; ++i) {
    Frame();
    for (const Touch& t : seen.back().touches)
      if (t.fingerId == 2)
        finger2.push_back(std::string(TouchPhaseName(t.phase)) + std::to_string(t.tapCount));
  }
  EXPECT_EQ(finger2, (P{"Began1", "Ended1", "Began2", "Ended2"}))
      << "a quick second tap nearby counts as a double tap";
}

// Down and up are edges that last one frame, while held is the state between them. In the frame of
// the press down and held are both true; in the frame of the release held is already false.
TEST_F(InputTest, MouseFlagsLastOneFrame) {
  Input::InjectMouseButton(0, true, {300, 400});
  Frame();
  EXPECT_TRUE(seen.back().down);
  EXPECT_TRUE(seen.back().held);
  EXPECT_FALSE(seen.back().up);
  EXPECT_EQ(seen.back().mouse, Vector3(300, 400, 0));
  // A move without a button change must neither repeat the down flag nor end the hold.
  Input::InjectMouseMove({320, 380});
  Frame();
  EXPECT_FALSE(seen.back().down);
  EXPECT_TRUE(seen.back().held);
  EXPECT_EQ(seen.back().mouse, Vector3(320, 380, 0));
  Input::InjectMouseButton(0, false, {330, 370});
  Frame();
  EXPECT_TRUE(seen.back().up);
  EXPECT_FALSE(seen.back().held);
  Frame();
  EXPECT_FALSE(seen.back().up);

  // A click injected before one frame: down in one frame, up in the next.
  Input::InjectMouseButton(0, true, {1, 1});
  // The button follows the same rule as a finger: its release waits one frame, so that the down
  // flag and the up flag never share a frame.
  Input::InjectMouseButton(0, false, {1, 1});
  Frame();
  EXPECT_TRUE(seen.back().down);
  EXPECT_FALSE(seen.back().up);
  Frame();
  EXPECT_FALSE(seen.back().down);
  EXPECT_TRUE(seen.back().up);
  EXPECT_EQ(Input::touchCount(), 0) << "the mouse makes no touches";
}

// The events for a frame are taken before the components update. Something injected from an Update
// therefore stays queued, and all components of one frame read the same input.
TEST_F(InputTest, EventsInjectedDuringAFrameWaitForTheNext) {
  struct Injector : ComponentT<Injector> {
    // Without this flag the second frame would inject another press for finger 7, which is already
    // down by then.
    bool done = false;
    void Update() override {
      if (!done) Input::InjectTouch(7, TouchPhase::Began, {5, 5});
      done = true;
    }
  };
  GameObject::Create("injector")->AddComponent<Injector>();
  Frame();
  // Read after the frame has ended, so the check does not depend on whether the probe or the
  // injector updates first.
  EXPECT_EQ(Input::touchCount(), 0);
  Frame();
  EXPECT_EQ(Phases(), (P{"7:Began"}));
}

// One event that must be refused. The name becomes part of the test's name, so it may hold only
// letters and digits, and message is a piece of the expected log line, not the whole line.
struct BadEvent {
  const char* name;
  std::function<void()> inject;
  const char* message;
};

class InputBadEvent : public InputTest, public ::testing::WithParamInterface<BadEvent> {};

// Finger 0 is pressed first, so that the cases about a finger that is already down have one. Any
// effect of the bad event would show as a phase other than Stationary or as a second touch.
TEST_P(InputBadEvent, IsDroppedWithAWarningAndNothingElseChanges) {
  Input::InjectTouch(0, TouchPhase::Began, {1, 1});
  Frame();
  // Cleared after the press, so the message that is looked for can only come from the injected
  // event or the frame after it.
  Debug::ClearCaptured();
  GetParam().inject();
  Frame();
  EXPECT_EQ(Phases(), (P{"0:Stationary"}));
  // A refused event must leave the queue. If it stayed at the front, it would hold back all input
  // behind it.
  EXPECT_EQ(Input::pendingEvents(), 0);
  EXPECT_TRUE(Debug::Contains(GetParam().message))
      << (Debug::Captured().empty() ? "" : Debug::Captured()[0].text);
}

// Each case runs after finger 0 was pressed at (1, 1). Finger 4 and finger 5 were never pressed,
// and neither was a mouse button.
INSTANTIATE_TEST_SUITE_P(Events, InputBadEvent,
                         ::testing::Values(BadEvent{"MoveOfAFingerThatIsNotDown",
                                                    [] {
                                                      Input::InjectTouch(4, TouchPhase::Moved, {1, 1});
                                                    },
                                                    "is not down"},
                                           BadEvent{"ReleaseOfAFingerThatIsNotDown",
                                                    [] {
                                                      Input::InjectTouch(4, TouchPhase::Ended, {1, 1});
                                                    },
                                                    "is not down"},
                                           BadEvent{"SecondPressOfADownFinger",
                                                    [] {
                                                      // The position differs from that of the first press,
                                                      // so an event taken by mistake as a move would turn
                                                      // the phase into Moved.
                                                      Input::InjectTouch(0, TouchPhase::Began, {9, 9});
                                                    },
                                                    "pressed again"},
                                           BadEvent{"InjectedStationary",
                                                    [] {
                                                      Input::InjectTouch(0, TouchPhase::Stationary, {1, 1});
                                                    },
                                                    "cannot be injected"},
                                           BadEvent{"PositionNotANumber",
                                                    [] {
                                                      // Finger 5 is free and the phase is valid, so the
                                                      // NAN coordinate is the only reason for this press
                                                      // to be refused.
                                                      Input::InjectTouch(5, TouchPhase::Began, {NAN, 1});
                                                    },
                                                    "not a number"},
                                           BadEvent{"UnknownMouseButton",
                                                    [] {
                                                      Input::InjectMouseButton(9, true, {1, 1});
                                                    },
                                                    "no mouse button 9"},
                                           BadEvent{"MouseUpWithoutDown",
                                                    [] {
                                                      Input::InjectMouseButton(0, false, {1, 1});
                                                    },
                                                    "is not down"}),
                         [](const auto& info) { return std::string(info.param.name); });

// No touch was injected, so even index 0 is out of range. The caller gets a Touch with fingerId
// -1, an id that matches no real finger, and button numbers outside the range simply read as
// false.
TEST_F(InputTest, OutOfRangeTouchIndexIsLoggedNotFatal) {
  Touch t = Input::GetTouch(0);
  EXPECT_EQ(t.fingerId, -1);
  EXPECT_TRUE(Debug::Contains("index out of range"));
  EXPECT_FALSE(Input::GetMouseButton(-1));
  EXPECT_FALSE(Input::GetMouseButtonDown(99));
}

// Input is reached through static functions, so its state could outlive an engine. The first run
// leaves three things behind, namely a finger that is down, a held button and a queued press, and
// each has its own check after the second engine's first frame.
TEST(InputRuns, ANewEngineStartsWithNothingPressed) {
  Debug::SetEcho(false);
  PlayerPrefs::OpenInMemory();
  {
    Engine first;
    Input::InjectTouch(0, TouchPhase::Began, {1, 1});
    Input::InjectMouseButton(0, true, {1, 1});
    first.Frame(1.0 / 60);
    ASSERT_EQ(Input::touchCount(), 1);
    // Injected after the last frame of this run, so nothing takes it from the queue. The block's
    // end then destroys the first engine before the second one is built.
    Input::InjectTouch(1, TouchPhase::Began, {2, 2});  // still queued when the run ends
  }
  Engine second;
  Input::Install();
  second.Frame(1.0 / 60);
  EXPECT_EQ(Input::touchCount(), 0);
  EXPECT_FALSE(Input::GetMouseButton(0));
  EXPECT_EQ(Input::pendingEvents(), 0);
  // The new engine runs the hook: input injected now arrives.
  Input::InjectTouch(2, TouchPhase::Began, {3, 3});
  // Exactly one touch proves both halves: the new press got through, and fingers 0 and 1 of the
  // first run did not come back.
  second.Frame(1.0 / 60);
  EXPECT_EQ(Input::touchCount(), 1);
}

// The commands end up in the same queue as direct injection, so they follow the same frame rules.
// The tap command queues a press and a release at once and is therefore seen over two frames.
TEST_F(InputTest, ScriptCommandsInjectThroughTheSameQueue) {
  Input::RegisterScriptCommands();
  const auto* tap = ScriptCommands::Find("tap");
  ASSERT_NE(tap, nullptr);
  // check returns an optional error, so has_value() means that the arguments are refused. It
  // judges them without running the command.
  EXPECT_TRUE(tap->check({"10", "x"}).has_value()) << "a position must be numbers";
  EXPECT_FALSE(tap->check({"10", "20"}).has_value());
  EXPECT_TRUE(ScriptCommands::Find("mouse-down")->check({"7", "1", "1"}).has_value());
  // Finger ids must not be negative; -1 is also the id that GetTouch returns for no touch.
  EXPECT_TRUE(ScriptCommands::Find("touch-down")->check({"-1", "1", "1"}).has_value());
  ScriptContext ctx;
  tap->run({"10", "20"}, ctx);
  Frame();
  EXPECT_EQ(Phases(), (P{"0:Began"}));
  Frame();
  EXPECT_EQ(Phases(), (P{"0:Ended"}));
  ScriptCommands::Find("mouse-down")->run({"0", "5", "6"}, ctx);
  Frame();
  EXPECT_TRUE(seen.back().down);
  EXPECT_EQ(seen.back().mouse, Vector3(5, 6, 0));
}

}  // namespace

namespace {

// What a component read of the keys in each frame.
struct KeysSeen {
  // The field order is used by KeyProbe, which fills the struct by position.
  bool zDown = false, z = false, zUp = false, ctrl = false, any = false;
};
class KeyProbe : public ComponentT<KeyProbe> {
 public:
  std::vector<KeysSeen>* log = nullptr;
  void Update() override {
    // The values must stand in the order of the KeysSeen fields. All of them are bool, so two
    // swapped entries would still compile and the tests would read the wrong key state.
    log->push_back({Input::GetKeyDown(KeyCode::Z), Input::GetKey(KeyCode::Z), Input::GetKeyUp(KeyCode::Z),
                    Input::controlHeld(), Input::anyKey()});
  }
};

// Builds on InputTest, so the touch probe runs here as well and the engine and Input are already
// set up when the commands are registered.
struct KeysTest : InputTest {
  void SetUp() override {
    InputTest::SetUp();
    Input::RegisterScriptCommands();
    GameObject::Create("keys")->AddComponent<KeyProbe>()->log = &keys;
  }
  // Checks the arguments before it runs the command, and fails if a command is unknown or its
  // arguments are refused. An ASSERT in here only leaves this helper; the calling test goes on.
  void Run(const std::string& command, const std::vector<std::string>& args) {
    const auto* spec = ScriptCommands::Find(command);
    ASSERT_NE(spec, nullptr) << command;
    // A command may come without a check, and calling an empty one would throw.
    if (spec->check) {
      ASSERT_FALSE(spec->check(args).has_value()) << command;
    }
    ScriptContext ctx;
    spec->run(args, ctx);
  }
  std::vector<KeysSeen> keys;
};

// Keys follow the rule of fingers and buttons: the release waits one frame, so a component sees
// the key go down even when it was already let go before the frame.
TEST_F(KeysTest, PressAndReleaseInOneFrameStillGiveADownFrameAndAnUpFrame) {
  Input::InjectKey(KeyCode::Z, true);
  Input::InjectKey(KeyCode::Z, false);
  Frame();
  EXPECT_TRUE(keys.back().zDown);
  EXPECT_TRUE(keys.back().z);
  EXPECT_FALSE(keys.back().zUp);
  Frame();
  EXPECT_FALSE(keys.back().zDown);
  EXPECT_FALSE(keys.back().z);
  EXPECT_TRUE(keys.back().zUp);
  Frame();
  EXPECT_FALSE(keys.back().zUp) << "the release lasts one frame";
  EXPECT_FALSE(keys.back().any);
}

TEST_F(KeysTest, AHeldKeyStaysHeldAndItsRepeatsAreNoNewPress) {
  Input::InjectKey(KeyCode::Z, true);
  Frame();
  EXPECT_TRUE(keys.back().zDown);
  // A press of a key that is already down is dropped without a new down edge. Otherwise holding a
  // key would fire its action again and again.
  Input::InjectKey(KeyCode::Z, true);  // the system's repeat
  Frame();
  EXPECT_FALSE(keys.back().zDown);
  EXPECT_TRUE(keys.back().z);
  Frame();
  EXPECT_TRUE(keys.back().z);
  // A release of a key that is not down, and a key out of range, change nothing and stop nothing.
  Input::InjectKey(KeyCode::Escape, false);
  Input::InjectKey(KeyCode::Count, true);
  // Queued behind two events that have no effect. Its up edge in the very next frame shows that
  // those two neither blocked the queue nor used up a frame.
  Input::InjectKey(KeyCode::Z, false);
  Frame();
  EXPECT_TRUE(keys.back().zUp);
  EXPECT_FALSE(Input::GetKey(KeyCode::Escape));
  EXPECT_FALSE(Input::GetKey(KeyCode::None));
  EXPECT_FALSE(Input::GetKeyDown(KeyCode::Count));
}

// All keys of a chord go down in one frame and come up in the next, so a shortcut can test the
// modifier and GetKeyDown in the same Update.
TEST_F(KeysTest, TheKeyCommandPressesAChordTogetherAndReleasesItTheNextFrame) {
  Run("key", {"ctrl+z"});
  Frame();
  EXPECT_TRUE(keys.back().zDown);
  EXPECT_TRUE(keys.back().ctrl) << "the modifier is held in the frame the key goes down";
  Frame();
  EXPECT_TRUE(keys.back().zUp);
  EXPECT_FALSE(keys.back().ctrl);
  EXPECT_FALSE(keys.back().any);

  // Key names are read without regard to case. The right key alone is enough for controlHeld().
  Run("key-down", {"Right-Ctrl"});
  Frame();
  Run("key", {"z"});
  Frame();
  EXPECT_TRUE(keys.back().zDown);
  EXPECT_TRUE(keys.back().ctrl) << "a modifier held with key-down counts for a chord of its own";
  // This frame releases z only. The chord gives back just the keys it pressed itself, so
  // right-ctrl stays down until its own key-up.
  Frame();
  Run("key-up", {"right-ctrl"});
  Frame();
  EXPECT_FALSE(keys.back().ctrl);

  Run("key", {"escape"});
  Frame();
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape));
}

TEST_F(KeysTest, KeyNamesReadBackAndBadOnesAreRefusedBeforeTheScriptRuns) {
  // None and Count only mark the ends of the range. Every code between them must have a name that
  // reads back to the same code, so a key added without a proper name fails here.
  for (int k = int(KeyCode::None) + 1; k < int(KeyCode::Count); ++k) {
    std::string name = KeyCodeName(KeyCode(k));
    EXPECT_EQ(KeyCodeFromName(name), KeyCode(k)) << name;
  }
  struct Case {
    const char* name;
    KeyCode key;
  };
  // Spellings other than the main name: short forms, any case, and a bare "Shift", which means the
  // left key.
  const Case aliases[] = {{"ESC", KeyCode::Escape}, {"enter", KeyCode::Return}, {"Shift", KeyCode::LeftShift},
                          {"7", KeyCode::Alpha7},   {"H", KeyCode::H},          {"f12", KeyCode::F12}};
  for (const auto& c : aliases) EXPECT_EQ(KeyCodeFromName(c.name), c.key) << c.name;
  // The function keys end at f12, and a name must match as a whole: "f1x" is not read as f1 with a
  // rest.
  for (const char* bad : {"", "f0", "f13", "f1x", "ctrlz", "é"}) EXPECT_FALSE(KeyCodeFromName(bad)) << bad;

  const auto* key = ScriptCommands::Find("key");
  // A single bad or empty part refuses the whole chord, and it does so in check, before any key
  // has been pressed.
  for (const char* bad : {"ctrl+", "+z", "ctrl++z", "hyper+z", "ctrl z"})
    EXPECT_TRUE(key->check({bad}).has_value()) << bad;
  EXPECT_FALSE(key->check({"ctrl+shift+z"}).has_value());
  EXPECT_TRUE(ScriptCommands::Find("key-down")->check({"ctrl+z"}).has_value()) << "key-down takes one key";
}

TEST_F(KeysTest, TheWheelCommandTurnsForOneFrameWhereTheMouseIsTold) {
  const auto* wheel = ScriptCommands::Find("wheel");
  ASSERT_NE(wheel, nullptr);
  // In turn: an amount that is no number, a position without y, a wrong word in place of "at", a y
  // that is no number, and a second argument without "at".
  for (std::vector<std::string> bad : std::vector<std::vector<std::string>>{
           {"x"}, {"-3", "at", "1"}, {"-3", "by", "1", "2"}, {"-3", "at", "1", "y"}, {"1", "2"}})
    EXPECT_TRUE(wheel->check(bad).has_value()) << bad.size();
  Run("wheel", {"-3", "at", "40", "50"});
  // Given without a position, so the mouse stays at (40, 50). The two turns add up to -3 + 1 = -2.
  Run("wheel", {"1"});
  Frame();
  EXPECT_EQ(Input::mouseScrollDelta(), Vector2(0, -2)) << "turns queued before a frame add up";
  EXPECT_EQ(Input::mousePosition(), Vector3(40, 50, 0));
  // Scrolling is an amount per frame, not a state, so it falls back to zero when nothing new is
  // queued.
  Frame();
  EXPECT_EQ(Input::mouseScrollDelta(), Vector2(0, 0));
}

}  // namespace
