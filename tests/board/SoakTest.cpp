// A long seeded run of everything a player (or a clumsy one) can do to the board: presses, drags and
// releases with up to three fingers and the mouse, anywhere on the screen and during flights, undos,
// restarts, extra tubes, boards cleared while balls fly, and solved levels with taps in the two seconds
// after the win, over levels of every path. Every frame it checks the board's invariants
// (tests/board/SoakSupport.h): no ball lost, made or in two places, no tube overfilled or outside
// its pool, the selection on the board, every position finite.
//
// BALLSORT_SOAK_FRAMES sets the length (100000 frames by default); BALLSORT_SOAK_SEED the seed.
#include <cmath>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "board/TubeObjDynamicHeight.h"
#include "engine/BoxCollider2D.h"
#include "engine/Camera.h"
#include "engine/GameObject.h"
#include "engine/Screen.h"
#include "engine/Transform.h"
#include "tests/board/SoakSupport.h"
#include "tests/board/StackSceneFixture.h"

using engine::TouchPhase;
using engine::Vector2;

using soak::EnvNumber;

class BoardSoakTest : public StackSceneFixture {
 protected:
  std::mt19937 rng;

  int Uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
  bool Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rng) < p; }

  // A screen point over a random tube (now and then the placeholder, or anywhere at all).
  Vector2 RandomPoint() {
    if (Chance(0.1) || TubeCount() == 0)
      return {float(Uniform(0, engine::Screen::width() - 1)),
              float(Uniform(0, engine::Screen::height() - 1))};
    if (gm()->maskedTube && Chance(0.05)) {
      engine::Camera* camera = engine::Camera::main();
      Vector2 world = gm()->maskedTube->HitArea()->bounds().center();
      return Vector2(camera->WorldToScreenPoint(world));
    }
    auto point = AutoPlayer::TubeScreenPoint(Uniform(0, TubeCount() - 1));
    Vector2 p = point.value_or(Vector2{0, 0});
    return {p.x + float(Uniform(-20, 20)), p.y + float(Uniform(-60, 60))};
  }

  std::string Check() const { return soak::Check(*gm(), *engine_); }

  // The popup the placeholder opens does not exist yet; what it would do is done here: close again,
  // or grant the extra tube.
  void PlayTheExtraTubeOffer() {
    if (gm()->maskedTube && Chance(0.5)) {
      gm()->AddEmptyTubeToLevel();
      if (gm()->lastAddedTubeLevel == -1) gm()->lastAddedTubeLevel = GameSettings::CurrentLevel();
    }
  }

  void NewLevel(int segment) {
    const int path = segment % 5;
    GameSettings::SelectedPathIndex(path);
    const int count = int(gm()->levelsMappingPaths[path].size());
    GameSettings::CurrentLevel(Uniform(1, std::min(count, 120)));
    gm()->LoadCurrentLevel(Chance(0.5));
  }
};

TEST_F(BoardSoakTest, RandomPlayOverEveryPathKeepsEveryBallOnceAndEveryTubeWithinItsCapacity) {
  const long totalFrames = EnvNumber("BALLSORT_SOAK_FRAMES", 100000);
  rng.seed(uint32_t(EnvNumber("BALLSORT_SOAK_SEED", 20261222)));
  // Every path open, and the win screen's pause shortened to nothing but the board's own two seconds.
  GameSettings::SelectedPathIndex(0);
  GameSettings::MaxLevel(200);
  Open(0, 1, 200);

  std::set<int> fingersDown;
  std::map<int, Vector2> fingerAt;
  bool mouseDown = false;
  long frame = 0;
  int segment = 0, wins = 0, segmentsSolved = 0;
  while (frame < totalFrames) {
    NewLevel(segment);
    const bool solve = segment % 4 == 3;
    engine::GameObject* solverObject = nullptr;
    AutoPlayer* solver = nullptr;
    if (solve) {
      solverObject = engine::GameObject::Create("SoakSolver");
      solver = solverObject->AddComponent<AutoPlayer>();
      solver->levelsToPlay = 1;
      solver->quitWhenDone = false;
    }
    const int length = solve ? 4000 : Uniform(300, 1500);
    for (int f = 0; f < length && frame < totalFrames; ++f, ++frame) {
      const bool won = gm()->levelCompleted;
      // The solver plays undisturbed; around it (and after any win) the random player goes on.
      if (!solve || won || (solver && solver->finished())) {
        const int action = Uniform(0, 99);
        if (action < 12 && fingersDown.size() < 3) {
          int finger = Uniform(1, 3);
          if (!fingersDown.count(finger)) {
            Vector2 p = RandomPoint();
            engine::Input::InjectTouch(finger, TouchPhase::Began, p);
            fingersDown.insert(finger);
            fingerAt[finger] = p;
          }
        } else if (action < 24 && !fingersDown.empty()) {
          auto it = fingersDown.begin();
          std::advance(it, Uniform(0, int(fingersDown.size()) - 1));
          // Half the releases land elsewhere: a drag.
          Vector2 p = Chance(0.5) ? fingerAt[*it] : RandomPoint();
          if (p.x != fingerAt[*it].x || p.y != fingerAt[*it].y)
            engine::Input::InjectTouch(*it, TouchPhase::Moved, p);
          engine::Input::InjectTouch(*it, TouchPhase::Ended, p);
          fingersDown.erase(it);
        } else if (action < 27 && fingersDown.empty()) {
          engine::Input::InjectMouseButton(0, !mouseDown, RandomPoint());
          mouseDown = !mouseDown;
        } else if (action < 29) {
          if (gm()->IfDoingAnyMovement() || Chance(0.2)) gm()->UndoBehaviour();
        } else if (action == 29 && Chance(0.2)) {
          gm()->Restart();
        } else if (action == 30 && Chance(0.1)) {
          // Back to the start screen and in again, possibly mid-flight.
          gm()->ClearCurrentLevel();
          gm()->LoadCurrentLevel(false);
        } else if (action == 31 && Chance(0.3)) {
          PlayTheExtraTubeOffer();
        }
      }
      Frames(1);
      if (!won && gm()->levelCompleted) ++wins;
      const std::string problem = Check();
      ASSERT_TRUE(problem.empty()) << "frame " << frame << ", path " << GameSettings::SelectedPathIndex()
                                   << " level " << GameSettings::CurrentLevel() << ": " << problem;
      if (solver && solver->finished() && !gm()->levelCompleted && f > 0 && Chance(0.01)) break;
    }
    if (solver && solver->succeeded()) ++segmentsSolved;
    if (solverObject) engine::Destroy(solverObject);
    // Lift every finger before the next board.
    for (int finger : fingersDown) engine::Input::InjectTouch(finger, TouchPhase::Ended, fingerAt[finger]);
    fingersDown.clear();
    if (mouseDown) engine::Input::InjectMouseButton(0, false, {0, 0});
    mouseDown = false;
    Frames(1);
    ++frame;
    ++segment;
  }
  RecordProperty("frames", int(frame));
  RecordProperty("segments", segment);
  RecordProperty("wins", wins);
  EXPECT_GT(segment, 20);
  EXPECT_GT(wins, 0);
  EXPECT_GT(segmentsSolved, 0);
}
