#pragma once
// A fresh install for the skin tests: empty in-memory preferences, the real art manifest and the
// scene's templates, a camera, and the skins catalogue object as the scene "Stack" makes it. Tests
// that need the board open the real scene.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "board/GameplayManager.h"
#include "engine/Camera.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/PlayerPrefs.h"
#include "engine/Random.h"
#include "engine/Resources.h"
#include "engine/SceneManager.h"
#include "engine/Sprites.h"
#include "engine/Templates.h"
#include "engine/Time.h"
#include "platform/INotificationService.h"
#include "platform/PlatformConfig.h"
#include "platform/RecordingNotificationService.h"
#include "progress/GameSettings.h"
#include "progress/PlayerPrefsG.h"
#include "scenes/SkinLooks.h"
#include "scenes/StackScene.h"
#include "tests/progress/ProgressFixture.h"
#include "ui/themes/AssetsManager.h"
#include "ui/themes/ThemesManager.h"

class SkinsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetToFreshInstall();
    engine::Random::InitState(5);
    engine::Resources::SetRoot(std::string(BALLSORT_SOURCE_DIR) + "/assets");
    engine::Resources::ClearTexts();
    engine::Resources::ClearFolderOverrides();
    if (!engine::Sprites::Has("tube_set1_dark")) {
      ASSERT_TRUE(engine::Sprites::LoadManifest(engine::Resources::Root() / "art" / "manifest.json"));
    }
    notifications_ = std::make_shared<RecordingNotificationService>();
    INotificationService::SetCurrent(notifications_);
    engine::Time::Reset();
    engine_ = std::make_unique<engine::Engine>();
    StackScene::RegisterTemplates();
  }

  void TearDown() override {
    engine_.reset();
    engine::Input::Reset();
    INotificationService::SetCurrent(nullptr);
    PlatformConfig::Clear();
    PlayerPrefsG::ForgetKeyMaterial();
    engine::PlayerPrefs::OpenInMemory();
  }

  // The camera and the skins object, after their first frame (which applies the background).
  AssetsManager* MakeAssets() {
    engine::GameObject* cam = engine::GameObject::Create("Main Camera");
    cam->tag = "MainCamera";
    camera = cam->AddComponent<engine::Camera>();
    AssetsManager* assets = SkinLooks::BuildAssetsManager();
    Frames(1);
    return assets;
  }

  // The scene "Stack" on a level of the path "Challenge", standing with its placeholder.
  void OpenStack(int level = 5) {
    engine::Input::Install();
    engine::SceneManager::ClearBuildList();
    engine::SceneManager::ResetLoaded();
    StackScene::Register();
    GameSettings::SelectedPathIndex(0);
    GameSettings::MaxLevel(level);
    GameSettings::CurrentLevel(level);
    engine::SceneManager::LoadSceneAsync(StackScene::kName);
    Frames(1);
    // No app services answer here, so the board sets its level up itself (the game screen would
    // wait for them).
    if (GameplayManager* board = gm()) board->startsLevelsItself = true;
    Frames(1);
    engine_->RunSeconds(0.3);
  }
  GameplayManager* gm() const { return GameplayManager::Instance.get(); }

  // The stored status strings, as another run of the game would read them.
  static std::string Stored(const std::string& key) { return PlayerPrefsG::GetString(key, "<none>"); }

  static bool Warned(const std::string& fragment) {
    for (const auto& line : engine::Debug::Captured())
      if (line.level != engine::LogLevel::Info && line.text.find(fragment) != std::string::npos) return true;
    return false;
  }

  void Frames(int n) { engine_->RunFrames(n); }

  template <class T>
  int CountLive() const {
    int n = 0;
    for (const auto& go : engine_->objects())
      if (go && !go->destroyPending() && go->GetComponent<T>()) ++n;
    return n;
  }

  std::unique_ptr<engine::Engine> engine_;
  engine::Camera* camera = nullptr;
  std::shared_ptr<RecordingNotificationService> notifications_;
};
