// The program against input made to hurt it: a level file with a line of a million balls too many, a
// run that logs megabytes, and a notification schedule edited to point icons elsewhere, carry a title of
// megabytes, hold a thousand notifications due at once and a repeat interval past any clock.
#include <sqlite3.h>
#include <stdlib.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/app/ProgramRunner.h"
#include "tests/platform/FakeDesktop.h"

namespace {

namespace fs = std::filesystem;

std::string Assets() {
  return std::string(BALLSORT_SOURCE_DIR) + "/assets";
}

// Counts occurrences, overlapping ones too, since the search moves on by one character: "aa" is
// found twice in "aaa". The fragment must not be empty, as that would match at each position.
int Count(const std::string& text, const std::string& fragment) {
  int n = 0;
  for (size_t at = text.find(fragment); at != std::string::npos; at = text.find(fragment, at + 1)) ++n;
  return n;
}

// Puts a folder first in PATH for the programs this test starts, and takes it out again.
class ScopedPath {
 public:
  // The old PATH stays behind the new folder, so programs the folder does not replace are still
  // found. Children inherit the change, so the game must be started while this object lives.
  explicit ScopedPath(const std::string& folder) : old_(getenv("PATH") ? getenv("PATH") : "") {
    setenv("PATH", (folder + ":" + old_).c_str(), 1);
  }
  ~ScopedPath() { setenv("PATH", old_.c_str(), 1); }

