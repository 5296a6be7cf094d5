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
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

const std::string kGame = std::string(BALLSORT_BINARY_DIR) + "/app/ballsort";
const std::string kAssets = std::string(BALLSORT_SOURCE_DIR) + "/assets";

void Sleep(double seconds) {
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[256];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  return out;
}

// A child process with extra environment variables; killed if the test ends first.
class Child {
 public:
  Child(const std::vector<std::string>& args, const std::vector<std::string>& env, const std::string& log) {
    std::vector<std::string> envs(env);
    for (char** e = environ; *e; ++e) envs.emplace_back(*e);
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (auto& e : envs) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    if (posix_spawn(&pid_, argv[0], &fa, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
  }
  ~Child() {
    if (pid_ > 0 && !done_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool started() const { return pid_ > 0; }
  // The exit code, or -1 when it did not end in time (or by a signal).
  int Wait(double seconds) {
    for (double t = 0; t < seconds; t += 0.05) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        done_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      Sleep(0.05);
    }
    return -1;
  }

 private:
  pid_t pid_ = -1;
  bool done_ = false;
};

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

TEST(WindowEndToEnd, DISABLED_TwoClicksPourInARealWindow) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run by xvfb_run.sh)";
  const std::string dir =
      (fs::temp_directory_path() / ("ballsort-window-" + std::to_string(getpid()))).string();
  fs::remove_all(dir);
  fs::create_directories(dir + "/levels");
  // Tube 0's top ball (colour 2) goes onto tube 1's three of the same colour.
  std::ofstream(dir + "/levels/Levels.txt") << "[[1,1,1,2],[2,2,2],[1],[]]\n";

  // Display-stack libraries keep a few allocations to the end; the game's own leaks are checked in
  // every other test.
  const std::vector<std::string> env{"SDL_AUDIODRIVER=dummy", "ASAN_OPTIONS=detect_leaks=0"};
  Child game({kGame, "--profile", dir + "/profile", "--assets", kAssets, "--levels", dir + "/levels",
              "--dump-state", dir + "/dump.json", "--seed", "1"},
             env, dir + "/game.log");
  ASSERT_TRUE(game.started());
  std::string window;
  for (int i = 0; i < 200 && window.empty(); ++i) {
    std::istringstream ids(Shell("xdotool search --name '^Ball Sort$' 2>/dev/null"));
    ids >> window;
    if (window.empty()) Sleep(0.1);
  }
  ASSERT_FALSE(window.empty()) << "no window appeared; the game said:\n" << Shell("cat " + dir + "/game.log");
  std::string geometry = Shell("xdotool getwindowgeometry --shell " + window);
  int width = 0, height = 0;
  std::istringstream g(geometry);
  for (std::string line; std::getline(g, line);) {
    if (line.rfind("WIDTH=", 0) == 0) width = std::stoi(line.substr(6));
    if (line.rfind("HEIGHT=", 0) == 0) height = std::stoi(line.substr(7));
  }
  ASSERT_GT(width, 0);
  ASSERT_GT(height, width) << "the window is not portrait";

  // Where the tubes stand on a screen of the window's size, from a headless run of the same level.
  std::ofstream(dir + "/layout.script") << "screen-size " << width << " " << height << "\nframes 30\n";
  Child layout({kGame, "--headless", "--profile", dir + "/layout-profile", "--assets", kAssets, "--levels",
                dir + "/levels", "--script", dir + "/layout.script", "--dump-state", dir + "/layout.json"},
               {}, dir + "/layout.log");
  ASSERT_EQ(layout.Wait(60), 0) << Shell("cat " + dir + "/layout.log");
  const nlohmann::json layoutDump = ReadJson(dir + "/layout.json");
  const nlohmann::json* cam = FindObjectInDump(layoutDump, "Main Camera");
  ASSERT_NE(cam, nullptr);
  const float size = (*cam)["components"][0]["orthographicSize"].get<float>();
  const float camX = (*cam)["position"][0].get<float>(), camY = (*cam)["position"][1].get<float>();
  auto centre = [&](const std::string& tube) {
    const nlohmann::json* t = FindObjectInDump(layoutDump, tube);
    EXPECT_NE(t, nullptr) << tube;
    float x = (*t)["position"][0].get<float>(), y = (*t)["position"][1].get<float>();
    for (const auto& c : (*t)["components"])
      if (c.value("type", "") == "BoxCollider2D") {
        x += c["offset"][0].get<float>() * (*t)["scale"][0].get<float>();
        y += c["offset"][1].get<float>() * (*t)["scale"][1].get<float>();
      }
    const float ppu = float(height) / (2 * size);
    return std::pair<int, int>{int(float(width) / 2 + (x - camX) * ppu),
                               int(float(height) / 2 - (y - camY) * ppu)};
  };
  auto [x0, y0] = centre("stack0");
  auto [x1, y1] = centre("stack1");

  Sleep(1.5);  // the board is built in the first frames
  Shell("xdotool mousemove --window " + window + " " + std::to_string(x0) + " " + std::to_string(y0) +
        " click 1");
  Sleep(0.7);
  Shell("xdotool mousemove --window " + window + " " + std::to_string(x1) + " " + std::to_string(y1) +
        " click 1");
  Sleep(1.5);  // the ball's flight
  Shell("xdotool key --window " + window + " ctrl+q");
  const int code = game.Wait(30);
  const std::string log = Shell("cat " + dir + "/game.log");
  ASSERT_EQ(code, 0) << log;

  const nlohmann::json dump = ReadJson(dir + "/dump.json");
  ASSERT_FALSE(dump.is_discarded()) << log;
  EXPECT_EQ(Board(dump), (std::vector<std::vector<int>>{{1, 1, 1}, {2, 2, 2, 2}, {1}, {}}))
      << "the two clicks did not pour tube 0 into tube 1; the game said:\n"
      << log;
  EXPECT_NE(log.find("window: "), std::string::npos);
  fs::remove_all(dir);
}

}  // namespace
