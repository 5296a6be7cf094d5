// Celebrations on the real scene: the winning pour makes every tube holding balls celebrate in its
// skin's way, the board goes back to the pools at rest, and the next board starts at rest; the skin
// script command rebuilds a board in play in the chosen look.
#include <string>

#include "board/TubeCelebration.h"
#include "engine/Animator.h"
#include "engine/ParticleSystem.h"
#include "engine/SpriteRenderer.h"
#include "tests/board/StackSceneFixture.h"
#include "ui/themes/ThemesManager.h"

namespace {

// Tube 0 is full of Green; pouring tube 2's Blue onto tube 1 fills it and wins (tube 3 stays empty).
const std::string kOnePourFromAWin = "[[1,1,1,1],[2,2,2],[2],[]]";

class CelebrationSceneTest : public StackSceneFixture {
 protected:
  void SetUp() override {
    StackSceneFixture::SetUp();
    GameplayManager::RegisterScriptCommands();
  }

  static void ExpectAtRest(const StackObject* tube) {
    const engine::Transform* t = tube->transform();
    EXPECT_LE(tube->animationTimer, 0.0f);
    EXPECT_NEAR(t->localRotation(), 0.0f, 1e-4f);
    EXPECT_NEAR(t->localScale().x, tube->baseScale.x, 1e-5f);
    EXPECT_NEAR(t->localScale().y, tube->baseScale.y, 1e-5f);
    EXPECT_NEAR(t->position().x, tube->basePosition.x, 1e-4f);
    EXPECT_NEAR(t->position().y, tube->basePosition.y, 1e-4f);
    EXPECT_TRUE(tube->mainSpriteRenderer->enabled());
    if (const engine::Animator* rig = tube->danceAnimation.get()) {
      EXPECT_FALSE(rig->gameObject()->activeSelf());
    }
  }
};

TEST_F(CelebrationSceneTest, WinningPourSetsEveryTubeWithBallsCelebratingInItsSkinsWay) {
  const TubeAnimation kinds[] = {TubeAnimation::Glowing, TubeAnimation::Shaking, TubeAnimation::Dancing,
                                 TubeAnimation::Flipping};
  for (int set = 0; set < ThemesManager::tubesCount; ++set) {
    SCOPED_TRACE("tube set " + std::to_string(set));
    if (set > 0) {  // a fresh install for each skin
      TearDown();
      SetUp();
    }
    UseLevels("Levels", {kOnePourFromAWin, "[[3,3,3,3],[4,4,4],[4],[],[]]"});
    ThemesManager::instance()->SetSelectedItem(Category::Tubes, set);
    Open(0, 1);
    ASSERT_EQ(TubeCount(), 4);
    ASSERT_EQ(Tube(0)->tubeAnimation, kinds[set]);

    Tap(2);
    Tap(1);
    Frames(2);  // the celebrations' first steps
    ASSERT_TRUE(gm()->levelCompleted);
    EXPECT_EQ(Colors(1), (std::vector<int>{2, 2, 2, 2}));
    // Both full tubes celebrate; the emptied one does not.
    EXPECT_GT(Tube(0)->animationTimer, 1.5f);
    EXPECT_GT(Tube(1)->animationTimer, 1.5f);
    EXPECT_LE(Tube(2)->animationTimer, 0.0f);
    EXPECT_LE(Tube(3)->animationTimer, 0.0f);
    if (kinds[set] == TubeAnimation::Glowing) {
      // The level end glows in random colours; the filled tube was restarted as a plain completion,
      // but the random pick already scheduled carries on.
      EXPECT_TRUE(Tube(0)->IsInvoking("SetRandomGlowColor"));
      EXPECT_TRUE(Tube(1)->IsInvoking("SetRandomGlowColor"));
    }
    if (kinds[set] == TubeAnimation::Dancing || kinds[set] == TubeAnimation::Flipping) {
      EXPECT_TRUE(Tube(0)->danceAnimation->gameObject()->activeSelf());
      EXPECT_LE(Tube(0)->danceAnimation->normalizedTime(), TubeCelebration::kMaxDanceStart + 0.2f);
    }
    EXPECT_TRUE(Tube(0)->particle->isPlaying());
    EXPECT_FALSE(Tube(2)->particle->isPlaying());

    // Two seconds after the win the board is cleared into the pools and the next level is set up from
    // them, every tube at rest in the new layout.
    Seconds(2.5);
    ASSERT_EQ(GameSettings::CurrentLevel(), 2);
    ASSERT_EQ(TubeCount(), 5);
    for (int i = 0; i < TubeCount(); ++i) {
      SCOPED_TRACE("next board, tube " + std::to_string(i));
      ExpectAtRest(Tube(i));
      EXPECT_EQ(Tube(i)->tubeAnimation, kinds[set]);
    }
  }
}

TEST_F(CelebrationSceneTest, SkinCommandShowsTheChosenLookOnTheBoardInPlay) {
  Open(0, 5);
  const int tubes = TubeCount();
  const std::vector<std::vector<int>> board = Board();
  Run("skin tubes 3\nskin balls 2\nskin backgrounds 4\nframes 12");
  ASSERT_EQ(TubeCount(), tubes);
  EXPECT_EQ(Board(), board);  // the same level, set up again
  for (int i = 0; i < TubeCount(); ++i) {
    EXPECT_EQ(Tube(i)->tubeAnimation, TubeAnimation::Flipping);
    // Candy is a light background, so the light tubes are used.
    ASSERT_NE(Tube(i)->mainSpriteRenderer->sprite(), nullptr);
    EXPECT_EQ(Tube(i)->mainSpriteRenderer->sprite()->name, "tube_set4_light");
    for (const auto& ball : Tube(i)->balls)
      EXPECT_EQ(ball->myRenderer->sprite()->name.rfind("ball_set3_", 0), 0u);
  }
  ASSERT_NE(gm()->maskedTube.get(), nullptr);
  EXPECT_EQ(gm()->maskedTube->mainSpriteRenderer->sprite()->name, "placeholder_set4");
  EXPECT_EQ(PlayerPrefsG::GetString("TubesStatus"), "1002");
  EXPECT_EQ(PlayerPrefsG::GetString("BallsStatus"), "102");
  EXPECT_EQ(PlayerPrefsG::GetString("BackgroundsStatus"), "100020");
}

TEST_F(CelebrationSceneTest, SkinCommandChecksItsArgumentsBeforeAnythingRuns) {
  for (const char* line :
       {"skin hats 1", "skin tubes 4", "skin balls -1", "skin backgrounds six", "skin tubes"}) {
    std::string error;
    EXPECT_FALSE(engine::Script::Parse(line, "test", &error)) << line;
    EXPECT_NE(error.find("skin"), std::string::npos) << error;
  }
  std::string error;
  EXPECT_TRUE(engine::Script::Parse("skin backgrounds 5", "test", &error)) << error;
}

}  // namespace