 private:
  std::string old_;
};

// Runs all statements of the text in order and stops at the first that fails. It returns void
// because ASSERT_EQ needs that; a failed open leaves only this function, and the calling test goes
// on.
void Sql(const std::string& file, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
  sqlite3_free(error);
  sqlite3_close(db);
}

TEST(HostileInput, ALevelLineWithAMillionBallsTooManyIsOneLineOfTheLog) {
  const std::string dir = ProgramRunner::MakeTempDir("ballsort-flood");
  fs::create_directories(dir + "/levels");
  // The level folder is given as a whole, so the other lists are copied unchanged and only
  // Levels.txt is replaced.
  for (const char* name : {"classic", "casual", "epic", "basic"})
    fs::copy_file(Assets() + "/levels/" + name + ".txt", dir + "/levels/" + name + ".txt");
  std::string line = "[[1,2,3,4";
  line.reserve(2'100'000);
  // Two characters a ball make a line of about 2,000,000 characters; the first tube ends up with
  // 1,000,004 balls.
  for (int i = 0; i < 1'000'000; ++i) line += ",1";
  line += "],[2,3,4,1],[3,4,1,2],[4,1,2,3],[0,0,0,0],[0,0,0,0]]";
  ProgramRunner::WriteFile(dir + "/levels/Levels.txt", line + "\n");

  const ProgramResult r = ProgramRunner::Run({"--headless", "--profile", dir + "/profile", "--assets",
                                              Assets(), "--levels", dir + "/levels", "--frames", "5"});
  // The output is cut, so that a failure does not print megabytes.
  ASSERT_EQ(r.exitCode, 0) << r.output.substr(0, 2000);
  const std::string log = ProgramRunner::ReadFile(dir + "/profile/ballsort.log");
  EXPECT_EQ(Count(log, "Cant Exceed the balls limit="), 1);
  // Far less than the line itself, so the error may not quote the level or be repeated for each
  // ball.
  EXPECT_LT(log.size(), 100'000u);
}

TEST(HostileInput, TheLogKeepsItsCapWhileTheGameRuns) {
  const std::string dir = ProgramRunner::MakeTempDir("ballsort-logcap");
  std::string script;
  // 30 lines of 100,000 characters are about 3,000,000 bytes, more than the cap of 2,097,152 but
  // less than two files of that size. The log therefore has to move to the older file, and nothing
  // needs to be dropped.
  for (int i = 0; i < 30; ++i) script += "log " + std::to_string(i) + "-" + std::string(100'000, 'x') + "\n";
  script += "log the last line\n";
  const ProgramResult r = ProgramRunner::Run(
      {"--headless", "--profile", dir + "/profile", "--assets", Assets(), "--script", "-"}, script);
  ASSERT_EQ(r.exitCode, 0) << r.output.substr(0, 2000);
  const fs::path log = dir + "/profile/ballsort.log";
  const fs::path older = dir + "/profile/ballsort.log.1";
  constexpr uintmax_t kCap = 2u << 20;
  EXPECT_LE(fs::file_size(log), kCap);
  ASSERT_TRUE(fs::exists(older));
  EXPECT_LE(fs::file_size(older), kCap);
  EXPECT_GT(fs::file_size(log) + fs::file_size(older), kCap) << "the newest lines are all kept";
  const std::string text = ProgramRunner::ReadFile(log.string());
  EXPECT_NE(text.find("[info] the last line"), std::string::npos);
}

TEST(HostileInput, AnEditedScheduleShowsOneShortNotificationWithTheGamesOwnIcon) {
  const std::string dir = ProgramRunner::MakeTempDir("ballsort-schedule");
  const std::string profile = dir + "/profile";
  const std::string schedule = profile + "/notifications.db";
  // A first game on the 22nd leaves a real schedule on pause, which the SQL below then edits.
  ProgramResult game =
      ProgramRunner::Run({"--headless", "--profile", profile, "--assets", Assets(), "--clock",
                          "2026-12-22T10:00:00", "--script", "-"},
                         "frames 2\nprogress managers\nprogress max-level 41\npause\nquit\n");
  ASSERT_EQ(game.exitCode, 0) << game.output;

  // Every icon pointed elsewhere, a title of three megabytes, a thousand older notifications due on the
  // same channel, and one that repeats every 2^62 seconds.
  std::string sql = "BEGIN; UPDATE notifications SET small_icon_file = '/etc/passwd', large_icon_file = '" +
                    Assets() +
                    "/notifications/../../README.md', title = replace(hex(zeroblob(1572864)), '0', 'T');";
  // Each row copies the time of the daily reminder and moves it back by a different amount. The
  // new rows have repeat_seconds 0, so the WHERE clause never picks them up and the number of rows
  // does not grow with each pass.
  for (int i = 0; i < 1000; ++i)
    sql +=
        "INSERT INTO notifications(channel, title, body, number, small_icon, large_icon, small_icon_file,"
        " large_icon_file, fire_time, repeat_seconds, state) SELECT 'plinthar_id', 'old " +
        std::to_string(i) + "', 'b', 1, 'smallicon', 'largeicon', '', '', fire_time - " +
        std::to_string(1000 + i) + " * 1000, 0, 1 FROM notifications WHERE repeat_seconds = 86400;";
  // 4611686018427387904 is 2^62; turning that many seconds into milliseconds no longer fits 64
  // bits. The COMMIT closes the transaction begun with the UPDATE, so all the edits are stored
  // together.
  sql +=
      "INSERT INTO notifications(channel, title, body, number, small_icon, large_icon, small_icon_file,"
      " large_icon_file, fire_time, repeat_seconds, state) VALUES('plinthar_id', 'forever', 'b', 1, '', '', "
      "'',"
      " '', 0, 4611686018427387904, 1); COMMIT;";
  Sql(schedule, sql);

  FakeDesktop desktop;
  ProgramResult shown;
  {
    // The inner block puts PATH back right after the delivery, while the fake desktop lives on for
    // its calls to be read.
    ScopedPath path(desktop.dir);
    shown = ProgramRunner::Run({"--deliver-notifications", "--profile", profile, "--assets", Assets(),
                                "--clock", "2026-12-24T11:00:00"});
  }
  EXPECT_EQ(shown.exitCode, 0) << shown.output;
  EXPECT_EQ(shown.output.find("runtime error"), std::string::npos) << shown.output;
  const auto calls = desktop.Calls();
  ASSERT_EQ(calls.size(), 1u) << "one notification for the channel, not a thousand";
  // Canonical paths have no ".." or symbolic links left, so the comparison shows which file was
  // really used.
  const std::string smallIcon = fs::canonical(Assets() + "/notifications/smallicon.svg").string();
  const std::string largeIcon = fs::canonical(Assets() + "/notifications/largeicon.svg").string();
  EXPECT_EQ(calls[0][4], "--icon=" + smallIcon);
  EXPECT_EQ(calls[0][5], "--hint=string:image-path:" + largeIcon);
  // notify-send takes the title and then the body as its last two arguments. The title was
  // 3,145,728 characters long in the schedule, two hex digits for each of 1,572,864 zero bytes.
  const std::string& title = calls[0][calls[0].size() - 2];
  EXPECT_LE(title.size(), 200u);
  EXPECT_EQ(title.substr(0, 3), "TTT");

  const std::string log = ProgramRunner::ReadFile(profile + "/ballsort.log");
  EXPECT_EQ(Count(log, "cannot be right"), 1) << "the row that repeats for ever";
  // One line for the small icon and one for the large; the thousand copied rows name no icon
  // files.
  EXPECT_EQ(Count(log, "lies outside the icon folder"), 2);
  EXPECT_EQ(Count(log, "older notification(s) of channel 'plinthar_id' were due together"), 1);
  EXPECT_LT(log.size(), 20'000u) << "no title of megabytes in the log";
}

TEST(HostileInput, ANotificationTheDesktopKeepsRefusingIsGivenUpAfterThreeTries) {
  const std::string dir = ProgramRunner::MakeTempDir("ballsort-refused");
  const std::string profile = dir + "/profile";
  ProgramResult game =
      ProgramRunner::Run({"--headless", "--profile", profile, "--assets", Assets(), "--clock",
                          "2026-12-22T10:00:00", "--script", "-"},
                         "frames 2\nprogress managers\nprogress max-level 41\npause\nquit\n");
  ASSERT_EQ(game.exitCode, 0) << game.output;

  FakeDesktop desktop;
  desktop.Script("notify-send", "exit 1\n");
  ScopedPath path(desktop.dir);
  // Four separate runs a minute apart, from 10:01 to 10:04. The count of failed tries has to
  // outlive each process, or the third run could not know that it is the third.
  for (int run = 1; run <= 4; ++run) {
    const std::string clock = "2026-12-23T10:0" + std::to_string(run) + ":00";
    const ProgramResult r =
        ProgramRunner::Run({"--deliver-notifications", "--profile", profile, "--clock", clock});
    if (run < 3) {
      EXPECT_EQ(r.exitCode, 1) << r.output;
      EXPECT_NE(r.output.find("1 could not be shown and stay scheduled"), std::string::npos) << r.output;
    } else if (run == 3) {
      EXPECT_EQ(r.exitCode, 1) << r.output;
      EXPECT_NE(r.output.find("1 could not be shown for the third time and are given up"), std::string::npos)
          << r.output;
    } else {
      EXPECT_EQ(r.exitCode, 0) << "the daily reminder waits for the next day: " << r.output;
    }
  }
  // Three tries in four runs: the last one did not call notify-send at all.
  EXPECT_EQ(desktop.Calls().size(), 3u);
}

}  // namespace
