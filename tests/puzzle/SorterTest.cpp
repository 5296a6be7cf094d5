/*
 * Checks how a master list of levels is cut into bands and written out with break levels from
 * other bands mixed in. Hardness keeps its pools, output path and random state as statics, so the
 * fixture sets them again before each test. Tests either map the bands themselves with
 * FillLevelsMapping and then call BuildSequence or WriteLevelsInFile, which draw on those pools,
 * or pass the whole list to GenerateLevels::Start. Results are read from the returned sequence,
 * the output file and the captured log.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "puzzle/GenerateLevels.h"
#include "puzzle/Hardness.h"
#include "puzzle/PuzzleLog.h"

namespace {

// Each test gets its own output file and captures the puzzle log.
class SorterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = std::filesystem::temp_directory_path() /
            ("sorter_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt");
    // A file left by an earlier run would otherwise show up in Output() or in the exists() check.
    std::filesystem::remove(path_);
    Hardness::outputPath = path_.string();
    Hardness::ClearLevels();
    Hardness::SeedRandom(11);
    previous_ = PuzzleLog::SetSink([this](const std::string& line) { log_.push_back(line); });
  }
  void TearDown() override {
    // The sink holds this fixture's address, so it must be replaced before log_ is destroyed.
    PuzzleLog::SetSink(previous_);
    std::filesystem::remove(path_);
  }

  // Binary mode keeps CR and LF as written. A missing file also reads as an empty string, so a
  // test that must tell the two apart checks exists() instead.
  std::string Output() const {
    std::ifstream in(path_, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  static std::vector<std::string> Master(const std::string& prefix, int count) {
    std::vector<std::string> v;
    for (int i = 0; i < count; ++i) v.push_back(prefix + std::to_string(i));
    return v;
  }

  // The start index counts from 0 in the master list: Band(5, 2, 6, 4) covers entries 2 to 7 and
  // asks for 4 levels. A band with generate 0 here only supplies a pool for others.
  static Hardness Band(int key, int start, int count, int generate, std::vector<int> breaks = {},
                       bool random = false) {
    Hardness h;
    h.HardnessLevel = key;
    h.LevelsStartIndex = start;
    h.LevelsCount = count;
    h.LevelsShouldGenerated = generate;
    h.BreakLevels = std::move(breaks);
    h.IsRandomGeneration = random;
    return h;
  }

  std::filesystem::path path_;
  std::vector<std::string> log_;
  PuzzleLog::Sink previous_;
};

// Half of the 10 levels come from the band itself, giving 5, and the 4 gaps between them are
// filled with breaks, hence 9 in all.
TEST_F(SorterTest, TenLevelsWithOneBreakBandAlternateFiveAndFour) {
  std::vector<std::string> master = Master("easy", 20);
  for (auto& l : Master("band", 20)) master.push_back(l);
  ASSERT_TRUE(Hardness::FillLevelsMapping(master, Band(1, 0, 20, 0)));
  ASSERT_TRUE(Hardness::FillLevelsMapping(master, Band(2, 20, 20, 10, {1})));
  const auto seq = Hardness::BuildSequence(Band(2, 20, 20, 10, {1}));
  ASSERT_EQ(seq.size(), 9u);
  for (std::size_t i = 0; i < seq.size(); i += 2) EXPECT_EQ(seq[i], "band" + std::to_string(i / 2));
  // rfind with position 0 can match only at the start, so this is a prefix test.
  for (std::size_t i = 1; i < seq.size(); i += 2) EXPECT_EQ(seq[i].rfind("easy", 0), 0u) << seq[i];
  EXPECT_EQ(Hardness::Levels[1].size(), 16u) << "drawn breaks leave their pool";
  EXPECT_EQ(Hardness::Levels[2].size(), 20u);
}

TEST_F(SorterTest, BandWithoutBreaksYieldsItsFirstLevelsUnchanged) {
  const auto master = Master("L", 10);
  ASSERT_TRUE(Hardness::FillLevelsMapping(master, Band(5, 2, 6, 4)));
  ASSERT_TRUE(Hardness::WriteLevelsInFile(Band(5, 2, 6, 4)));
  EXPECT_EQ(Output(), "L2\nL3\nL4\nL5\n");
}

TEST_F(SorterTest, RandomModeWithoutBreakBandsWritesNothing) {
  const auto master = Master("L", 10);
  ASSERT_TRUE(Hardness::FillLevelsMapping(master, Band(1, 0, 10, 5, {}, true)));
  ASSERT_TRUE(Hardness::WriteLevelsInFile(Band(1, 0, 10, 5, {}, true)));
  EXPECT_EQ(Output(), "");
  EXPECT_EQ(log_, std::vector<std::string>{"how break levels is emptyyy !!!!!!!!!!"});
}

TEST_F(SorterTest, RandomModeStopsWhenTheBreakPoolsRunDry) {
  const auto master = Master("L", 6);
  ASSERT_TRUE(Hardness::FillLevelsMapping(master, Band(1, 0, 2, 0)));
  ASSERT_TRUE(Hardness::FillLevelsMapping(master, Band(2, 2, 1, 0)));
  const auto seq = Hardness::BuildSequence(Band(3, 0, 0, 10, {1, 2}, true));
  // The draw order is random, so contents are compared as a set; the size check below then rules
  // out repeats.
  EXPECT_EQ(std::set<std::string>(seq.begin(), seq.end()), (std::set<std::string>{"L0", "L1", "L2"}));
  EXPECT_EQ(seq.size(), 3u);
}

TEST_F(SorterTest, DryBreakPoolIsLoggedAndLeavesNoGap) {
  const auto master = Master("L", 10);
  ASSERT_TRUE(Hardness::FillLevelsMapping(master, Band(1, 0, 1, 0)));
  ASSERT_TRUE(Hardness::FillLevelsMapping(master, Band(2, 1, 6, 6, {1})));
  ASSERT_TRUE(Hardness::WriteLevelsInFile(Band(2, 1, 6, 6, {1})));
  // m = 3 band levels, 2 breaks wanted, 1 available.
  EXPECT_EQ(Output(), "L1\nL0\nL2\nL3\n");
  EXPECT_EQ(log_, std::vector<std::string>{"No levels exist in this layer"});
}

TEST_F(SorterTest, BreakBandsTakeTurnsAndNoBreakIsUsedTwice) {
  std::vector<std::string> master = Master("a", 4);
  for (auto& l : Master("b", 4)) master.push_back(l);
  for (auto& l : Master("c", 8)) master.push_back(l);
  ASSERT_TRUE(Hardness::FillLevelsMapping(master, Band(1, 0, 4, 0)));
  ASSERT_TRUE(Hardness::FillLevelsMapping(master, Band(2, 4, 4, 0)));
  ASSERT_TRUE(Hardness::FillLevelsMapping(master, Band(3, 8, 8, 16, {1, 2})));
  const auto seq = Hardness::BuildSequence(Band(3, 8, 8, 16, {1, 2}));
  ASSERT_EQ(seq.size(), 16u);
  std::set<std::string> breaks;
  for (std::size_t i = 1; i < seq.size(); i += 2) {
    // The odd positions 1, 3, 5, 7 give i / 2 = 0, 1, 2, 3, so the breaks come from a, b, a, b.
    EXPECT_EQ(seq[i][0], (i / 2) % 2 == 0 ? 'a' : 'b') << i;
    breaks.insert(seq[i]);
  }
  EXPECT_EQ(breaks.size(), 8u);
}

TEST_F(SorterTest, WholeRunIsRepeatableAndKeepsLevelsAsRead) {
  // A CR LF master list: each level keeps its CR, which the game reads as the end of a line.
  const std::string master = "e0\r\ne1\r\ne2\r\ne3\r\nh0\r\nh1\r\nh2\r\nh3\r\n";
  auto run = [&] {
    // Starting without a file keeps the first run's text out of the second result; with the seed
    // fixed as well, both runs must match exactly.
    std::filesystem::remove(path_);
    GenerateLevels sorter;
    sorter.seed = 99;
    sorter.hardnesses = {Band(1, 0, 4, 2), Band(2, 4, 4, 4, {1})};
    EXPECT_TRUE(sorter.Start(master));
    return Output();
  };
  const std::string first = run();
  EXPECT_EQ(first, run());
  // Band 1: e0 e1; band 2: h0 <break> h1 <break>, the breaks drawn from e0..e3.
  EXPECT_EQ(first.substr(0, 6), "e0\re1\r");
  EXPECT_EQ(first.substr(6, 3), "h0\r");
  EXPECT_EQ(std::count(first.begin(), first.end(), '\r'), 6);
  // A level that already ends in CR gets no LF after it, unlike the plain levels in the tests
  // above.
  EXPECT_EQ(first.find('\n'), std::string::npos);
}

TEST_F(SorterTest, BadBandsWriteNothing) {
  struct Case {
    const char* name;
    std::vector<Hardness> bands;
  };
  // The list has four levels, so a band starting at 3 with 5 levels would reach index 7, and no
  // band has key 7.
  const std::vector<Case> cases = {
      {"key twice", {Band(1, 0, 2, 2), Band(1, 2, 2, 2)}},
      {"past the end", {Band(1, 0, 2, 2), Band(2, 3, 5, 2)}},
      {"negative start", {Band(1, -1, 2, 2)}},
      {"unknown break band", {Band(1, 0, 2, 2), Band(2, 2, 2, 2, {7})}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log_.clear();
    GenerateLevels sorter;
    sorter.hardnesses = c.bands;
    EXPECT_FALSE(sorter.Start("a\nb\nc\nd\n"));
    // Some cases begin with a band that is valid alone, so a missing file shows that the bands are
    // checked before the first one is written.
    EXPECT_FALSE(std::filesystem::exists(path_));
    EXPECT_FALSE(log_.empty());
  }
}

TEST_F(SorterTest, UnwritableOutputIsReported) {
  // Opening a file for writing does not create its parent folder, so this path fails to open.
  Hardness::outputPath = (path_.parent_path() / "no such folder" / "out.txt").string();
  GenerateLevels sorter;
  sorter.hardnesses = {Band(1, 0, 2, 2)};
  EXPECT_FALSE(sorter.Start("a\nb\n"));
  // back() on an empty vector is undefined, so the test must stop here if nothing was logged.
  ASSERT_FALSE(log_.empty());
  EXPECT_NE(log_.back().find("cannot open"), std::string::npos);
}

}  // namespace
