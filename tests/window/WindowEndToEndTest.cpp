// The game in a real window (on the X server the test's wrapper starts): a level from a test file,
// two clicks sent by xdotool onto the centres of two tubes, Ctrl+Q to close, and the state dump
// written on the way out shows the pour. Disabled in plain runs; xvfb_run.sh runs it with a display.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/window/ChildProcess.h"

namespace fs = std::filesystem;

namespace {

const std::string kGame = std::string(BALLSORT_BINARY_DIR) + "/app/ballsort";
const std::string kAssets = std::string(BALLSORT_SOURCE_DIR) + "/assets";

std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[256];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  return out;
}

nlohmann::json ReadJson(const std::string& file) {
  std::ifstream in(file);
  return nlohmann::json::parse(in, nullptr, false);
}

const nlohmann::json* FindObject(const nlohmann::json& objects, const std::string& name) {
  for (const auto& o : objects) {
    if (o.value("name", "") == name) return &o;
    if (o.contains("children"))
      if (const nlohmann::json* f = FindObject(o["children"], name)) return f;
  }
  return nullptr;
}

const nlohmann::json* FindObjectInDump(const nlohmann::json& dump, const std::string& name) {
  for (const auto& scene : dump["scenes"])
    if (const nlohmann::json* f = FindObject(scene["objects"], name)) return f;
  return nullptr;
}

std::vector<std::vector<int>> Board(const nlohmann::json& dump) {
  std::vector<std::vector<int>> out;
  for (const auto& t : dump["board"]["tubes"]) {
    std::vector<int> balls;
    for (const auto& b : t["balls"]) balls.push_back(b["color"].get<int>());
    out.push_back(balls);
  }
  return out;
}

class WindowEndToEnd : public ::testing::Test {
 public:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run by xvfb_run.sh)";
    dir_ = (fs::temp_directory_path() / ("ballsort-window-" + std::to_string(getpid()))).string();
    fs::remove_all(dir_);
    fs::create_directories(dir_ + "/levels");
  }
  void TearDown() override {
    game_.reset();
    if (!dir_.empty() && !HasFailure()) fs::remove_all(dir_);
  }

  // Starts the game in a window on `levels` and finds the window and where its tubes stand.
  void Start(const std::string& levels) {
    std::ofstream(dir_ + "/levels/Levels.txt") << levels;
    // Display-stack libraries keep a few allocations to the end; the game's own leaks are checked in
    // every other test. Its pictures are kept in the test's own folder, not in the home folder's cache.
    const std::vector<std::string> env{"SDL_AUDIODRIVER=dummy", "ASAN_OPTIONS=detect_leaks=0",
                                       "BALLSORT_CACHE_DIR=" + dir_ + "/cache"};
    game_ = std::make_unique<Child>(
        std::vector<std::string>{kGame, "--profile", dir_ + "/profile", "--assets", kAssets, "--levels",
                                 dir_ + "/levels", "--dump-state", dir_ + "/dump.json", "--seed", "1"},
        env, dir_ + "/game.log");
    ASSERT_TRUE(game_->started());
    // The window is looked for once the game says it draws: making the renderer may replace the first
    // window with another one, so an id is taken only when two looks a moment apart agree on it.
    std::string previous;
    for (int i = 0; i < 300 && window_.empty(); ++i) {
      Sleep(0.1);
      if (Log().find("window: ") == std::string::npos) continue;
      std::istringstream ids(Shell("xdotool search --onlyvisible --name '^Ball Sort$' 2>/dev/null"));
      std::string id, last;
      while (ids >> id) last = id;
      if (!last.empty() && last == previous) {
        Geometry(last);
        if (width_ > 0) window_ = last;
      }
      previous = last;
    }
    ASSERT_FALSE(window_.empty()) << "no window appeared; the game said:\n" << Log();
    ASSERT_GT(width_, 0);
    ASSERT_GT(height_, width_) << "the window is not portrait";

    // Where the tubes stand on a screen of the window's size, from a headless run of the same level.
    std::ofstream(dir_ + "/layout.script") << "screen-size " << width_ << " " << height_ << "\nframes 30\n";
    Child layout(
        {kGame, "--headless", "--profile", dir_ + "/layout-profile", "--assets", kAssets, "--levels",
         dir_ + "/levels", "--script", dir_ + "/layout.script", "--dump-state", dir_ + "/layout.json"},
        {}, dir_ + "/layout.log");
    ASSERT_EQ(layout.Wait(60), 0) << Shell("cat " + dir_ + "/layout.log");
    layout_ = ReadJson(dir_ + "/layout.json");
    ASSERT_NE(FindObjectInDump(layout_, "Main Camera"), nullptr);
    Sleep(1.5);  // the board is built in the first frames
  }

  // The window's size into width_ and height_; 0 when it cannot be read (the window is gone).
  void Geometry(const std::string& window) {
    width_ = height_ = 0;
    std::istringstream g(Shell("xdotool getwindowgeometry --shell " + window + " 2>/dev/null"));
    for (std::string line; std::getline(g, line);) {
      if (line.rfind("WIDTH=", 0) == 0) width_ = std::stoi(line.substr(6));
      if (line.rfind("HEIGHT=", 0) == 0) height_ = std::stoi(line.substr(7));
    }
  }

  // A click with the real pointer onto the centre of a tube's hit area.
  void ClickTube(int index) {
    const nlohmann::json* cam = FindObjectInDump(layout_, "Main Camera");
    const float size = (*cam)["components"][0]["orthographicSize"].get<float>();
    const float camX = (*cam)["position"][0].get<float>(), camY = (*cam)["position"][1].get<float>();
    const nlohmann::json* t = FindObjectInDump(layout_, "stack" + std::to_string(index));
    ASSERT_NE(t, nullptr) << "no tube " << index;
    float x = (*t)["position"][0].get<float>(), y = (*t)["position"][1].get<float>();
    for (const auto& c : (*t)["components"])
      if (c.value("type", "") == "BoxCollider2D") {
        x += c["offset"][0].get<float>() * (*t)["scale"][0].get<float>();
        y += c["offset"][1].get<float>() * (*t)["scale"][1].get<float>();
      }
    const float ppu = float(height_) / (2 * size);
    const int sx = int(float(width_) / 2 + (x - camX) * ppu), sy = int(float(height_) / 2 - (y - camY) * ppu);
    Shell("xdotool mousemove --window " + window_ + " " + std::to_string(sx) + " " + std::to_string(sy) +
          " click 1");
    Sleep(0.7);
  }

  // Ctrl+Q, as a player closes the game; its exit code.
  int Quit() {
    Shell("xdotool key --window " + window_ + " ctrl+q");
    return game_->Wait(30);
  }
  std::string Log() const { return Shell("cat " + dir_ + "/game.log"); }

  std::string dir_;
  std::unique_ptr<Child> game_;
  std::string window_;
  int width_ = 0, height_ = 0;
  nlohmann::json layout_;
};

