// Tube celebrations on the real tube templates of each skin: the glow rhythm, the level-end random
// glow, the shake, the dance and the flip following their rig, stopping, and the empty tube.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "board/BallBehaviour.h"
#include "board/StackObject.h"
#include "board/TubeCelebration.h"
#include "engine/Animator.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Mathf.h"
#include "engine/ParticleSystem.h"
#include "engine/PlayerPrefs.h"
#include "engine/Random.h"
#include "engine/Resources.h"
#include "engine/SpriteRenderer.h"
#include "engine/Sprites.h"
#include "engine/Templates.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "platform/PlatformConfig.h"
#include "progress/GameSettings.h"
#include "progress/PlayerPrefsG.h"
#include "scenes/SkinLooks.h"
#include "scenes/StackScene.h"
#include "ui/themes/AssetsManager.h"
#include "tests/progress/ProgressFixture.h"

using engine::Vector3;

namespace {

// Drives tube celebrations one fixed step at a time, on tubes built from the real templates but
// without opening the scene. MakeTube gives a filled tube at rest, StartAnimation begins the kind
// that belongs to its tube set, and Step moves time on. The pose is then compared with the tube's
// basePosition and baseScale, which is also how a test sees that a celebration has ended or was
// stopped. A fixed step is 0.02 s, so the two seconds of a celebration are about 100 steps, and
// the step numbers in the tests follow from that.
constexpr int kGlass = 0, kLab = 1, kNeon = 2, kRoyal = 3;  // tube sets: glow, shake, dance, flip

// A snapshot of a tube: position in world space, scale and rotation local, rotation in degrees. It
// is a copy, so it stays valid while the tube moves on.
struct Pose {
  Vector3 position, scale;
  float rotation;
};

class TubeCelebrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetToFreshInstall();
    // The time scale is static, so a value left behind by another test in the same process would
    // change how far each step moves the celebrations.
    engine::Time::timeScale = 1;
    // A fixed seed makes the random glow colours and dance starts the same on each run, so the
    // checks on them cannot pass one time and fail the next.
    engine::Random::InitState(11);
    engine::Resources::SetRoot(std::string(BALLSORT_SOURCE_DIR) + "/assets");
    // One sprite stands for the whole manifest: if it is already known, the file is not read again
    // for this test.
    if (!engine::Sprites::Has("tube_set1_dark")) {
      ASSERT_TRUE(engine::Sprites::LoadManifest(engine::Resources::Root() / "art" / "manifest.json"));
    }
    StackScene::RegisterTemplates();
    SkinLooks::BuildAssetsManager();
  }
  void TearDown() override {
    PlatformConfig::Clear();
    PlayerPrefsG::ForgetKeyMaterial();
  }

  // A tube of the set's dark look standing at `at`, holding `colors` bottom first, balls at rest.
  StackObject* MakeTube(int tubeSet, const std::vector<BallColor>& colors, int capacity = 4,
                        Vector3 at = {1.5f, -0.5f, 0}) {
    engine::GameObject* go = engine::Templates::Instantiate(StackScene::TubeTemplateName(tubeSet, true));
    EXPECT_NE(go, nullptr);
    auto* tube = go->GetComponent<StackObject>();
    // Position and scale are set before the height update, so that update finds the tube where it
    // is going to stand. The tests later measure movement against basePosition and baseScale.
    go->transform()->set_position(at);
    go->transform()->set_localScale({0.6f, 0.6f, 0.6f});
    tube->UpdateTubeHeight(capacity);
    tube->Clear();
    // The tube is emptied and given its limit before any ball goes in. Pushing in list order makes
    // colors[0] the bottom ball, which is balls[0].
    tube->limit = capacity;
    for (BallColor color : colors) {
      engine::GameObject* b = engine::Templates::Instantiate(StackScene::BallTemplateName(0));
      auto* ball = b->GetComponent<BallBehaviour>();
      tube->Push(ball, color);
      // A ball that still hovered would change its height from step to step, and the slot
      // positions read by BallPositions would not be resting ones.
      ball->StopHovering();
    }
    return tube;
  }

  static Pose PoseOf(const StackObject* tube) {
    const engine::Transform* t = tube->transform();
    return {t->position(), t->localScale(), t->localRotation()};
  }
  static void ExpectRest(const StackObject* tube) {
    const Pose p = PoseOf(tube);
    EXPECT_NEAR(p.position.x, tube->basePosition.x, 1e-4f);
    EXPECT_NEAR(p.position.y, tube->basePosition.y, 1e-4f);
    EXPECT_NEAR(p.scale.x, tube->baseScale.x, 1e-5f);
    EXPECT_NEAR(p.scale.y, tube->baseScale.y, 1e-5f);
    EXPECT_NEAR(p.rotation, 0.0f, 1e-4f);
  }
  static std::vector<Vector3> BallPositions(const StackObject* tube) {
    std::vector<Vector3> out;
    for (const auto& ball : tube->balls) out.push_back(ball->transform()->localPosition());
    return out;
  }

  // One frame holding exactly one fixed step.
  void Step() { engine.Frame(engine::Time::fixedDeltaTime); }
  void Steps(int n) {
    for (int i = 0; i < n; ++i) Step();
  }

  // Being a plain member, the engine exists before SetUp runs and outlives TearDown, and each test
  // gets a new one. Tubes made earlier in a test stay in it and keep running beside later ones.
  engine::Engine engine;
};

