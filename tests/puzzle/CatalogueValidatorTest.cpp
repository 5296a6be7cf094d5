#include "puzzle/CatalogueValidator.h"

#include <gtest/gtest.h>

#include <array>

namespace {

std::string TwentyOneTubes() {
  std::string line = "[";
  for (int i = 0; i < 21; ++i) line += i ? ",[1,1,1,1]" : "[1,1,1,1]";
  return line + "]";
}

// A two-path catalogue in miniature: level texts with their own tables.
class CatalogueValidatorTest : public ::testing::Test {
 protected:
  CatalogueValidator::PathReport Check(const std::string& text, std::vector<int> table) {
    table_ = std::move(table);
    CatalogueValidator validator;
    validator.threads = 2;
    return validator.ValidateText(text, {"Levels", "Challenge", table_}, "Levels.txt");
  }
  std::vector<int> table_;
};

TEST_F(CatalogueValidatorTest, GoodLevelsPass) {
  const auto r = Check("[[1,1,1],[1]]\n[[1,2,1,2],[2,1,2,1],[],[]]\n", {1, 7});
  EXPECT_TRUE(r.ok()) << r.Summary();
  ASSERT_EQ(r.levels.size(), 2u);
  EXPECT_EQ(r.levels[1].pours, 7);
}

TEST_F(CatalogueValidatorTest, EachProblemNamesTheFileTheLineAndTheReason) {
  struct Case {
    const char* name;
    std::string line;
    int limit;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"tube above 7 balls", "[[1,1,1,1,1,1,1,1],[]]", 40,
       "Levels.txt:1: level 1: tube 1 holds 8 balls, above 7"},
      {"above capacity", "[[1,1,1,1],[2,2,2,2,2]]", 40,
       "Levels.txt:1: level 1: tube 2 holds 5 balls, above its capacity 4"},
      {"colour count", "[[1,1,1],[]]", 40, "Levels.txt:1: level 1: colour 1 appears 3 times, not 4"},
      {"not a colour", "[[1,0,1,1],[1]]", 40,
       "Levels.txt:1: level 1: tube 1 holds colour 0, not a colour 1 to 11"},
      {"colour 12", "[[12,12,12,12]]", 40,
       "Levels.txt:1: level 1: tube 1 holds colour 12, not a colour 1 to 11"},
      {"unsolvable", "[[1,2,1,2],[2,1,2,1]]", 40, "Levels.txt:1: level 1: the board cannot be solved"},
      {"limit below the solution", "[[1,2,1,2],[2,1,2,1],[],[]]", 6,
       "Levels.txt:1: level 1: the best solution found takes 7 pours, above the move limit 6"},
      {"malformed: missing comma", "[[1,1][1,1]]", 40,
       "Levels.txt:1: level 1: malformed level line: expected \",\""},
      {"malformed: unclosed", "[[1,1,1,1],[", 40, "Levels.txt:1: level 1: malformed level line"},
      {"malformed: odd number", "[[20,1,1,1]]", 40,
       "Levels.txt:1: level 1: malformed level line: \"20\" is not"},
      {"malformed: stray text", "[[1,1,1,1]] x", 40,
       "Levels.txt:1: level 1: malformed level line: unexpected text"},
      {"not a level line", "hello", 40, "Levels.txt:1: not a level line"},
      {"too many tubes", TwentyOneTubes(), 40, "do not fit three rows"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = Check(c.line + "\n", {c.limit});
    EXPECT_FALSE(r.ok());
    ASSERT_EQ(r.problems.size(), 1u) << r.Summary();
    if (c.expected.rfind("Levels.txt", 0) == 0)
      EXPECT_EQ(r.problems[0].substr(0, c.expected.size()), c.expected);
    else
      EXPECT_NE(r.problems[0].find(c.expected), std::string::npos) << r.problems[0];
  }
}

TEST_F(CatalogueValidatorTest, LineNumbersCountEveryLineAndLevelNumbersOnlyLevels) {
  // CR LF, CR and LF all end a line; the blank line is not a level.
  const auto r = Check("[[1,1,1],[1]]\r\n\r[[1,1][1,1]]\n", {1, 1});
  ASSERT_EQ(r.problems.size(), 1u) << r.Summary();
  EXPECT_EQ(r.problems[0].substr(0, 23), "Levels.txt:3: level 2: ");
}

TEST_F(CatalogueValidatorTest, PathLongerThanItsTableFails) {
  const auto r = Check("[[1,1,1],[1]]\n[[1,1,1],[1]]\n", {1});
  EXPECT_FALSE(r.ok());
  ASSERT_EQ(r.problems.size(), 2u) << r.Summary();
  EXPECT_NE(r.problems[0].find("the path has 2 levels but its move-limit table only 1"), std::string::npos);
  EXPECT_NE(r.problems[1].find("level 2 has no entry in the move-limit table"), std::string::npos);
}

TEST_F(CatalogueValidatorTest, BudgetTooSmallIsAProblemNotAPass) {
  CatalogueValidator validator;
  validator.limits.maxStates = 3;
  const std::vector<int> table{40};
  const auto r = validator.ValidateText("[[1,2,3,1],[2,3,1,2],[3,1,2,3],[],[]]\n",
                                        {"Levels", "Challenge", table}, "Levels.txt");
  ASSERT_EQ(r.problems.size(), 1u) << r.Summary();
  EXPECT_NE(r.problems[0].find("within its budget of 3 positions"), std::string::npos) << r.problems[0];
}

TEST_F(CatalogueValidatorTest, MissingFileIsReported) {
  CatalogueValidator validator;
  const std::array<int, 1> table{1};
  const auto reports = validator.Validate("/nonexistent-folder", {{"Levels", "Challenge", table}});
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_FALSE(reports[0].ok());
  EXPECT_NE(reports[0].Summary().find("cannot be read"), std::string::npos);
}

}  // namespace
