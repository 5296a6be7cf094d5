// Touch input: taps and drags between tubes, presses held on the selected tube, several fingers, the
// mouse, taps waiting for a busy tube, the queue emptied when input is switched, the placeholder, the
// UI over the board, and taps at any moment never losing or duplicating a ball.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "board/TubeObjDynamicHeight.h"
#include "engine/Random.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "tests/board/TubesFixture.h"

using BC = BallColor;
using engine::TouchPhase;

namespace {

// Capacity 4: A holds Green, Blue, Blue, Blue; B holds Yellow, Blue (room for two Blue); C holds
// Yellow, Green (refuses Blue); D is empty.
struct InputManagerTest : TubesFixture {
  void SetUp() override {
    TubesFixture::SetUp();
    SetLevel("[[1,2,2,2],[3,2,0,0],[3,1,0,0],[0,0,0,0]]");
    a = AddTube({-3, 2, 0}, 4, {BC::Green, BC::Blue, BC::Blue, BC::Blue});
    b = AddTube({-1, 2, 0}, 4, {BC::Yellow, BC::Blue});
    c = AddTube({1, 2, 0}, 4, {BC::Yellow, BC::Green});
    d = AddTube({3, 2, 0}, 4, {});
    Frame();
  }
  StackObject* selected() const { return manager->selectedStack.get(); }
  // A press and, a frame later, its release over the same tube.
  void Tap(const StackObject* tube, int finger = 1) {
    Press(tube, finger);
    Frame();
    Release(tube, finger);
    Frame();
  }
  size_t moves() const { return manager->LevelMovementActionMappings.size(); }