// --- Glowing ------------------------------------------------------------------------------------

TEST_F(TubeCelebrationTest, GlowingTubeFlashesItsColourOnSixBeatsAndEndsAtRest) {
  StackObject* tube = MakeTube(kGlass, {BallColor::Blue, BallColor::Blue, BallColor::Blue, BallColor::Blue});
  ASSERT_EQ(tube->tubeAnimation, TubeAnimation::Glowing);
  const float restX = tube->basePosition.x;
  tube->StartAnimation(false);
  EXPECT_FLOAT_EQ(tube->animationTimer, 2.0f);
  // Two seconds hold eight beats of 0.25 s, blank ones included.
  EXPECT_EQ(tube->beat, 8);

  // A flash starts wherever the glow timer is set again; the beats D and T both flash.
  std::vector<int> flashSteps;
  std::vector<float> xAfterEachBeat;
  float lastGlowTimer = tube->glowFadeTimer;
  float peakAlpha = 0;
  // After step n the time left is 2 - 0.02n. It first drops below 1.25 at step 38, because 37
  // steps still leave 1.26. It equals 1.5 at step 25, so that beat falls on step 26. The beats at
  // 1.75 and 0.75 are the blank ones. The last flash starts at step 88 and its movement ends at
  // 98, well inside the 125 steps.
  for (int step = 1; step <= 125; ++step) {
    Step();
    if (tube->glowFadeTimer > lastGlowTimer) flashSteps.push_back(step);
    lastGlowTimer = tube->glowFadeTimer;
    const engine::Color glow = tube->animationSpriteRenderer->color();
    peakAlpha = std::max(peakAlpha, glow.a);
    if (glow.a > 0) {
      EXPECT_EQ(glow.r, 0.0f);
      EXPECT_EQ(glow.g, 0.0f);
      EXPECT_EQ(glow.b, 1.0f);
    }
    // Each step of the rhythm has ended 0.2 s after its beat.
    for (int s : flashSteps)
      if (step == s + 10) xAfterEachBeat.push_back(tube->transform()->position().x - restX);
  }
  // Beats fall as the time left drops below 2, 1.75, ... 0.25: the non-blank ones are 1, 3, 4, 5, 7, 8.
  EXPECT_EQ(flashSteps, (std::vector<int>{1, 26, 38, 51, 76, 88}));
  EXPECT_NEAR(peakAlpha, 1.0f, 1e-3f);
  // D T D T T D: right, left, right, left, left, right by a quarter each.
  ASSERT_EQ(xAfterEachBeat.size(), 6u);
  // These are running sums of the quarter moves: 0.25, back to 0, 0.25, back to 0, then -0.25
  // after two T beats in a row, and 0 after the last D. The rhythm therefore brings the tube home
  // by itself.
  const float expected[] = {0.25f, 0.0f, 0.25f, 0.0f, -0.25f, 0.0f};
  for (size_t i = 0; i < 6; ++i) EXPECT_NEAR(xAfterEachBeat[i], expected[i], 1e-4f) << "after beat " << i;
  ExpectRest(tube);
  EXPECT_EQ(tube->animationSpriteRenderer->color().a, 0.0f);
  EXPECT_LE(tube->animationTimer, 0.0f);
}

