/*
 * Checks Profile against real temporary folders: which folder is the default, what opening one
 * creates, what is left when it cannot be used, how a long log is moved away, and how a lock keeps
 * out a second process. Profile, PlayerPrefs and Debug are used through static calls, so their
 * state outlives a test. The fixture therefore makes a new folder for each test and detaches
 * preferences and log from it before deleting it. Checks of what reached the disk first close the
 * log or the preferences.
 */
#include "engine/Profile.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <optional>

#include "engine/Debug.h"
#include "engine/PlayerPrefs.h"

namespace {

using engine::Debug;
using engine::PlayerPrefs;
using engine::Profile;
namespace fs = std::filesystem;

// Sets or clears an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  // The old value is copied before the change, because the pointer from getenv may no longer be
  // valid after setenv or unsetenv.
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    if (value)
      setenv(name, value->c_str(), 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive the guard; the string literals used here
  // do.
  const char* name_;
  std::optional<std::string> old_;
};

class ProfileFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/profile-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    Debug::SetEcho(false);
    Debug::ClearCaptured();
  }
  void TearDown() override {
    // Preferences and log may still have files open in dir_, so both let go before the folder is
    // removed.
    PlayerPrefs::OpenInMemory();
    Debug::CloseLogFile();
    fs::remove_all(dir_);
  }
  fs::path dir_;
};

struct DefaultCase {
  const char* name;
  // nullopt leaves the variable unset, while "" sets it to an empty value; both must fall back to
  // HOME.
  std::optional<std::string> xdg;
  std::optional<std::string> home;
  const char* expected;  // relative to the test folder
};

void PrintTo(const DefaultCase& c, std::ostream* os) {
  *os << c.name;
}

class DefaultFolder : public ProfileFolder, public ::testing::WithParamInterface<DefaultCase> {};

