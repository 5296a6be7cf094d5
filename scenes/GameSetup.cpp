#include "scenes/GameSetup.h"

#include "board/AutoPlayer.h"
#include "board/GameplayManager.h"
#include "engine/SceneManager.h"
#include "progress/ProgressSetup.h"
#include "scenes/LoadingScene.h"
#include "scenes/StackScene.h"
#include "services/ServicesSetup.h"
#include "ui/ShopHandler.h"
#include "ui/SolverHelper.h"
#include "ui/UIManager.h"

// Scenes register here in build-list order; the program opens the first one. The loading scene is
// first: it loads "Stack" on top of itself and removes itself (by build index 0) once the game is ready.
void GameSetup::RegisterScenes() {
  LoadingScene::Register();
  StackScene::Register();
}

void GameSetup::RegisterScriptCommands() {
  ProgressSetup::RegisterScriptCommands();
  AutoPlayer::RegisterScriptCommands();
  GameplayManager::RegisterScriptCommands();
  ServicesSetup::RegisterScriptCommands();
  UIManager::RegisterScriptCommands();
  SolverHelper::RegisterScriptCommands();
  ShopHandler::RegisterScriptCommands();
}

std::string GameSetup::FirstScene() {
  return engine::SceneManager::sceneCountInBuildSettings() > 0
             ? engine::SceneManager::GetSceneByBuildIndex(0).name
             : std::string();
}
