/*
 * Checks how Level reads one line of level text into tubes, and how SplitLevelLines picks such
 * lines out of a longer text. Both halves are table driven: a row holds an input with its expected
 * result and runs as a test of its own. The parse tests flatten a Level into plain ints before
 * comparing, and capture PuzzleLog output because malformed text must leave a log line yet still
 * give a result.
 */
#include "puzzle/Level.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "puzzle/PuzzleLog.h"

namespace {

struct Tube {
  std::vector<int> balls;
  int limit;
};

struct ParseCase {
  const char* name;
  std::string line;
  std::vector<Tube> tubes;
  // Equals the first tube's limit in each row, or 0 where no tube is expected.
  int levelCapacity;
  bool logsMalformed;
};

std::vector<Tube> Tubes(const Level& level) {
  std::vector<Tube> out;
  for (const auto& t : level.stackBalls) {
    Tube tube{{}, t.stackLimit};
    for (BallColor c : t.ballsMap) tube.balls.push_back(static_cast<int>(c));
    out.push_back(tube);
  }
  return out;
}

// The size check is an ASSERT so that a mismatch leaves this helper before actual[i] can run past
// the end; the calling test still carries on.
void ExpectTubes(const std::vector<Tube>& expected, const std::vector<Tube>& actual) {
  ASSERT_EQ(expected.size(), actual.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(expected[i].balls, actual[i].balls) << "tube " << i;
    EXPECT_EQ(expected[i].limit, actual[i].limit) << "tube " << i;
  }
}

class LevelParse : public testing::TestWithParam<ParseCase> {
 protected:
  void SetUp() override {
    previous_ = PuzzleLog::SetSink([this](const std::string& line) { log_.push_back(line); });
  }
  // The sink's lambda captures this fixture, so the previous sink must be back before the fixture
  // is destroyed.
  void TearDown() override { PuzzleLog::SetSink(previous_); }
  std::vector<std::string> log_;
  PuzzleLog::Sink previous_;
};

TEST_P(LevelParse, ReadsTubesAndCapacities) {
  const ParseCase& c = GetParam();
  const Level level(c.line);
  ExpectTubes(c.tubes, Tubes(level));
  EXPECT_EQ(c.levelCapacity, level.LevelCapacity());
  // Only whether something was logged counts, not its text.
  EXPECT_EQ(c.logsMalformed, !log_.empty()) << (log_.empty() ? "" : log_[0]);
}

// An all-zero tube holds no balls and its limit is the number of zeros, so [0,0,0] gives 3, but a
// zero among balls stays a ball. A digit pair reads as nine plus both digits: 20 gives 11, and 123
// gives 12, then 3; 99 is expected as 13.
const ParseCase kParseCases[] = {
    {"ThreeTubesOfFour",
     "[[1,2,3,4],[4,3,2,1],[0,0,0,0]]",
     {{{1, 2, 3, 4}, 4}, {{4, 3, 2, 1}, 4}, {{}, 4}},
     4,
     false},
    {"FiveBallsGiveFive", "[[1,1,2,2,3],[0,0,0,0,0],[]]", {{{1, 1, 2, 2, 3}, 5}, {{}, 5}, {{}, 5}}, 5, false},
    {"SixBallsStillFive", "[[1,1,2,2,3,3],[]]", {{{1, 1, 2, 2, 3, 3}, 5}, {{}, 5}}, 5, false},
    {"ZeroFirstTube", "[[0,0,0],[1,2,3,4]]", {{{}, 3}, {{1, 2, 3, 4}, 4}}, 3, false},
    {"TwoDigitColours", "[[10,11,1,2]]", {{{10, 11, 1, 2}, 4}}, 4, false},
    {"NoneBallStays", "[[1,0,2]]", {{{1, 0, 2}, 4}}, 4, false},
    {"BlanksSkipped", "[[1, 2],[3 ,4]]", {{{1, 2}, 4}, {{3, 4}, 4}}, 4, false},
    {"DigitPairsAddNine", "[[20,99,00]]", {{{11, 13, 9}, 4}}, 4, false},
    {"ThreeDigitsPairThenSingle", "[[123]]", {{{12, 3}, 4}}, 4, false},
    {"OddCharactersSkipped", "[[1;a2 x],[\t3]]", {{{1, 2}, 4}, {{3}, 4}}, 4, false},
    {"NoTubes", "[]", {}, 0, false},
    {"EmptyLine", "", {}, 0, false},
    {"TrailingTextDropped", "[[1,2],[3]] ignored 7", {{{1, 2}, 4}, {{3}, 4}}, 4, false},
    {"NineZerosNineCapacity", "[[0,0,0,0,0,0,0,0,0],[1]]", {{{}, 9}, {{1}, 4}}, 9, false},
    {"StrayFirstCharacter", " [[1,2],[3]]", {{{1, 2}, 4}, {{3}, 4}}, 4, false},
    {"CutShortClosesOpenTube", "[[1,2],[3,4", {{{1, 2}, 4}}, 4, true},
    {"NoClosingBracket", "[[1,2", {{{1, 2}, 4}}, 4, true},
    {"BallsOutsideAnyTube", "[1,2]", {}, 0, true},
    {"ZerosOpenAtEnd", "[[0,0]", {{{}, 2}}, 2, true},
};

// GoogleTest needs these names to be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Lines, LevelParse, testing::ValuesIn(kParseCases),
                         [](const testing::TestParamInfo<ParseCase>& info) { return info.param.name; });

