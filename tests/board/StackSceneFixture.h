#pragma once
// The game scene "Stack" on a fresh install: in-memory preferences, a fixed wall clock, a seeded
// random generator, the real assets (or a level catalogue given in memory), and the automation's
// script commands, so a test drives the board exactly as a player (or a script) does.
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "board/AutoPlayer.h"
#include "board/BallBehaviour.h"
#include "board/GameplayManager.h"
#include "board/InputManager.h"
#include "board/StackObject.h"
#include "engine/Clock.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/PlayerPrefs.h"
#include "engine/Random.h"
#include "engine/Resources.h"
#include "engine/SceneManager.h"
#include "engine/Script.h"
#include "engine/StateDump.h"
#include "engine/Time.h"
#include "platform/INotificationService.h"
#include "platform/PlatformConfig.h"
#include "platform/PlatformServices.h"
#include "platform/RecordingNotificationService.h"
#include "progress/GameSettings.h"
#include "progress/LivesManager.h"
#include "progress/PlayerPrefsG.h"
#include "progress/StarsManager.h"
#include "scenes/StackScene.h"
#include "ui/TutorialManager.h"
#include "tests/progress/ProgressFixture.h"

class StackSceneFixture : public ::testing::Test {
 protected:
  static constexpr const char* kStart = "2026-12-22T10:00:00";

  void SetUp() override {
    ResetToFreshInstall();
    engine::Clock::Set(*engine::Clock::Parse(kStart));
    engine::Random::InitState(1);
    notifications_ = std::make_shared<RecordingNotificationService>();
    INotificationService::SetCurrent(notifications_);
    engine::Resources::SetRoot(std::string(BALLSORT_SOURCE_DIR) + "/assets");
    engine::Resources::ClearTexts();
    engine::Resources::ClearFolderOverrides();
    engine::Time::Reset();
    engine_ = std::make_unique<engine::Engine>();
    engine::Input::Install();
    engine::SceneManager::ClearBuildList();
    engine::SceneManager::ResetLoaded();
    StackScene::Register();
    engine::ScriptCommands::RegisterBuiltins();
    engine::Input::RegisterScriptCommands();
    AutoPlayer::RegisterScriptCommands();
  }

  void TearDown() override {
    engine_.reset();
    engine::Input::Reset();
    engine::Resources::ClearTexts();
    INotificationService::SetCurrent(nullptr);
    engine::Clock::UseSystem();
    PlatformConfig::Clear();
    PlayerPrefsG::ForgetKeyMaterial();
    engine::PlayerPrefs::OpenInMemory();
  }

  // The path's level lines, in memory, in place of its resource.
  static void UseLevels(const std::string& resource, const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\n";
    engine::Resources::AddText(resource, text);
  }

  // Opens the scene on `level` of `path` (the highest level reached is at least that level) and runs
  // until the board stands, placeholder included.
  // A player past the hint tutorial's level has played it (it locks every tube until the hint
  // button is pressed); a test of that tutorial sets the flag itself after opening.
  void Open(int path = 0, int level = 1, int maxLevel = -1) {
    GameSettings::SelectedPathIndex(path);
    GameSettings::MaxLevel(maxLevel < 0 ? level : maxLevel);
    GameSettings::CurrentLevel(level);
    if (GameSettings::MaxLevel() > GameSettings::hintTutLvl) GameSettings::IsPlayedHintsTut(true);
    BuildScene();
    ASSERT_NE(gm(), nullptr);
    Frames(1);  // its first frame sets up the current level (or the services answer)
    Seconds(0.2);
  }

  // Loads the scene and runs the frame that builds it. The game screen loads the first level once the
  // app services answer; without services (the board's own tests) nothing would answer, so the board
  // runs its level flow itself, as it does without a game screen: the current level on its first
  // frame and the next one after a win. The board's own tests play the bare board, without the
  // tutorial of the first levels (keepTutorial keeps it).
  void BuildScene() {
    engine::SceneManager::LoadSceneAsync(StackScene::kName);
    Frames(1);  // the scene is built at the end of this frame
    if (gm() && !PlatformServices::Current()) {
      gm()->startsLevelsItself = true;
      if (!keepTutorial)
        if (TutorialManager* tutorial = TutorialManager::instance.get())
          engine::Engine::Current().DestroyImmediate(tutorial->gameObject());
    }
  }
  bool keepTutorial = false;

  GameplayManager* gm() const { return GameplayManager::Instance.get(); }
  StackObject* Tube(int i) const { return gm()->stacks.at(i).get(); }
  int TubeCount() const { return int(gm()->stacks.size()); }

  void Frames(int n) { engine_->RunFrames(n); }
  void Seconds(double s) { engine_->RunSeconds(s); }

  // Runs script lines as the program's --script does; fails the test on a line that does not check.
  void Run(const std::string& lines) {
    std::string error;
    auto script = engine::Script::Parse(lines, "test", &error);
    ASSERT_TRUE(script) << error;
    engine::ScriptContext context;
    context.advanceFrames = [this](int frames) { engine_->RunFrames(frames); };
    engine::ScriptRunner(context).Run(*script);
  }
  // A tap on tube i through the touch input, then frames until every pour has landed.
  void Tap(int i) {
    Run("tube " + std::to_string(i));
    Settle();
  }
  void Settle(int maxFrames = 600) {
    for (int k = 0; k < maxFrames && !Idle(); ++k) Frames(1);
  }
  bool Idle() const {
    for (const auto& tube : gm()->stacks)
      if (tube && (tube->isBusy || tube->lockers > 0 || tube->CanMoveBalls)) return false;
    return !(InputManager::instance && InputManager::instance->isBusy());
  }

  // Colours of tube i, bottom first.
  std::vector<int> Colors(int i) const {
    std::vector<int> out;
    for (const auto& ball : Tube(i)->balls) out.push_back(int(ball->BallColor));
    return out;
  }
  std::vector<std::vector<int>> Board() const {
    std::vector<std::vector<int>> out;
    for (int i = 0; i < TubeCount(); ++i) out.push_back(Colors(i));
    return out;
  }
  std::vector<int> LiftedColors(int i) const {
    std::vector<int> out;
    for (const auto& ball : Tube(i)->SelectedBalls) out.push_back(int(ball->BallColor));
    return out;
  }
  std::vector<std::vector<int>> History() const {
    std::vector<std::vector<int>> out;
    for (const auto& m : gm()->LevelMovementActionMappings)
      out.push_back({gm()->IndexOfStack(m.MoveFrom.get()), gm()->IndexOfStack(m.MoveTo.get()), m.BallsCount});
    return out;
  }
  nlohmann::json Dump() const { return gm()->DumpBoard(); }

  // Live objects that carry this component, pooled ones included.
  template <class T>
  int CountLive() const {
    int n = 0;
    for (const auto& go : engine_->objects())
      if (go && !go->destroyPending() && go->GetComponent<T>()) ++n;
    return n;
  }
  int ObjectCount() const {
    int n = 0;
    for (const auto& go : engine_->objects())
      if (go && !go->destroyPending()) ++n;
    return n;
  }

  std::unique_ptr<engine::Engine> engine_;
  std::shared_ptr<RecordingNotificationService> notifications_;
};
