#include "engine/PlayerPrefs.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <string>

#include "engine/Debug.h"

namespace {

using engine::Debug;
using engine::LogLevel;
using engine::PlayerPrefs;
namespace fs = std::filesystem;

// Adds each comparison as 0 or 1, so the result is the number of captured lines of exactly this
// level since the last ClearCaptured.
int CountLines(LogLevel level) {
  int n = 0;
  for (const auto& line : Debug::Captured()) n += line.level == level;
  return n;
}

// Binary mode keeps every byte as stored, which the byte-for-byte comparisons rely on. A file that
// cannot be opened gives an empty string, not an error.
std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A fresh profile folder per test (tests run in parallel processes), and the store back in memory after.
class PrefsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X characters, so the pattern has to be a writable
    // array and not a pointer to a literal.
    char pattern[] = "/tmp/prefs-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    file_ = dir_ / "preferences.db";
    Debug::SetEcho(false);
    Debug::ClearCaptured();
  }
  void TearDown() override {
    // Leaving the file comes before deleting the folder, so the store no longer holds a database
    // open in a folder that is about to vanish.
    PlayerPrefs::OpenInMemory();
    fs::remove_all(dir_);
  }
  // Imitates quitting and starting again. Close commits what is still pending, so tests may call
  // this without Save and still expect their last writes. A failed assertion in here ends only
  // this helper, not the test that called it.
  void Restart() {
    PlayerPrefs::Close();
    PlayerPrefs::OpenInMemory();  // nothing survives but the file
    ASSERT_TRUE(PlayerPrefs::Open(file_));
  }
  // Counts only the database files that were moved away. SQLite's -wal and -shm companions can
  // share the prefix and would otherwise make one broken file look like several. The order is
  // whatever the directory iterator gives, so callers check the size before using an entry.
  std::vector<fs::path> SetAsideFiles() const {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(dir_))
      if (entry.path().filename().string().rfind("preferences.db.broken-", 0) == 0 &&
          entry.path().filename().string().find("-wal") == std::string::npos &&
          entry.path().filename().string().find("-shm") == std::string::npos)
        found.push_back(entry.path());
    return found;
  }
  // Runs SQL on the file through a second connection, as a tool or another copy of the game would.
  void ExecOnFile(const std::string& sql) {
    // sqlite3_open creates a missing file, which lets tests use this helper to build a database
    // from nothing as well as to edit one the store has closed.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file_.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    // The message is allocated by SQLite and has to go back through sqlite3_free, which accepts
    // null when there was no error.
    sqlite3_free(error);
    sqlite3_close(db);
  }

  fs::path dir_;
  fs::path file_;
};

