// A long seeded run of the whole game scene as the program builds it (start screen, HUD, popups,
// levels page, and whatever else the scene holds: shop, map, win screen) under a clumsy player:
// presses and releases anywhere, two in one frame, presses on random buttons taken from the
// "screens" dump (and on any other button the scene shows), the keys Escape, Ctrl+Z, H and R,
// taps on tubes, rewarded videos watched to their end or closed early, and now and then the solver
// playing a level so that wins (and taps in the two seconds after them) happen. After every frame:
//  - the board's invariants (tests/board/SoakSupport.h);
//  - at most one popup open;
//  - tube input off exactly while a popup that blocks the board is open, the game is paused or the
//    win sequence runs;
//  - nothing granted twice: undos only fall by one or refill to the full allowance, hints only fall
//    by one or refill to the full count, lives move by at most one a frame (the cheat fills them),
//    gems never grow by more than one win pays, and no board holds more than one extra tube;
//  - the screen shown agrees with the board: no board behind the start screen or the levels page,
//    and no game screen without a board, apart from the moment between a win and the next level.
//
// BALLSORT_SOAK_FRAMES sets the length (200000 frames by default), BALLSORT_SOAK_SEED the seed. A
// failure names the frame, what broke and the last things the player did.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <iostream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "board/AutoPlayer.h"
#include "board/InputManager.h"
#include "engine/Input.h"
#include "engine/Localization.h"
#include "engine/Screen.h"
#include "engine/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "platform/ScriptedAdMediation.h"
#include "progress/GameSettings.h"
#include "progress/GemsManager.h"
#include "progress/LivesManager.h"
#include "tests/board/SoakSupport.h"
#include "tests/services/ServicesSceneFixture.h"
#include "ui/UIManager.h"
#include "ui/WinScreenGoal.h"

using engine::KeyCode;
using engine::TouchPhase;
using engine::Vector2;
using nlohmann::json;

namespace {

// The most gems one won level pays: three stars.
constexpr int kMostGemsOfAWin = 3 * WinScreenGoal::kGemsPerStar;

// What the counters were after the last frame.
struct Counters {
  int undos = 0;
  int hints = 0;
  int lives = 0;
  int gems = 0;
};

}  // namespace

class GameScreenSoakTest : public ServicesSceneFixture {
 protected:
  // The random player may have chosen another language on the start screen.
  void TearDown() override {
    ServicesSceneFixture::TearDown();
    engine::Localization::SetSelectedLocale("en");
  }
  std::mt19937 rng;

