// The scripts against the level file alone, without the engine: each belongs to a level of
// "Challenge" that exists, has whole pairs of taps, names only tubes of its level, and, played by the
// rules of a pour on the level line, lifts from a tube with balls, pours only where the colour goes
// and leaves every tube empty or full of one colour.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "puzzle/Level.h"
#include "scenes/TutorialScripts.h"

namespace {

std::vector<std::string> ChallengeLines() {
  std::ifstream in(std::string(BALLSORT_SOURCE_DIR) + "/assets/levels/Levels.txt", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return Level::SplitLevelLines(text.str());
}

struct Tube {
  std::vector<BallColor> balls;
  int capacity = 0;
};

class TutorialScriptsTest : public ::testing::TestWithParam<TutorialLevelSteps> {};

TEST_P(TutorialScriptsTest, FitsItsLevelAndWinsItByTheRules) {
  const TutorialLevelSteps& script = GetParam();
  const std::vector<std::string> lines = ChallengeLines();
  ASSERT_GE(script.levelIndex, 1);
  ASSERT_LE(script.levelIndex, int(lines.size()));
  ASSERT_FALSE(script.steps.empty());
  ASSERT_EQ(script.steps.size() % 2, 0u) << "a lift without its pour";

  const Level level(lines[size_t(script.levelIndex - 1)]);
  std::vector<Tube> tubes;
  for (const auto& t : level.stackBalls) tubes.push_back({t.ballsMap, t.stackLimit});
  for (int tube : script.steps) ASSERT_TRUE(tube >= 0 && tube < int(tubes.size())) << "tube " << tube;

  for (size_t k = 0; k < script.steps.size(); k += 2) {
    SCOPED_TRACE("pour " + std::to_string(k / 2));
    Tube& from = tubes[size_t(script.steps[k])];
    Tube& to = tubes[size_t(script.steps[k + 1])];
    ASSERT_NE(&from, &to) << "a lift put back is no move";
    ASSERT_FALSE(from.balls.empty());
    const BallColor colour = from.balls.back();
    ASSERT_TRUE(to.balls.empty() || (to.balls.back() == colour && int(to.balls.size()) < to.capacity))
        << "the colour does not go there";
    int run = 0;
    while (run < int(from.balls.size()) && from.balls[from.balls.size() - 1 - size_t(run)] == colour) ++run;
    const int n = std::min(run, to.capacity - int(to.balls.size()));
    for (int i = 0; i < n; ++i) {
      to.balls.push_back(colour);
      from.balls.pop_back();
    }
  }
  for (size_t i = 0; i < tubes.size(); ++i) {
    const Tube& t = tubes[i];
    if (t.balls.empty()) continue;
    EXPECT_EQ(int(t.balls.size()), level.LevelCapacity()) << "tube " << i;
    EXPECT_EQ(std::set<BallColor>(t.balls.begin(), t.balls.end()).size(), 1u) << "tube " << i;
  }
}

TEST(TutorialScripts, OneScriptPerLevel) {
  std::set<int> levels;
  for (const auto& script : TutorialScripts::Scripts())
    EXPECT_TRUE(levels.insert(script.levelIndex).second) << "level " << script.levelIndex;
}

INSTANTIATE_TEST_SUITE_P(Challenge, TutorialScriptsTest, ::testing::ValuesIn(TutorialScripts::Scripts()),
                         [](const auto& info) { return "Level" + std::to_string(info.param.levelIndex); });

}  // namespace
