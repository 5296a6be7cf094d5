// The autoplay through the game as a player meets it on a fresh profile: the start screen, the
// tutorial's scripted levels (only the tube of the step takes taps), the hint tutorial of level 10
// (every tube locked until the hint button is pressed), the rate prompt over the win screens of
// levels 5 and 10, and each win screen's next-level button.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "tests/app/ProgramRunner.h"

namespace {

const std::string kAssets = std::string(BALLSORT_SOURCE_DIR) + "/assets";

}  // namespace

TEST(AutoplayGame, AFreshProfileWinsTheFirstTwelveChallengeLevelsThroughTheTutorialsAndWinScreens) {
  const std::string profile = ProgramRunner::MakeTempDir("ballsort-autoplay-game");
  ProgramResult run = ProgramRunner::Run(
      {"--headless", "--profile", profile, "--assets", kAssets, "--seed", "3", "--autoplay", "12"});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("autoplay won 12 levels"), std::string::npos) << run.output;
  // The scripted levels were played by their scripts: no tap ever reached a tube the step did not name.
  EXPECT_EQ(run.output.find("failll"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("does not fit the board"), std::string::npos) << run.output;

  const std::string dump = profile + "/dump.json";
  ProgramResult again = ProgramRunner::Run(
      {"--headless", "--profile", profile, "--assets", kAssets, "--frames", "3", "--dump-state", dump});
  ASSERT_EQ(again.exitCode, 0) << again.output;
  const nlohmann::json state = nlohmann::json::parse(ProgramRunner::ReadFile(dump), nullptr, false);
  ASSERT_TRUE(state.is_object()) << again.output;
  const nlohmann::json& settings = state["progress"]["settings"];
  EXPECT_EQ(settings["PathTitle"], "Challenge");
  EXPECT_EQ(settings["MaxLevel"], 13);
  EXPECT_EQ(settings["paths"][0]["Stars"], std::string(12, '7'));
  // The hint tutorial was played with the one hint it spends.
  EXPECT_EQ(settings["IsPlayedHintsTut"], true);
  EXPECT_EQ(settings["CurrentHintsCount"], settings["remoteConfig"]["max_hints_count"].get<int>() - 1);
  // The rate prompt was closed, not answered.
  EXPECT_EQ(settings["PlayerRatedGame"], false);
}
