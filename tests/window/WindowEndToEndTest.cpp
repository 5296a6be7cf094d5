// The game in a real window (on the X server the test's wrapper starts): a level from a test file,
// two clicks sent by xdotool onto the centres of two tubes, Ctrl+Q to close, and the state dump
// written on the way out shows the pour. Disabled in plain runs; xvfb_run.sh runs it with a display.
#include <SDL.h>
#include <SDL_image.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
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
#include <tuple>
#include <utility>
#include <vector>

#include "tests/window/ChildProcess.h"
#include "tests/window/GameWindow.h"

namespace fs = std::filesystem;

namespace {

const std::string kGame = std::string(BALLSORT_BINARY_DIR) + "/app/ballsort";
const std::string kAssets = std::string(BALLSORT_SOURCE_DIR) + "/assets";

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

struct Rgb {
  int r = 0, g = 0, b = 0;
  int DistanceTo(const Rgb& o) const {
    return std::max({std::abs(r - o.r), std::abs(g - o.g), std::abs(b - o.b)});
  }
};

int GameSettingsLevel(const nlohmann::json& dump) {
  const auto& s = dump["progress"]["settings"];
  return s.contains("CurrentLevel") ? s["CurrentLevel"].get<int>() : -1;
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
  void Start(const std::string& levels, const std::vector<std::string>& extraArgs = {}) {
    std::ofstream(dir_ + "/levels/Levels.txt") << levels;
    // Display-stack libraries keep a few allocations to the end; the game's own leaks are checked in
    // every other test. Its pictures are kept in the test's own folder, not in the home folder's cache.
    const std::vector<std::string> env{"SDL_AUDIODRIVER=dummy", "ASAN_OPTIONS=detect_leaks=0",
                                       "BALLSORT_CACHE_DIR=" + dir_ + "/cache"};
    std::vector<std::string> args{
        kGame,      "--profile",      dir_ + "/profile", "--assets",          kAssets,
        "--levels", dir_ + "/levels", "--dump-state",    dir_ + "/dump.json", "--seed",
        "1"};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    game_ = std::make_unique<Child>(args, env, dir_ + "/game.log");
    ASSERT_TRUE(game_->started());
    window_ = FindGameWindow([this] { return Log(); }, &width_, &height_);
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

// ---- a fresh profile from the loading screen to a ball set bought in the shop -------------------------
// The game runs a script that only watches: every few tenths of a second it writes the state dump and
// a picture of the window, and everything the test does goes through the real window with xdotool,
// at positions read from the latest dump.
class LiveGame {
 public:
  LiveGame(WindowEndToEnd& t, std::string dir) : t_(t), dir_(std::move(dir)) {}

  // The latest dump that could be read whole (the game may be writing it).
  nlohmann::json Dump() {
    for (int i = 0; i < 20; ++i) {
      nlohmann::json d = ReadJson(dir_ + "/live.json");
      if (!d.is_discarded() && d.is_object()) return d;
      Sleep(0.05);
    }
    return nlohmann::json::object();
  }
  // Waits (bounded) until `done` holds for a fresh dump; false after `seconds`.
  bool WaitFor(const std::function<bool(const nlohmann::json&)>& done, double seconds) {
    for (double waited = 0; waited < seconds; waited += 0.2) {
      if (done(Dump())) return true;
      Sleep(0.2);
    }
    return false;
  }
  // A rectangle of the dump ([x, y, w, h] or {x, y, width, height}, from the lower-left corner in
  // pixels) clicked in its middle.
  void ClickRect(const nlohmann::json& r) {
    float x, y, w, h;
    if (r.is_array()) {
      x = r[0].get<float>(), y = r[1].get<float>(), w = r[2].get<float>(), h = r[3].get<float>();
    } else {
      x = r["x"].get<float>(), y = r["y"].get<float>(), w = r["width"].get<float>(),
      h = r["height"].get<float>();
    }
    Click(int(x + w / 2), int(float(t_.height_) - (y + h / 2)));
  }
  void Click(int x, int y) {
    Shell("xdotool mousemove --window " + t_.window_ + " " + std::to_string(x) + " " + std::to_string(y) +
          " click 1");
    Sleep(0.6);
  }
  // The screen rectangle of a button of the game screen; null when it is not shown.
  static nlohmann::json ButtonRect(const nlohmann::json& dump, const std::string& name) {
    for (const auto& b : dump["screens"]["buttons"])
      if (b.value("name", "") == name && b.value("active", false)) return b["rect"];
    return nullptr;
  }
  bool PressButton(const std::string& name, double wait = 10) {
    nlohmann::json rect;
    if (!WaitFor([&](const nlohmann::json& d) { return !(rect = ButtonRect(d, name)).is_null(); }, wait))
      return false;
    ClickRect(rect);
    return true;
  }
  // Where a world point of the board is in the window, in xdotool's pixels (origin top-left).
  std::pair<int, int> ToScreen(const nlohmann::json& dump, float x, float y) const {
    const nlohmann::json* cam = FindObjectInDump(dump, "Main Camera");
    const float size = (*cam)["components"][0]["orthographicSize"].get<float>();
    const float camX = (*cam)["position"][0].get<float>(), camY = (*cam)["position"][1].get<float>();
    const float ppu = float(t_.height_) / (2 * size);
    return {int(float(t_.width_) / 2 + (x - camX) * ppu), int(float(t_.height_) / 2 - (y - camY) * ppu)};
  }
  void ClickTube(int index) {
    const nlohmann::json dump = Dump();
    const nlohmann::json* t = FindObjectInDump(dump, "stack" + std::to_string(index));
    ASSERT_NE(t, nullptr) << "no tube " << index;
    float x = (*t)["position"][0].get<float>(), y = (*t)["position"][1].get<float>();
    for (const auto& c : (*t)["components"])
      if (c.value("type", "") == "BoxCollider2D") {
        x += c["offset"][0].get<float>() * (*t)["scale"][0].get<float>();
        y += c["offset"][1].get<float>() * (*t)["scale"][1].get<float>();
      }
    const auto [sx, sy] = ToScreen(dump, x, y);
    Click(sx, sy);
    Sleep(0.4);
  }
  // The top ball of a tube: its sprite and where its centre is in the window.
  struct Ball {
    std::string sprite;
    int x = -1, y = -1;
  };
  Ball TopBall(const nlohmann::json& dump, int tube) const {
    Ball out;
    const nlohmann::json* t = FindObjectInDump(dump, "stack" + std::to_string(tube));
    if (!t || !t->contains("children")) return out;
    float bestY = -1e9f;
    for (const auto& c : (*t)["children"]) {
      if (c.value("name", "") != "Ball") continue;
      for (const auto& comp : c["components"])
        if (comp.value("type", "") == "SpriteRenderer" && c["position"][1].get<float>() > bestY) {
          bestY = c["position"][1].get<float>();
          out.sprite = comp.value("sprite", "");
          std::tie(out.x, out.y) = ToScreen(dump, c["position"][0].get<float>(), bestY);
        }
    }
    return out;
  }
  // The colours of the latest picture of the window on a 7 x 7 grid, 5 pixels apart, around a point
  // (a ball is some fifty pixels across on this window); false when the picture cannot be read.
  bool PatchAt(int x, int y, std::vector<Rgb>& out) {
    for (int i = 0; i < 20; ++i) {
      SDL_Surface* raw = IMG_Load((dir_ + "/live.png").c_str());
      if (!raw) {
        Sleep(0.05);
        continue;
      }
      SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
      SDL_FreeSurface(raw);
      if (!s) return false;
      out.clear();
      for (int dy = -15; dy <= 15; dy += 5)
        for (int dx = -15; dx <= 15; dx += 5) {
          const int px = std::clamp(x + dx, 0, s->w - 1), py = std::clamp(y + dy, 0, s->h - 1);
          const auto* p = static_cast<const uint8_t*>(s->pixels) + py * s->pitch + px * 4;
          out.push_back({p[0], p[1], p[2]});
        }
      SDL_FreeSurface(s);
      return true;
    }
    return false;
  }

 private:
  WindowEndToEnd& t_;
  std::string dir_;
};

TEST_F(WindowEndToEnd, DISABLED_AFreshProfileGoesFromTheLoadingScreenToANewBallSetOnTheBoard) {
  // Every level is the same board, two pours from its win, so the board after the shop stands where
  // the first one stood and a ball's pixels can be compared. The first tutorial's pour (tube 0 into
  // tube 1) does not fit it, so no tutorial locks the board and home works before the first move.
  std::string levels;
  for (int i = 0; i < 10; ++i) levels += "[[2,2,2],[1,1,1,2],[1],[]]\n";
  // The watching script. The ball set costs 300 gems; a won level pays at most three stars' worth
  // (a few dozen), so buying one by winning would take more than a dozen levels and minutes of
  // clicking: the balance is given once, at the start, and the win is checked through the progress.
  std::ostringstream script;
  script << "frames 1\ndump " << dir_ << "/first.json\nseconds 1\ngems add 300\n";
  for (int i = 0; i < 360; ++i)
    script << "seconds 0.25\ndump " << dir_ << "/live.json\nscreenshot " << dir_ << "/live.png\n";
  std::ofstream(dir_ + "/watch.script") << script.str();
  ASSERT_NO_FATAL_FAILURE(Start(levels, {"--script", dir_ + "/watch.script"}));
  LiveGame game(*this, dir_);

  // The loading screen came first, then the game scene; the game goes into its level by itself.
  const nlohmann::json first = ReadJson(dir_ + "/first.json");
  ASSERT_FALSE(first.is_discarded()) << Log();
  EXPECT_EQ(first["loading"]["shown"], true);
  // The first live dumps may come while only the loading scene stands, before the screens exist.
  ASSERT_TRUE(game.WaitFor(
      [](const nlohmann::json& d) { return d.contains("screens") && d["screens"]["shown"] == "game"; }, 20))
      << Log();
  EXPECT_EQ(game.Dump()["loading"]["stage"], "removed");
  EXPECT_NE(game.Dump()["log"].dump().find("interface language"), std::string::npos);

  // Home before the first move is the start screen at once; then the levels page with its map.
  ASSERT_TRUE(game.PressButton("HudHomeButton")) << Log();
  ASSERT_TRUE(game.WaitFor([](const nlohmann::json& d) { return d["screens"]["shown"] == "start"; }, 10));
  ASSERT_TRUE(game.PressButton("StartLevelsButton"));
  auto mapOf = [](const nlohmann::json& d) -> nlohmann::json {
    const nlohmann::json* m = FindObjectInDump(d, "LevelsMap");
    if (!m) return nullptr;
    for (const auto& c : (*m)["components"])
      if (c.value("type", "") == "LevelsMap") return c;
    return nullptr;
  };
  ASSERT_TRUE(game.WaitFor(
      [&](const nlohmann::json& d) {
        const nlohmann::json m = mapOf(d);
        return d["screens"]["shown"] == "levels" && !m.is_null() && m["ready"] == true;
      },
      10));
  Sleep(1.5);  // the map settles on the current level
  const float top = mapOf(game.Dump())["scroll"].get<float>();

  // The wheel scrolls it towards the end of the road, a drag downwards back towards its start.
  const int cx = width_ / 2, cy = height_ / 2;
  Shell("xdotool mousemove --window " + window_ + " " + std::to_string(cx) + " " + std::to_string(cy));
  for (int i = 0; i < 3; ++i) Shell("xdotool click --window " + window_ + " 5"), Sleep(0.1);
  Sleep(0.8);
  const float wheeled = mapOf(game.Dump())["scroll"].get<float>();
  EXPECT_LT(wheeled, top - 0.01f) << "the wheel did not scroll the map";
  Shell("xdotool mousemove --window " + window_ + " " + std::to_string(cx) + " " +
        std::to_string(height_ / 4) + " mousedown 1");
  for (int step = 1; step <= 10; ++step) {
    Shell("xdotool mousemove --window " + window_ + " " + std::to_string(cx) + " " +
          std::to_string(height_ / 4 + step * height_ / 20));
    Sleep(0.05);
  }
  Shell("xdotool mouseup 1");
  Sleep(1.5);  // the glide ends
  const float dragged = mapOf(game.Dump())["scroll"].get<float>();
  EXPECT_GT(dragged, wheeled + 0.01f) << "the drag did not scroll the map";

  // Level 1's button, where the dump says it is.
  nlohmann::json one;
  ASSERT_TRUE(game.WaitFor(
      [&](const nlohmann::json& d) {
        const nlohmann::json map = mapOf(d);
        if (map.is_null()) return false;
        for (const auto& l : map["visibleLevels"])
          if (l["level"] == 1) return !(one = l["rect"]).is_null();
        return false;
      },
      5))
      << "level 1 is not on the map's screen";
  game.ClickRect(one);
  ASSERT_TRUE(game.WaitFor([](const nlohmann::json& d) { return d["screens"]["shown"] == "game"; }, 10));
  Sleep(1.0);  // the board stands
  const nlohmann::json before = game.Dump();
  const LiveGame::Ball oldBall = game.TopBall(before, 1);
  ASSERT_EQ(oldBall.sprite.rfind("ball_set1", 0), 0u) << oldBall.sprite;
  std::vector<Rgb> oldLook;
  ASSERT_TRUE(game.PatchAt(oldBall.x, oldBall.y, oldLook));

  // The level, played with clicks on its tubes.
  ASSERT_NO_FATAL_FAILURE(game.ClickTube(1));
  ASSERT_NO_FATAL_FAILURE(game.ClickTube(0));
  Sleep(1.0);
  ASSERT_NO_FATAL_FAILURE(game.ClickTube(2));
  ASSERT_NO_FATAL_FAILURE(game.ClickTube(1));
  ASSERT_TRUE(
      game.WaitFor([](const nlohmann::json& d) { return d["progress"]["settings"]["MaxLevel"] == 2; }, 15))
      << "the level was not won; the game said:\n"
      << Log();
  // After the win: the win screen's next-level button when there is one, else the next level at once.
  ASSERT_TRUE(game.WaitFor(
      [&](const nlohmann::json& d) {
        if (d["screens"]["shown"] == "win") {
          // The win screen is a canvas of its own: its next button is among the drawn widgets, and
          // shows once the goal rows have finished.
          for (const auto& canvas : d["ui"]["canvases"])
            for (const auto& w : canvas["widgets"])
              if (w.value("name", "") == "WinNextLevel" && w.value("interactable", true)) {
                game.ClickRect(w["rect"]);
                return false;
              }
          return false;
        }
        return d["screens"]["shown"] == "game" && d["board"]["levelCompleted"] == false &&
               GameSettingsLevel(d) == 2;
      },
      30))
      << Log();
  Sleep(1.0);
  ASSERT_TRUE(game.PressButton("HudHomeButton"));
  ASSERT_TRUE(game.WaitFor([](const nlohmann::json& d) { return d["screens"]["shown"] == "start"; }, 10));

  // The shop: a ball set won with the unlock button's lottery.
  ASSERT_TRUE(game.PressButton("StartShopButton"));
  nlohmann::json unlock;
  ASSERT_TRUE(game.WaitFor(
      [&](const nlohmann::json& d) {
        return d["shop"]["open"] == true && d["shop"]["unlock"]["interactable"] == true &&
               !(unlock = d["shop"]["buttons"]["ShopUnlock"]).is_null();
      },
      10))
      << game.Dump()["shop"].dump();
  // The first win paid its stars' gems on top of the balance given at the start; the set costs 300.
  const int gemsBefore = game.Dump()["progress"]["gems"].get<int>();
  EXPECT_GE(gemsBefore, 315) << "three new stars pay 15 gems";
  game.ClickRect(unlock);
  int bought = -1;
  ASSERT_TRUE(game.WaitFor(
      [&](const nlohmann::json& d) {
        if (d["shop"]["lottery"]["running"] == true) return false;
        for (const auto& item : d["shop"]["items"]["balls"])
          if (item["selected"] == true && item["index"] != 0) bought = item["index"].get<int>();
        return bought > 0;
      },
      20))
      << game.Dump()["shop"].dump();
  EXPECT_EQ(game.Dump()["progress"]["gems"], gemsBefore - 300);
  nlohmann::json close = game.Dump()["shop"]["buttons"]["ShopClose"];
  ASSERT_FALSE(close.is_null());
  game.ClickRect(close);
  ASSERT_TRUE(game.WaitFor([](const nlohmann::json& d) { return d["shop"]["open"] == false; }, 10));

  // The next board is made of the new balls: in the dump, and in the window's pixels.
  ASSERT_TRUE(game.PressButton("StartPlayButton"));
  ASSERT_TRUE(game.WaitFor([](const nlohmann::json& d) { return d["screens"]["shown"] == "game"; }, 10));
  Sleep(1.5);
  const nlohmann::json after = game.Dump();
  const LiveGame::Ball newBall = game.TopBall(after, 1);
  EXPECT_EQ(newBall.sprite.rfind("ball_set" + std::to_string(bought + 1), 0), 0u) << newBall.sprite;
  // The same colour of ball, each at its own centre (the level may add the extra tube's placeholder
  // and so stand otherwise): the new set's face differs from the old one's across the ball.
  std::vector<Rgb> newLook;
  ASSERT_TRUE(game.PatchAt(newBall.x, newBall.y, newLook));
  ASSERT_EQ(newLook.size(), oldLook.size());
  int total = 0;
  for (size_t i = 0; i < newLook.size(); ++i) total += newLook[i].DistanceTo(oldLook[i]);
  EXPECT_GT(total / int(newLook.size()), 12) << "the ball looks as it did before the shop";
  ASSERT_EQ(Quit(), 0) << Log();
}

}  // namespace
