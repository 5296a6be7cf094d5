// A player's profile attacked as a player's machine attacks it: another program holding the database,
// a second copy of the game, a read-only or full disk, settings with other key material, files that
// are not ours. Each scenario runs the real program on a real profile holding level 13 and 50 gems,
// and checks that nothing stored is lost and that the player was told.
#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/MountSandbox.h"
#include "tests/app/ProgramRunner.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::string Assets() {
  return std::string(BALLSORT_SOURCE_DIR) + "/assets";
}

std::vector<std::string> GameArgs(const std::string& profile, const std::string& script,
                                  const std::vector<std::string>& extra = {}) {
  std::vector<std::string> args{"--headless", "--profile", profile, "--assets", Assets(), "--script", script};
  args.insert(args.end(), extra.begin(), extra.end());
  return args;
}

// The writes a dump says are not stored yet (-1 when it does not say).
int PendingWrites(const json& dump) {
  return dump.value(json::json_pointer("/profile/preferences/pendingWrites"), -1);
}

json ReadJson(const std::string& file) {
  json j = json::parse(ProgramRunner::ReadFile(file), nullptr, false);
  return j.is_discarded() ? json() : j;
}

struct Progress {
  int level = -1;
  int gems = -1;
  bool operator==(const Progress&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Progress& p) {
  return os << "level " << p.level << ", " << p.gems << " gems";
}

Progress ProgressIn(const json& dump) {
  if (!dump.is_object()) return {};
  return {dump["progress"]["settings"]["MaxLevel"].get<int>(), dump["progress"]["gems"].get<int>()};
}

const json* FindObject(const json& objects, const std::string& name) {
  for (const json& o : objects) {
    if (o["name"] == name) return &o;
    if (o.contains("children"))
      if (const json* found = FindObject(o["children"], name)) return found;
  }
  return nullptr;
}

// The profile notice as the player sees it: empty when it is hidden.
std::string Notice(const json& dump) {
  if (!dump.is_object()) return "<no dump>";
  for (const json& scene : dump["scenes"]) {
    const json* panel = FindObject(scene["objects"], "ProfileNoticePanel");
    if (!panel || !(*panel)["active"].get<bool>()) continue;
    for (const json& c : (*FindObject((*panel)["children"], "ProfileNoticeText"))["components"])
      if (c["type"] == "Text") return c["text"];
  }
  return "";
}

bool Said(const json& dump, const std::string& fragment) {
  for (const json& line : dump["log"])
    if (line["text"].get<std::string>().find(fragment) != std::string::npos) return true;
  return false;
}

// A profile of a player at level 13 with 50 gems, written and closed by the game itself.
class ProfileGuard : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = ProgramRunner::MakeTempDir("ballsort-guard");
    profile_ = dir_ + "/profile";
    ProgramRunner::WriteFile(
        dir_ + "/make.script",
        "frames 2\nprogress managers\nprogress max-level 13\ngems add 50\nframes 1\nquit\n");
    const ProgramResult made = ProgramRunner::Run(GameArgs(profile_, dir_ + "/make.script"));
    ASSERT_EQ(made.exitCode, 0) << made.output;
    ASSERT_EQ(Read(), (Progress{13, 50}));
  }
  void TearDown() override {
    chmod(profile_.c_str(), 0755);
    fs::remove_all(dir_);
  }

  // What a new start of the game on the profile reads.
  Progress Read(const std::string& profile = "", const std::vector<std::string>& extra = {}) {
    const std::string dump = dir_ + "/read.json";
    fs::remove(dump);
    ProgramRunner::WriteFile(dir_ + "/read.script",
                             "frames 2\nprogress managers\nframes 1\ndump " + dump + "\nquit\n");
    const ProgramResult r =
        ProgramRunner::Run(GameArgs(profile.empty() ? profile_ : profile, dir_ + "/read.script", extra));
    EXPECT_EQ(r.exitCode, 0) << r.output;
    return ProgressIn(ReadJson(dump));
  }

  // A script that plays a little: 5 gems more, then the dump.
  std::string PlayScript(const std::string& dump) {
    const std::string script = dir_ + "/play.script";
    ProgramRunner::WriteFile(
        script, "frames 2\nprogress managers\nframes 1\ngems add 5\nframes 3\ndump " + dump + "\nquit\n");
    return script;
  }

  std::string ProfileBytes() {
    std::string bytes;
    for (const char* name : {"preferences.db", "preferences.db-wal"})
      if (fs::exists(profile_ + "/" + name)) bytes += ProgramRunner::ReadFile(profile_ + "/" + name);
    return bytes;
  }

  std::string dir_, profile_;
};

