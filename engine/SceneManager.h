#pragma once
// Scenes of the build list, known by name and index. Loading and unloading never block the caller:
// the work happens at the end of the current frame, and the returned operation then reads isDone.
// An additive load puts the new scene on top of the loaded ones; a single load first unloads every
// loaded scene (objects kept across loads stay).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Scene.h"

namespace engine {

enum class LoadSceneMode { Single, Additive };

struct AsyncOperation {
  bool isDone = false;
  float progress = 0;
  std::vector<std::function<void()>> completed;
};

class SceneManager {
 public:
  using Builder = std::function<void()>;

  // The build list: scenes get indices in the order they are added. Re-adding a name replaces its builder.
  static int AddToBuildList(const std::string& name, Builder builder);
  static void ClearBuildList();
  static int sceneCountInBuildSettings();

  static std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex, LoadSceneMode mode = LoadSceneMode::Single);
  static std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name,
                                                        LoadSceneMode mode = LoadSceneMode::Single);
  static std::shared_ptr<AsyncOperation> UnloadSceneAsync(int buildIndex);
  static std::shared_ptr<AsyncOperation> UnloadSceneAsync(const std::string& name);

  static Scene GetActiveScene();  // an invalid scene when no engine exists
  static bool SetActiveScene(const Scene& scene);
  static Scene GetSceneByBuildIndex(int buildIndex);
  static Scene GetSceneByName(const std::string& name);
  static int sceneCount();  // loaded scenes of the build list
  static std::vector<Scene> LoadedScenes();

  // Told after a scene finished loading.
  static void AddSceneLoadedListener(std::function<void(Scene, LoadSceneMode)> listener);

  // A new engine starts with nothing loaded.
  static void ResetLoaded();
  // The loaded and queued scenes, to set aside while a nested engine runs and give back after it.
  struct LoadedState {
    std::vector<int> loaded, pending;
  };
  static LoadedState SaveLoaded();
  static void RestoreLoaded(LoadedState state);
};

}  // namespace engine