// Compares the stored bytes because == calls 0.0f and -0.0f equal, and a lost sign would go
// unnoticed.
bool SameBits(float a, float b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST_F(PrefsFile, EveryTypeRoundTripsInMemoryAndAcrossARestart) {
  // Both ends of the int range are here to show that nothing is narrowed or offset on the way to
  // the file and back.
  const std::vector<int> ints = {0, -1, 1, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()};
  // Covers the values a detour through text or a wider number could spoil: negative zero, the
  // smallest denormal, both infinities and NaN.
  const std::vector<float> floats = {0.0f,
                                     -0.0f,
                                     1.5f,
                                     -123.456f,
                                     std::numeric_limits<float>::max(),
                                     std::numeric_limits<float>::denorm_min(),
                                     std::numeric_limits<float>::infinity(),
                                     -std::numeric_limits<float>::infinity(),
                                     std::numeric_limits<float>::quiet_NaN()};
  // The explicit length 10 counts 3 letters, the zero byte and 6 more letters. Without it the
  // string would end at the zero byte and test nothing but "nul".
  const std::vector<std::string> texts = {"",
                                          "plain",
                                          "accents é ü ñ 日本語 العربية",
                                          std::string("nul\0inside", 10),
                                          "'); DROP TABLE prefs; --",
                                          std::string(100000, 'x')};
  ASSERT_TRUE(PlayerPrefs::Open(file_));
  // Keys are the type name plus the list index, so "int3" holds the smallest int. checkAll builds
  // the same names, and both must change together.
  auto writeAll = [&] {
    for (size_t i = 0; i < ints.size(); ++i) PlayerPrefs::SetInt("int" + std::to_string(i), ints[i]);
    for (size_t i = 0; i < floats.size(); ++i) PlayerPrefs::SetFloat("float" + std::to_string(i), floats[i]);
    for (size_t i = 0; i < texts.size(); ++i) PlayerPrefs::SetString("text" + std::to_string(i), texts[i]);
  };
  // The defaults 77, 77.0f and "default" appear in none of the lists, so a missing key can't pass
  // for a stored value.
  auto checkAll = [&](const char* when) {
    SCOPED_TRACE(when);
    for (size_t i = 0; i < ints.size(); ++i)
      EXPECT_EQ(PlayerPrefs::GetInt("int" + std::to_string(i), 77), ints[i]);
    for (size_t i = 0; i < floats.size(); ++i) {
      const float got = PlayerPrefs::GetFloat("float" + std::to_string(i), 77.0f);
      // NaN is unequal to itself and its bit pattern is not required to survive, so it is only
      // checked for being NaN. Every other float must match bit for bit.
      EXPECT_TRUE(std::isnan(floats[i]) ? std::isnan(got) : SameBits(got, floats[i]))
          << "float " << i << ": wrote " << floats[i] << ", read " << got;
    }
    for (size_t i = 0; i < texts.size(); ++i)
      EXPECT_EQ(PlayerPrefs::GetString("text" + std::to_string(i), "default"), texts[i]) << "text " << i;
  };
  writeAll();
  checkAll("before saving");
  PlayerPrefs::Save();
  Restart();
  checkAll("after a restart");
  // Keys that look like SQL are only ever data.
  PlayerPrefs::SetInt("k'); DELETE FROM prefs; --", 5);
  // The odd key was set without a Save, so this also relies on Close committing it. Had the key
  // been run as SQL, the rows checked next would be gone.
  Restart();
  EXPECT_EQ(PlayerPrefs::GetInt("k'); DELETE FROM prefs; --"), 5);
  checkAll("after a key that looks like SQL");
}

TEST_F(PrefsFile, ReadingAsAnotherTypeGivesTheDefaultAndAWriteChangesTheType) {
  ASSERT_TRUE(PlayerPrefs::Open(file_));
  PlayerPrefs::SetInt("k", 5);
  // A mismatch is not converted: the key holds the int 5, yet a float read returns the 2.5f passed
  // in, not 5.0f.
  EXPECT_EQ(PlayerPrefs::GetFloat("k", 2.5f), 2.5f);
  EXPECT_EQ(PlayerPrefs::GetString("k", "d"), "d");
  PlayerPrefs::SetString("k", "5");
  EXPECT_EQ(PlayerPrefs::GetInt("k", -3), -3);
  PlayerPrefs::SetFloat("n", 1.0f);
  EXPECT_EQ(PlayerPrefs::GetInt("n", 9), 9);
  // The same mismatches are read again from the file, which shows that the type is stored next to
  // the value and not guessed from it: the text "5" must not come back as an int.
  Restart();
  EXPECT_EQ(PlayerPrefs::GetString("k"), "5");
  EXPECT_EQ(PlayerPrefs::GetInt("k", -3), -3);
  EXPECT_EQ(PlayerPrefs::GetInt("n", 9), 9);
  EXPECT_EQ(PlayerPrefs::GetFloat("n"), 1.0f);
  EXPECT_EQ(PlayerPrefs::GetInt("never", 4), 4);
  EXPECT_FALSE(PlayerPrefs::HasKey("never"));
}

// A delete has two cases. Key "a" already has a row that must be removed, while "d" exists only as
// a pending write that must be dropped and not committed later.
TEST_F(PrefsFile, DeletesLastAcrossRestarts) {
  ASSERT_TRUE(PlayerPrefs::Open(file_));
  PlayerPrefs::SetInt("a", 1);
  PlayerPrefs::SetInt("b", 2);
  PlayerPrefs::SetInt("c", 3);
  PlayerPrefs::Save();
  PlayerPrefs::DeleteKey("a");  // committed before
  PlayerPrefs::SetInt("d", 4);
  PlayerPrefs::DeleteKey("d");  // never committed
  EXPECT_FALSE(PlayerPrefs::HasKey("a"));
  EXPECT_FALSE(PlayerPrefs::HasKey("d"));
  Restart();
  EXPECT_FALSE(PlayerPrefs::HasKey("a"));
  EXPECT_FALSE(PlayerPrefs::HasKey("d"));
  // The comparison is of whole lists, so it also fixes the order in which Keys returns the names.
  EXPECT_EQ(PlayerPrefs::Keys(), (std::vector<std::string>{"b", "c"}));

  // DeleteAll followed by a write in the same frame keeps only the write.
  PlayerPrefs::DeleteAll();
  // The clear is visible at once, before any commit. The write that follows must not be swept away
  // when both reach the file together.
  EXPECT_TRUE(PlayerPrefs::Keys().empty());
  PlayerPrefs::SetString("after", "x");
  Restart();
  EXPECT_EQ(PlayerPrefs::Keys(), (std::vector<std::string>{"after"}));
}

TEST_F(PrefsFile, WritesWaitForSaveAndUnchangedValuesCostNothing) {
  ASSERT_TRUE(PlayerPrefs::Open(file_));
  EXPECT_TRUE(PlayerPrefs::IsPersistent());
  EXPECT_EQ(PlayerPrefs::File(), file_);
  PlayerPrefs::SetInt("a", 1);
  PlayerPrefs::SetInt("a", 2);  // same key twice in a frame is one write
  PlayerPrefs::SetInt("b", 1);
  // Pending writes are counted by key, not by call: three SetInt calls on two keys give 2.
  EXPECT_EQ(PlayerPrefs::PendingWrites(), 2);
  PlayerPrefs::Save();
  EXPECT_EQ(PlayerPrefs::PendingWrites(), 0);
  // The saved value of "a" is already 2, so setting it again must leave the count at 0 and cause
  // no disk work.
  PlayerPrefs::SetInt("a", 2);
  EXPECT_EQ(PlayerPrefs::PendingWrites(), 0);
  PlayerPrefs::SetFloat("a", 2.0f);  // same number, another type: a real change
  EXPECT_EQ(PlayerPrefs::PendingWrites(), 1);
  // Deleting a key that does not exist is no change either, so the count stays at the 1 left by
  // the float.
  PlayerPrefs::DeleteKey("nothing-there");
  EXPECT_EQ(PlayerPrefs::PendingWrites(), 1);
}

// The child writes a frame, saves, writes another frame it never saves and dies by SIGKILL.
TEST_F(PrefsFile, ASavedFrameSurvivesSigkillAndTheUnsavedOneIsLost) {
  // An SQLite connection must not be carried across a fork, so the parent leaves any file before
  // creating the child, and the child opens its own.
  PlayerPrefs::OpenInMemory();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child must never return into the test runner, so each path ends in _exit or a signal. Code
  // 3 means the store did not open, and 4 that the kill had no effect.
  if (child == 0) {
    if (!PlayerPrefs::Open(file_)) _exit(3);
    for (int i = 0; i < 200; ++i) PlayerPrefs::SetInt("level" + std::to_string(i), i * 7);
    PlayerPrefs::SetString("name", "saved");
    PlayerPrefs::SetFloat("volume", 0.25f);
    PlayerPrefs::Save();
    PlayerPrefs::SetString("name", "unsaved");
    PlayerPrefs::SetInt("extra", 1);
    // SIGKILL can't be caught and runs no destructors or exit handlers, so only what Save already
    // committed can be in the file.
    raise(SIGKILL);
    _exit(4);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // Checking for the signal itself also rules out a child that left early with code 3, which would
  // have written nothing.
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child exit status " << status;

  ASSERT_TRUE(PlayerPrefs::Open(file_));
  // The default -1 is no multiple of 7 in use here, so a lost row shows up. The last one,
  // "level199", must hold 1393.
  for (int i = 0; i < 200; ++i) EXPECT_EQ(PlayerPrefs::GetInt("level" + std::to_string(i), -1), i * 7);
  EXPECT_EQ(PlayerPrefs::GetString("name"), "saved");
  EXPECT_EQ(PlayerPrefs::GetFloat("volume"), 0.25f);
  EXPECT_FALSE(PlayerPrefs::HasKey("extra"));
  EXPECT_EQ(CountLines(LogLevel::Error), 0);
  EXPECT_TRUE(SetAsideFiles().empty());
}

// A program that ends without Close (a crash-free quit path that forgot it) still keeps its last frame.
TEST_F(PrefsFile, AnOrdinaryExitCommitsTheLastFrame) {
  PlayerPrefs::OpenInMemory();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (!PlayerPrefs::Open(file_)) _exit(3);
    PlayerPrefs::SetString("last", "frame");
    // Unlike _exit, std::exit runs exit handlers and static destructors. The pending write can
    // only reach the file there, as neither Save nor Close is called.
    std::exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  ASSERT_TRUE(PlayerPrefs::Open(file_));
  EXPECT_EQ(PlayerPrefs::GetString("last"), "frame");
}

// Killed at arbitrary moments while committing frame after frame, the file always holds one whole
// frame: the last one reported saved, or the one being committed when the signal came. Each round
// carries on from what the previous kill left.
TEST_F(PrefsFile, KillsDuringCommitsLeaveOneWholeFrame) {
  PlayerPrefs::OpenInMemory();
  // The frame number the file is known to hold at the start of a round. It grows from round to
  // round, so old content can't be mistaken for new.
  int resumeFrom = 0;
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The loop below can run for a million frames. If the test process dies first, the kernel
      // kills the child too, and it does not go on writing alone.
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      close(pipeFds[0]);
      if (!PlayerPrefs::Open(file_)) _exit(3);
      for (int frame = resumeFrom + 1; frame < resumeFrom + 1000000; ++frame) {
        // All fifty keys carry the same frame number, so a mix of two frames shows as a differing
        // value.
        for (int i = 0; i < 50; ++i) PlayerPrefs::SetInt("k" + std::to_string(i), frame);
        // The text changes length with the frame, from 0 to 499 letters before the number, so rows
        // grow and shrink between commits. Frame 503 gives "aaa503".
        PlayerPrefs::SetString("text", std::string(size_t(frame % 500), 'a') + std::to_string(frame));
        PlayerPrefs::Save();
        // The number is sent only after Save returns, so the file is never behind what the parent
        // has read. An int is far below the size up to which pipe writes are atomic, so it arrives
        // whole.
        if (write(pipeFds[1], &frame, sizeof frame) != sizeof frame) _exit(5);
      }
      _exit(0);
    }
    // The parent's copy of the write end has to go, or reading would never meet the end of the
    // pipe once the child is dead.
    close(pipeFds[1]);
    // The first round waits for 5 more frames and the last for 26, so kills also differ in how
    // much was written before them.
    const int killAfter = resumeFrom + 5 + round * 3;
    int reported = resumeFrom, frame = 0;
    while (reported < killAfter && read(pipeFds[0], &frame, sizeof frame) == sizeof frame) reported = frame;
    // The pause runs from 100 microseconds in the first round to 1850 in the last.
    usleep(useconds_t(100 + round * 250));  // land at different points of the next frame
    kill(child, SIGKILL);
    int status = 0;
    // Waiting for the child first means no more reports can be added. The loop after it then
    // drains those sent during the pause, and only then is the reported frame the true last one.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    while (read(pipeFds[0], &frame, sizeof frame) == sizeof frame) reported = frame;
    close(pipeFds[0]);
    ASSERT_GE(reported, killAfter);

    ASSERT_TRUE(PlayerPrefs::Open(file_));
    // The kill can fall between the commit and the report, and then the file is one frame ahead:
    // with 12 reported, 12 and 13 are both right, 11 or 14 is not.
    const int stored = PlayerPrefs::GetInt("k0", -1);
    EXPECT_TRUE(stored == reported || stored == reported + 1)
        << "stored " << stored << ", reported " << reported;
    for (int i = 0; i < 50; ++i)
      EXPECT_EQ(PlayerPrefs::GetInt("k" + std::to_string(i), -1), stored) << "k" << i;
    EXPECT_EQ(PlayerPrefs::GetString("text"),
              std::string(size_t(stored % 500), 'a') + std::to_string(stored));
    EXPECT_EQ(CountLines(LogLevel::Error), 0);
    // The file is closed again before the next round forks.
    PlayerPrefs::OpenInMemory();
    // Continues from the stored frame, not the reported one, as the file may be one ahead. The
    // next child's first frame is then new.
    resumeFrom = stored;
  }
}