// Another process holding the database's write lock, as `sqlite3 preferences.db` with BEGIN EXCLUSIVE
// would; it lets go when released (or when the test ends).
class LockHolder {
 public:
  explicit LockHolder(const std::string& file) {
    int ready[2], release[2];
    // Close-on-exec, so a game started meanwhile does not keep the release pipe open.
    if (pipe2(ready, O_CLOEXEC) != 0 || pipe2(release, O_CLOEXEC) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      close(ready[0]);
      close(release[1]);
      sqlite3* db = nullptr;
      char ok = sqlite3_open(file.c_str(), &db) == SQLITE_OK &&
                        sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK
                    ? 1
                    : 0;
      if (write(ready[1], &ok, 1) != 1) _exit(3);
      char c;
      while (read(release[0], &c, 1) > 0) {
      }
      sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
      sqlite3_close(db);
      _exit(0);
    }
    close(ready[1]);
    close(release[0]);
    release_ = release[1];
    char ok = 0;
    held_ = read(ready[0], &ok, 1) == 1 && ok == 1;
    close(ready[0]);
  }
  ~LockHolder() { Release(); }
  bool held() const { return held_; }
  void Release() {
    if (release_ >= 0) close(release_);
    release_ = -1;
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
  bool held_ = false;
};

// Waits (boundedly) until the file holds a whole JSON document.
json WaitForDump(const std::string& file, pid_t running) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    json dump = ReadJson(file);
    if (dump.is_object()) return dump;
    if (running > 0 && waitpid(running, nullptr, WNOHANG) == running) return json();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return json();
}

TEST_F(ProfileGuard, ADatabaseLockedAllRunLosesNothingStoredAndTheRunSaysItCouldNotSave) {
  const Progress before = Read();
  LockHolder lock(profile_ + "/preferences.db");
  ASSERT_TRUE(lock.held());
  const std::string dump = dir_ + "/locked.json";
  const ProgramResult r = ProgramRunner::Run(GameArgs(profile_, PlayScript(dump)));
  EXPECT_EQ(r.exitCode, 1) << r.output;
  EXPECT_NE(r.output.find("could not be saved"), std::string::npos) << r.output;
  const json locked = ReadJson(dump);
  EXPECT_EQ(ProgressIn(locked), (Progress{13, 55})) << "the run plays on what is stored";
  EXPECT_NE(Notice(locked).find("locked by another program"), std::string::npos) << Notice(locked);
  EXPECT_GT(PendingWrites(locked), 0);
  lock.Release();
  EXPECT_EQ(Read(), before);
}

TEST_F(ProfileGuard, ADatabaseLockedAtStartGetsEverythingOnceTheLockIsFree) {
  auto lock = std::make_unique<LockHolder>(profile_ + "/preferences.db");
  ASSERT_TRUE(lock->held());
  const std::string first = dir_ + "/first.json", second = dir_ + "/second.json";
  ProgramRunner::WriteFile(dir_ + "/s.script",
                           "frames 2\nprogress managers\nframes 1\ngems add 5\nframes 3\ndump " + first +
                               "\nframes 30000\ndump " + second + "\nquit\n");
  const pid_t pid = fork();
  if (pid == 0) ProgramRunner::Exec(GameArgs(profile_, dir_ + "/s.script"));
  const json waiting = WaitForDump(first, pid);
  lock.reset();  // the other program is done with the file while the game still runs
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_NE(Notice(waiting).find("locked by another program"), std::string::npos) << Notice(waiting);
  const json saved = ReadJson(second);
  EXPECT_EQ(Notice(saved), "") << "the notice goes once saving works again";
  EXPECT_EQ(PendingWrites(saved), 0);
  EXPECT_TRUE(Said(saved, "works again"));
  EXPECT_EQ(Read(), (Progress{13, 55}));
}

