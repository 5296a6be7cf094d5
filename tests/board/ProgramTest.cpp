// The board through the game program itself: the autoplay wins the first thirty levels of a fresh
// profile and keeps the progress, and a script taps tubes with the tube command.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "tests/app/ProgramRunner.h"

namespace {

const std::string kAssets = std::string(BALLSORT_SOURCE_DIR) + "/assets";

nlohmann::json ReadDump(const std::string& path) {
  return nlohmann::json::parse(ProgramRunner::ReadFile(path), nullptr, false);
}

}  // namespace

TEST(BoardProgramTest, AutoplayWinsTheFirstThirtyChallengeLevelsAndTheProgressIsKept) {
  const std::string profile = ProgramRunner::MakeTempDir("ballsort-autoplay");
  ProgramResult run = ProgramRunner::Run(
      {"--headless", "--profile", profile, "--assets", kAssets, "--seed", "5", "--autoplay", "30"});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("autoplay won 30 levels"), std::string::npos) << run.output;

  // A new start of the game on that profile opens level 31, with three stars on each level won.
  const std::string dump = profile + "/dump.json";
  ProgramResult again = ProgramRunner::Run(
      {"--headless", "--profile", profile, "--assets", kAssets, "--frames", "3", "--dump-state", dump});
  ASSERT_EQ(again.exitCode, 0) << again.output;
  nlohmann::json state = ReadDump(dump);
  ASSERT_TRUE(state.is_object()) << again.output;
  const nlohmann::json& settings = state["progress"]["settings"];
  EXPECT_EQ(settings["MaxLevel"], 31);
  EXPECT_EQ(settings["CurrentLevel"], 31);
  EXPECT_EQ(settings["paths"][0]["Stars"], std::string(30, '7'));
  EXPECT_EQ(state["board"]["level"], 31);
  EXPECT_FALSE(state["board"]["tubes"].empty());
}

TEST(BoardProgramTest, AutoplayOnAShortPathWinsItsLastLevelAgain) {
  const std::string profile = ProgramRunner::MakeTempDir("ballsort-autoplay-short");
  const std::string levels = ProgramRunner::MakeTempDir("ballsort-levels");
  ProgramRunner::WriteFile(levels + "/Levels.txt", "[[9],[9,9,9]]\n[[1,1,2],[2,2,1],[1,2]]\n");
  ProgramResult run = ProgramRunner::Run(
      {"--headless", "--profile", profile, "--assets", kAssets, "--levels", levels, "--autoplay", "3"});
  // Two levels can be won; the last one stays current and is won again, so the third win comes too.
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("autoplay won 3 levels"), std::string::npos) << run.output;
}

TEST(BoardProgramTest, AutoplayStopsWithAFailureOnABoardWithoutASolution) {
  const std::string profile = ProgramRunner::MakeTempDir("ballsort-autoplay-stuck");
  const std::string levels = ProgramRunner::MakeTempDir("ballsort-levels-stuck");
  ProgramRunner::WriteFile(levels + "/Levels.txt", "[[1,2],[2,1]]\n");
  ProgramResult run = ProgramRunner::Run(
      {"--headless", "--profile", profile, "--assets", kAssets, "--levels", levels, "--autoplay", "2"});
  EXPECT_EQ(run.exitCode, 1) << run.output;
  EXPECT_NE(run.output.find(
                "autoplay stopped after winning 0 of 2 levels: the solver found no way through level 1"),
            std::string::npos)
      << run.output;
}

TEST(BoardProgramTest, AScriptTapsTubesAndTheDumpShowsTheWonBoard) {
  const std::string profile = ProgramRunner::MakeTempDir("ballsort-tube-script");
  const std::string dump = profile + "/dump.json";
  const std::string script = profile + "/play.script";
  // Level 1: one black ball beside three; lift it and pour it onto them once the loading screen,
  // which takes every tap, has gone.
  ProgramRunner::WriteFile(script,
                           "wait-loaded\ntube 0\ntube 1\nseconds 1\ndump " + dump + "\ntube 7\nquit\n");
  ProgramResult run =
      ProgramRunner::Run({"--headless", "--profile", profile, "--assets", kAssets, "--script", script});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("tube 7: the board has no such tube"), std::string::npos) << run.output;
  nlohmann::json board = ReadDump(dump)["board"];
  ASSERT_TRUE(board.is_object());
  EXPECT_EQ(board["levelCompleted"], true);
  EXPECT_EQ(board["MovingSteps"], 1);
  EXPECT_EQ(board["undo"], nlohmann::json::parse("[[0,1,1]]"));
  EXPECT_TRUE(board["tubes"][0]["balls"].empty());
  EXPECT_EQ(board["tubes"][1]["balls"].size(), 4u);
  EXPECT_EQ(board["level"], 2);

  // A bad index is refused before anything runs.
  ProgramRunner::WriteFile(script, "tube -1\n");
  ProgramResult bad =
      ProgramRunner::Run({"--headless", "--profile", profile, "--assets", kAssets, "--script", script});
  EXPECT_EQ(bad.exitCode, 2) << bad.output;
  EXPECT_NE(bad.output.find("expected a tube index"), std::string::npos) << bad.output;
}