TEST_F(WindowEndToEnd, DISABLED_TwoClicksPourInARealWindow) {
  // Tube 0's top ball (colour 2) goes onto tube 1's three of the same colour.
  ASSERT_NO_FATAL_FAILURE(Start("[[1,1,1,2],[2,2,2],[1],[]]\n"));
  ClickTube(0);
  ClickTube(1);
  Sleep(2.5);  // the ball's flight, with room for a slow machine
  // Hidden and shown again, as when the window is minimised and brought back.
  Shell("xdotool windowunmap " + window_);
  Sleep(0.5);
  Shell("xdotool windowmap " + window_);
  Sleep(0.5);
  ASSERT_EQ(Quit(), 0) << Log();
  const nlohmann::json dump = ReadJson(dir_ + "/dump.json");
  ASSERT_FALSE(dump.is_discarded()) << Log();
  EXPECT_EQ(Board(dump), (std::vector<std::vector<int>>{{1, 1, 1}, {2, 2, 2, 2}, {1}, {}}))
      << "the two clicks did not pour tube 0 into tube 1; the game said:\n"
      << Log();
  EXPECT_NE(Log().find("window: "), std::string::npos);
  const std::string log = dump["log"].dump();
  EXPECT_NE(log.find("window hidden: the game is paused"), std::string::npos) << log;
  EXPECT_NE(log.find("window shown: the game goes on"), std::string::npos) << log;
}

// Winning a level and ending the game at once, as `close` ends it: the game leaves with 0 and the
// next start finds the level won.
void WinTheFirstLevelAndEnd(WindowEndToEnd& t, const std::function<int()>& close) {
  ASSERT_NO_FATAL_FAILURE(t.Start("[[1,1,1,2],[2,2,2],[1],[]]\n[[1,1,2,2],[2,2,1,1],[],[]]\n"));
  t.ClickTube(0);
  t.ClickTube(1);
  t.ClickTube(2);
  t.ClickTube(0);
  Sleep(2.5);  // the last flight lands; the win is stored at once
  ASSERT_EQ(close(), 0) << t.Log();
  EXPECT_FALSE(ReadJson(t.dir_ + "/dump.json").is_discarded()) << "no state dump on the way out";
  std::ofstream(t.dir_ + "/again.script") << "frames 5\n";
  Child again(
      {kGame, "--headless", "--profile", t.dir_ + "/profile", "--assets", kAssets, "--levels",
       t.dir_ + "/levels", "--script", t.dir_ + "/again.script", "--dump-state", t.dir_ + "/again.json"},
      {}, t.dir_ + "/again.log");
  ASSERT_EQ(again.Wait(60), 0) << Shell("cat " + t.dir_ + "/again.log");
  const nlohmann::json settings = ReadJson(t.dir_ + "/again.json")["progress"]["settings"];
  EXPECT_EQ(settings["MaxLevel"], 2) << "the win was not kept; the game said:\n" << t.Log();
  EXPECT_EQ(settings["CurrentLevel"], 2);
}

TEST_F(WindowEndToEnd, DISABLED_ClosingTheWindowKeepsTheProgress) {
  WinTheFirstLevelAndEnd(*this, [this] { return Quit(); });
}

// Another program destroying the window (a task manager, or xdotool here) is the player closing it.
TEST_F(WindowEndToEnd, DISABLED_AWindowDestroyedFromOutsideIsAClose) {
  WinTheFirstLevelAndEnd(*this, [this] {
    Shell("xdotool windowclose " + window_);
    return game_->Wait(30);
  });
  EXPECT_NE(Log().find("the window was destroyed by another program"), std::string::npos) << Log();
}

}  // namespace