TEST_F(ProfileGuard, ASecondCopySaysWhichProcessHasTheProfileAndAKilledOneNeverBlocks) {
  const std::string dump = dir_ + "/first.json";
  ProgramRunner::WriteFile(
      dir_ + "/long.script",
      "frames 2\nprogress managers\nframes 1\ngems add 5\nframes 1\ndump " + dump + "\nframes 100000000\n");
  const pid_t first = fork();
  if (first == 0) ProgramRunner::Exec(GameArgs(profile_, dir_ + "/long.script"));
  ASSERT_TRUE(WaitForDump(dump, first).is_object());

  const std::string secondDump = dir_ + "/second.json";
  ProgramRunner::WriteFile(
      dir_ + "/second.script",
      "frames 2\nprogress managers\nprogress max-level 1\ngems spend 55\nframes 1\ndump " + secondDump +
          "\nquit\n");
  const ProgramResult second = ProgramRunner::Run(GameArgs(profile_, dir_ + "/second.script"));
  EXPECT_EQ(second.exitCode, 1) << second.output;
  EXPECT_NE(
      second.output.find("is in use by another copy of the game (process " + std::to_string(first) + ")"),
      std::string::npos)
      << second.output;
  EXPECT_FALSE(fs::exists(secondDump)) << "the second copy must not run";

  // The first copy dies without a word; its lock goes with it.
  kill(first, SIGKILL);
  waitpid(first, nullptr, 0);
  EXPECT_EQ(Read(), (Progress{13, 55}));
}

// How a profile is made unwritable: each case stands for a machine where it happens.
struct Unwritable {
  const char* name;
  bool crashedBefore;  // the last run was killed: its last frames are only in the write-ahead log
  bool fullDisk;       // else a read-only folder
};

class UnwritableProfile : public ProfileGuard, public ::testing::WithParamInterface<Unwritable> {};

TEST_P(UnwritableProfile, IsReadPlayedOnAndLeftAsItWas) {
  const Unwritable c = GetParam();
  const bool root = geteuid() == 0;
  if ((c.fullDisk || c.crashedBefore || root) && !MountSandbox::Available())
    GTEST_SKIP() << "needs a mount namespace of its own (root) for a read-only mount or a full disk";
  if (c.crashedBefore) {
    // Killed after a frame that set the gems to 60: the log holds it, the database file does not.
    const std::string dump = dir_ + "/killed.json";
    ProgramRunner::WriteFile(
        dir_ + "/kill.script",
        "frames 2\nprogress managers\ngems add 10\nframes 1\ndump " + dump + "\nframes 100000000\n");
    const pid_t pid = fork();
    if (pid == 0) ProgramRunner::Exec(GameArgs(profile_, dir_ + "/kill.script"));
    ASSERT_TRUE(WaitForDump(dump, pid).is_object());
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    ASSERT_GT(fs::file_size(profile_ + "/preferences.db-wal"), 0u);
    fs::remove(profile_ + "/preferences.db-shm");  // a reader would have to make it again
  }
  const Progress stored = c.crashedBefore ? Progress{13, 60} : Progress{13, 50};
  const std::string bytes = ProfileBytes();
  const std::string dump = dir_ + "/unwritable.json";
  const std::vector<std::string> args = GameArgs(profile_, PlayScript(dump));
  ProgramResult r;
  if (c.fullDisk) {
    // A small disk of its own holding the profile, filled up to the last byte.
    const std::string kept = dir_ + "/kept";
    fs::rename(profile_, kept);
    r = MountSandbox::Run(
        [&] {
          if (!MountSandbox::MountTmpfs(profile_, "1m")) return false;
          for (const auto& f : fs::directory_iterator(kept))
            fs::copy(f.path(), profile_ + "/" + f.path().filename().string());
          MountSandbox::FillDisk(profile_);
          return true;
        },
        args,
        [&] {
          // What the disk holds at the end goes back to the host for the checks below.
          fs::remove_all(kept);
          fs::create_directories(kept);
          for (const auto& f : fs::directory_iterator(profile_))
            if (f.path().filename() != "filler")
              fs::copy(f.path(), kept + "/" + f.path().filename().string());
        });
    fs::remove_all(profile_);
    fs::rename(kept, profile_);
  } else if (root) {
    r = MountSandbox::Run([&] { return MountSandbox::BindReadOnly(profile_); }, args);
  } else {
    ASSERT_EQ(chmod(profile_.c_str(), 0555), 0);
    r = ProgramRunner::Run(args);
    chmod(profile_.c_str(), 0755);
  }
  EXPECT_EQ(r.exitCode, 1) << r.output;
  EXPECT_NE(r.output.find("could not be saved"), std::string::npos) << r.output;
  const json played = ReadJson(dump);
  EXPECT_EQ(ProgressIn(played), (Progress{stored.level, stored.gems + 5})) << r.output;
  const std::string notice = Notice(played);
  EXPECT_NE(notice.find(c.fullDisk ? "the disk is full" : "Progress not saved yet"), std::string::npos)
      << notice;
  if (!c.fullDisk) {
    EXPECT_TRUE(ProfileBytes() == bytes) << "nothing may change in a profile that cannot be written";
  }
  EXPECT_EQ(Read(), stored);
}