// One way to spoil the preference file. The maker may build scratch databases in the test folder,
// as long as their names do not start with the prefix SetAsideFiles looks for.
struct BrokenFileCase {
  const char* name;
  std::string (*make)(const fs::path& dir);  // returns the bytes to put in the preference file
};

// GoogleTest finds this by argument lookup when it prints a parameter. Without it, a failure would
// show the raw bytes of the struct.
void PrintTo(const BrokenFileCase& c, std::ostream* os) {
  *os << c.name;
}

// Gives 6900 bytes of plain text, 300 times 23, with no SQLite header at the front.
std::string Garbage(const fs::path&) {
  std::string bytes;
  for (int i = 0; i < 300; ++i) bytes += "this is not a database ";
  return bytes;
}

// A real database with its second half cut off.
std::string Truncated(const fs::path& dir) {
  const fs::path scratch = dir / "scratch.db";
  PlayerPrefs::Open(scratch);
  for (int i = 0; i < 3000; ++i) PlayerPrefs::SetString("key" + std::to_string(i), std::string(100, 'v'));
  // Close comes before reading, so that the content is in the main file and not partly in the
  // write-ahead log, which ReadBytes does not look at.
  PlayerPrefs::Close();
  PlayerPrefs::OpenInMemory();
  std::string bytes = ReadBytes(scratch);
  // The front half keeps its valid header, so this file looks like a database at first and fails
  // only because pages are missing.
  bytes.resize(bytes.size() / 2);
  return bytes;
}

