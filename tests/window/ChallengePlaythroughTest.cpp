// The first twelve levels of the Challenge path played in a real window (on the X server the test's
// wrapper starts) with the real pointer, from a fresh profile, the way a player would: every click
// lands on a screen position the game itself reports. The game runs a script that writes its state
// dump a few times a second while xdotool clicks; the test reads the latest dump to find the tubes
// (the board section's screen rectangles), the buttons (the screens and ui sections), the tutorial's
// expected tube and the hinted pour, and plays the other pours from the exact solver. On the way it
// takes one restart, one undo, one rewarded extra tube (the house ad's clip watched to its end), one
// trip to the start screen and back, and one hint, and after every level it holds every HUD text to
// what the game's state says. The game's time runs fast-forward (the script's time-scale), so the
// whole run takes a minute or two. Disabled in plain runs (it needs a display of its own);
// xvfb_run.sh runs it on a private X server, and it skips where Xvfb or xdotool is missing.
#include <gtest/gtest.h>
#include <iostream>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "puzzle/ExactSolver.h"
#include "tests/window/ChildProcess.h"
#include "tests/window/GameWindow.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

const std::string kGame = std::string(BALLSORT_BINARY_DIR) + "/app/ballsort";
const std::string kAssets = std::string(BALLSORT_SOURCE_DIR) + "/assets";
// The whole run must end inside ctest's limit for it (480 s): about two minutes on a quiet machine,
// far more with the sanitizers on a machine busy with the rest of the suite.
constexpr double kRunSeconds = 400;