TEST_F(TubeCelebrationTest, BounceSquashesAndHopsFromTheRestHeight) {
  StackObject* tube =
      MakeTube(kGlass, {BallColor::Green, BallColor::Green, BallColor::Green, BallColor::Green});
  tube->StartAnimation(false);
  float highest = -1e9f, widest = 0, flattest = 1e9f;
  // The first beat is a D, and ten steps cover its whole 0.2 s. The extremes are collected over
  // all steps because a step need not land exactly on a key of the curve. Height is back at rest
  // after the tenth step, but x is not checked, since this beat has moved the tube a quarter to
  // the right.
  for (int step = 0; step < 10; ++step) {
    Step();
    highest = std::max(highest, tube->transform()->position().y - tube->basePosition.y);
    widest = std::max(widest, tube->transform()->localScale().x / tube->baseScale.x);
    flattest = std::min(flattest, tube->transform()->localScale().y / tube->baseScale.y);
  }
  EXPECT_NEAR(highest, 0.25f, 0.01f);
  EXPECT_NEAR(widest, 1.1f, 0.005f);
  EXPECT_NEAR(flattest, 0.9f, 0.005f);
  EXPECT_NEAR(tube->transform()->position().y, tube->basePosition.y, 1e-4f);
}

TEST_F(TubeCelebrationTest, TiltLeansTenDegreesAndComesBack) {
  StackObject* tube =
      MakeTube(kGlass, {BallColor::Green, BallColor::Green, BallColor::Green, BallColor::Green});
  tube->StartAnimation(false);
  Steps(25);  // just before the first T
  float lean = 0;
  // The first T falls on step 26 and ends at step 36. These twelve steps are 26 to 37, so they
  // hold the whole lean and stop before the D of step 38. The lean is negative, hence the minimum.
  for (int step = 0; step < 12; ++step) {
    Step();
    lean = std::min(lean, tube->transform()->localRotation());
  }
  EXPECT_NEAR(lean, -10.0f, 0.2f);  // the steps straddle the key at 0.15 s left
  EXPECT_NEAR(tube->transform()->localRotation(), 0.0f, 1e-4f);
}

TEST_F(TubeCelebrationTest, LevelEndGlowPicksRandomColoursEveryBeatSometimesNone) {
  std::vector<StackObject*> tubes;
  // Ten tubes picking independently give dozens of draws in two seconds, enough for the colourless
  // one to turn up.
  for (int i = 0; i < 10; ++i)
    tubes.push_back(MakeTube(kGlass, {BallColor::Orange, BallColor::Blue}, 4, {float(i) - 5.0f, 0, 0}));
  for (StackObject* tube : tubes) tube->StartAnimation(true);

  std::set<std::pair<int, int>> changes;  // (tube, step)
  std::vector<engine::Color> last;
  // Taken after StartAnimation, so the pick made at the start is the baseline and does not count
  // as a change.
  for (StackObject* tube : tubes) last.push_back(tube->glowColor);
  bool sawNone = false;
  for (int step = 1; step <= 150; ++step) {
    Step();
    for (size_t i = 0; i < tubes.size(); ++i) {
      const engine::Color c = tubes[i]->glowColor;
      if (!(c == last[i])) changes.insert({int(i), step});
      if (c.a == 0) sawNone = true;
      last[i] = c;
    }
  }
  // A pick every 0.25 s: eight per tube (one at the start); equal neighbours do not show as changes.
  for (size_t i = 0; i < tubes.size(); ++i) {
    std::vector<int> steps;
    for (auto [t, s] : changes)
      if (t == int(i)) steps.push_back(s);
    EXPECT_GE(steps.size(), 4u) << "tube " << i;
    EXPECT_LE(steps.size(), 7u) << "tube " << i;
    // A pick every 0.25 s is one every 12.5 steps, so neighbours lie 12 or 13 steps apart. When a
    // pick repeats the colour before it, the gap seen here is about twice that.
    for (size_t k = 1; k < steps.size(); ++k) EXPECT_GE(steps[k] - steps[k - 1], 12) << "tube " << i;
    // The last pick falls due as the two seconds end; none is scheduled after it.
    for (int s : steps) EXPECT_LE(s, 102) << "tube " << i;
  }
  EXPECT_TRUE(sawNone);
}