// A healthy SQLite file that belongs to something else.
std::string ForeignSchema(const fs::path& dir) {
  // The table has the name the store uses but other columns, so a check for the name alone would
  // accept it.
  const fs::path scratch = dir / "foreign.db";
  sqlite3* db = nullptr;
  sqlite3_open(scratch.c_str(), &db);
  sqlite3_exec(db,
               "CREATE TABLE prefs (id INTEGER PRIMARY KEY, blob BLOB); INSERT INTO prefs VALUES (1, x'00')",
               nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return ReadBytes(scratch);
}

// A healthy SQLite file with tables of its own and none of ours.
std::string ForeignTables(const fs::path& dir) {
  const fs::path scratch = dir / "notes.db";
  sqlite3* db = nullptr;
  sqlite3_open(scratch.c_str(), &db);
  sqlite3_exec(db,
               "CREATE TABLE notes (id INTEGER PRIMARY KEY, text TEXT); INSERT INTO notes VALUES (1, 'mine')",
               nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return ReadBytes(scratch);
}

// Our own table exactly, in a file another program marked as its own.
std::string MarkedByAnotherProgram(const fs::path& dir) {
  // The table matches, so only the application id can tell the store that this file is not its
  // own.
  const fs::path scratch = dir / "marked.db";
  sqlite3* db = nullptr;
  sqlite3_open(scratch.c_str(), &db);
  sqlite3_exec(
      db,
      "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) WITHOUT ROWID;"
      "PRAGMA application_id=7",
      nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return ReadBytes(scratch);
}

// Uses WithParamInterface because PrefsFile already derives from Test. TestWithParam would bring
// in a second Test base.
class BrokenFile : public PrefsFile, public ::testing::WithParamInterface<BrokenFileCase> {};

TEST_P(BrokenFile, IsSetAsideWithOneLineAndAFreshStoreStarts) {
  const std::string bytes = GetParam().make(dir_);
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before the store opens it.
  std::ofstream(file_, std::ios::binary) << bytes;
  // A maker may have used the store itself, as Truncated does, so lines logged so far are dropped
  // before the count of exactly one.
  Debug::ClearCaptured();

  ASSERT_TRUE(PlayerPrefs::Open(file_));
  EXPECT_TRUE(PlayerPrefs::IsPersistent());
  EXPECT_TRUE(PlayerPrefs::Keys().empty());
  ASSERT_EQ(Debug::Captured().size(), 1u);
  EXPECT_NE(Debug::Captured()[0].text.find(file_.string()), std::string::npos) << Debug::Captured()[0].text;
  EXPECT_NE(Debug::Captured()[0].text.find("kept as"), std::string::npos) << Debug::Captured()[0].text;

  const auto aside = SetAsideFiles();
  ASSERT_EQ(aside.size(), 1u);
  // Compared inside EXPECT_TRUE so that a failure does not print two binary files.
  EXPECT_TRUE(ReadBytes(aside[0]) == bytes) << "the broken file must be kept byte for byte";

  PlayerPrefs::SetInt("fresh", 1);
  // A second start has to accept the replacement file. If it were judged broken again, the count
  // of set-aside files would rise to 2.
  Restart();
  EXPECT_EQ(PlayerPrefs::GetInt("fresh"), 1);
  EXPECT_EQ(SetAsideFiles().size(), 1u);
}

// The last argument names each case after its struct, so a single one can be picked by a filter
// such as *Garbage.
INSTANTIATE_TEST_SUITE_P(Files, BrokenFile,
                         ::testing::Values(BrokenFileCase{"Garbage", Garbage},
                                           BrokenFileCase{"Truncated", Truncated},
                                           BrokenFileCase{"ForeignSchema", ForeignSchema},
                                           BrokenFileCase{"ForeignTables", ForeignTables},
                                           BrokenFileCase{"MarkedByAnotherProgram", MarkedByAnotherProgram}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrefsFile, AnEmptyFileIsANewStoreNotABrokenOne) {
  // Opening the stream for output is enough to create the file, with a length of zero.
  std::ofstream(file_, std::ios::binary).flush();
  ASSERT_TRUE(PlayerPrefs::Open(file_));
  EXPECT_TRUE(Debug::Captured().empty());
  EXPECT_TRUE(SetAsideFiles().empty());
}

TEST_F(PrefsFile, RowsEditedToTheWrongTypeReadAsMissingAndTheRestSurvives) {
  ASSERT_TRUE(PlayerPrefs::Open(file_));
  PlayerPrefs::SetInt("good", 3);
  PlayerPrefs::SetInt("text-in-int", 1);
  PlayerPrefs::SetInt("too-big", 1);
  PlayerPrefs::SetFloat("huge-float", 1);
  PlayerPrefs::Close();
  // Each edit breaks a row differently: text under an int type, 9999999999 above the int maximum
  // of 2147483647, 1e300 above the float maximum of about 3.4e38, and a type number 7 that the
  // store does not know. The row "good" is left alone as the control.
  ExecOnFile(
      "UPDATE prefs SET value = 'abc' WHERE key = 'text-in-int';"
      "UPDATE prefs SET value = 9999999999 WHERE key = 'too-big';"
      "UPDATE prefs SET value = 1e300 WHERE key = 'huge-float';"
      "INSERT INTO prefs VALUES ('unknown-type', 7, 1);");
  PlayerPrefs::OpenInMemory();
  Debug::ClearCaptured();

  ASSERT_TRUE(PlayerPrefs::Open(file_));
  EXPECT_EQ(PlayerPrefs::GetInt("good"), 3);
  for (const char* key : {"text-in-int", "too-big", "huge-float", "unknown-type"}) {
    EXPECT_FALSE(PlayerPrefs::HasKey(key)) << key;
    EXPECT_EQ(PlayerPrefs::GetInt(key, -8), -8) << key;
  }
  // Four bad rows share one warning, and the file as a whole still counts as healthy.
  EXPECT_EQ(CountLines(LogLevel::Warning), 1);
  EXPECT_TRUE(SetAsideFiles().empty());
  // Writing one of them again repairs it.
  PlayerPrefs::SetInt("too-big", 12);
  Restart();
  EXPECT_EQ(PlayerPrefs::GetInt("too-big"), 12);
}

TEST_F(PrefsFile, AnUnwritableFolderKeepsChangesPendingWithOneLine) {
  // A regular file stands where a folder is needed, so the path can't be created. This works even
  // for root, whom folder permissions would not stop.
  const fs::path blocker = dir_ / "not-a-folder";
  std::ofstream(blocker) << "a file where the profile folder should be";
  EXPECT_FALSE(PlayerPrefs::Open(blocker / "preferences.db"));
  EXPECT_FALSE(PlayerPrefs::IsPersistent());
  ASSERT_EQ(Debug::Captured().size(), 1u);
  EXPECT_NE(Debug::Captured()[0].text.find("saved once it can be written"), std::string::npos)
      << Debug::Captured()[0].text;
  EXPECT_FALSE(PlayerPrefs::WriteProblem().empty());

  PlayerPrefs::SetInt("a", 4);
  PlayerPrefs::Save();
  EXPECT_EQ(PlayerPrefs::GetInt("a"), 4);
  EXPECT_EQ(PlayerPrefs::PendingWrites(), 1) << "nothing could be stored, so the change is still pending";
  // The failed Save adds no second line, as the problem was already reported by Open.
  EXPECT_EQ(Debug::Captured().size(), 1u);
  // Close reports failure because this is the last chance to store the change, and its message
  // gives the number lost.
  EXPECT_FALSE(PlayerPrefs::Close());
  EXPECT_TRUE(Debug::Contains("1 change(s) could not be saved"));
  EXPECT_EQ(ReadBytes(blocker), "a file where the profile folder should be");
}

TEST_F(PrefsFile, ASaveThatCannotGetTheFileSaysSoOnceAndRetriesLater) {
  ASSERT_TRUE(PlayerPrefs::Open(file_));
  PlayerPrefs::SetInt("a", 1);
  PlayerPrefs::Save();

  // Another connection holds the write lock, as another copy of the game on the same profile might.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(file_.c_str(), &other), SQLITE_OK);
  // BEGIN IMMEDIATE takes the write lock at once, without writing anything, and holds it until the
  // rollback below.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  Debug::ClearCaptured();
  PlayerPrefs::SetInt("a", 2);
  PlayerPrefs::Save();
  PlayerPrefs::SetInt("b", 3);
  PlayerPrefs::Save();
  // Two saves failed, yet only the first logs an error. Both changes stay pending and readable in
  // the meantime.
  EXPECT_EQ(CountLines(LogLevel::Error), 1);
  EXPECT_EQ(PlayerPrefs::PendingWrites(), 2);
  EXPECT_EQ(PlayerPrefs::GetInt("a"), 2);

  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  // Save tries right away, however recent the last failure was. It commits both waiting changes
  // and logs the recovery once.
  PlayerPrefs::Save();
  EXPECT_EQ(PlayerPrefs::PendingWrites(), 0);
  EXPECT_TRUE(Debug::Contains("works again"));
  Restart();
  EXPECT_EQ(PlayerPrefs::GetInt("a"), 2);
  EXPECT_EQ(PlayerPrefs::GetInt("b"), 3);
}

TEST_F(PrefsFile, InMemoryStoreStartsCleanAndNeverTouchesDisk) {
  ASSERT_TRUE(PlayerPrefs::Open(file_));
  PlayerPrefs::SetInt("on-disk", 1);
  PlayerPrefs::OpenInMemory();  // commits and closes the file first
  EXPECT_FALSE(PlayerPrefs::HasKey("on-disk"));
  EXPECT_FALSE(PlayerPrefs::IsPersistent());
  PlayerPrefs::SetInt("memory-only", 1);
  PlayerPrefs::Save();
  // Opening the file replaces the memory store and does not merge with it, so "memory-only" is
  // gone although Save was called on it.
  ASSERT_TRUE(PlayerPrefs::Open(file_));
  EXPECT_EQ(PlayerPrefs::GetInt("on-disk"), 1);
  EXPECT_FALSE(PlayerPrefs::HasKey("memory-only"));
}

int PragmaOf(const fs::path& file, const char* pragma) {
  sqlite3* db = nullptr;
  int value = -1;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, (std::string("PRAGMA ") + pragma).c_str(), -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
      value = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
  }
  // The handle is closed even when opening failed, since SQLite may hand one out in that case as
  // well.
  sqlite3_close(db);
  return value;
}

TEST_F(PrefsFile, TheFileIsMarkedAsOursAndAFileOfAnEarlierVersionIsRecognisedAndMarked) {
  ASSERT_TRUE(PlayerPrefs::Open(file_));
  EXPECT_EQ(PragmaOf(file_, "application_id"), PlayerPrefs::kApplicationId);
  EXPECT_EQ(PragmaOf(file_, "user_version"), PlayerPrefs::kFormatVersion);
  PlayerPrefs::Close();

  // What earlier versions wrote: the table of values alone, no application id, format 1.
  fs::remove(file_);
  // In these rows type 0 is an int and type 2 a string, so the numbers are part of the file format
  // and can't be reassigned.
  ExecOnFile(
      "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) "
      "WITHOUT ROWID;"
      "PRAGMA user_version=1; INSERT INTO prefs VALUES ('level', 0, 13), ('name', 2, 'kept');");
  Debug::ClearCaptured();
  ASSERT_TRUE(PlayerPrefs::Open(file_));
  EXPECT_EQ(PlayerPrefs::GetInt("level"), 13);
  EXPECT_EQ(PlayerPrefs::GetString("name"), "kept");
  // Recognising and marking the older file happens silently: no log line, nothing moved away and
  // no rows set aside.
  EXPECT_TRUE(Debug::Captured().empty());
  EXPECT_TRUE(SetAsideFiles().empty());
  EXPECT_EQ(PragmaOf(file_, "application_id"), PlayerPrefs::kApplicationId);
  EXPECT_EQ(PragmaOf(file_, "user_version"), PlayerPrefs::kFormatVersion);
  EXPECT_TRUE(PlayerPrefs::SetAsideRows().empty());
}

// Earlier versions added their table to whatever file was there; the file goes back to its owner as it
// was, and the values of ours in it move to a fresh database.
TEST_F(PrefsFile, AStrangersFileWithOurTableInsideIsSetAsideAndOurValuesMoveToAFreshFile) {
  ExecOnFile(
      "CREATE TABLE notes (id INTEGER PRIMARY KEY, text TEXT); INSERT INTO notes VALUES (1, 'theirs');"
      "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) WITHOUT ROWID;"
      "INSERT INTO prefs VALUES ('level', 0, 13), ('gems', 0, 50);");
  // Taken before Open, to prove afterwards that the stranger's file was moved without being
  // written to.
  const std::string bytes = ReadBytes(file_);
  ASSERT_TRUE(PlayerPrefs::Open(file_));
  EXPECT_EQ(PlayerPrefs::GetInt("level"), 13);
  EXPECT_EQ(PlayerPrefs::GetInt("gems"), 50);
  ASSERT_EQ(SetAsideFiles().size(), 1u);
  EXPECT_TRUE(ReadBytes(SetAsideFiles()[0]) == bytes);
  ASSERT_EQ(Debug::Captured().size(), 1u);
  EXPECT_NE(Debug::Captured()[0].text.find("tables of another program"), std::string::npos)
      << Debug::Captured()[0].text;
  // The count covers "level" and "gems" only. The row in notes belongs to the other program and is
  // not carried over.
  EXPECT_NE(Debug::Captured()[0].text.find("the 2 value(s)"), std::string::npos) << Debug::Captured()[0].text;
  Restart();
  EXPECT_EQ(PlayerPrefs::GetInt("level"), 13);
  EXPECT_EQ(PlayerPrefs::GetInt("gems"), 50);
}

// Another program in the middle of a write transaction on the file, as `sqlite3` with BEGIN would be.
class OtherWriter {
 public:
  // The caller picks the strength of the lock through the BEGIN statement, and must check ok()
  // first, since without the lock the test would prove nothing.
  OtherWriter(const fs::path& file, const char* begin) {
    sqlite3_open(file.c_str(), &db_);
    ok_ = sqlite3_exec(db_, begin, nullptr, nullptr, nullptr) == SQLITE_OK;
  }
  // Releases the lock even when a failed assertion leaves the test early. After an explicit Finish
  // it does nothing, because the handle is already null.
  ~OtherWriter() { Finish("ROLLBACK"); }
  bool ok() const { return ok_; }
  bool Exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
  // Ends the transaction with COMMIT or ROLLBACK and closes the connection. Exec needs that
  // connection, so it can't be used afterwards.
  void Finish(const char* how) {
    if (!db_) return;
    sqlite3_exec(db_, how, nullptr, nullptr, nullptr);
    sqlite3_close(db_);
    db_ = nullptr;
  }

 private:
  sqlite3* db_ = nullptr;
  bool ok_ = false;
};

TEST_F(PrefsFile, ALockHeldAtOpenKeepsWhatWasReadAndSavesAfterAGrowingPauseOnceFree) {
  ASSERT_TRUE(PlayerPrefs::Open(file_));
  PlayerPrefs::SetInt("level", 13);
  PlayerPrefs::Close();
  PlayerPrefs::OpenInMemory();
  Debug::ClearCaptured();

  // The store keeps its file in write-ahead mode, where even an exclusive transaction lets readers
  // in. That is why the stored level can be read below.
  OtherWriter other(file_, "BEGIN EXCLUSIVE");
  ASSERT_TRUE(other.ok());
  PlayerPrefs::Open(file_);
  EXPECT_EQ(PlayerPrefs::GetInt("level"), 13) << "what is stored is read in spite of the lock";
  PlayerPrefs::SetInt("level", 14);
  PlayerPrefs::SaveIfDue();
  EXPECT_EQ(PlayerPrefs::PendingWrites(), 1);
  EXPECT_EQ(PlayerPrefs::WriteProblem(), "the profile is locked by another program");
  EXPECT_FALSE(PlayerPrefs::IsPersistent());
  // At least 100 ms of frames, long enough for retries to come due and fail without logging again.
  for (int frame = 0; frame < 20; ++frame) {
    usleep(5000);
    PlayerPrefs::SaveIfDue();
  }
  EXPECT_EQ(CountLines(LogLevel::Error), 1) << "one line however long it lasts";

  PlayerPrefs::Save();  // fails too, and the pause starts again
  const auto failedAt = std::chrono::steady_clock::now();
  other.Finish("ROLLBACK");
  // Right after a failure the end of a frame does not knock again.
  PlayerPrefs::SaveIfDue();
  // Only checked if little time has passed. On a slow machine the pause may already be over, and
  // the save would then be right to succeed.
  if (std::chrono::steady_clock::now() - failedAt < std::chrono::milliseconds(40)) {
    EXPECT_EQ(PlayerPrefs::PendingWrites(), 1);
  }
  // Once the pause is over, a frame's end saves everything.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // Polls with a limit of five seconds, so the test does not depend on the exact length of the
  // pause.
  while (PlayerPrefs::PendingWrites() > 0 && std::chrono::steady_clock::now() < deadline) {
    usleep(10000);
    PlayerPrefs::SaveIfDue();
  }
  EXPECT_EQ(PlayerPrefs::PendingWrites(), 0);
  EXPECT_EQ(PlayerPrefs::WriteProblem(), "");
  EXPECT_TRUE(PlayerPrefs::IsPersistent());
  EXPECT_TRUE(Debug::Contains("works again"));
  Restart();
  EXPECT_EQ(PlayerPrefs::GetInt("level"), 14);
  EXPECT_TRUE(PlayerPrefs::SetAsideRows().empty()) << "nothing was changed behind the run's back";
}

TEST_F(PrefsFile, RowsChangedElsewhereWhileTheRunCouldNotSaveAreSetAsideBeforeBeingWrittenOver) {
  ASSERT_TRUE(PlayerPrefs::Open(file_));
  PlayerPrefs::SetInt("a", 1);
  PlayerPrefs::SetInt("b", 1);
  PlayerPrefs::Save();

  OtherWriter other(file_, "BEGIN IMMEDIATE");
  ASSERT_TRUE(other.ok());
  // These changes sit in an open transaction, so the store can't see them yet: "a" is still 1 to
  // it.
  ASSERT_TRUE(
      other.Exec("UPDATE prefs SET value = 100 WHERE key = 'a'; INSERT INTO prefs VALUES ('c', 0, 3)"));
  PlayerPrefs::SetInt("a", 2);
  PlayerPrefs::Save();
  EXPECT_EQ(PlayerPrefs::PendingWrites(), 1);
  other.Finish("COMMIT");
  // With the other side committed, the file holds 100 for "a" where the run last knew 1. The store
  // notices the difference, keeps the 100 aside, writes its own 2 and picks up "c".
  PlayerPrefs::Save();
  EXPECT_EQ(PlayerPrefs::PendingWrites(), 0);
  EXPECT_EQ(PlayerPrefs::GetInt("a"), 2) << "the run's own write wins";
  EXPECT_EQ(PlayerPrefs::GetInt("c"), 3) << "what the run never touched is taken in";
  const auto rows = PlayerPrefs::SetAsideRows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].key, "a");
  EXPECT_EQ(rows[0].value, PlayerPrefs::Value(100));
  EXPECT_EQ(PlayerPrefs::SetAsideThisRun(), 1);
  Restart();
  EXPECT_EQ(PlayerPrefs::GetInt("a"), 2);
  EXPECT_EQ(PlayerPrefs::GetInt("b"), 1);
}

// With a rollback journal an exclusive lock keeps readers out too: the run starts from nothing, and
// once the file can be read, what it holds is kept: taken in, or set aside where the run wrote.
TEST_F(PrefsFile, AFileLockedEvenForReadingIsTakenInOnceFreeAndNothingInItIsWrittenOverUnseen) {
  ExecOnFile(
      "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) WITHOUT ROWID;"
      "INSERT INTO prefs VALUES ('level', 0, 13), ('gems', 0, 50);");
  // Makes sure the file can be read before it is locked. journal_mode answers with a word, which
  // reads as 0, so -1 can only mean failure.
  ASSERT_EQ(PragmaOf(file_, "journal_mode") == -1, false);
  OtherWriter other(file_, "BEGIN EXCLUSIVE");
  ASSERT_TRUE(other.ok());
  EXPECT_FALSE(PlayerPrefs::Open(file_));
  EXPECT_FALSE(PlayerPrefs::HasKey("level"));
  EXPECT_TRUE(Debug::Contains("nothing could be read from it yet"));
  PlayerPrefs::SetInt("level", 2);  // a run that could not know the stored level
  PlayerPrefs::Save();
  EXPECT_EQ(PlayerPrefs::PendingWrites(), 1);

  other.Finish("ROLLBACK");
  // The first save that gets through reads before it writes. "gems" is taken in as 50, while the
  // stored level 13 is set aside because the run has written 2.
  PlayerPrefs::Save();
  EXPECT_EQ(PlayerPrefs::PendingWrites(), 0);
  EXPECT_EQ(PlayerPrefs::GetInt("gems"), 50);
  EXPECT_EQ(PlayerPrefs::GetInt("level"), 2);
  const auto rows = PlayerPrefs::SetAsideRows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].key, "level");
  EXPECT_EQ(rows[0].value, PlayerPrefs::Value(13));
  EXPECT_EQ(PragmaOf(file_, "application_id"), PlayerPrefs::kApplicationId);
}