TEST(LevelParse, BlanksDoNotChangeTheResult) {
  ExpectTubes(Tubes(Level("[[1,2],[3,4]]")), Tubes(Level("[[1, 2],[3 ,4]]")));
}

struct SplitCase {
  const char* name;
  std::string text;
  std::vector<std::string> lines;
};

class LevelSplit : public testing::TestWithParam<SplitCase> {};

TEST_P(LevelSplit, KeepsLevelLinesInOrder) {
  EXPECT_EQ(GetParam().lines, Level::SplitLevelLines(GetParam().text));
}

// A line is kept when its first or second character is an opening bracket, so " [x" stays and
// "xx[[2]]" goes. The three bytes of a byte order mark must come off first, or the bracket would
// be fourth.
const SplitCase kSplitCases[] = {
    {"AllSeparators", "[[1]]\r\n[[2]]\n[[3]]\r[[4]]", {"[[1]]", "[[2]]", "[[3]]", "[[4]]"}},
    {"TrailingBreakDropped", "[[1]]\n", {"[[1]]"}},
    {"EmptyLinesDropped", "\n\r\n[[1]]\r\n\r\n\r\r[[2]]\n\n", {"[[1]]", "[[2]]"}},
    {"SecondCharacterBracket", "x[[1]]\n [x\nxx[[2]]", {"x[[1]]", " [x"}},
    {"OneCharacterLines", "[\n]\nx", {"["}},
    {"CommentsDropped", "# path one\n[[1,2]]\n//\n[[3,4]]", {"[[1,2]]", "[[3,4]]"}},
    {"Nothing", "", {}},
    {"ByteOrderMark", "\xEF\xBB\xBF[[1]]\n[[2]]", {"[[1]]", "[[2]]"}},
};

INSTANTIATE_TEST_SUITE_P(Texts, LevelSplit, testing::ValuesIn(kSplitCases),
                         [](const testing::TestParamInfo<SplitCase>& info) { return info.param.name; });

// The two levels differ in capacity, 4 and 5, so picking the wrong line shows up.
TEST(LevelSplit, LevelNumberCountsOnlyLevelLines) {
  const auto lines = Level::SplitLevelLines("title\n\n[[1,1],[2]]\nnote\n[[3,3,3,3,3],[]]\n");
  ASSERT_EQ(2u, lines.size());
  // Level number 2 is entry 1 of the kept lines.
  EXPECT_EQ(5, Level(lines[2 - 1]).LevelCapacity());
}

}  // namespace
