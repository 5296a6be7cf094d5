#include "scenes/GameSetup.h"

#include "engine/SceneManager.h"
#include "progress/ProgressSetup.h"

// Scenes register here in build-list order as they are written; the program opens the first one.
void GameSetup::RegisterScenes() {}

void GameSetup::RegisterScriptCommands() { ProgressSetup::RegisterScriptCommands(); }

std::string GameSetup::FirstScene() {
  return engine::SceneManager::sceneCountInBuildSettings() > 0 ? engine::SceneManager::GetSceneByBuildIndex(0).name
                                                               : std::string();
}
