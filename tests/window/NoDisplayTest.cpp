// Without a display the game says how to run headless and stops, having started and stored nothing;
// headless it still draws pictures.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/window/ChildProcess.h"

namespace fs = std::filesystem;

namespace {

// Runs the built game as a child process with the display variables removed, and judges it by its
// exit code, its log and the files it leaves. The fixture gives each test an empty folder for the
// profile, script, log and pictures, and deletes it afterwards.
const std::string kGame = std::string(BALLSORT_BINARY_DIR) + "/app/ballsort";
const std::string kAssets = std::string(BALLSORT_SOURCE_DIR) + "/assets";
const std::vector<std::string> kDisplayVariables{"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};

// A file that cannot be opened reads as an empty string, so a missing picture fails the size check
// below.
std::string Read(const std::string& file) {
  std::ifstream in(file);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

struct NoDisplayTest : ::testing::Test {
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's folders.
    dir = (fs::temp_directory_path() / ("ballsort-nodisplay-" + std::to_string(getpid()))).string();
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string dir;
};

TEST_F(NoDisplayTest, TheGameSaysHowToRunHeadlessAndStoresNothing) {
  Child game({kGame, "--profile", dir + "/profile", "--assets", kAssets}, {}, dir + "/out.log",
             kDisplayVariables);
  ASSERT_TRUE(game.started());
  const int code = game.Wait(60);
  const std::string out = Read(dir + "/out.log");
  // Wait also gives -1 when the time runs out, so a game that hangs fails here too.
  EXPECT_GT(code, 0) << out;  // an exit code, not a crash (a signal reads as -1)
  EXPECT_NE(out.find("--headless"), std::string::npos) << out;
  EXPECT_EQ(out.find("ERROR: AddressSanitizer"), std::string::npos) << out;
  EXPECT_FALSE(fs::exists(dir + "/profile")) << "a run that could not start touched the profile";
}

TEST_F(NoDisplayTest, HeadlessPicturesNeedNoDisplay) {
  // The temporary stream closes at the end of this statement, so the script is fully written
  // before the game starts.
  std::ofstream(dir + "/shot.script") << "screen-size 270 480\nframes 20\nscreenshot " << dir << "/mid.png\n";
  Child game({kGame, "--headless", "--profile", dir + "/profile", "--assets", kAssets, "--script",
              dir + "/shot.script", "--screenshot", dir + "/last.png"},
             {}, dir + "/out.log", kDisplayVariables);
  ASSERT_EQ(game.Wait(60), 0) << Read(dir + "/out.log");
  for (const char* name : {"/mid.png", "/last.png"}) {
    const std::string png = Read(dir + name);
    ASSERT_GT(png.size(), 1000u) << name;
    // A PNG file has these three letters at bytes 1 to 3, after one byte that is not a letter.
    EXPECT_EQ(png.substr(1, 3), "PNG") << name;
  }
}

// A picture that cannot be written is said, and the run's exit code tells.
TEST_F(NoDisplayTest, APictureThatCannotBeWrittenIsReported) {
  // SetUp makes only dir itself, so the folders named here do not exist.
  Child game({kGame, "--headless", "--frames", "2", "--profile", dir + "/profile", "--assets", kAssets,
              "--screenshot", dir + "/no/such/folder/last.png"},
             {}, dir + "/out.log", kDisplayVariables);
  EXPECT_EQ(game.Wait(60), 1);
  EXPECT_NE(Read(dir + "/out.log").find("no/such/folder/last.png"), std::string::npos);
}

}  // namespace