TEST_F(PrefsFile, RowsAskedToBeKeptAreCopiedAsideWithWhenAndWhyBeforeTheWrite) {
  ASSERT_TRUE(PlayerPrefs::Open(file_));
  PlayerPrefs::SetString("k", "old");
  PlayerPrefs::SetFloat("f", 0.5f);
  PlayerPrefs::Save();
  Debug::ClearCaptured();

  // The request only takes effect when the key is next written or deleted. "never-stored" has no
  // row to copy, so two rows are expected and not three.
  PlayerPrefs::SetAsideBeforeWrite({"k", "f", "never-stored"}, "it failed its check");
  PlayerPrefs::SetString("k", "new");
  PlayerPrefs::DeleteKey("f");
  PlayerPrefs::Save();
  auto rows = PlayerPrefs::SetAsideRows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].group, rows[1].group);
  // Looked up by key so that the checks do not depend on the order of rows within a group.
  std::map<std::string, PlayerPrefs::SetAsideRow> byKey;
  for (const auto& row : rows) byKey[row.key] = row;
  EXPECT_EQ(byKey["k"].value, PlayerPrefs::Value(std::string("old")));
  EXPECT_EQ(byKey["f"].value, PlayerPrefs::Value(0.5f));
  EXPECT_EQ(byKey["k"].reason, "it failed its check");
  // Ten characters of date, the T, eight of time and the Z make 20.
  EXPECT_EQ(byKey["k"].when.size(), 20u) << byKey["k"].when;  // 2026-12-22T10:00:00Z
  EXPECT_EQ(byKey["k"].when.back(), 'Z');
  EXPECT_EQ(CountLines(LogLevel::Warning), 1);

  // Later ones in the same run are counted, not logged again; a group of its own each time.
  PlayerPrefs::SetAsideBeforeWrite({"k"}, "it failed its check");
  PlayerPrefs::SetString("k", "newer");
  PlayerPrefs::Save();
  EXPECT_EQ(CountLines(LogLevel::Warning), 1);
  // Two rows from the first save and one from the second. The total goes on counting although only
  // the first was logged.
  EXPECT_EQ(PlayerPrefs::SetAsideThisRun(), 3);
  rows = PlayerPrefs::SetAsideRows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_NE(rows[2].group, rows[0].group);

  Restart();
  EXPECT_EQ(PlayerPrefs::GetString("k"), "newer");
  for (const auto& row : PlayerPrefs::SetAsideRows()) PlayerPrefs::ForgetSetAside(row.id);
  // Forgetting a row is a change like any other: it counts as pending and reaches the file with
  // the next commit, here through Restart.
  EXPECT_EQ(PlayerPrefs::PendingWrites(), 3);
  Restart();
  EXPECT_TRUE(PlayerPrefs::SetAsideRows().empty());
}