TEST_F(TubeCelebrationTest, RandomGlowColourComesFromTheCelebrationTable) {
  StackObject* tube = MakeTube(kGlass, {BallColor::Orange});
  std::set<std::string> seen;
  tube->animationTimer = -1;  // not celebrating: one pick and no chain
  // With twelve values drawn evenly, the chance that 400 picks miss a given one is (11/12)^400,
  // which is practically nothing. Comparing the sets for equality checks both directions: no
  // colour from outside the table and none of its colours left out.
  for (int i = 0; i < 400; ++i) {
    tube->SetRandomGlowColor();
    seen.insert(tube->glowColor.ToHex());
  }
  std::set<std::string> table;
  for (int v = 0; v <= 11; ++v) table.insert(AssetsManager::GetColorForBall(BallColor(v)).ToHex());
  EXPECT_EQ(seen, table);
  EXPECT_FALSE(tube->IsInvoking("SetRandomGlowColor"));
}

TEST_F(TubeCelebrationTest, ScheduledGlowPickSurvivesAStopAndThenEndsTheChain) {
  StackObject* tube = MakeTube(kGlass, {BallColor::Orange, BallColor::Orange});
  tube->StartAnimation(true);
  EXPECT_TRUE(tube->IsInvoking("SetRandomGlowColor"));
  // Stopping does not cancel the pick that is already waiting. That pick still runs, finds a
  // negative animationTimer and schedules nothing more, so the chain ends one pick late.
  tube->StopAnimation();
  EXPECT_TRUE(tube->IsInvoking("SetRandomGlowColor"));
  Steps(15);  // past 0.25 s: the pending pick ran and did not schedule another
  EXPECT_FALSE(tube->IsInvoking("SetRandomGlowColor"));
}

// --- Shaking ------------------------------------------------------------------------------------

TEST_F(TubeCelebrationTest, ShakingTubeSwaysRightFirstAndReturnsToRest) {
  StackObject* tube =
      MakeTube(kLab, {BallColor::Yellow, BallColor::Yellow, BallColor::Yellow, BallColor::Yellow});
  ASSERT_EQ(tube->tubeAnimation, TubeAnimation::Shaking);
  tube->StartAnimation(false);
  Step();
  // The step takes its time off first and places the tube afterwards, so the first pose belongs to
  // t = 1.98. There x is 0.4 * cos(2 pi * 1.98), about 0.397, the rotation is about -4.1 degrees
  // and the scale factor about 0.987. A pose computed before the subtraction would show no
  // rotation at all.
  const float t = 2.0f - engine::Time::fixedDeltaTime;
  const float pi = engine::Mathf::PI;
  const Pose p = PoseOf(tube);
  EXPECT_NEAR(p.position.x - tube->basePosition.x, 0.4f * std::cos(2 * pi * t), 1e-4f);
  EXPECT_NEAR(p.position.x - tube->basePosition.x, 0.4f, 0.01f);
  EXPECT_NEAR(p.position.y, tube->basePosition.y, 1e-5f);
  EXPECT_NEAR(p.rotation, 7.0f * std::sin(10 * pi * t), 1e-3f);
  EXPECT_NEAR(p.scale.x, tube->baseScale.x * (1 + 0.1f * std::sin(2 * pi * t)), 1e-5f);
  EXPECT_NEAR(p.scale.z, tube->baseScale.z * (1 + 0.1f * std::sin(2 * pi * t)), 1e-5f);
  // Two seconds of steps, give or take the rounding of the time left.
  int steps = 1;
  // The limit of 110 ends the loop if the timer never runs out. Rounding can leave a tiny rest
  // after 100 steps, which costs one step more.
  while (tube->animationTimer > 0 && steps < 110) {
    Step();
    ++steps;
  }
  EXPECT_GE(steps, 100);
  EXPECT_LE(steps, 101);
  // Running out leaves exactly zero here, whereas StopAnimation leaves -1.
  EXPECT_EQ(tube->animationTimer, 0.0f);
  ExpectRest(tube);
}

// --- Dancing and flipping -----------------------------------------------------------------------