  StackObject *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr;
};

TEST_F(InputManagerTest, TapThenTapPoursEachPressInItsOwnFrame) {
  Press(a);
  Frame();
  EXPECT_EQ(selected(), a);
  EXPECT_EQ(a->SelectedBalls.size(), 3u);
  Release(a);
  Frame();
  EXPECT_EQ(selected(), a);  // the release over the pressed tube adds nothing
  EXPECT_TRUE(input->inputStack.empty());
  Press(b);
  Frame();
  EXPECT_EQ(selected(), nullptr);
  ASSERT_EQ(moves(), 1u);
  EXPECT_EQ(manager->LevelMovementActionMappings.back().BallsCount, 2);
  EXPECT_TRUE(b->CanMoveBalls);
  Release(b);
  Frame();
  EXPECT_TRUE(input->inputStack.empty());
  ASSERT_TRUE(SettlePours());
  EXPECT_EQ(Colors(a), (std::vector<BallColor>{BC::Green, BC::Blue}));
  EXPECT_EQ(Colors(b), (std::vector<BallColor>{BC::Yellow, BC::Blue, BC::Blue, BC::Blue}));
  EXPECT_EQ(moves(), 1u);
}

TEST_F(InputManagerTest, DragOntoATubeThatTakesTheColourPoursOnRelease) {
  Press(a);
  Frame();
  EXPECT_EQ(selected(), a);
  Release(d);
  Frame();
  EXPECT_EQ(selected(), nullptr);
  ASSERT_EQ(moves(), 1u);
  EXPECT_EQ(manager->LevelMovementActionMappings.back().MoveTo.get(), d);
  EXPECT_EQ(manager->LevelMovementActionMappings.back().BallsCount, 3);
  ASSERT_TRUE(SettlePours());
  EXPECT_EQ(Colors(d), (std::vector<BallColor>{BC::Blue, BC::Blue, BC::Blue}));
}

TEST_F(InputManagerTest, DragOntoATubeThatRefusesTheColourOnlyCountsThePress) {
  Press(a);
  Frame();
  Release(c);
  Frame();
  Frames(3);
  EXPECT_EQ(selected(), a);
  EXPECT_EQ(a->SelectedBalls.size(), 3u);
  EXPECT_EQ(moves(), 0u);
  EXPECT_TRUE(input->inputStack.empty());
  // The press stays the one a later release completes... but that finger is up now; a new tap on B
  // pours as usual.
  Press(b);
  Frame();
  EXPECT_EQ(moves(), 1u);
}

TEST_F(InputManagerTest, AHeldPressOnTheSelectedTubeWaitsForTheFinger) {
  Tap(a);
  ASSERT_EQ(selected(), a);
  // Press again on the selected tube and hold: nothing happens.
  Press(a);
  Frames(10);
  EXPECT_EQ(selected(), a);
  EXPECT_EQ(a->SelectedBalls.size(), 3u);
  EXPECT_EQ(input->inputStack.size(), 1u);
  // Lifted over A: the balls go back.
  Release(a);
  Frames(2);
  EXPECT_EQ(selected(), nullptr);
  EXPECT_TRUE(a->SelectedBalls.empty());
  EXPECT_EQ(Colors(a), (std::vector<BallColor>{BC::Green, BC::Blue, BC::Blue, BC::Blue}));
  EXPECT_EQ(moves(), 0u);
}

TEST_F(InputManagerTest, AHeldPressOnTheSelectedTubeDroppedElsewherePoursWithoutPuttingBack) {
  Tap(a);
  BallBehaviour* top = a->SelectedBalls.front().get();
  Press(a);
  Frames(5);
  Release(d);
  Frame();
  // The held press was replaced by the drop: one pour, A never put back first (its top ball never
  // went back to its slot and the lifted run went straight to D).
  ASSERT_EQ(moves(), 1u);
  EXPECT_EQ(manager->LevelMovementActionMappings.back().MoveFrom.get(), a);
  EXPECT_EQ(manager->LevelMovementActionMappings.back().MoveTo.get(), d);
  EXPECT_TRUE(input->inputStack.empty());
  ASSERT_TRUE(SettlePours());
  EXPECT_EQ(d->balls.front().get(), top);
  EXPECT_EQ(Colors(a), (std::vector<BallColor>{BC::Green}));
  EXPECT_EQ(selected(), nullptr);
}

TEST_F(InputManagerTest, TwoFingersInOneFrameAreHandledInTwoFrames) {
  Press(a, 1);
  Press(b, 2);
  Frame();
  EXPECT_EQ(selected(), a);
  EXPECT_EQ(moves(), 0u);
  EXPECT_EQ(input->inputStack.size(), 1u);
  Frame();
  EXPECT_EQ(moves(), 1u);
  EXPECT_EQ(selected(), nullptr);
  Release(a, 1);
  Release(b, 2);
  Frames(2);
  ASSERT_TRUE(SettlePours());
  EXPECT_EQ(moves(), 1u);
}

TEST_F(InputManagerTest, TheMouseTapsAndDragsWhenNoFingerIsDown) {
  engine::Input::InjectMouseButton(0, true, ScreenPoint(a));
  Frame();
  EXPECT_EQ(selected(), a);
  engine::Input::InjectMouseMove(ScreenPoint(d));
  engine::Input::InjectMouseButton(0, false, ScreenPoint(d));
  Frames(2);
  ASSERT_EQ(moves(), 1u);
  EXPECT_EQ(manager->LevelMovementActionMappings.back().MoveTo.get(), d);
}

TEST_F(InputManagerTest, ATapOnABusyTubeWaitsUntilItsPourHasEnded) {
  Tap(a);
  Press(d);  // the pour A -> D starts in the frame of this press
  Frame();
  ASSERT_TRUE(d->isBusy);
  Release(d);
  Frame();
  // Tap D while it fills: the tap waits at the head of the queue, and a tap behind it waits too.
  Tap(d);
  Press(c);
  Frame();
  EXPECT_EQ(input->inputStack.size(), 2u);
  EXPECT_EQ(selected(), nullptr);
  int frames = 0;
  while (d->isBusy && frames < 300) {
    EXPECT_EQ(selected(), nullptr);
    Frame();
    ++frames;
  }
  ASSERT_FALSE(d->isBusy);
  // The first frame after the pour ended took the tap on D (lifting its Blue run)...
  EXPECT_EQ(selected(), d);
  EXPECT_EQ(input->inputStack.size(), 1u);
  // ... and the next one the tap on C, which refuses Blue and so becomes the selection.
  Frame();
  EXPECT_EQ(selected(), c);
  EXPECT_TRUE(input->inputStack.empty());
}

TEST_F(InputManagerTest, SwitchingInputEmptiesTheQueueButKeepsThePress) {
  Tap(a);
  Tap(d);
  Press(d);
  Frame();  // waits: D is busy
  ASSERT_EQ(input->inputStack.size(), 1u);
  // A popup opens and closes: the tap is lost.
  manager->AllStackCollidersStatus(false);
  EXPECT_TRUE(input->inputStack.empty());
  EXPECT_TRUE(input->lastInput.has_value());
  manager->AllStackCollidersStatus(true);
  Release(d);
  ASSERT_TRUE(SettlePours());
  Frames(3);
  EXPECT_EQ(selected(), nullptr);
  EXPECT_EQ(moves(), 1u);
}

TEST_F(InputManagerTest, InactiveInputIgnoresEveryTouch) {
  manager->AllStackCollidersStatus(false);
  Press(a);
  Frame();
  Release(a);
  Frame();
  EXPECT_EQ(selected(), nullptr);
  EXPECT_TRUE(input->inputStack.empty());
  EXPECT_FALSE(input->lastInput.has_value());
}

TEST_F(InputManagerTest, TouchesOutsideEveryTubeAreDroppedAndEndADrag) {
  Press(a);
  Frame();
  ASSERT_EQ(selected(), a);
  // Release far below the board: the drag ends there.
  engine::Input::InjectTouch(1, TouchPhase::Ended, ScreenPoint(engine::Vector3{0, -6.5f, 0}));
  Frame();
  EXPECT_FALSE(input->lastInput.has_value());
  EXPECT_TRUE(input->inputStack.empty());
  EXPECT_EQ(selected(), a);
  EXPECT_EQ(moves(), 0u);
  engine::Input::InjectTouch(1, TouchPhase::Began, ScreenPoint(engine::Vector3{0, -6.5f, 0}));
  Frame();
  EXPECT_TRUE(input->inputStack.empty());
}

TEST_F(InputManagerTest, ADisabledHitAreaIsNotHit) {
  a->collider->set_enabled(false);
  Press(a);
  Frame();
  EXPECT_EQ(selected(), nullptr);
  EXPECT_TRUE(input->inputStack.empty());
  EXPECT_FALSE(input->GetHittedStack(ScreenPoint(a)));
  EXPECT_EQ(input->GetHittedStack(ScreenPoint(b)), b);
}

TEST_F(InputManagerTest, ThePlaceholderTakesNoTapAndLeavesTheSelectionAlone) {
  TubeObjDynamicHeight* placeholder = nullptr;
  {
    engine::ConstructionScope scope;
    engine::GameObject* go = engine::GameObject::Create("masked", manager->transform());
    go->tag = "Stack";
    auto* hitArea = go->AddComponent<engine::BoxCollider2D>();
    hitArea->set_size({kTubeWidth, 6.0f});
    hitArea->set_offset({0, -2.5f});
    placeholder = go->AddComponent<TubeObjDynamicHeight>();
  }
  placeholder->transform()->set_position({0, -3, 0});
  manager->maskedTube = placeholder;
  Frame();
  const engine::Vector2 over = ScreenPoint(engine::Vector3{0, -5, 0});
  EXPECT_EQ(input->GetHittedStack(over), placeholder);
  Press(a);
  Frame();
  ASSERT_EQ(selected(), a);
  // Pressing the placeholder is the extra-tube offer, not a tap on a tube: nothing is queued and A
  // keeps its lifted run; so is lifting the finger there.
  engine::Input::InjectTouch(2, TouchPhase::Began, over);
  Frame();
  engine::Input::InjectTouch(2, TouchPhase::Ended, over);
  Frames(2);
  EXPECT_TRUE(input->inputStack.empty());
  EXPECT_EQ(selected(), a);
  EXPECT_EQ(a->SelectedBalls.size(), 3u);
  EXPECT_EQ(moves(), 0u);
}

TEST_F(InputManagerTest, TouchesOnTheUiOverTheBoardAreNotTaps) {
  {
    engine::ConstructionScope scope;
    engine::GameObject* system = engine::GameObject::Create("EventSystem");
    system->AddComponent<engine::EventSystem>();
    engine::GameObject* canvasObject = engine::GameObject::CreateWith<engine::RectTransform>("Canvas");
    canvasObject->AddComponent<engine::Canvas>();
    engine::GameObject* button =
        engine::GameObject::CreateWith<engine::RectTransform>("Button", canvasObject->transform());
    auto* rect = static_cast<engine::RectTransform*>(button->transform());
    // A button over the right quarter of the screen, where D stands.
    rect->SetLayout({0.75f, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    button->AddComponent<engine::Image>();
  }
  Frame();
  ASSERT_TRUE(engine::EventSystem::IsPointerOverUI(ScreenPoint(d)));
  ASSERT_FALSE(engine::EventSystem::IsPointerOverUI(ScreenPoint(a)));
  ASSERT_FALSE(engine::EventSystem::IsPointerOverUI(ScreenPoint(c)));
  // A press on the button over D is the button's.
  Tap(d);
  EXPECT_EQ(selected(), nullptr);
  EXPECT_TRUE(input->inputStack.empty());
  // A drag from A dropped on the button pours nothing and ends the drag.
  Press(a, 2);
  Frame();
  ASSERT_EQ(selected(), a);
  Release(d, 2);
  Frame();
  EXPECT_EQ(moves(), 0u);
  EXPECT_EQ(selected(), a);
  EXPECT_FALSE(input->lastInput.has_value());
  // Outside the UI the board plays as usual.
  Tap(b, 3);
  EXPECT_EQ(moves(), 1u);
}

using InputAfterWinTest = TubesFixture;

TEST_F(InputAfterWinTest, TapsInTheSecondsAfterAWinChangeNothing) {
  SetLevel("[[2,2,2,0],[2,0,0,0],[1,1,1,1],[0,0,0,0]]");
  StackObject* a = AddTube({-3, 2, 0}, 4, {BC::Blue, BC::Blue, BC::Blue});
  StackObject* b = AddTube({-1, 2, 0}, 4, {BC::Blue});
  StackObject* c = AddTube({1, 2, 0}, 4, {BC::Green, BC::Green, BC::Green, BC::Green});
  StackObject* d = AddTube({3, 2, 0}, 4, {});
  Frame();
  Press(b);
  Frame();
  Release(b);
  Frame();
  Press(a);
  Frame();
  Release(a);
  ASSERT_TRUE(SettlePours());
  ASSERT_TRUE(manager->levelCompleted);
  EXPECT_FALSE(input->_isActive);
  // Taps, drags and a second finger on every tube until just before the win screen is due.
  const std::vector<StackObject*> tubes = {a, b, c, d};
  for (int i = 0; i < 50; ++i) {  // 100 frames: the win screen comes at 2 s
    StackObject* t = tubes[size_t(i % 4)];
    Press(t, 1 + i % 2);
    Frame();
    Release(tubes[size_t((i + 1) % 4)], 1 + i % 2);
    Frame();
  }
  ASSERT_TRUE(manager->IsInvoking("MoveToNextLevel"));
  EXPECT_EQ(manager->selectedStack.get(), nullptr);
  EXPECT_EQ(manager->LevelMovementActionMappings.size(), 1u);
  EXPECT_TRUE(input->inputStack.empty());
  EXPECT_EQ(Colors(a), (std::vector<BallColor>{BC::Blue, BC::Blue, BC::Blue, BC::Blue}));
  EXPECT_TRUE(b->balls.empty());
  EXPECT_EQ(c->balls.size(), 4u);
  EXPECT_TRUE(d->balls.empty());
}

TEST_F(InputAfterWinTest, ASecondInputManagerRemovesItself) {
  InputManager* second = nullptr;
  {
    engine::ConstructionScope scope;
    second = engine::GameObject::Create("InputManager2")->AddComponent<InputManager>();
  }
  const engine::Ref<engine::GameObject> object(second->gameObject());
  EXPECT_EQ(InputManager::instance.get(), input);
  Frame();
  EXPECT_FALSE(object);
  EXPECT_EQ(InputManager::instance.get(), input);
}

// Seeded random presses, drags, releases and finger changes while pours fly: every colour keeps its
// count across tubes, lifted runs and pours in progress, no ball is in two places, and no tube holds
// more than its capacity.
TEST_F(InputManagerTest, TapsAtAnyMomentNeverLoseOrDuplicateABall) {
  std::vector<StackObject*> tubes = {a, b, c, d};
  auto census = [&] {
    std::map<BallColor, int> count;
    std::map<const BallBehaviour*, int> seen;
    for (StackObject* t : tubes) {
      EXPECT_LE(int(t->balls.size()), t->limit) << t->gameObject()->name;
      for (const auto& ball : t->balls) {
        ++count[ball->BallColor];
        ++seen[ball.get()];
      }
      for (const auto& ball : t->SelectedBalls) {
        ++count[ball->BallColor];
        ++seen[ball.get()];
      }
      for (const auto& ball : t->BallsToMove) {
        // Sent balls are in the target's list already; the rest are on their way only here.
        bool inTube = false;
        for (StackObject* u : tubes)
          for (const auto& x : u->balls)
            if (x.get() == ball.get()) inTube = true;
        bool lifted = false;
        for (StackObject* u : tubes)
          for (const auto& x : u->SelectedBalls)
            if (x.get() == ball.get()) lifted = true;
        if (!inTube && !lifted) {
          ++count[ball->BallColor];
          ++seen[ball.get()];
        }
      }
    }
    for (const auto& [ball, n] : seen) EXPECT_EQ(n, 1) << "a ball is in two places";
    return count;
  };
  const std::map<BallColor, int> expected = census();
  engine::Random::InitState(2024);
  bool down[4] = {false, false, false, false};
  for (int frame = 0; frame < 3000; ++frame) {
    const int action = engine::Random::Range(0, 10);
    const int finger = engine::Random::Range(1, 4);
    StackObject* tube = tubes[size_t(engine::Random::Range(0, 4))];
    if (action < 3 && !down[finger]) {
      Press(tube, finger);
      down[finger] = true;
    } else if (action < 6 && down[finger]) {
      Release(tube, finger);
      down[finger] = false;
    } else if (action == 6) {
      engine::Input::InjectMouseButton(0, engine::Random::Range(0, 2) == 0, ScreenPoint(tube));
    } else if (action == 7 && engine::Random::Range(0, 20) == 0) {
      manager->AllStackCollidersStatus(engine::Random::Range(0, 4) != 0);
    }
    Frame();
    const auto now = census();
    ASSERT_EQ(now, expected) << "frame " << frame;
    if (manager->levelCompleted) break;
  }
}

}  // namespace
