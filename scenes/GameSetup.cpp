#include "scenes/GameSetup.h"

#include "board/AutoPlayer.h"
#include "board/GameplayManager.h"
#include "engine/SceneManager.h"
#include "progress/ProgressSetup.h"
#include "scenes/StackScene.h"
#include "services/ServicesSetup.h"
#include "ui/UIManager.h"

// Scenes register here in build-list order as they are written; the program opens the first one.
// Until the loading scene exists the program opens straight onto the board.
void GameSetup::RegisterScenes() {
  StackScene::Register();
}

void GameSetup::RegisterScriptCommands() {
  ProgressSetup::RegisterScriptCommands();
  AutoPlayer::RegisterScriptCommands();
  GameplayManager::RegisterScriptCommands();
  ServicesSetup::RegisterScriptCommands();
  UIManager::RegisterScriptCommands();
}

std::string GameSetup::FirstScene() {
  return engine::SceneManager::sceneCountInBuildSettings() > 0
             ? engine::SceneManager::GetSceneByBuildIndex(0).name
             : std::string();
}