TEST_F(TubeCelebrationTest, DancingTubeFollowsItsRigDrawnByTheRigsPicture) {
  StackObject* tube =
      MakeTube(kNeon, {BallColor::Magenta, BallColor::Magenta, BallColor::Magenta, BallColor::Magenta});
  ASSERT_EQ(tube->tubeAnimation, TubeAnimation::Dancing);
  engine::GameObject* rig = tube->danceAnimation->gameObject();
  EXPECT_FALSE(rig->activeSelf());
  tube->StartAnimation(false);
  EXPECT_TRUE(rig->activeSelf());
  // The rig's body shows the same picture, so the tube's own renderer is off while it dances.
  // Otherwise a still tube would be seen along with the dancing one.
  EXPECT_FALSE(tube->mainSpriteRenderer->enabled());
  // The rig's body takes the tube's picture at its current height.
  engine::SpriteRenderer* body =
      rig->transform()->Find("Body")->gameObject()->GetComponent<engine::SpriteRenderer>();
  EXPECT_EQ(body->sprite(), tube->mainSpriteRenderer->sprite());
  EXPECT_NEAR(body->size().y, tube->mainSpriteRenderer->size().y, 1e-5f);

  float farthest = 0;
  const engine::Transform* r = tube->dancerObjects[0].get();
  const float height = tube->mainSpriteRenderer->size().y;
  // The tube hangs down from its origin, so its foot is at local y = -height. It is read before
  // the first step, while the tube still has its resting pose.
  const Vector3 footAtRest = tube->transform()->TransformPoint({0, -height, 0});
  for (int step = 0; step < 60; ++step) {
    // The fixed step reads the rig as the animator last wrote it (in the previous frame).
    const Vector3 rigPosition = r->localPosition(), rigScale = r->localScale();
    const float rigRotation = r->localRotation();
    Step();
    const Pose p = PoseOf(tube);
    // Rig offsets are in the tube's own units and shrink with its resting scale: at 0.6, a rig
    // offset of 0.5 moves the tube 0.3.
    EXPECT_NEAR(p.position.x, tube->basePosition.x + rigPosition.x * tube->baseScale.x, 1e-4f);
    EXPECT_NEAR(p.position.y, tube->basePosition.y + rigPosition.y * tube->baseScale.x, 1e-4f);
    EXPECT_NEAR(p.rotation, rigRotation, 1e-4f);
    EXPECT_NEAR(p.scale.x, rigScale.x * tube->baseScale.x, 1e-5f);
    EXPECT_NEAR(p.scale.y, rigScale.y * tube->baseScale.y, 1e-5f);
    EXPECT_EQ(p.scale.z, 1.0f);
    farthest = std::max(farthest, std::abs(p.position.x - tube->basePosition.x));
    // It rocks on its foot, which stays where it stood and never sinks below the floor.
    const Vector3 foot = tube->transform()->TransformPoint({0, -height, 0});
    EXPECT_NEAR(foot.x, footAtRest.x, 0.1f) << "step " << step;
    EXPECT_GE(foot.y, footAtRest.y - 0.1f) << "step " << step;
  }
  EXPECT_GT(farthest, 0.1f);  // it really dances
  // With the 60 steps above this makes 105, or 2.1 s, just past the end of the dance.
  Steps(45);
  ExpectRest(tube);
  EXPECT_FALSE(rig->activeSelf());
  EXPECT_TRUE(tube->mainSpriteRenderer->enabled());
}

TEST_F(TubeCelebrationTest, LevelEndDancesStartOutOfStepWithinTheFirstEighth) {
  std::set<float> starts;
  for (int i = 0; i < 6; ++i) {
    StackObject* tube = MakeTube(kNeon, {BallColor::Gray}, 4, {float(i), 0, 0});
    tube->StartAnimation(true);
    // Read before any frame has run, so it is the chosen start and not progress made since.
    const float start = tube->danceAnimation->normalizedTime(0);
    EXPECT_GE(start, 0.0f);
    EXPECT_LE(start, TubeCelebration::kMaxDanceStart);
    EXPECT_TRUE(tube->danceAnimation->IsInState(TubeCelebration::kDanceClip));
    starts.insert(start);
  }
  // Two tubes may draw the same start, so the test asks only that not all six agree.
  EXPECT_GT(starts.size(), 1u);
}

