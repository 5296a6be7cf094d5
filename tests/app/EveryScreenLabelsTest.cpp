// Every screen of the game in every language, on a 540 x 960 phone, read with the drawing fonts: the
// start screen, the HUD of a level, every popup, the levels page with the map on each path and the
// shop in each category. The language is chosen with the start screen's selector, as a player
// chooses it, so the walk also shows that every screen follows a choice made while the game runs.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

#include "tests/app/ProgramRunner.h"

namespace {

std::string Assets() {
  return std::string(BALLSORT_SOURCE_DIR) + "/assets";
}

constexpr int kLanguages = 19;
constexpr int kPaths = 5;
const char* const kPopups[] = {"lives", "extratube",  "backtomenu", "restart", "undo",
                               "hints", "extrahints", "novideo",    "rate"};

// A profile at level 5 of the first path: past the tutorial's levels, whose locked tubes keep the
// player in the level (no restart or back until the script is played), and before the hint tutorial.
void PrepareProfile(const std::string& dir, const std::string& profile) {
  ProgramRunner::WriteFile(dir + "/prepare.script",
                           "wait-loaded\nprogress max-level 5\nprogress level 5\nframes 2\nquit\n");
  ProgramResult run = ProgramRunner::Run(
      {"--headless", "--profile", profile, "--assets", Assets(), "--script", dir + "/prepare.script"});
  EXPECT_EQ(run.exitCode, 0) << run.output;
}

// The selector's items as the game names them ("Item 4: Deutsch"), read from its own dump.
std::vector<std::string> SelectorItems(const std::string& dir) {
  ProgramRunner::WriteFile(dir + "/items.script",
                           "wait-loaded\nframes 5\npopup backtomenu\nframes 5\n"
                           "press BackToMenuPopupConfirm\nframes 5\npress StartLanguage\n"
                           "frames 5\ndump " +
                               dir + "/items.json\nquit\n");
  PrepareProfile(dir, dir + "/items-profile");
  ProgramResult run = ProgramRunner::Run({"--headless", "--profile", dir + "/items-profile", "--assets",
                                          Assets(), "--script", dir + "/items.script"});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  const std::string dump = ProgramRunner::ReadFile(dir + "/items.json");
  std::map<int, std::string> items;
  const std::regex item(R"re("(Item (\d+): [^"]+)")re");
  for (auto it = std::sregex_iterator(dump.begin(), dump.end(), item); it != std::sregex_iterator(); ++it)
    items[std::stoi((*it)[2])] = (*it)[1];
  std::vector<std::string> out;
  for (const auto& [index, name] : items) out.push_back(name);
  return out;
}

// The walk for one language, from the start screen back to it. Every screen is marked in the log
// before it is checked, so a finding can be named by its screen.
std::string Walk(int language, const std::string& item) {
  std::ostringstream s;
  const std::string lang = "language " + std::to_string(language);
  auto check = [&](const std::string& screen) {
    s << "frames 20\nlog \"SCREEN " << lang << " " << screen << "\"\ncheck-labels\n";
  };
  s << "press StartLanguage\nframes 5\npress \"" << item << "\"\nframes 5\n";
  check("start");
  s << "press StartPlayButton\n";
  check("hud");
  for (const char* popup : kPopups) {
    s << "popup " << popup << "\n";
    check(std::string("popup ") + popup);
    s << "popup close\nframes 5\n";
  }
  s << "popup backtomenu\nframes 5\npress BackToMenuPopupConfirm\nframes 5\n";
  s << "press StartLevelsButton\nframes 40\n";
  // Back to the first path, then every path in turn (a locked one shows its lock and sentence).
  for (int i = 0; i < kPaths; ++i) s << "press MapPrevPath\nframes 3\n";
  for (int path = 0; path < kPaths; ++path) {
    if (path > 0) s << "press MapNextPath\n";
    check("map path " + std::to_string(path));
  }
  s << "press LevelsPageClose\nframes 5\nshop open\n";
  for (const char* tab : {"balls", "tubes", "backgrounds"}) {
    s << "shop tab " << tab << "\n";
    check(std::string("shop ") + tab);
  }
  s << "shop close\nframes 5\n";
  return s.str();
}

TEST(EveryScreenLabels, EveryScreenInEveryLanguageFitsWithEveryGlyph) {
  const std::string dir = ProgramRunner::MakeTempDir("ballsort-every-screen");
  const std::vector<std::string> items = SelectorItems(dir);
  ASSERT_EQ(int(items.size()), kLanguages) << "the selector should offer every language";

  std::ostringstream script;
  script << "screen-size 540 960\nwait-loaded\nframes 10\n";
  // The game goes into its level once the services answer; the walk starts from the start screen.
  script << "popup backtomenu\nframes 5\npress BackToMenuPopupConfirm\nframes 5\n";
  for (int language = 0; language < kLanguages; ++language) script << Walk(language, items[size_t(language)]);
  script << "dump " << dir << "/end.json\nquit\n";
  ProgramRunner::WriteFile(dir + "/walk.script", script.str());
  PrepareProfile(dir, dir + "/profile");
  ProgramResult run = ProgramRunner::Run(
      {"--headless", "--profile", dir + "/profile", "--assets", Assets(), "--script", dir + "/walk.script"});

  // Findings are error lines after the screen's mark; a clean screen says how many labels it read.
  std::istringstream lines(run.output);
  std::string screen = "(before the walk)", findings;
  int screensChecked = 0;
  for (std::string line; std::getline(lines, line);) {
    if (const size_t at = line.find("SCREEN "); at != std::string::npos) {
      screen = line.substr(at + 7);
      continue;
    }
    if (line.find("check-labels: ") == std::string::npos) continue;
    if (line.find(" labels on a screen of 540 x 960, none ") != std::string::npos) {
      ++screensChecked;
      continue;
    }
    findings += screen + ": " + line + "\n";
  }
  EXPECT_EQ(findings, "") << "labels that do not read well";
  const int perLanguage = 2 + int(std::size(kPopups)) + kPaths + 3;
  EXPECT_EQ(screensChecked, kLanguages * perLanguage) << run.output.substr(0, 4000);
  // Every press found its button: a name the script could not press fails the run by itself.
  EXPECT_EQ(run.exitCode, findings.empty() ? 0 : 1) << run.output.substr(0, 4000);
  // The walk ended where it began, in the last language.
  const nlohmann::json end =
      nlohmann::json::parse(ProgramRunner::ReadFile(dir + "/end.json"), nullptr, false);
  ASSERT_FALSE(end.is_discarded());
  EXPECT_EQ(end["screens"]["shown"], "start");
}

}  // namespace
