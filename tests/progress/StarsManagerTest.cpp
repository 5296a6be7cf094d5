// Stars of one attempt: the moves counter with its colours, the three limits, the lost-star panel and
// the merge into storage.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Time.h"
#include "progress/GameSettings.h"
#include "progress/StarsManager.h"
#include "tests/progress/ManagersFixture.h"

namespace {

using Stars = std::array<bool, 3>;

class StarsTest : public ManagersFixture {
 protected:
  void SetUp() override {
    ManagersFixture::SetUp();
    stars = engine::GameObject::Create("StarsManager")->AddComponent<StarsManager>();
    stars->UpdateCurrentLvlMoves = [this](const std::string& text) { shownTexts.push_back(text); };
    stars->LoseStar = [this](const Stars& held, int starIndex) { panel.emplace_back(held, starIndex); };
  }

  // Path 4, level 8: a table entry of 9 plus 3 extra moves, a limit of 12.
  static void SelectLimitTwelve() {
    PlayOnPath0(10, 10);
    GameSettings::SelectedPathIndex(4);
    GameSettings::CurrentLevel(8);
  }

  static void FreshInstall() {
    engine::PlayerPrefs::DeleteAll();
    GameSettings::ResetRunState();
  }

  void Moves(int n) {
    for (int i = 0; i < n; ++i) stars->OnPlayerMove();
  }