TEST_F(TubeCelebrationTest, FlipRigEntryOfEachBall) {
  struct Case {
    int n;
    std::vector<int> entries;
  };
  // Ball k normally takes entry k + 1. Five balls have to share four rig points, so the two upper
  // ones take 3 and 4, and the middle one also reports 3 although PlaceFlipBalls blends its
  // position.
  const Case cases[] = {
      {1, {1}}, {3, {1, 2, 3}}, {4, {1, 2, 3, 4}}, {5, {1, 2, 3, 3, 4}}, {6, {1, 2, 3, 4, 5, 6}},
  };
  for (const Case& c : cases) {
    std::vector<int> got;
    for (int k = 0; k < c.n; ++k) got.push_back(TubeCelebration::FlipRigEntry(k, c.n));
    EXPECT_EQ(got, c.entries) << c.n << " balls";
  }
}

TEST_F(TubeCelebrationTest, FlippingBallsRideTheRigAndTheFifthIsBlended) {
  // Rig ball points 1..4 put far apart, so every ball shows which one it follows.
  const Vector3 r[] = {{}, {0.1f, 1}, {0.2f, 2}, {0.3f, 4}, {0.4f, 8}};
  for (int n : {4, 5}) {
    std::vector<BallColor> colors(size_t(n), BallColor::LightBlue);
    StackObject* tube = MakeTube(kRoyal, colors, 5, {float(n), 0, 0});
    ASSERT_EQ(tube->tubeAnimation, TubeAnimation::Flipping);
    tube->StartAnimation(false);
    ASSERT_EQ(tube->basePositions.size(), size_t(n));
    const std::vector<Vector3> base = tube->basePositions;
    // The points are set after StartAnimation has recorded the balls' resting positions, and no
    // frame runs before PlaceFlipBalls, so the animator cannot write over them. Index 0 is left
    // out because it belongs to the tube.
    for (int j = 1; j <= 4; ++j) tube->dancerObjects[size_t(j)]->set_localPosition(r[j]);
    TubeCelebration::PlaceFlipBalls(*tube);
    const std::vector<Vector3> got = BallPositions(tube);
    std::vector<Vector3> want;
    if (n == 4) {
      for (int k = 0; k < 4; ++k) want.push_back(base[size_t(k)] + r[k + 1]);
    } else {
      // The middle ball's weights -0.25, 0.75, 0.75 and -0.25 add up to 1, so four equal rig
      // points would move it by just that amount. With the points above, its offset is x = -0.025
      // + 0.15 + 0.225 - 0.1 = 0.25 and y = -0.25 + 1.5 + 3 - 2 = 2.25.
      want = {base[0] + r[1], base[1] + r[2],
              base[2] + (r[1] * -0.25f + r[2] * 0.75f + r[3] * 0.75f + r[4] * -0.25f), base[3] + r[3],
              base[4] + r[4]};
    }
    for (int k = 0; k < n; ++k) {
      EXPECT_NEAR(got[size_t(k)].x, want[size_t(k)].x, 1e-5f) << n << " balls, ball " << k;
      EXPECT_NEAR(got[size_t(k)].y, want[size_t(k)].y, 1e-5f) << n << " balls, ball " << k;
    }
    tube->StopAnimation();
    const std::vector<Vector3> back = BallPositions(tube);
    for (int k = 0; k < n; ++k) EXPECT_NEAR(back[size_t(k)].y, base[size_t(k)].y, 1e-6f);
  }
}

