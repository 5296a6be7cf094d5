// The pouring tube through whole cycles: nothing during the start delay, then bob, rise, pour, rest
// and reset every animationTime + resetTime seconds; a sorted tube and a shuffled one in turn.
#include "decor/MainMenuTubeAnimation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "engine/Random.h"
#include "engine/ui/Image.h"
#include "tests/decor/DecorFixture.h"

using namespace engine;
using Phase = MainMenuTubeAnimation::Phase;

namespace {

constexpr int kBalls = 4;
constexpr double kStep = 0.05;  // frames that land on the phases' edges exactly enough

struct TubeTest : DecorFixture {
  void SetUp() override {
    DecorFixture::SetUp();
    ConstructionScope scope;
    RectTransform* holder = Rect("Holder", root(), {0, 0}, {0, 0});
    anim = holder->gameObject()->AddComponent<MainMenuTubeAnimation>();
    anim->tube = Rect("Tube", holder, {0, 0});
    for (int i = 0; i < 7; ++i) anim->ballSprites.push_back(MakeSprite("colour " + std::to_string(i)));
    for (int i = 0; i < kBalls; ++i) {
      Image* ball = Picture("Ball " + std::to_string(i), holder, {0, float(30 - 10 * i)});
      ball->sprite = anim->ballSprites[size_t(i)];
      anim->balls.push_back(ball);
    }
    anim->topPosition = Rect("Top", holder, {0, 100});
    anim->bottomPosition = Rect("Bottom", holder, {0, -20});
    anim->animationTime = 3;
    anim->resetTime = 1;
    anim->delay = 2;
  }
  // Runs to `seconds` after the component was made.
  void RunTo(double seconds) {
    while (elapsed + kStep / 2 < seconds) {
      Frame(kStep);
      elapsed += kStep;
    }
  }
  Vector3 BallAt(int i) const { return anim->balls[size_t(i)]->transform()->localPosition(); }
  Vector3 TubeAt() const { return anim->tube->localPosition(); }
  std::set<std::string> Colours() const {
    std::set<std::string> out;
    for (const auto& b : anim->balls) out.insert(b->sprite->name);
    return out;
  }
  MainMenuTubeAnimation* anim = nullptr;
  double elapsed = 0;
};

TEST_F(TubeTest, PhasesFollowTheCycleAfterTheStartDelay) {
  // With a 4 s cycle, each third of the 3 s animation is one second long.
  struct Case {
    double at;
    Phase phase;
  };
  const Case cases[] = {{0.5, Phase::StartDelay}, {1.9, Phase::StartDelay}, {2.5, Phase::Bob},
                        {3.5, Phase::Rise},       {4.5, Phase::Pour},       {5.5, Phase::Rest},
                        {6.5, Phase::Bob},        {9.5, Phase::Rest},       {10.5, Phase::Bob}};
  for (const Case& c : cases) {
    RunTo(c.at);
    EXPECT_EQ(anim->phase(), c.phase)
        << "at " << c.at << " s: " << MainMenuTubeAnimationPhaseName(anim->phase());
    if (c.phase == Phase::StartDelay) {
      EXPECT_EQ(TubeAt(), Vector3(0, 0, 0)) << "the tube moved during the start delay";
      for (int i = 0; i < kBalls; ++i) EXPECT_EQ(BallAt(i), Vector3(0, float(30 - 10 * i), 0));
    }
  }
}

TEST_F(TubeTest, TheTubeDipsTheBallsRiseAndFallBackReversed) {
  RunTo(2.5);  // the middle of the bob: the tube at its low point, the balls carried with it
  EXPECT_NEAR(TubeAt().y, -20, 1e-3);
  EXPECT_NEAR(BallAt(0).y, 10, 1e-3);
  RunTo(3.0);  // the bob is over: the rise starts from the recorded places
  RunTo(3.5);
  EXPECT_GT(BallAt(0).y, 30) << "the first ball leaves first";
  EXPECT_GT(BallAt(0).y, BallAt(3).y);
  RunTo(4.0);  // the end of the rise: ball 0 at the top, the others lagging a tenth each
  EXPECT_NEAR(BallAt(0).y, 100, 1.5);
  EXPECT_LT(BallAt(3).y, 100);
  RunTo(4.95);  // the end of the pour: ball i lies where ball n-1-i was
  for (int i = 0; i < kBalls; ++i) EXPECT_NEAR(BallAt(i).y, float(30 - 10 * (kBalls - 1 - i)), 1.5) << i;
  RunTo(5.2);  // rest: back to their own places, pictures swapped end for end
  for (int i = 0; i < kBalls; ++i) EXPECT_EQ(BallAt(i), Vector3(0, float(30 - 10 * i), 0)) << i;
}

TEST_F(TubeTest, OneCycleSortsTheTubeAndTheNextShufflesIt) {
  RunTo(5.2);
  EXPECT_EQ(Colours(), (std::set<std::string>{"colour 0"})) << "every ball takes the first one's colour";
  EXPECT_TRUE(anim->randomize);
  ASSERT_EQ(anim->randomList.size(), anim->ballSprites.size());
  RunTo(9.2);
  EXPECT_FALSE(anim->randomize);
  // The second pour gave each ball k (but the first) the sprite the shuffled list names for k.
  for (int k = 1; k < kBalls; ++k) {
    const int i = kBalls - 1 - k;  // after the swap at rest
    EXPECT_EQ(anim->balls[size_t(i)]->sprite, anim->ballSprites[size_t(anim->randomList[size_t(k)])]) << k;
  }
}

TEST_F(TubeTest, ShuffleIsAPermutationThatKeepsTheFifthEntryOffTheSecondToFifthPlaces) {
  for (uint64_t seed = 1; seed <= 200; ++seed) {
    Random::InitState(seed);
    anim->randomList.clear();
    anim->Shuffle();
    std::vector<int> sorted = anim->randomList;
    std::sort(sorted.begin(), sorted.end());
    ASSERT_EQ(sorted, (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
    // The list was 0..6, so the remembered entry is 4.
    auto at = std::find(anim->randomList.begin(), anim->randomList.end(), 4) - anim->randomList.begin();
    EXPECT_TRUE(at == 0 || at > 4) << "seed " << seed << ": entry 4 at position " << at;
  }
}

}  // namespace