INSTANTIATE_TEST_SUITE_P(Cases, UnwritableProfile,
                         ::testing::Values(Unwritable{"ReadOnlyFolder", false, false},
                                           Unwritable{"ReadOnlyFolderAfterACrash", true, false},
                                           Unwritable{"FullDisk", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Settings that replace one piece of the store's key material; the rest stays built in.
struct KeyMaterial {
  const char* name;
  const char* key;
  const char* value;
};

class ChangedKeyMaterial : public ProfileGuard, public ::testing::WithParamInterface<KeyMaterial> {};

TEST_P(ChangedKeyMaterial, NeverCostsStoredProgress) {
  json store = {{"prefix", "qT7#kLv"},
                {"suffix", "Zr!4mW9@xPe"},
                {"separator", " h&2Nq$ "},
                {"password", "1529473671"}};
  store[GetParam().key] = GetParam().value;
  const std::string other = dir_ + "/other.json";
  ProgramRunner::WriteFile(other, json{{"store", store}}.dump());

  // With the other settings the stored progress cannot be read: the player is told, plays on, and the
  // new writes keep what was stored.
  const std::string first = dir_ + "/first.json", played = dir_ + "/played.json";
  ProgramRunner::WriteFile(dir_ + "/other.script", "frames 2\nprogress managers\nframes 1\ndump " + first +
                                                       "\nprogress max-level 2\ngems add 5\nframes 1\ndump " +
                                                       played + "\nquit\n");
  ProgramResult r = ProgramRunner::Run(GameArgs(profile_, dir_ + "/other.script", {"--config", other}));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  const json told = ReadJson(first);
  EXPECT_NE(Notice(told).find("cannot be read"), std::string::npos) << Notice(told);
  EXPECT_TRUE(Said(told, "cannot be read with the store's key material in use"));
  EXPECT_EQ(ProgressIn(ReadJson(played)), (Progress{2, 5}));

  // The settings are put back, and whatever was set aside is put back too.
  r = ProgramRunner::Run({"--restore-set-aside", "--profile", profile_});
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find("put back"), std::string::npos) << r.output;
  EXPECT_EQ(Read(), (Progress{13, 50}));

  // Nor is what was played with the other settings lost: it comes back with them.
  r = ProgramRunner::Run({"--restore-set-aside", "--profile", profile_, "--config", other});
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(Read("", {"--config", other}), (Progress{2, 5}));
}

INSTANTIATE_TEST_SUITE_P(Cases, ChangedKeyMaterial,
                         ::testing::Values(KeyMaterial{"Password", "password", "12345"},
                                           KeyMaterial{"Prefix", "prefix", "Pp1Pp1P"},
                                           KeyMaterial{"Suffix", "suffix", "Ss1Ss1Ss1Ss"},
                                           KeyMaterial{"Separator", "separator", " s3p4r8 "}),
                         [](const auto& info) { return std::string(info.param.name); });

// Files in the place of the preference database.
struct Foreign {
  const char* name;
  const char* sql;    // run on the player's database (our table, level 13, 50 gems); empty: a 0-byte file
  bool setAside;      // the file is not ours: kept under another name byte for byte
  Progress expected;  // what the next start reads, after 5 more gems
};

class ForeignFile : public ProfileGuard, public ::testing::WithParamInterface<Foreign> {};

int ApplicationId(const std::string& file) {
  sqlite3* db = nullptr;
  int id = -1;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA application_id", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
      id = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return id;
}

TEST_P(ForeignFile, IsKeptAsItIsAndOurOwnOlderFilesAreRecognised) {
  const Foreign c = GetParam();
  const std::string file = profile_ + "/preferences.db";
  if (std::string(c.sql).empty()) {
    ProgramRunner::WriteFile(file, "");
  } else {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, c.sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
  }
  const std::string bytes = ProgramRunner::ReadFile(file);
  const std::string dump = dir_ + "/played.json";
  const ProgramResult r = ProgramRunner::Run(GameArgs(profile_, PlayScript(dump)));
  EXPECT_EQ(r.exitCode, 0) << r.output;

  std::vector<fs::path> aside;
  for (const auto& f : fs::directory_iterator(profile_))
    if (f.path().filename().string().rfind("preferences.db.broken-", 0) == 0 &&
        f.path().extension() != ".db-wal" && f.path().string().find("-wal") == std::string::npos &&
        f.path().string().find("-shm") == std::string::npos)
      aside.push_back(f.path());
  if (c.setAside) {
    ASSERT_EQ(aside.size(), 1u) << r.output;
    EXPECT_TRUE(ProgramRunner::ReadFile(aside[0]) == bytes) << "the file is kept byte for byte";
    EXPECT_NE(r.output.find("it was kept as " + aside[0].string()), std::string::npos) << r.output;
  } else {
    EXPECT_TRUE(aside.empty()) << r.output;
    EXPECT_EQ(r.output.find("[error]"), std::string::npos) << r.output;
  }
  EXPECT_EQ(ApplicationId(file), 0x42414C53) << "the database in use is marked as ours";
  EXPECT_EQ(Read(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ForeignFile,
    ::testing::Values(
        // Another program's database: nothing of it is ours.
        Foreign{
            "AnotherProgramsDatabase",
            "DROP TABLE prefs; DROP TABLE IF EXISTS set_aside; PRAGMA application_id=0; PRAGMA user_version=0;"
            "CREATE TABLE notes (id INTEGER PRIMARY KEY, text TEXT); INSERT INTO notes VALUES (1, 'mine');",
            true, Progress{1, 5}},
        // Marked by another program, even with our table in it.
        Foreign{"MarkedByAnotherProgram", "PRAGMA application_id=1234;", true, Progress{13, 55}},
        // What earlier versions did to a stranger's file: our table inside. The file is kept as it is and
        // the progress in our table moves to a fresh database.
        Foreign{"AnotherProgramsDatabaseWithOurTableInside",
                "DROP TABLE IF EXISTS set_aside; PRAGMA application_id=0; PRAGMA user_version=1;"
                "CREATE TABLE notes (id INTEGER PRIMARY KEY, text TEXT);",
                true, Progress{13, 55}},
        // A database of an earlier version of the game: no marks, only our table. It is ours.
        Foreign{"EarlierVersionOfOurs",
                "DROP TABLE IF EXISTS set_aside; PRAGMA application_id=0; PRAGMA user_version=1;", false,
                Progress{13, 55}},
        // A 0-byte file holds nothing; it becomes the new database.
        Foreign{"EmptyFile", "", false, Progress{1, 5}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
