// The log file: kept under its cap while the game runs, and written again after a disk that was full
// has room again.
#include "engine/Debug.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using engine::Debug;
namespace fs = std::filesystem;

std::vector<std::string> Lines(const fs::path& file) {
  std::ifstream in(file);
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

class LogFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "ballsort-log-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
    log = dir / "ballsort.log";
    Debug::SetEcho(false);
    Debug::ClearCaptured();
  }
  void TearDown() override {
    Debug::CloseLogFile();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  fs::path dir, log;
};

TEST_F(LogFileTest, TheCapHoldsWhileRunningWithOneOlderFile) {
  ASSERT_TRUE(Debug::SetLogFile(log, 1000));
  for (int i = 0; i < 500; ++i) Debug::Log("line " + std::to_string(i) + " of a long run");
  const fs::path older = Debug::RotatedLogFile(log);
  EXPECT_EQ(older.filename(), "ballsort.log.1");
  EXPECT_LE(fs::file_size(log), 1000u);
  ASSERT_TRUE(fs::exists(older));
  EXPECT_LE(fs::file_size(older), 1000u);
  EXPECT_FALSE(fs::exists(dir / "ballsort.log.2"));
  // The two files hold the newest lines, whole and in order.
  std::vector<std::string> lines = Lines(older);
  for (const std::string& l : Lines(log)) lines.push_back(l);
  ASSERT_GT(lines.size(), 20u);
  const int first = 500 - int(lines.size());
  for (size_t i = 0; i < lines.size(); ++i)
    EXPECT_EQ(lines[i], "[info] line " + std::to_string(first + int(i)) + " of a long run");
}

TEST_F(LogFileTest, AHugeLineIsCutToKeepTheCap) {
  ASSERT_TRUE(Debug::SetLogFile(log, 1000));
  Debug::LogError(std::string(3 << 20, 'x'));
  Debug::Log("after");
  EXPECT_LE(fs::file_size(log), 1000u);
  const auto lines = Lines(log);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "[info] after");
  EXPECT_EQ(Debug::Captured()[0].text.size(), size_t(3 << 20)) << "memory keeps the whole line";
}

TEST_F(LogFileTest, TheLogResumesWhenTheDiskHasRoomAgain) {
  // A file size limit stands in for a full disk: writes past it fail as they would with no room left.
  signal(SIGXFSZ, SIG_IGN);
  rlimit original{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &original), 0);
  ASSERT_TRUE(Debug::SetLogFile(log));
  Debug::Log("before the disk filled");
  rlimit full = original;
  full.rlim_cur = fs::file_size(log) + 10;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
  for (int i = 0; i < 50; ++i) Debug::Log("lost " + std::to_string(i));
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &original), 0);
  Debug::Log("after the disk had room again");
  Debug::Log("and on");

  const auto lines = Lines(log);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "[info] before the disk filled");
  EXPECT_EQ(lines[lines.size() - 2], "[info] after the disk had room again");
  EXPECT_EQ(lines.back(), "[info] and on");
  EXPECT_NE(lines[lines.size() - 3].find("50 log line(s) before this one could not be written"),
            std::string::npos)
      << lines[lines.size() - 3];
  // Said once when it began, not once a line.
  int said = 0;
  for (const auto& l : Debug::Captured()) said += l.text.find("cannot be written") != std::string::npos;
  EXPECT_EQ(said, 1);
}

}  // namespace