TEST_F(TubeCelebrationTest, FlipSpinsTheTubeInItsColumnTossesTheBallsAndPutsThemBack) {
  StackObject* tube =
      MakeTube(kRoyal, {BallColor::White, BallColor::White, BallColor::White, BallColor::White});
  const std::vector<Vector3> slots = BallPositions(tube);
  tube->StartAnimation(false);
  EXPECT_TRUE(tube->danceAnimation->gameObject()->activeSelf());
  EXPECT_TRUE(tube->mainSpriteRenderer->enabled());  // the flip draws the tube itself
  // The spin is drawn by scaling x from 1 through 0 to negative values. The absolute value finds
  // the moment the tube is edge on, and the signed one shows that it really turned over and did
  // not merely shrink and grow.
  float narrowest = 1, mirrored = 1, highest = 0, topToss = 0, bottomToss = 0;
  // Ninety-nine steps stay just short of the two seconds, so each pose read here belongs to the
  // running flip. The five steps after the loop carry it past the end.
  for (int step = 0; step < 99; ++step) {
    Step();
    const Pose p = PoseOf(tube);
    narrowest = std::min(narrowest, std::abs(p.scale.x) / tube->baseScale.x);
    mirrored = std::min(mirrored, p.scale.x / tube->baseScale.x);
    highest = std::max(highest, p.position.y - tube->basePosition.y);
    // It never leaves its column.
    EXPECT_NEAR(p.position.x, tube->basePosition.x, 1e-5f) << "step " << step;
    EXPECT_LT(std::abs(p.rotation), 5.0f) << "step " << step;
    topToss = std::max(topToss, tube->balls[3]->transform()->localPosition().y - slots[3].y);
    bottomToss = std::max(bottomToss, tube->balls[0]->transform()->localPosition().y - slots[0].y);
  }
  EXPECT_LT(narrowest, 0.15f);  // edge on (as near as the steps come), a quarter of the way round
  EXPECT_LT(mirrored, -0.9f);   // and seen from behind
  EXPECT_GT(highest, 0.5f);
  // Ball 3 is the top one and has to fly clearly higher than ball 0, so the balls spread apart and
  // do not rise as one block.
  EXPECT_GT(topToss, bottomToss + 0.3f);
  Steps(5);
  ExpectRest(tube);
  EXPECT_FALSE(tube->danceAnimation->gameObject()->activeSelf());
  const std::vector<Vector3> after = BallPositions(tube);
  for (size_t k = 0; k < slots.size(); ++k) EXPECT_NEAR(after[k].y, slots[k].y, 1e-5f);
}

// --- Stopping, restarting, empty tubes ----------------------------------------------------------

TEST_F(TubeCelebrationTest, LiftingBallsStopsEveryKindAtOnceAndRestoresThePose) {
  for (int set : {kGlass, kLab, kNeon, kRoyal}) {
    SCOPED_TRACE("tube set " + std::to_string(set));
    StackObject* tube = MakeTube(
        set, {BallColor::Green, BallColor::Green, BallColor::Green, BallColor::Green}, 4, {float(set), 0, 0});
    const std::vector<Vector3> slots = BallPositions(tube);
    tube->StartAnimation(false);
    // Eight steps are 0.16 s, still inside the first bounce of the glow rhythm, so each kind is
    // caught in motion.
    Steps(8);
    const Pose moving = PoseOf(tube);
    // The kinds move different things, so a change in any one of position, height scale or
    // rotation counts. Without this check the test could pass on a tube that had never left its
    // rest.
    const bool displaced = std::abs(moving.position.x - tube->basePosition.x) > 1e-3f ||
                           std::abs(moving.position.y - tube->basePosition.y) > 1e-3f ||
                           std::abs(moving.scale.y - tube->baseScale.y) > 1e-4f ||
                           std::abs(moving.rotation) > 1e-3f;
    EXPECT_TRUE(displaced);
    // No frame runs between the lift and the checks below, so Pop itself has to stop the
    // celebration and restore the pose before it returns.
    tube->Pop(0);
    EXPECT_EQ(tube->animationTimer, -1.0f);
    EXPECT_EQ(tube->glowFadeTimer, -1.0f);
    EXPECT_EQ(tube->scaleTimer, -1.0f);
    EXPECT_EQ(tube->rotationTimer, -1.0f);
    EXPECT_EQ(tube->moveTimer, -1.0f);
    ExpectRest(tube);
    EXPECT_TRUE(tube->mainSpriteRenderer->enabled());
    // Kinds without a rig leave this pointer null.
    if (const engine::Animator* rig = tube->danceAnimation.get()) {
      EXPECT_FALSE(rig->gameObject()->activeSelf());
    }
    EXPECT_EQ(tube->animationSpriteRenderer->color().a, 0.0f);
    // The lifted run left the tube; nothing moves it any more.
    Steps(10);
    ExpectRest(tube);
    // Lifted balls are listed from the top down, while slots count from the bottom. With four
    // slots, SelectedBalls[0] must be at slots[3] and SelectedBalls[3] at slots[0].
    for (size_t k = 0; k < tube->SelectedBalls.size(); ++k) {
      const Vector3 p = tube->SelectedBalls[k]->transform()->localPosition();
      EXPECT_NEAR(p.y, slots[slots.size() - 1 - k].y, 1e-5f);
    }
  }
}