TEST_P(DefaultFolder, FollowsTheXdgRules) {
  const auto& c = GetParam();
  auto inDir = [&](const std::optional<std::string>& v) -> std::optional<std::string> {
    if (!v) return std::nullopt;
    // An absolute value is moved under the test folder, so "/xdg" becomes dir_ + "/xdg". Empty and
    // relative values pass unchanged, since a prefix would make them absolute and the case would
    // test nothing.
    return v->empty() || v->front() != '/' ? *v : (dir_.string() + *v);
  };
  ScopedEnv xdg("XDG_DATA_HOME", inDir(c.xdg));
  ScopedEnv home("HOME", inDir(c.home));
  EXPECT_EQ(Profile::DefaultFolder(), dir_.string() + c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Environments, DefaultFolder,
    ::testing::Values(DefaultCase{"XdgSet", "/xdg", "/home", "/xdg/ballsort"},
                      DefaultCase{"XdgUnset", std::nullopt, "/home", "/home/.local/share/ballsort"},
                      DefaultCase{"XdgEmpty", "", "/home", "/home/.local/share/ballsort"},
                      // A relative XDG_DATA_HOME is invalid and ignored.
                      DefaultCase{"XdgRelative", "relative/data", "/home", "/home/.local/share/ballsort"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProfileFolder, OpenCreatesTheFolderAndKeepsTheLogAndPreferencesThere) {
  const fs::path folder = dir_ / "nested" / "profile";
  // Neither "nested" nor "profile" exists yet, so Open has to create the parents too.
  ASSERT_TRUE(Profile::Open(folder));
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_TRUE(Profile::IsWritable());
  EXPECT_EQ(Profile::Folder(), folder);
  EXPECT_EQ(Profile::PreferencesFile().parent_path(), folder);
  EXPECT_EQ(Profile::LogFile().parent_path(), folder);
  EXPECT_NE(Profile::PreferencesFile(), Profile::LogFile());
  EXPECT_EQ(PlayerPrefs::File(), Profile::PreferencesFile());

  PlayerPrefs::SetInt("kept", 9);
  Debug::Log("a line for the profile log");
  // Both files are closed so that the checks below read what was written to disk, and the 9 after
  // reopening comes from the file.
  PlayerPrefs::Close();
  Debug::CloseLogFile();

  std::ifstream log(Profile::LogFile());
  const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("a line for the profile log"), std::string::npos);
  EXPECT_TRUE(fs::exists(Profile::PreferencesFile()));
  ASSERT_TRUE(Profile::Open(folder));
  EXPECT_EQ(PlayerPrefs::GetInt("kept"), 9);
  // Nothing but the two files (and the database's journal) is left behind.
  for (const auto& entry : fs::directory_iterator(folder))
    EXPECT_EQ(entry.path().filename().string().rfind(".write-test", 0), std::string::npos) << entry.path();
}

TEST_F(ProfileFolder, AnUnwritableFolderGivesOneLineAndPreferencesInMemory) {
  // A regular file where a parent folder is needed makes creation fail even for root, which
  // permission bits would not stop.
  std::ofstream(dir_ / "file") << "x";
  EXPECT_FALSE(Profile::Open(dir_ / "file" / "profile"));
  EXPECT_FALSE(Profile::IsWritable());
  EXPECT_FALSE(PlayerPrefs::IsPersistent());
  ASSERT_EQ(Debug::Captured().size(), 1u);
  EXPECT_NE(Debug::Captured()[0].text.find((dir_ / "file" / "profile").string()), std::string::npos);
  PlayerPrefs::SetInt("a", 1);
  PlayerPrefs::Save();
  EXPECT_EQ(PlayerPrefs::GetInt("a"), 1);
}

TEST_F(ProfileFolder, ALongLogIsMovedAsideWhenTheProfileOpens) {
  const fs::path log = dir_ / "ballsort.log";
  {
    std::ofstream out(log);
    // Ten bytes over the limit is enough to trigger the move. The exact size is checked later on
    // the ".1" file, and the small size of the new log shows that it was started afresh.
    out << std::string(Profile::kMaxLogBytes + 10, 'x');
  }
  ASSERT_TRUE(Profile::Open(dir_));
  Debug::Log("after the move");
  Debug::CloseLogFile();
  fs::path old = log;
  old += ".1";
  EXPECT_EQ(fs::file_size(old), Profile::kMaxLogBytes + 10);
  EXPECT_LT(fs::file_size(log), 1000u);
}

// A second process on the profile is refused with the first one's process id; the lock of a process
// killed with SIGKILL is gone with it.
TEST_F(ProfileFolder, OneProcessHoldsTheProfileAndAKilledOneLetsGo) {
  // The child sends one byte through this pipe once it has tried to open the profile, so the
  // parent does not compete for the lock too early.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    // The kernel kills the holder when its parent ends, so a test that stops early does not leave
    // it in pause() forever.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    const char ok = Profile::Open(dir_) && !Profile::InUse() ? 1 : 0;
    // _exit skips the exit handlers and stream buffers inherited from the test process.
    if (write(ready[1], &ok, 1) != 1) _exit(3);
    pause();
    _exit(0);
  }
  char ok = 0;
  ASSERT_EQ(read(ready[0], &ok, 1), 1);
  ASSERT_EQ(ok, 1);

  EXPECT_FALSE(Profile::Open(dir_));
  EXPECT_TRUE(Profile::InUse());
  EXPECT_EQ(Profile::OtherProcess(), long(holder));
  EXPECT_NE(Profile::InUseMessage().find("in use by another copy of the game (process " +
                                         std::to_string(holder) + ")"),
            std::string::npos)
      << Profile::InUseMessage();
  EXPECT_FALSE(PlayerPrefs::IsPersistent()) << "the preferences of a profile in use are not opened";
  PlayerPrefs::SetInt("mine", 1);
  EXPECT_EQ(PlayerPrefs::PendingWrites(), 0);

  kill(holder, SIGKILL);
  // kill only sends the signal. Waiting for the child makes sure that it has ended, and its lock
  // with it, before the next Open.
  waitpid(holder, nullptr, 0);
  EXPECT_TRUE(Profile::Open(dir_));
  EXPECT_FALSE(Profile::InUse());
  EXPECT_TRUE(Profile::Open(dir_)) << "a process may open the profile it holds again";
  // The lock file starts with the holder's process id, which must now be this process and not the
  // killed one.
  std::ifstream lock(Profile::LockFile());
  long pid = 0;
  lock >> pid;
  EXPECT_EQ(pid, long(getpid()));
  Profile::Unlock();
}

}  // namespace