class WindowPlaythrough : public ::testing::Test {
 public:
  using Clock = std::chrono::steady_clock;

  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run by xvfb_run.sh)";
    dir_ = (fs::temp_directory_path() / ("ballsort-playthrough-" + std::to_string(getpid()))).string();
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    began_ = Clock::now();
  }
  void TearDown() override {
    if (game_ && window_.size()) Shell("xdotool key --window " + window_ + " ctrl+q");
    game_.reset();
    if (!dir_.empty() && !HasFailure()) fs::remove_all(dir_);
  }

  void Start() {
    // A short rewarded clip and a quick ad load keep the run short; everything else is the defaults.
    std::ofstream(dir_ + "/config.json")
        << R"({"ads": {"rewarded_seconds": 2, "load_seconds": 0.2, "interstitial_close_after_seconds": 0.5}})";
    // The game writes its dump every quarter second while the test clicks; the script outlasts the
    // test, which closes the window itself.
    {
      std::ofstream script(dir_ + "/dumps.script");
      // Frames of 1/25 s keep to the pace of real time on a slow (sanitizer, software-drawn) build on a
      // busy machine, and the game's time is run four times as fast so that twelve levels of
      // pours, celebrations and win screens fit in a minute or so; a dump every third frame is fresh
      // enough for the next click.
      script << "frame-time 0.04\ntime-scale 4\n";
      for (int i = 0; i < int(kRunSeconds * 8) + 400; ++i) script << "frames 3\ndump " << DumpFile() << "\n";
    }
    const std::vector<std::string> env{"SDL_AUDIODRIVER=dummy", "ASAN_OPTIONS=detect_leaks=0",
                                       "BALLSORT_CACHE_DIR=" + dir_ + "/cache", "LANG=en_US.UTF-8"};
    game_ = std::make_unique<Child>(
        std::vector<std::string>{kGame, "--profile", dir_ + "/profile", "--assets", kAssets, "--config",
                                 dir_ + "/config.json", "--script", dir_ + "/dumps.script", "--seed", "1"},
        env, dir_ + "/game.log");
    ASSERT_TRUE(game_->started());
    window_ = FindGameWindow([this] { return Log(); }, &width_, &height_);
    ASSERT_FALSE(window_.empty()) << "no window appeared; the game said:\n" << Log();
  }

  std::string DumpFile() const { return dir_ + "/dump.json"; }
  std::string Log() const { return Shell("tail -c 4000 " + dir_ + "/game.log"); }
  double Elapsed() const { return std::chrono::duration<double>(Clock::now() - began_).count(); }

  // The newest complete dump (one being written does not parse and is read again a moment later).
  bool Read() {
    std::ifstream in(DumpFile());
    if (!in) return false;
    json d = json::parse(in, nullptr, false);
    if (d.is_discarded() || !d.contains("frame")) return false;
    if (d_.is_object() && d["frame"].get<long>() <= d_["frame"].get<long>()) return false;
    d_ = std::move(d);
    return true;
  }

  // Reads dumps until `ready` holds for one, clearing what a player clears on the way (an
  // interstitial's close button once it shows, the rate prompt the test did not ask for). False,
  // with `what` as the failure, when it does not come within `seconds` or the game is gone.
  bool WaitFor(const std::string& what, const std::function<bool(const json&)>& ready, double seconds = 15) {
    const auto until = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < until && Elapsed() < kRunSeconds) {
      if (!Read()) {
        if (game_->Wait(0) >= 0) {
          ADD_FAILURE() << "the game ended while waiting for " << what << "; it said:\n" << Log();
          return false;
        }
        Sleep(0.02);
        continue;
      }
      // A dump from before the game screen exists lacks its sections: not ready yet.
      if (!d_.contains("screens") || !d_.contains("board") || !d_["screens"].is_object()) continue;
      bool done = false;
      try {
        done = ready(d_);
      } catch (const json::exception& e) {
        last_error_ = e.what();
      }
      if (done) return true;
      if (!allowRate_ && Popups().count("ratePopup") && Widget("RateUsClose")) {
        ++ratePromptsClosed_;
        ClickWidget("RateUsClose");
        continue;
      }
      // An interstitial is closed as soon as it lets itself be; a rewarded clip only once it has paid
      // (closing it earlier would forfeit the reward).
      const std::string card = AdCard(d_);
      const bool paid = d_["board"]["extraTube"].get<bool>();
      if (const json* close = Widget("HouseAdClose"); close && (card == "interstitial" || (card == "rewarded" && paid))) {
        ++adsClosed_;
        ClickRect((*close)["rect"]);
      }
    }
    ADD_FAILURE() << "timed out waiting for " << what << " (at " << Elapsed() << " s); screens: "
                  << (d_.is_object() ? d_["screens"].dump().substr(0, 3000) : "no dump") << "\nboard: "
                  << (d_.is_object() ? d_["board"].dump().substr(0, 2000) : "") << "\nlast error: " << last_error_
                  << "\nthe game said:\n"
                  << Log();
    return false;
  }

  std::set<std::string> Popups() const {
    std::set<std::string> out;
    for (const auto& p : d_["screens"]["popups"]) out.insert(p.get<std::string>());
    return out;
  }

  // A widget drawn on screen now, by its object's name, front canvas first.
  const json* Widget(const std::string& name) const { return Widget(d_, name); }
  static const json* Widget(const json& d, const std::string& name) {
    for (const auto& canvas : d["ui"]["canvases"])
      for (const auto& w : canvas["widgets"])
        if (w.value("name", "") == name) return &w;
    return nullptr;
  }
  bool ButtonReady(const std::string& name) const {
    for (const auto& b : d_["screens"]["buttons"])
      if (b.value("name", "") == name) return b["active"].get<bool>() && b["interactable"].get<bool>();
    const json* w = Widget(name);
    return w && w->value("interactable", true);
  }

  // A click of the real pointer at a point of the game's screen (pixels from the lower-left corner).
  void Click(double x, double y) {
    const int sx = int(std::lround(x)), sy = int(std::lround(height_ - y));
    ASSERT_TRUE(sx >= 0 && sx < width_ && sy >= 0 && sy < height_) << "a click off the window at " << x << "," << y;
    Shell("xdotool mousemove --window " + window_ + " " + std::to_string(sx) + " " + std::to_string(sy) +
          " click 1");
    Sleep(0.03);  // a press and a release the game sees in separate frames at any pace
    ++clicks_;
  }
  void ClickRect(const json& r) { Click(r[0].get<double>() + r[2].get<double>() / 2, r[1].get<double>() + r[3].get<double>() / 2); }
  // A button pressed where the dump says it is drawn (the screens section for the game screen's own).
  void ClickButton(const std::string& name) {
    for (const auto& b : d_["screens"]["buttons"])
      if (b.value("name", "") == name) {
        ASSERT_TRUE(b["active"].get<bool>() && b["interactable"].get<bool>()) << name << " cannot be pressed: " << b;
        return ClickRect(b["rect"]);
      }
    ClickWidget(name);
  }
  void ClickWidget(const std::string& name) {
    const json* w = Widget(name);
    ASSERT_NE(w, nullptr) << name << " is not on the screen; ui: " << d_["ui"].dump().substr(0, 3000);
    ClickRect((*w)["rect"]);
  }
  void ClickTube(int index) {
    const json& t = d_["board"]["tubes"][size_t(index)];
    ASSERT_TRUE(t["rect"].is_array()) << "tube " << index << " has no screen rectangle: " << t;
    ClickRect(t["rect"]);
  }

  const json& Board() const { return d_["board"]; }

  // The house-ad overlay's card: "none", "interstitial" or "rewarded".
  static std::string AdCard(const json& d) {
    const json* overlay = Component(d, "HouseAdsOverlay");
    return overlay ? overlay->value("card", "none") : "none";
  }
  // The tutorial manager's summary in the scene tree (null when there is none).
  static const json* Tutorial(const json& d) { return Component(d, "TutorialManager"); }
  // The first component of this type in the scene tree, as the dump summarises it.
  static const json* Component(const json& d, const std::string& type) {
    std::function<const json*(const json&)> walk = [&](const json& objects) -> const json* {
      for (const auto& o : objects) {
        if (o.contains("components"))
          for (const auto& c : o["components"])
            if (c.value("type", "") == type) return &c;
        if (o.contains("children"))
          if (const json* f = walk(o["children"])) return f;
      }
      return nullptr;
    };
    for (const auto& scene : d["scenes"])
      if (const json* f = walk(scene["objects"])) return f;
    return nullptr;
  }
  static bool LevelTutorial(const json& d) {
    const json* t = Tutorial(d);
    return t && (*t)["levelTutorial"].get<bool>() && (*t)["expectedTube"].get<int>() >= 0;
  }
  static bool HintTutorial(const json& d) {
    const json* t = Tutorial(d);
    return t && (*t)["hintTutorial"].get<bool>();
  }
  // The game screen with nothing over the board: no popup, no ad card, no pour in flight.
  static bool Settled(const json& d) {
    return d["board"]["idle"].get<bool>() && d["screens"]["shown"] == "game" && d["screens"]["popups"].empty() &&
           !Widget(d, "HouseAdCard");
  }
  static size_t History(const json& d) { return d["board"]["undo"].size(); }

  // A tube that takes a tap now: nothing lifted from it, nothing landing in it or still to leave it.
  static bool TubeFree(const json& d, int i) {
    const json& t = d["board"]["tubes"][size_t(i)];
    if (t["busy"].get<bool>() || t["pouring"].get<bool>() || t["landing"].get<int>() > 0 || t["toSend"].get<int>() > 0 ||
        !t["lifted"].empty())
      return false;
    for (const auto& b : t["balls"])
      if (b["state"].get<int>() >= 2) return false;  // lifted (2) or flying (3)
    return true;
  }

  // One pour by two clicks: `from` is lifted, then `to` takes it. Like a quick player, the next pour
  // does not wait for this one's balls to land unless it needs one of the tubes they fly between.
  bool Pour(int from, int to) {
    const size_t before = History(d_);
    if (!WaitFor("tubes " + std::to_string(from) + " and " + std::to_string(to) + " free", [&](const json& d) {
          return d["screens"]["shown"] == "game" && d["screens"]["popups"].empty() && !Widget(d, "HouseAdCard") &&
                 d["board"]["selected"] == -1 && TubeFree(d, from) && TubeFree(d, to);
        }))
      return false;
    ClickTube(from);
    if (!WaitFor("tube " + std::to_string(from) + " lifted",
                 [&](const json& d) { return d["board"]["selected"] == from; }, 5))
      return false;
    ClickTube(to);
    if (!WaitFor("the pour " + std::to_string(from) + " -> " + std::to_string(to), [&](const json& d) {
          return d["board"]["levelCompleted"].get<bool>() || History(d) == before + 1;
        }))
      return false;
    ++pours_;
    return true;
  }
  // Waits until every ball has landed.
  bool Land() { return WaitFor("the board at rest", [](const json& d) { return Settled(d); }); }

  // The board as the solver takes it, and its shortest way to the win.
  std::vector<ExactSolver::Pour> Solve() const {
    std::vector<ExactSolver::Tube> tubes;
    for (const auto& t : Board()["tubes"]) {
      ExactSolver::Tube tube;
      tube.capacity = t["capacity"].get<int>();
      for (const auto& b : t["balls"]) tube.balls.push_back(b["color"].get<int>());
      tubes.push_back(tube);
    }
    ExactSolver::Limits limits;
    limits.timeLimit = std::chrono::milliseconds(10000);
    ExactSolver::Result r = ExactSolver(limits).Solve(tubes);
    EXPECT_TRUE(r.Solved()) << "the solver found no way through level " << Board()["level"] << ": " << r.message;
    return r.pours;
  }

  // Every text of the HUD against the state it stands for, and against the pours this test made.
  void CheckHud(int level, const std::string& when) {
    SCOPED_TRACE("level " + std::to_string(level) + ", " + when);
    const json& hud = d_["screens"]["hud"];
    const json& progress = d_["progress"];
    const json& settings = progress["settings"];
    EXPECT_TRUE(hud["shown"].get<bool>());
    EXPECT_EQ(settings["CurrentLevel"], level);
    EXPECT_EQ(Board()["level"], level);
    EXPECT_EQ(hud["level"], std::to_string(level));
    const int limit = progress["stars"]["maxLevelSteps"].get<int>();
    EXPECT_GT(limit, 0);
    EXPECT_EQ(hud["moves"], std::to_string(pours_) + " / " + std::to_string(limit));
    EXPECT_EQ(progress["stars"]["currentLevelSteps"], pours_);
    EXPECT_EQ(hud["gems"], std::to_string(settings["Gems"].get<int>()));
    const int lives = progress["lives"]["count"].get<int>();
    EXPECT_EQ(hud["lives"], std::to_string(lives) + "/5");
    for (size_t i = 0; i < hud["emptyLifeMarkers"].size(); ++i)
      EXPECT_EQ(hud["emptyLifeMarkers"][i].get<bool>(), int(i) >= lives) << "life slot " << i;
    EXPECT_EQ(hud["livesFull"].get<bool>(), lives == 5);
    if (lives < 5) {
      EXPECT_EQ(hud["livesTimer"], progress["lives"]["shownTimerText"]);
    }
    EXPECT_EQ(hud["undo"], std::to_string(d_["screens"]["UndoActionCount"].get<int>()));
    const int hints = settings["CurrentHintsCount"].get<int>();
    EXPECT_EQ(hud["hints"], std::to_string(hints));
    EXPECT_EQ(hud["hintButton"].get<bool>(), level >= settings["hintTutLvl"].get<int>());
  }

  std::string dir_;
  std::unique_ptr<Child> game_;
  std::string window_;
  int width_ = 0, height_ = 0;
  json d_;
  Clock::time_point began_;
  bool allowRate_ = false;
  int ratePromptsClosed_ = 0, clicks_ = 0, pours_ = 0;
  int adsClosed_ = 0;
  std::string last_error_;

  static void Sleep(double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); }
};