TEST_F(TubeCelebrationTest, StopWithoutACelebrationLeavesThePoseAlone) {
  StackObject* tube = MakeTube(kLab, {BallColor::Black});
  tube->transform()->set_position({7, 7, 0});  // moved by the layout, say, without a height update
  // The pose is put back only when a celebration was running. If it were restored regardless, the
  // tube would jump from (7, 7) to its old basePosition. The timer is set to -1 in either case.
  tube->StopAnimation();
  EXPECT_EQ(tube->transform()->position().x, 7.0f);
  EXPECT_EQ(tube->animationTimer, -1.0f);
}

TEST_F(TubeCelebrationTest, StartingAgainStopsTheRunningCelebrationFirst) {
  StackObject* tube = MakeTube(kLab, {BallColor::Blue, BallColor::Blue});
  tube->StartAnimation(false);
  Steps(30);
  // The shift of 3 is far more than the shake's 0.4, so the check below can hold only if the
  // second start restored the old base and did not take the present position as a new one.
  tube->transform()->set_position({tube->basePosition.x + 3, tube->basePosition.y, 0});
  tube->StartAnimation(false);
  ExpectRest(tube);  // restored by the stop, before the new shake has taken a step
  EXPECT_FLOAT_EQ(tube->animationTimer, 2.0f);
  EXPECT_EQ(tube->beat, 8);
}

TEST_F(TubeCelebrationTest, EmptyTubeNeverPlaysParticlesAndItsGlowStaysClear) {
  // The two ways of starting get their glow from different places, the balls' colour or a random
  // pick, and an empty tube has to stay clear in both.
  for (bool finishedLevel : {false, true}) {
    StackObject* tube = MakeTube(kGlass, {}, 4, {finishedLevel ? 2.0f : -2.0f, 0, 0});
    tube->StartAnimation(finishedLevel);
    // 110 steps are 2.2 s, so the checks cover the whole celebration and a little time after it.
    for (int step = 0; step < 110; ++step) {
      Step();
      EXPECT_FALSE(tube->particle->isPlaying());
      EXPECT_EQ(tube->animationSpriteRenderer->color().a, 0.0f);
    }
    // Full opacity is asked for, yet without a ball to take a colour from the result stays
    // transparent.
    EXPECT_EQ(tube->GetGlowColor(1).a, 0.0f);
  }
}

TEST_F(TubeCelebrationTest, ParticlesPlayWhileATubeWithBallsCelebrates) {
  for (int set : {kGlass, kLab, kNeon, kRoyal}) {
    StackObject* tube = MakeTube(set, {BallColor::Green}, 4, {float(set), 0, 0});
    EXPECT_FALSE(tube->particle->isPlaying());
    tube->StartAnimation(false);
    Step();
    EXPECT_TRUE(tube->particle->isPlaying()) << "tube set " << set;
    // This frame is shorter than a fixed step. It gives the particle system, already playing, time
    // to emit something.
    engine.Frame(1.0 / 60.0);
    EXPECT_GT(tube->particle->particleCount(), 0) << "tube set " << set;
  }
}

TEST_F(TubeCelebrationTest, GlowColourIsTheBallColourAtTheAskedOpacity) {
  StackObject* tube = MakeTube(kGlass, {BallColor::Yellow, BallColor::Green});
  tube->StartAnimation(false);
  // The two balls differ on purpose: the expected channels are the yellow of the bottom ball, so
  // the glow follows balls[0] and not the top one. Only the opacity comes from the argument.
  const engine::Color c = tube->GetGlowColor(0.5f);
  EXPECT_FLOAT_EQ(c.r, 1.0f);
  EXPECT_FLOAT_EQ(c.g, 0.92156863f);
  EXPECT_FLOAT_EQ(c.b, 0.015686275f);
  EXPECT_FLOAT_EQ(c.a, 0.5f);
}

}  // namespace