// A read-only profile (a read-only mount: root writes through file modes) is read without a write:
// cleanly closed, and after a crash that left the last frames in the write-ahead log only.
TEST_F(PrefsFile, AReadOnlyProfileIsReadWithItsLastFramesAndLeftAsItWas) {
  if (geteuid() != 0) GTEST_SKIP() << "a read-only mount needs root";
  for (const bool crashed : {false, true}) {
    SCOPED_TRACE(crashed ? "after a crash" : "closed cleanly");
    // Both passes use the same folder, so the second must not find files left by the first.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    PlayerPrefs::OpenInMemory();
    const pid_t writer = fork();
    if (writer == 0) {
      if (!PlayerPrefs::Open(file_)) _exit(3);
      PlayerPrefs::SetInt("level", 13);
      PlayerPrefs::Save();
      // The crash leaves its commits in the write-ahead log, as no Close moved them into the main
      // file. The other branch closes properly and reports that through its exit code.
      if (crashed) {
        PlayerPrefs::SetInt("gems", 50);
        PlayerPrefs::Save();
        raise(SIGKILL);
      }
      PlayerPrefs::SetInt("gems", 50);
      _exit(PlayerPrefs::Close() ? 0 : 4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(writer, &status, 0), writer);
    if (crashed) {
      fs::path shm = file_, wal = file_;
      shm += "-shm";
      wal += "-wal";
      ASSERT_GT(fs::file_size(wal), 0u);
      // The -shm file is the index to the log. Without it, the reader has to find the last frames
      // where it can't create a new index on disk.
      fs::remove(shm);
    }
    // Names go in together with contents, so an added or removed file shows up as well as a
    // changed one.
    std::string before;
    for (const auto& entry : fs::directory_iterator(dir_))
      before += entry.path().string() + ReadBytes(entry.path());

    const pid_t reader = fork();
    if (reader == 0) {
      // The mounts are made private first so that they stay inside this child. A bind mount
      // ignores the read-only flag when it is created, hence the second call that remounts it.
      if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
          mount(dir_.c_str(), dir_.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
          mount(nullptr, dir_.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
        _exit(99);
      // Each failed check sets its own bit, so one exit status tells them all apart: 6 means both
      // values were wrong. All bits together make 63, so 99 is free to mean that the mounts
      // failed.
      int failed = 0;
      failed |= PlayerPrefs::Open(file_) ? 1 : 0;
      failed |= PlayerPrefs::GetInt("level") == 13 ? 0 : 2;
      failed |= PlayerPrefs::GetInt("gems") == 50 ? 0 : 4;
      failed |= PlayerPrefs::WriteProblem() == "the profile is on a read-only disk" ? 0 : 8;
      PlayerPrefs::SetInt("gems", 55);
      PlayerPrefs::Save();
      failed |= PlayerPrefs::PendingWrites() == 1 ? 0 : 16;
      failed |= PlayerPrefs::Close() ? 32 : 0;
      _exit(failed);
    }
    ASSERT_EQ(waitpid(reader, &status, 0), reader);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 99) GTEST_SKIP() << "no mount namespace of our own here";
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "failed checks (bits): open 1, level 2, gems 4, problem 8, pending 16, close 32";
    std::string after;
    for (const auto& entry : fs::directory_iterator(dir_))
      after += entry.path().string() + ReadBytes(entry.path());
    EXPECT_TRUE(after == before) << "the profile must stay as it was";
  }
}

// A disk that fills up while the game runs and frees again later: the changes wait and then land.
TEST_F(PrefsFile, ChangesWaitOutAFullDiskAndLandOnceThereIsRoom) {
  if (geteuid() != 0) GTEST_SKIP() << "a small disk of its own needs root";
  PlayerPrefs::OpenInMemory();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Covers the folder with a one-megabyte disk that only this child sees, and that disappears
    // with it.
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", dir_.c_str(), "tmpfs", 0, "size=1m") != 0)
      _exit(99);
    int failed = 0;
    failed |= PlayerPrefs::Open(file_) ? 0 : 1;
    PlayerPrefs::SetString("saved", "before");
    PlayerPrefs::Save();
    // Fill the disk to the last byte.
    {
      // Fills quickly in 4096-byte blocks until a write fails. The braces close the stream before
      // the next pass opens the file again.
      std::ofstream filler(dir_ / "filler", std::ios::binary);
      const std::string block(4096, 'f');
      while (filler.write(block.data(), block.size())) {
      }
    }
    {
      // A block may fail while some bytes are still free, so this pass appends single bytes and
      // flushes each one to find the real end.
      std::ofstream filler(dir_ / "filler", std::ios::binary | std::ios::app);
      while (filler.put('f') && filler.flush()) {
      }
    }
    PlayerPrefs::SetString("big", std::string(200000, 'b'));
    PlayerPrefs::Save();
    failed |= PlayerPrefs::PendingWrites() == 1 ? 0 : 2;
    failed |= PlayerPrefs::WriteProblem() == "the disk is full" ? 0 : 4;
    fs::remove(dir_ / "filler");
    // An explicit Save does not wait for the retry pause, so the 200000 bytes must land as soon as
    // the filler is gone.
    PlayerPrefs::Save();
    failed |= PlayerPrefs::PendingWrites() == 0 ? 0 : 8;
    failed |= PlayerPrefs::Close() ? 0 : 16;
    // Reopening reads the values back from the file, which shows that the early one survived the
    // full disk and the large one was stored whole.
    failed |= PlayerPrefs::Open(file_) ? 0 : 32;
    failed |= PlayerPrefs::GetString("big").size() == 200000 && PlayerPrefs::GetString("saved") == "before"
                  ? 0
                  : 64;
    // Ends the child without running the exit handlers and fixture cleanup that belong to the
    // parent.
    _exit(failed);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 99) GTEST_SKIP() << "no mount namespace of our own here";
  EXPECT_EQ(WEXITSTATUS(status), 0)
      << "failed checks (bits): open 1, pending 2, problem 4, saved 8, close 16, reopen 32, values 64";
}

}  // namespace