  int Uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
  bool Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rng) < p; }
  UIManager* ui() const { return UIManager::Instance.get(); }

  Vector2 AnyPoint() {
    return {float(Uniform(0, engine::Screen::width() - 1)), float(Uniform(0, engine::Screen::height() - 1))};
  }
  Vector2 TubePoint() {
    if (!gm() || TubeCount() == 0) return AnyPoint();
    const Vector2 p = AutoPlayer::TubeScreenPoint(Uniform(0, TubeCount() - 1)).value_or(AnyPoint());
    return {p.x + float(Uniform(-20, 20)), p.y + float(Uniform(-60, 60))};
  }
  // The middle of a random button the screen shows: from the dump's list, or any other of the scene.
  Vector2 ButtonPoint() {
    std::vector<Vector2> centres;
    if (Chance(0.7)) {
      const json screens = ui()->DumpState();
      for (const json& b : screens["buttons"])
        if (b["active"].get<bool>() && b.contains("rect"))
          centres.push_back({b["rect"][0].get<float>() + b["rect"][2].get<float>() / 2,
                             b["rect"][1].get<float>() + b["rect"][3].get<float>() / 2});
    } else {
      for (const auto& go : engine_->objects()) {
        if (!go || go->destroyPending() || !go->activeInHierarchy()) continue;
        auto* button = go->GetComponent<engine::Button>();
        auto* rt = dynamic_cast<engine::RectTransform*>(go->transform());
        if (button && rt) centres.push_back(rt->GetScreenRect().center());
      }
    }
    if (centres.empty()) return AnyPoint();
    return centres[size_t(Uniform(0, int(centres.size()) - 1))];
  }
  Vector2 SomePoint() {
    const int kind = Uniform(0, 9);
    if (kind < 4) return ButtonPoint();
    if (kind < 8) return TubePoint();
    return AnyPoint();
  }

  // The last things the player did, for the message of a failure.
  std::deque<std::string> recent;
  long frameNow = 0;
  void Note(const std::string& what, Vector2 p = {-1, -1}) {
    std::ostringstream line;
    line << "f" << frameNow << " " << what;
    if (p.x >= 0) {
      engine::GameObject* over = engine::EventSystem::RaycastTop(p);
      line << " at (" << int(p.x) << "," << int(p.y) << ") over " << (over ? over->name : "the board");
    }
    recent.push_back(line.str());
    if (recent.size() > 12) recent.pop_front();
  }
  std::string Recent() const {
    std::string out;
    for (const auto& r : recent) out += "\n  " + r;
    return out;
  }

  ScriptedAdMediation* Ads() { return services->As<ScriptedAdMediation>(); }

  // The popups of the game screen that are open.
  std::vector<std::string> OpenPopups() const {
    std::vector<std::string> open;
    const json screens = ui()->DumpState();
    for (const json& p : screens["popups"]) open.push_back(p.get<std::string>());
    return open;
  }
  static bool IsOpen(const engine::Ref<engine::GameObject>& popup) { return popup && popup->activeSelf(); }
  int OpenCount(bool* blocking) const {
    UIManager* u = ui();
    int n = 0;
    *blocking = false;
    for (const auto* p : {&u->GetMoreLivePopup, &u->extraTubePopup, &u->backToMenuPopup, &u->restartPopup,
                          &u->undoPopup, &u->hintsPopup, &u->extraHintsPopup, &u->NoInternetPopup})
      if (IsOpen(*p)) ++n, *blocking = true;
    // The rate prompt leaves the tube input as it is.
    if (IsOpen(u->ratePopup)) ++n;
    return n;
  }

  static int Lives() {
    LivesManager* lives = LivesManager::instance.get();
    return lives ? lives->GetCurrentLiveCount() : -1;
  }
  Counters Now() const {
    return {ui()->UndoActionCount, GameSettings::CurrentHintsCount(), Lives(), GemsManager::Gems()};
  }

  // Everything the game screen promises, after a frame; an empty text when all holds.
  std::string CheckScreens(const Counters& before, bool cheatFilled, int* emptyGameFrames) {
    std::ostringstream bad;
    UIManager* u = ui();
    const std::string shown = u->ScreenShown();
    bool blocking = false;
    const int open = OpenCount(&blocking);
    if (open > 1) {
      bad << open << " popups open:";
      for (const auto& p : OpenPopups()) bad << " " << p;
      bad << "; ";
    }

    const int tubes = gm() ? TubeCount() : 0;
    if ((shown == "start" || shown == "levels") && (tubes > 0 || (gm() && gm()->maskedTube)))
      bad << "a board of " << tubes << " tubes stands behind the " << shown << " screen; ";
    // The game screen with no board: only between a win and the next level (its timed call runs the
    // frame after the board is cleared).
    *emptyGameFrames = shown == "game" && tubes == 0 ? *emptyGameFrames + 1 : 0;
    if (*emptyGameFrames > 2) bad << "the game screen shows no board; ";

    if (shown == "game" && tubes > 0 && InputManager::instance) {
      const bool paused = engine::Time::timeScale == 0;
      const bool winning = gm()->levelCompleted || u->inGameButtonsDisabled;
      const bool wantOn = !(blocking || paused || winning);
      if (InputManager::instance->_isActive != wantOn)
        bad << "tube input " << (InputManager::instance->_isActive ? "on" : "off") << " with"
            << (blocking ? " a popup open" : " no popup") << (paused ? ", paused" : "")
            << (winning ? ", the win running" : "") << "; ";
    }
    if (bad.tellp() > 0) {
      bad << "popups:";
      for (const auto& p : OpenPopups()) bad << " " << p;
    }

    const Counters now = Now();
    const int fullUndos = GameSettings::MaxUndoActionCount;
    if (now.undos != before.undos && now.undos != before.undos - 1 && now.undos != fullUndos)
      bad << "undos went from " << before.undos << " to " << now.undos << "; ";
    if (now.undos < 0 || now.undos > fullUndos) bad << "undos at " << now.undos << "; ";
    const int fullHints = GameSettings::MaxHintsCount;
    if (now.hints != before.hints && now.hints != before.hints - 1 && now.hints != fullHints)
      bad << "hints went from " << before.hints << " to " << now.hints << "; ";
    if (now.lives < 0 || now.lives > GameSettings::MaxLivesCount) bad << "lives at " << now.lives << "; ";
    if (std::abs(now.lives - before.lives) > 1 && !(cheatFilled && now.lives == GameSettings::MaxLivesCount))
      bad << "lives went from " << before.lives << " to " << now.lives << "; ";
    if (now.gems < 0) bad << "gems at " << now.gems << "; ";
    if (now.gems - before.gems > kMostGemsOfAWin)
      bad << "gems went from " << before.gems << " to " << now.gems << " in one frame; ";

    if (gm() && tubes > int(gm()->CurrentLevel.stackBalls.size()) + 1)
      bad << tubes << " tubes on a level of " << gm()->CurrentLevel.stackBalls.size() << "; ";
    return bad.str();
  }
};