  StarsManager* stars = nullptr;
  std::vector<std::string> shownTexts;
  std::vector<std::pair<Stars, int>> panel;
};

TEST(StarsCounter, TextsAlongALimitOfTwelve) {
  const std::string plain8 = "8 / 12";
  const struct {
    int steps;
    std::string text;
  } cases[] = {
      {0, "0 / 12"},
      {1, "1 / 12"},
      {8, plain8},
      {9, "<color=#ff0000>9</color> / <color=#ffffff>12</color>"},  // three moves left
      {11, "<color=#ff0000>11</color> / <color=#ffffff>12</color>"},
      {12, "<color=#ff0000>12 / 12</color>"},  // at the limit: all red
      {13, "<color=#ff000088>13 / 12</color>"},
      {15, "<color=#ff000088>15 / 12</color>"},
      {16, ""},  // the fourth move past the limit empties the counter
      {40, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(StarsManager::MovesText(c.steps, 12), c.text) << c.steps << " moves";
}

TEST_F(StarsTest, StartTakesTheLevelsLimitAndHoldsEveryStar) {
  SelectLimitTwelve();
  stars->OnStartLevel();
  EXPECT_EQ(StarsManager::maxLevelSteps, 12);
  EXPECT_EQ(StarsManager::newStars, (Stars{true, true, true}));
  EXPECT_EQ(stars->playTime, -1);
  EXPECT_EQ(shownTexts, std::vector<std::string>{"0 / 12"});

  PlayOnPath0(20, 10);  // path 0 level 10: entry 12 plus 3
  stars->OnStartLevel();
  EXPECT_EQ(StarsManager::maxLevelSteps, 15);
}

TEST_F(StarsTest, TheThirteenthMoveOfTwelveLosesStarThreeThroughThePanel) {
  SelectLimitTwelve();
  stars->OnStartLevel();
  Moves(12);
  EXPECT_TRUE(panel.empty());
  EXPECT_EQ(stars->movesText(), "<color=#ff0000>12 / 12</color>");
  Moves(1);
  ASSERT_EQ(panel.size(), 1u);
  // The panel sees the star still held, so it can show the one being lost.
  EXPECT_EQ(panel[0], std::make_pair(Stars{true, true, true}, 3));
  EXPECT_EQ(StarsManager::newStars, (Stars{true, true, false}));
  EXPECT_EQ(shownTexts.back(), "<color=#ff000088>13 / 12</color>");
  Moves(10);
  EXPECT_EQ(panel.size(), 1u) << "a star is lost once";
  EXPECT_EQ(stars->movesText(), "");
}

TEST_F(StarsTest, FinishingAtTheLimitKeepsStarThreeAndOneMoreLosesIt) {
  SelectLimitTwelve();
  for (int moves : {12, 13}) {
    FreshInstall();
    SelectLimitTwelve();
    stars->OnStartLevel();
    Moves(moves);
    stars->OnFinishLevel();
    EXPECT_EQ(StarsManager::newStars[2], moves == 12) << moves << " moves";
    EXPECT_EQ(GameSettings::GetLevelStars(8)[2], moves == 12) << moves << " moves";
  }
}

TEST_F(StarsTest, TimeLimitCountsFromTheFirstMoveOnly) {
  struct Case {
    int path;
    double secondsAfterFirstMove;
    bool keepsStar2;
  };
  const Case cases[] = {{2, 59.5, true}, {2, 61, false}, {0, 119.5, true}, {0, 121, false}, {3, 121, false}};
  for (const Case& c : cases) {
    FreshInstall();
    PlayOnPath0(100, 100);
    GameSettings::SelectedPathIndex(c.path);  // its highest level is the one played
    panel.clear();
    stars->OnStartLevel();
    engine.RunSeconds(300);  // looking at the board before the first move costs nothing
    EXPECT_EQ(StarsManager::newStars[1], true);
    stars->OnPlayerMove();
    engine.RunSeconds(c.secondsAfterFirstMove);
    EXPECT_EQ(StarsManager::newStars[1], c.keepsStar2)
        << "path " << c.path << ", " << c.secondsAfterFirstMove;
    EXPECT_EQ(panel.size(), c.keepsStar2 ? 0u : 1u);
    if (!c.keepsStar2) {
      EXPECT_EQ(panel[0].second, 2);
      EXPECT_EQ(stars->playTime, -1) << "the timer stops once the star is gone";
    }
    stars->OnFinishLevel();
    EXPECT_EQ(GameSettings::GetLevelStars(GameSettings::CurrentLevel())[1], c.keepsStar2)
        << "path " << c.path;
  }
}

TEST_F(StarsTest, AddingTheTubeLosesStarOneAtOnce) {
  PlayOnPath0(12, 12);
  stars->OnStartLevel();
  stars->OnPlayerMove();
  stars->OnAddingTube();
  ASSERT_EQ(panel.size(), 1u);
  EXPECT_EQ(panel[0], std::make_pair(Stars{true, true, true}, 1));
  EXPECT_EQ(StarsManager::newStars, (Stars{false, true, true}));
  stars->OnFinishLevel();  // well within time and moves
  EXPECT_EQ(StarsManager::newStars, (Stars{false, true, true}));
  EXPECT_EQ(GameSettings::GetLevelStars(12), (Stars{false, true, true}));
}

TEST_F(StarsTest, APoorerFinishKeepsTheStarsEarnedBefore) {
  PlayOnPath0(20, 5);
  stars->OnStartLevel();
  stars->OnPlayerMove();
  stars->OnFinishLevel();
  EXPECT_EQ(StarsManager::newStars, (Stars{true, true, true}));

  stars->OnStartLevel();
  stars->OnAddingTube();
  Moves(40);
  stars->OnFinishLevel();
  EXPECT_EQ(StarsManager::oldStars, (Stars{true, true, true}));
  EXPECT_EQ(StarsManager::newStars, (Stars{true, true, true})) << "the merged stars, not this attempt's";
  EXPECT_EQ(GameSettings::GetLevelStars(5), (Stars{true, true, true}));
}

TEST_F(StarsTest, ARestartStartsTheAttemptAfresh) {
  PlayOnPath0(20, 12);
  stars->OnStartLevel();
  stars->OnAddingTube();
  Moves(30);
  stars->OnStartLevel();
  EXPECT_EQ(stars->currentLevelSteps, 0);
  EXPECT_TRUE(stars->ifTubeNotAdded);
  EXPECT_EQ(StarsManager::newStars, (Stars{true, true, true}));
  EXPECT_EQ(stars->movesText(), "0 / " + std::to_string(StarsManager::maxLevelSteps));
}

TEST_F(StarsTest, ASecondManagerDestroysItself) {
  engine::GameObject* second = engine::GameObject::Create("Another");
  second->AddComponent<StarsManager>();
  engine.Frame(1.0 / 60);
  EXPECT_EQ(StarsManager::instance.get(), stars);
  EXPECT_EQ(engine::GameObject::Find("Another"), nullptr);
}

}  // namespace
