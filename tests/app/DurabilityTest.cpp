// The game killed with SIGKILL again and again at random moments of a scripted session on one
// profile: while it starts, opens the profile, plays and commits. Each frame of a session writes one
// more gem and a highest level that follows from the frame's number, and the session dumps its state
// after some frames; a dump written after a frame's end shows what that frame committed. After every
// kill the database must pass SQLite's integrity check, and the next start must read at least the gems
// of the last committed frame, and the gems and the level of one and the same frame.
#include <signal.h>
#include <sqlite3.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/ProgramRunner.h"

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

constexpr int kKills = 50;
constexpr int kFramesPerSession = 1500;
constexpr int kDumpEvery = 100;

// The highest level frame i of a session writes (levels stop at the path's last one, 1001).
int LevelOfFrame(int i) {
  return 2 + i % 900;
}

std::string IntegrityCheck(const std::string& file) {
  sqlite3* db = nullptr;
  std::string verdict = "cannot open";
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
      verdict = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return verdict;
}

// The writes a dump says are not stored yet (-1 when it does not say).
int PendingWrites(const json& dump) {
  return dump.value(json::json_pointer("/profile/preferences/pendingWrites"), -1);
}

json ReadJson(const std::string& file) {
  json j = json::parse(ProgramRunner::ReadFile(file), nullptr, false);
  return j.is_discarded() || !j.is_object() ? json() : j;
}

struct Frame {
  int gems = 0;
  int level = 0;
};

Frame FrameIn(const json& dump) {
  return {dump["progress"]["gems"].get<int>(), dump["progress"]["settings"]["MaxLevel"].get<int>()};
}

TEST(Durability, FiftyKillsAtRandomMomentsLoseNoCommittedFrame) {
  const std::string dir = ProgramRunner::MakeTempDir("ballsort-durability");
  const std::string profile = dir + "/profile";
  std::mt19937 random(20261222);

  Frame committed;                // the last frame known to be in the file
  std::vector<int> startingGems;  // what each session that got as far as playing started from
  int killedWhilePlaying = 0;     // sessions that got as far as their first dump of play
  for (int session = 0; session <= kKills; ++session) {
    SCOPED_TRACE("session " + std::to_string(session));
    const std::string start = dir + "/s" + std::to_string(session) + "-start.json";
    std::string script = "frames 2\nprogress managers\nframes 1\ndump " + start + "\n";
    for (int i = 1; i <= kFramesPerSession; ++i) {
      script += "gems add 1\nprogress max-level " + std::to_string(LevelOfFrame(i)) + "\nframes 1\n";
      if (i % kDumpEvery == 0)
        script += "dump " + dir + "/s" + std::to_string(session) + "-" + std::to_string(i) + ".json\n";
    }
    // The last session is the check after the last kill: it reads and quits.
    script = session == kKills ? "frames 2\nprogress managers\nframes 1\ndump " + start + "\nquit\n"
                               : script + "frames 100000000\n";
    const std::string scriptFile = dir + "/session.script";
    ProgramRunner::WriteFile(scriptFile, script);

    const std::vector<std::string> args = {
        "--headless", "--profile", profile, "--assets", std::string(BALLSORT_SOURCE_DIR) + "/assets",
        "--script",   scriptFile};
    if (session == kKills) {
      const ProgramResult last = ProgramRunner::Run(args);
      ASSERT_EQ(last.exitCode, 0) << last.output;
    } else {
      const pid_t pid = fork();
      if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        ProgramRunner::Exec(args);
      }
      // Half the kills land anywhere from the start on (start-up, opening the profile), half while
      // the session plays and commits: those wait for the session's first dump of play, so that a
      // loaded machine, where a start takes longer than the random wait, still has sessions killed
      // mid-play.
      const bool duringPlay = session % 2 == 1;
      if (duringPlay) {
        const std::string firstPlay =
            dir + "/s" + std::to_string(session) + "-" + std::to_string(kDumpEvery) + ".json";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!fs::exists(firstPlay) && std::chrono::steady_clock::now() < deadline)
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      std::this_thread::sleep_for(std::chrono::microseconds(
          std::uniform_int_distribution<int>(0, duringPlay ? 250000 : 450000)(random)));
      kill(pid, SIGKILL);
      int status = 0;
      ASSERT_EQ(waitpid(pid, &status, 0), pid);
      ASSERT_TRUE(WIFSIGNALED(status)) << "the session ended on its own: " << status;
      if (fs::exists(profile + "/preferences.db")) {
        ASSERT_EQ(IntegrityCheck(profile + "/preferences.db"), "ok");
      } else {
        ASSERT_EQ(committed.gems, 0) << "the database is gone";  // killed before it was first made
      }
    }

    // What this start read: at least the last committed frame, and one whole frame.
    const json read = ReadJson(start);
    if (read.is_object()) {
      const Frame got = FrameIn(read);
      EXPECT_GE(got.gems, committed.gems);
      // The gems name the session and the frame that wrote them (the last session that started below
      // them); the level must be of that same frame.
      for (auto it = startingGems.rbegin(); it != startingGems.rend(); ++it) {
        if (*it >= got.gems) continue;
        EXPECT_EQ(got.level, LevelOfFrame(got.gems - *it)) << "gems and level of different frames";
        break;
      }
      startingGems.push_back(got.gems);
    }
    if (session == kKills) break;
    // The last dump whose frame had committed everything says what the file holds at least.
    bool played = false;
    for (int i = kDumpEvery; i <= kFramesPerSession; i += kDumpEvery) {
      const json dump = ReadJson(dir + "/s" + std::to_string(session) + "-" + std::to_string(i) + ".json");
      if (!dump.is_object()) continue;
      played = true;
      if (PendingWrites(dump) == 0) committed = FrameIn(dump);
    }
    killedWhilePlaying += played;
  }
  EXPECT_GT(committed.gems, 0) << "no session got as far as committing a frame";
  EXPECT_GT(killedWhilePlaying, 0);
  fs::remove_all(dir);
}

}  // namespace