TEST_F(WindowPlaythrough, DISABLED_ChallengeLevelsOneToTwelveByMouse) {
  ASSERT_NO_FATAL_FAILURE(Start());
  // The start screen comes first; the game goes into level 1 by itself once its services answer, or
  // when the play button is pressed.
  ASSERT_TRUE(WaitFor("the start screen or the first level", [](const json& d) {
    return d["loading"]["stage"] == "removed" && (d["screens"]["shown"] == "start" || d["screens"]["shown"] == "game");
  }, 60));
  EXPECT_EQ(d_["progress"]["settings"]["PathTitle"], "Challenge");
  EXPECT_EQ(d_["progress"]["settings"]["MaxLevel"], 1) << "the profile is not fresh";
  if (d_["screens"]["shown"] == "start" && ButtonReady("StartPlayButton")) ClickButton("StartPlayButton");

  bool restarted = false, undone = false, extraTube = false, visitedMenu = false, hinted = false;
  int hintTutorialLevel = 0;
  for (int level = 1; level <= 12; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    pours_ = 0;
    ASSERT_TRUE(WaitFor("level " + std::to_string(level) + " ready", [&](const json& d) {
      return Settled(d) && d["board"]["level"] == level && !d["board"]["tubes"].empty() &&
             !d["board"]["levelCompleted"].get<bool>() && d["board"]["undo"].empty();
    }, 30));
    CheckHud(level, "at the start");
    std::cout << "level " << level << " at " << Elapsed() << " s (game time " << d_["time"]["time"] << " s)" << std::endl;

    // The tutorial's levels (the first four): only its expected tube takes a tap, and it names them in
    // turn. The restart, the extra tube, the undo and the trip to the menu come on the levels after.
    while (LevelTutorial(d_)) {
      const int tube = (*Tutorial(d_))["expectedTube"].get<int>();
      const int step = (*Tutorial(d_))["stepIndex"].get<int>();
      const size_t before = History(d_);
      ClickTube(tube);
      ASSERT_TRUE(WaitFor("the tutorial's step " + std::to_string(step) + " taken", [&](const json& d) {
        const json* t = Tutorial(d);
        const bool moved = t && (*t)["stepIndex"].get<int>() != step;
        return moved && (d["board"]["levelCompleted"].get<bool>() || d["board"]["idle"].get<bool>());
      }));
      if (History(d_) > before) ++pours_;
    }

    // The hint tutorial: the hint button is the only thing to press, then the hinted pour.
    if (!d_["board"]["levelCompleted"].get<bool>() && HintTutorial(d_)) {
      hintTutorialLevel = level;
      ClickButton("HudHintButton");
      ASSERT_TRUE(WaitFor("the hint tutorial's arrows", [](const json& d) {
        return d["screens"]["hintArrows"]["shown"].get<bool>() && d["board"]["idle"].get<bool>();
      }));
      const int from = d_["screens"]["hintArrows"]["from"], to = d_["screens"]["hintArrows"]["to"];
      ASSERT_TRUE(Pour(from, to) && Land());
      EXPECT_FALSE(d_["screens"]["hintArrows"]["shown"].get<bool>()) << "the arrows outlived the hinted pour";
    }

    if (!d_["board"]["levelCompleted"].get<bool>()) {
      std::vector<ExactSolver::Pour> plan = Solve();
      ASSERT_FALSE(plan.empty());

      if (level == 5 && !restarted) {
        // A restart after one pour asks first (the attempt is given up) and starts the board again.
        ASSERT_TRUE(Pour(plan[0].from, plan[0].to) && Land());
        CheckHud(level, "after one pour");
        ClickButton("HudRestartButton");
        ASSERT_TRUE(WaitFor("the restart popup or the board again", [](const json& d) {
          return d["screens"]["popups"].dump().find("restartPopup") != std::string::npos ||
                 (d["board"]["undo"].empty() && d["board"]["idle"].get<bool>());
        }));
        if (Popups().count("restartPopup")) {
          ASSERT_TRUE(WaitFor("the restart popup's confirm button", [this](const json&) {
            return ButtonReady("RestartPopupConfirm");
          }));
          ClickButton("RestartPopupConfirm");
        }
        ASSERT_TRUE(WaitFor("the level started again", [&](const json& d) {
          return Settled(d) && d["board"]["undo"].empty() && d["progress"]["stars"]["currentLevelSteps"] == 0 &&
                 d["board"]["level"] == level;
        }));
        pours_ = 0;
        restarted = true;
        CheckHud(level, "after the restart");
      }

      if (level == 6 && !extraTube) {
        // The placeholder tube comes a moment after the level; its popup offers a clip for a real
        // tube, and the tube is added only once the clip has run to its end.
        ASSERT_TRUE(WaitFor("the placeholder tube", [](const json& d) {
          return d["board"]["placeholder"].is_object() && d["board"]["placeholder"]["rect"].is_array() &&
                 d["board"]["idle"].get<bool>();
        }));
        const size_t tubes = Board()["tubes"].size();
        ClickRect(Board()["placeholder"]["rect"]);
        ASSERT_TRUE(WaitFor("the extra tube popup", [this](const json& d) {
          return d["screens"]["popups"].dump().find("extraTubePopup") != std::string::npos &&
                 ButtonReady("ExtraTubePopupWatch");
        }));
        ClickButton("ExtraTubePopupWatch");
        ASSERT_TRUE(WaitFor("the rewarded clip", [](const json& d) { return AdCard(d) == "rewarded"; }));
        // While the clip runs the tube is not there yet.
        EXPECT_FALSE(Board()["extraTube"].get<bool>());
        ASSERT_TRUE(WaitFor("the clip's end and the tube added", [tubes](const json& d) {
          return d["board"]["extraTube"].get<bool>() && d["board"]["tubes"].size() == tubes + 1 && Settled(d);
        }, 30));
        extraTube = true;
        CheckHud(level, "after the extra tube");
        plan = Solve();
      }

      if (level == 7 && !undone) {
        ASSERT_TRUE(Pour(plan[0].from, plan[0].to) && Land());
        const int undos = d_["screens"]["UndoActionCount"];
        ClickButton("HudUndoButton");
        ASSERT_TRUE(WaitFor("the pour undone", [](const json& d) { return d["board"]["undo"].empty() && Settled(d); }));
        undone = true;
        // An undo is not a move taken back from the counter.
        CheckHud(level, "after the undo");
        EXPECT_LE(d_["screens"]["UndoActionCount"].get<int>(), undos);
      }

      if (level == 8 && !visitedMenu) {
        // Home after a pour asks first; the start screen offers this level again.
        ASSERT_TRUE(Pour(plan[0].from, plan[0].to) && Land());
        ClickButton("HudHomeButton");
        ASSERT_TRUE(WaitFor("the back-to-menu popup or the start screen", [](const json& d) {
          return d["screens"]["popups"].dump().find("backToMenuPopup") != std::string::npos ||
                 d["screens"]["shown"] == "start";
        }));
        if (Popups().count("backToMenuPopup")) {
          ASSERT_TRUE(WaitFor("the popup's leave button", [this](const json&) { return ButtonReady("BackToMenuPopupConfirm"); }));
          ClickButton("BackToMenuPopupConfirm");
        }
        ASSERT_TRUE(WaitFor("the start screen", [this](const json& d) {
          return d["screens"]["shown"] == "start" && ButtonReady("StartPlayButton");
        }));
        const json& hud = d_["screens"]["hud"];
        EXPECT_EQ(hud["playLevel"], "Level " + std::to_string(level));
        EXPECT_EQ(hud["startLives"], std::to_string(d_["progress"]["lives"]["count"].get<int>()));
        EXPECT_EQ(hud["menuGems"], std::to_string(d_["progress"]["settings"]["Gems"].get<int>()));
        ClickButton("StartPlayButton");
        ASSERT_TRUE(WaitFor("the level again from the start screen", [&](const json& d) {
          return Settled(d) && d["board"]["level"] == level && d["board"]["undo"].empty() &&
                 !d["board"]["tubes"].empty();
        }));
        pours_ = 0;
        visitedMenu = true;
        CheckHud(level, "back from the start screen");
        plan = Solve();
      }

      if (level == 11 && !hinted) {
        // A hint the player pays for: the arrows point at a pour, and it is played.
        const int hints = d_["progress"]["settings"]["CurrentHintsCount"];
        ASSERT_GT(hints, 0);
        ClickButton("HudHintButton");
        ASSERT_TRUE(WaitFor("the hint's arrows", [](const json& d) {
          return d["screens"]["hintArrows"]["shown"].get<bool>() && d["board"]["idle"].get<bool>();
        }));
        const int from = d_["screens"]["hintArrows"]["from"], to = d_["screens"]["hintArrows"]["to"];
        ASSERT_TRUE(Pour(from, to) && Land());
        hinted = true;
        EXPECT_EQ(d_["progress"]["settings"]["CurrentHintsCount"], hints - 1);
        CheckHud(level, "after the hint");
        plan = Solve();
      }

      for (const ExactSolver::Pour& p : plan) {
        ASSERT_FALSE(d_["board"]["levelCompleted"].get<bool>()) << "won before the plan's end";
        ASSERT_TRUE(Pour(p.from, p.to));
      }
    }

    // The win screen: its next button, clicked where it is drawn.
    ASSERT_TRUE(WaitFor("the win screen's next button", [this](const json& d) {
      return d["screens"]["shown"] == "win" && Widget("WinNextLevel") && ButtonReady("WinNextLevel");
    }, 30));
    EXPECT_EQ(d_["progress"]["settings"]["MaxLevel"], level + 1);
    {
      // The level's figures stand on the HUD behind the win screen.
      const json& hud = d_["screens"]["hud"];
      EXPECT_EQ(hud["level"], std::to_string(level));
      EXPECT_EQ(hud["moves"], d_["progress"]["stars"]["movesText"]);
      EXPECT_EQ(d_["progress"]["stars"]["currentLevelSteps"], pours_);
    }
    ClickWidget("WinNextLevel");
  }
  ASSERT_TRUE(WaitFor("level 13", [](const json& d) { return Settled(d) && d["board"]["level"] == 13; }, 30));
  pours_ = 0;
  CheckHud(13, "after the twelfth win");
  EXPECT_EQ(hintTutorialLevel, d_["progress"]["settings"]["hintTutLvl"].get<int>());
  EXPECT_TRUE(restarted);
  EXPECT_TRUE(undone);
  EXPECT_TRUE(extraTube);
  EXPECT_TRUE(visitedMenu);
  EXPECT_TRUE(hinted);

  // Ctrl+Q as a player closes the game; the progress is kept.
  Shell("xdotool key --window " + window_ + " ctrl+q");
  EXPECT_EQ(game_->Wait(30), 0) << Log();
  window_.clear();
  std::cout << "played 12 levels in " << Elapsed() << " s with " << clicks_ << " clicks ("
            << ratePromptsClosed_ << " on a rate prompt's close, " << adsClosed_ << " on an ad's)" << std::endl;
}

}  // namespace
