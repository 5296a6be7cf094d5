// Progress survives a killed game: a run writes progress and is killed with SIGKILL in the middle of
// its frames, a second run on the same profile reads every value back as the first one wrote it.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/ProgramRunner.h"

namespace {

using nlohmann::json;

std::string Assets() {
  return std::string(BALLSORT_SOURCE_DIR) + "/assets";
}

// Starts the program and waits until `file` holds a whole JSON document, then kills the program with
// SIGKILL. The parsed document, or null when the program ended first or never wrote it.
json RunUntilDumpThenKill(const std::vector<std::string>& args, const std::string& file) {
  pid_t pid = fork();
  if (pid == 0) ProgramRunner::Exec(args);
  json dump;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return nullptr;  // it was meant to be still running
    dump = json::parse(ProgramRunner::ReadFile(file), nullptr, false);
    if (!dump.is_discarded() && dump.is_object()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the first run ended on its own";
  return dump.is_discarded() ? json(nullptr) : dump;
}

// What must outlive the run: stored progress and the notification schedule.
json Persistent(const json& progress) {
  const json& s = progress["settings"];
  json notifications = json::array();
  for (const json& n : progress["notifications"]["notifications"])
    notifications.push_back({n["id"], n["title"], n["text"], n["fireTime"], n["repeatSeconds"], n["status"]});
  return {
      {"SelectedPathIndex", s["SelectedPathIndex"]},
      {"MaxLevel", s["MaxLevel"]},
      {"starsString", s["starsString"]},
      {"paths", s["paths"]},
      {"TimeToGetMaxLives", s["TimeToGetMaxLives"]},
      {"LastLevelTotalAttempts", s["LastLevelTotalAttempts"]},
      {"Music", s["Music"]},
      {"Sounds", s["Sounds"]},
      {"AndroidNotificationIdenifier", s["AndroidNotificationIdenifier"]},
      {"gems", progress["gems"]},
      {"channels", progress["notifications"]["channels"]},
      {"notifications", notifications},
  };
}

TEST(ProgressPersistence, EverythingWrittenIsReadBackAfterAKill) {
  const std::string dir = ProgramRunner::MakeTempDir("ballsort-progress");
  const std::string profile = dir + "/profile";
  const std::string firstDump = dir + "/first.json", secondDump = dir + "/second.json";

  const std::string write =
      "frames 2\n"           // the game scene, when there is one, is up
      "progress managers\n"  // else the managers are made here
      "progress max-level 41\n"
      "stars start\n"
      "stars move 3\n"
      "stars tube\n"
      "stars finish\n"  // level 41: stars 2 and 3
      "lives lose 5\n"  // no lives left
      "gems add 40\n"
      "gems spend 15\n"
      "sound toggle-music\n"
      "sound toggle-effects\n"
      "pause\n"     // past level 30: the lives-full notification
      "frames 1\n"  // the frame's end commits the preferences
      "dump " +
      firstDump + "\nframes 100000000\n";  // killed in the long run of frames
  ProgramRunner::WriteFile(dir + "/write.script", write);
  const json first =
      RunUntilDumpThenKill({"--headless", "--profile", profile, "--assets", Assets(), "--clock",
                            "2026-12-22T10:00:00", "--script", dir + "/write.script"},
                           firstDump);
  ASSERT_TRUE(first.is_object()) << "the first run did not write its dump";
  const json& written = first["progress"];

  // What the first run wrote, so the comparison below is not of two empty pictures.
  EXPECT_EQ(written["settings"]["MaxLevel"], 41);
  EXPECT_EQ(written["settings"]["starsString"].get<std::string>().size(), 41u);
  EXPECT_EQ(written["settings"]["starsString"].get<std::string>().back(), '6');
  EXPECT_EQ(written["gems"], 25);
  EXPECT_EQ(written["settings"]["Music"], false);
  EXPECT_EQ(written["settings"]["Sounds"], false);
  EXPECT_EQ(written["lives"]["count"], 0);
  ASSERT_EQ(written["notifications"]["notifications"].size(), 1u);
  EXPECT_EQ(written["notifications"]["notifications"][0]["title"], "Plinthar Game");
  EXPECT_EQ(written["notifications"]["notifications"][0]["fireTime"], "2026-12-22T10:50:00");

  // A minute later, on the same profile.
  ProgramRunner::WriteFile(dir + "/read.script",
                           "frames 2\nprogress managers\nframes 1\ndump " + secondDump + "\nquit\n");
  ProgramResult r = ProgramRunner::Run({"--headless", "--profile", profile, "--assets", Assets(), "--clock",
                                        "2026-12-22T10:01:00", "--script", dir + "/read.script"});
  ASSERT_EQ(r.exitCode, 0) << r.output;
  const json second = json::parse(ProgramRunner::ReadFile(secondDump), nullptr, false);
  ASSERT_TRUE(second.is_object());
  const json& read = second["progress"];
  EXPECT_EQ(Persistent(read), Persistent(written));

  // The managers read the stored switches and lives as they woke.
  EXPECT_EQ(read["sound"]["isMusicMuted"], true);
  EXPECT_EQ(read["sound"]["isSoundEffectsMuted"], true);
  EXPECT_EQ(read["lives"]["count"], 0);
  EXPECT_EQ(read["lives"]["timerText"], "9:0");
  EXPECT_EQ(read["lives"]["secondsToMaxLives"], 2940);
}

TEST(ProgressPersistence, TheDeliveryCommandShowsWhatIsDueWithoutTheGame) {
  const std::string dir = ProgramRunner::MakeTempDir("ballsort-deliver");
  const std::string profile = dir + "/profile";
  ProgramResult none = ProgramRunner::Run({"--deliver-notifications", "--profile", profile});
  EXPECT_EQ(none.exitCode, 0) << none.output;
  EXPECT_NE(none.output.find("no notifications are scheduled"), std::string::npos) << none.output;
  EXPECT_FALSE(std::filesystem::exists(profile)) << "nothing is made for a profile that has nothing";

  ProgramRunner::WriteFile(dir + "/s.script",
                           "frames 2\nprogress managers\nprogress max-level 41\npause\nquit\n");
  ProgramResult game = ProgramRunner::Run({"--headless", "--profile", profile, "--assets", Assets(),
                                           "--clock", "2026-12-22T10:00:00", "--script", dir + "/s.script"});
  ASSERT_EQ(game.exitCode, 0) << game.output;

  // The daily reminder is not due yet an hour later; the desktop is never asked.
  ProgramResult early =
      ProgramRunner::Run({"--deliver-notifications", "--profile", profile, "--clock", "2026-12-22T11:00:00"});
  EXPECT_EQ(early.exitCode, 0) << early.output;
  EXPECT_NE(early.output.find("0 notification(s) shown"), std::string::npos) << early.output;
}

}  // namespace