TEST_F(GameScreenSoakTest, RandomTapsOnEveryScreenKeepTheBoardTheScreensAndTheCountersConsistent) {
  const long totalFrames = soak::EnvNumber("BALLSORT_SOAK_FRAMES", 200000);
  rng.seed(uint32_t(soak::EnvNumber("BALLSORT_SOAK_SEED", 20270105)));
  // A player well past the beginner levels, so lives are at stake and the confirmations ask.
  GameSettings::MaxLevel(40);
  // The hint tutorial, once due, locks every tube until the hint button is pressed; this player has
  // played it, so the random taps and the solver's plays reach the board.
  GameSettings::IsPlayedHintsTut(true);
  Open(0, 40, 40);
  ASSERT_NE(ui(), nullptr);
  ASSERT_NE(gm(), nullptr);
  ASSERT_EQ(ui()->ScreenShown(), "game");
  ScriptedAdMediation* ads = Ads();
  ASSERT_NE(ads, nullptr);

  struct Finger {
    int id = 0;
    Vector2 at;
  };
  std::vector<Finger> down;
  Counters before = Now();
  int emptyGameFrames = 0;
  int adFrames = 0;
  engine::GameObject* solverObject = nullptr;
  AutoPlayer* solver = nullptr;
  long solverUntil = 0;
  int wins = 0, popupsSeen = 0, rewards = 0, startScreens = 0;
  bool sawPopup = false, sawStart = false;
  const KeyCode keys[] = {KeyCode::Escape, KeyCode::Z, KeyCode::H, KeyCode::R};
  std::vector<KeyCode> keysDown;

  for (long frame = 0; frame < totalFrames; ++frame) {
    frameNow = frame;
    for (KeyCode k : keysDown) engine::Input::InjectKey(k, false);
    keysDown.clear();

    // A full-screen ad covers everything until it is watched to its end or closed.
    if (ads->showingFormat() != AdFormat::None) {
      if (++adFrames > Uniform(20, 300)) {
        const bool watched = Chance(0.7);
        if (ads->showingFormat() == AdFormat::Rewarded && watched) ++rewards;
        Note(watched ? "video watched" : "video closed");
        ads->FinishShow(watched);
        adFrames = 0;
      }
    } else {
      adFrames = 0;
      // Now and then the solver plays a level; the clumsy player goes on around it, less often.
      if (!solver && ui()->ScreenShown() == "game" && TubeCount() > 0 && Chance(0.005)) {
        solverObject = engine::GameObject::Create("SoakSolver");
        solver = solverObject->AddComponent<AutoPlayer>();
        solver->levelsToPlay = 1;
        solver->quitWhenDone = false;
        solverUntil = frame + 3000;
        Note("solver starts");
      }
      // While the solver plays the clumsy player keeps almost still: an undo or a hint key of theirs
      // (the keys act on the board) would spoil the solver's plan, and no level would be won.
      const double busy = solver && !solver->finished() ? 0.01 : 1.0;
      const int action = Uniform(0, 99);
      if (!Chance(busy)) {
      } else if (action < 14 && down.size() < 2) {
        // A press (a finger, or the mouse when no finger is down).
        const Vector2 p = SomePoint();
        const int id = down.empty() ? 1 : 2;
        engine::Input::InjectTouch(id, TouchPhase::Began, p);
        Note("press " + std::to_string(id), p);
        down.push_back({id, p});
      } else if (action < 30 && !down.empty()) {
        const size_t k = size_t(Uniform(0, int(down.size()) - 1));
        const Vector2 p = Chance(0.7) ? down[k].at : SomePoint();
        if (p.x != down[k].at.x || p.y != down[k].at.y)
          engine::Input::InjectTouch(down[k].id, TouchPhase::Moved, p);
        engine::Input::InjectTouch(down[k].id, TouchPhase::Ended, p);
        Note("release " + std::to_string(down[k].id), p);
        down.erase(down.begin() + long(k));
      } else if (action < 40 && down.empty()) {
        // A whole tap in one frame, or two on two places at once.
        const int taps = Chance(0.4) ? 2 : 1;
        for (int t = 0; t < taps; ++t) {
          const Vector2 p = t == 0 ? SomePoint() : ButtonPoint();
          engine::Input::InjectTouch(3 + t, TouchPhase::Began, p);
          engine::Input::InjectTouch(3 + t, TouchPhase::Ended, p);
          Note("tap", p);
        }
      } else if (action < 43 && down.empty()) {
        const Vector2 p = SomePoint();
        engine::Input::InjectMouseButton(0, true, p);
        engine::Input::InjectMouseButton(0, false, p);
        Note("click", p);
      } else if (action < 46) {
        const KeyCode key = keys[Uniform(0, 3)];
        if (key == KeyCode::Z) {
          engine::Input::InjectKey(KeyCode::LeftControl, true);
          keysDown.push_back(KeyCode::LeftControl);
        }
        engine::Input::InjectKey(key, true);
        Note("key " + std::to_string(int(key)));
        keysDown.push_back(key);
      }
    }

    const bool won = gm() && gm()->levelCompleted;
    const std::string cheatBefore = ui()->chaetInput;
    Frames(1);
    if (gm() && !won && gm()->levelCompleted) ++wins;
    const bool cheatFilled = ui()->chaetInput == UIManager::password && ui()->chaetInput != cheatBefore;

    if (solver && (solver->finished() || frame > solverUntil)) {
      engine::Destroy(solverObject);
      solverObject = nullptr;
      solver = nullptr;
    }

    if (gm()) {
      // The walk for stray balls and tubes goes over the whole scene (the levels map alone holds
      // thousands of widgets): every tenth frame; the other invariants are checked every frame.
      const std::string problem = soak::Check(*gm(), *engine_, frame % 10 == 0);
      ASSERT_TRUE(problem.empty()) << "frame " << frame << ", level " << GameSettings::CurrentLevel() << ": "
                                   << problem << Recent();
    }
    const std::string problem = CheckScreens(before, cheatFilled, &emptyGameFrames);
    ASSERT_TRUE(problem.empty()) << "frame " << frame << ", screen " << ui()->ScreenShown() << ", level "
                                 << GameSettings::CurrentLevel() << ": " << problem << Recent();
    before = Now();

    bool blocking = false;
    const bool popupNow = OpenCount(&blocking) > 0;
    if (popupNow && !sawPopup) ++popupsSeen;
    sawPopup = popupNow;
    const bool startNow = ui()->ScreenShown() == "start";
    if (startNow && !sawStart) ++startScreens;
    sawStart = startNow;
  }
  RecordProperty("wins", wins);
  RecordProperty("popups", popupsSeen);
  RecordProperty("rewards", rewards);
  RecordProperty("startScreens", startScreens);
  std::cout << "soak: " << totalFrames << " frames, " << wins << " wins, " << popupsSeen << " popups, "
            << rewards << " rewards, " << startScreens << " returns to the start screen\n";
  // A run this long that never won, never opened a popup or never left the level tested little.
  if (totalFrames >= 20000) {
    EXPECT_GT(wins, 0);
    EXPECT_GT(popupsSeen, 0);
    EXPECT_GT(startScreens, 0);
  }
}
