// The lost-star panel on the real board: the stars manager reaches it the moment a goal goes out of
// reach; it shows the stars still held with the one being lost, that star vanishes into a sparkle
// 1.5 s later where it stood, and the panel is gone 1.5 s after that.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "engine/Animator.h"
#include "engine/Camera.h"
#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/ParticleSystem.h"
#include "tests/ui/WinScreenFixture.h"

namespace {

class LoseStarsTest : public WinScreenFixture {
 protected:
  std::array<bool, 3> Shown() const {
    std::array<bool, 3> shown{};
    for (int i = 0; i < 3; ++i) shown[size_t(i)] = lose->starsImages.at(size_t(i))->activeSelf();
    return shown;
  }
  // The live sparkle copies (the hidden template is not one).
  std::vector<engine::GameObject*> Sparkles() const {
    std::vector<engine::GameObject*> out;
    for (const auto& go : engine_->objects())
      if (go && !go->destroyPending() && go->activeInHierarchy() && go->name == LoseStars::kParticleName)
        out.push_back(go.get());
    return out;
  }
};

TEST_F(LoseStarsTest, ATubeAddedAfterTheTimeStarWentShowsStarsZeroAndTwoAndStarZeroVanishes) {
  OpenLevel(3);
  StarsManager* stars = StarsManager::instance.get();
  ASSERT_NE(stars, nullptr);
  EXPECT_FALSE(lose->isOpen());

  // The time limit passes after a move: star 2 (index 1) is lost first.
  stars->currentLevelSteps = 1;
  stars->playTime = float(StarsManager::levelTimerSecs()) + 0.5f;
  Frames(1);
  EXPECT_TRUE(lose->isOpen());
  EXPECT_EQ(lose->starIndex, 1);
  EXPECT_EQ(Shown(), (std::array<bool, 3>{true, true, true}));
  Seconds(3.1);
  EXPECT_FALSE(lose->isOpen());
  EXPECT_EQ(StarsManager::newStars, (std::array<bool, 3>{true, false, true}));

  // Then the extra tube: star 1 (index 0) goes, with the time star already gone.
  gm()->AddEmptyTubeToLevel();
  EXPECT_TRUE(lose->isOpen());
  EXPECT_EQ(lose->phase(), "showing");
  EXPECT_EQ(lose->starIndex, 0);
  EXPECT_EQ(Shown(), (std::array<bool, 3>{true, false, true}));

  Seconds(1.4);
  const engine::Vector3 onScreen = lose->starsImages[0]->transform()->position();
  EXPECT_EQ(Shown(), (std::array<bool, 3>{true, false, true}));
  EXPECT_TRUE(Sparkles().empty());
  Seconds(0.15);
  EXPECT_EQ(Shown(), (std::array<bool, 3>{false, false, true}));
  EXPECT_EQ(lose->phase(), "closing");
  EXPECT_TRUE(lose->animator->IsInState("End"));
  // The sparkle plays where the star stood, in the world under the camera.
  const std::vector<engine::GameObject*> sparkles = Sparkles();
  ASSERT_EQ(sparkles.size(), 1u);
  engine::Vector3 expected = engine::Camera::main()->ScreenToWorldPoint({onScreen.x, onScreen.y, 0});
  const engine::Vector3 at = sparkles[0]->transform()->position();
  EXPECT_NEAR(at.x, expected.x, 1e-3);
  EXPECT_NEAR(at.y, expected.y, 1e-3);
  EXPECT_GT(sparkles[0]->GetComponent<engine::ParticleSystem>()->particleCount(), 0);
  EXPECT_TRUE(lose->isOpen());

  Seconds(1.5);
  EXPECT_FALSE(lose->isOpen());
  EXPECT_EQ(lose->phase(), "hidden");
  EXPECT_TRUE(Sparkles().empty());  // the copy goes once its sparkles have
}

TEST_F(LoseStarsTest, AStarLostWhileThePanelShowsStartsItOverAndABadNumberChangesNothing) {
  OpenLevel(3);
  lose->LoseStar({true, true, true}, 1);
  Seconds(1.0);
  lose->LoseStar({false, true, true}, 3);
  EXPECT_EQ(lose->starIndex, 2);
  // Star 0 is no longer held and not the one being lost: it is not shown.
  EXPECT_EQ(lose->starsImages[0]->activeSelf(), false);
  Seconds(1.0);  // the first star's time has passed: nothing happens to the new one yet
  EXPECT_TRUE(lose->starsImages[2]->activeSelf());
  EXPECT_EQ(lose->phase(), "showing");
  Seconds(0.6);
  EXPECT_FALSE(lose->starsImages[2]->activeSelf());

  engine::Debug::ClearCaptured();
  lose->LoseStar({true, true, true}, 0);
  lose->LoseStar({true, true, true}, 4);
  EXPECT_EQ(lose->starIndex, 2);
  EXPECT_TRUE(engine::Debug::Contains("LoseStars: there is no star 0 to lose"));
  EXPECT_TRUE(engine::Debug::Contains("LoseStars: there is no star 4 to lose"));
}

TEST_F(LoseStarsTest, ThePanelNeverTakesATapFromTheBoard) {
  OpenLevel(3);
  lose->LoseStar({true, true, true}, 3);
  Frames(1);
  // Lift and pour through the panel's place on the screen: the win still comes.
  WinByOnePour();
  EXPECT_TRUE(gm()->levelCompleted);
  for (const engine::Graphic* g : lose->gameObject()->GetComponentsInChildren<engine::Graphic>(true))
    EXPECT_FALSE(g->raycastTarget) << g->gameObject()->name;
}

}  // namespace
