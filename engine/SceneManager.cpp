/*
 * Keeps the list of scenes that can be built and carries out their loads and unloads.
 * LoadSceneAsync and UnloadSceneAsync check a request at once and return null when they refuse it;
 * otherwise they hand the work to the engine through QueueEndOfFrame and return an operation that
 * Done completes later. A scene's position in the build list is its handle, and the shared loaded
 * and pending lists hold those positions. They can change before queued work runs, so that work
 * looks at the loaded list again.
 */
#include "engine/SceneManager.h"

#include <algorithm>

#include "engine/Debug.h"
#include "engine/Engine.h"

namespace engine {

namespace {
struct BuildEntry {
  std::string name;
  SceneManager::Builder builder;
};
struct SceneState {
  std::vector<BuildEntry> buildList;
  std::vector<int> loaded;   // build indices, in load order
  std::vector<int> pending;  // queued loads not yet done, so a second request is refused
  std::vector<std::function<void(Scene, LoadSceneMode)>> listeners;
};
SceneState& S() {
  static SceneState s;
  return s;
}
// An index outside the build list gives an invalid Scene. isLoaded is a snapshot taken now and
// does not follow later loads or unloads.
Scene Make(int index) {
  Scene sc;
  if (index < 0 || index >= int(S().buildList.size())) return sc;
  sc.handle = index;
  sc.name = S().buildList[index].name;
  sc.isLoaded = std::find(S().loaded.begin(), S().loaded.end(), index) != S().loaded.end();
  return sc;
}
std::shared_ptr<AsyncOperation> Done(std::shared_ptr<AsyncOperation> op) {
  // The flags are set before the callbacks run, so a callback sees a finished operation.
  op->isDone = true;
  op->progress = 1;
  // Looping over a copy lets a callback add to completed without disturbing the loop; one added
  // that way is not called in this pass.
  auto callbacks = op->completed;
  for (auto& cb : callbacks) cb();
  return op;
}
}  // namespace

int SceneManager::AddToBuildList(const std::string& name, Builder builder) {
  for (size_t i = 0; i < S().buildList.size(); ++i)
    if (S().buildList[i].name == name) {
      // Replacing the builder in place keeps the index, so handles already given out still mean
      // the same scene.
      S().buildList[i].builder = std::move(builder);
      return int(i);
    }
  S().buildList.push_back({name, std::move(builder)});
  return int(S().buildList.size()) - 1;
}

void SceneManager::ClearBuildList() {
  S().buildList.clear();
  S().listeners.clear();
  // The loaded and pending entries are indices into the list just emptied, so they must go with
  // it.
  ResetLoaded();
}

int SceneManager::sceneCountInBuildSettings() { return int(S().buildList.size()); }

// Only the bookkeeping is emptied; no scene objects are destroyed here.
void SceneManager::ResetLoaded() {
  S().loaded.clear();
  S().pending.clear();
}

// The build list and listeners are not part of the saved state, so the saved indices make sense
// only with the same build list.
SceneManager::LoadedState SceneManager::SaveLoaded() { return {S().loaded, S().pending}; }

void SceneManager::RestoreLoaded(LoadedState state) {
  S().loaded = std::move(state.loaded);
  S().pending = std::move(state.pending);
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(int index, LoadSceneMode mode) {
  auto op = std::make_shared<AsyncOperation>();
  if (index < 0 || index >= int(S().buildList.size())) {
    Debug::LogError("Scene with build index " + std::to_string(index) + " couldn't be loaded because it is not in the build list");
    return nullptr;
  }
  auto& pend = S().pending;
  // Only a load still waiting is refused here. A scene that is already loaded passes, because a
  // Single load may rebuild it.
  if (std::find(pend.begin(), pend.end(), index) != pend.end()) {
    Debug::LogWarning("Scene '" + S().buildList[index].name + "' is already being loaded");
    return nullptr;
  }
  pend.push_back(index);
  Engine::Current().QueueEndOfFrame([index, mode, op] {
    Engine& e = Engine::Current();
    auto& pending = S().pending;
    // Taken off the list before the builder, listeners and callbacks run, so they can request this
    // same scene again.
    pending.erase(std::remove(pending.begin(), pending.end(), index), pending.end());
    if (mode == LoadSceneMode::Single) {
      // The copy keeps this loop valid even if destroying objects leads to a change in the loaded
      // list. Objects in kDontDestroyOnLoadScene are not touched, which is how they outlive a
      // Single load.
      for (int h : std::vector<int>(S().loaded)) e.DestroySceneObjects(h);
      e.DestroySceneObjects(kUntitledScene);
      S().loaded.clear();
    } else if (std::find(S().loaded.begin(), S().loaded.end(), index) != S().loaded.end()) {
      // A second copy of a loaded scene would duplicate its managers; the game never wants that.
      Debug::LogWarning("Scene '" + S().buildList[index].name + "' is already loaded");
      // The operation still completes, so a caller waiting on it is not left hanging, but the
      // scene-loaded listeners are not told.
      Done(op);
      return;
    }
    // The scene is listed as loaded before its builder runs, so the builder already finds it
    // loaded. An additive load leaves the active scene alone unless that is still the untitled
    // one.
    S().loaded.push_back(index);
    if (mode == LoadSceneMode::Single || e.activeScene() == kUntitledScene) e.SetActiveScene(index);
    e.SetBuildingScene(index);
    {
      // The braces end this scope as soon as the builder returns, before the listeners hear of the
      // scene.
      ConstructionScope scope;
      S().buildList[index].builder();
    }
    e.SetBuildingScene(kNoScene);
    Scene scene = Make(index);
    // A listener registered by another listener goes into the original list and is first called
    // for the next load.
    auto listeners = S().listeners;
    for (auto& l : listeners) l(scene, mode);
    Done(op);
  });
  return op;
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(const std::string& name, LoadSceneMode mode) {
  Scene s = GetSceneByName(name);
  if (!s.IsValid()) {
    Debug::LogError("Scene '" + name + "' couldn't be loaded because it has not been added to the build list");
    return nullptr;
  }
  return LoadSceneAsync(s.handle, mode);
}

std::shared_ptr<AsyncOperation> SceneManager::UnloadSceneAsync(int index) {
  // A load that is still queued is not in this list yet, so its scene cannot be unloaded.
  auto& loaded = S().loaded;
  if (std::find(loaded.begin(), loaded.end(), index) == loaded.end()) {
    Debug::LogError("Unloading the scene with build index " + std::to_string(index) + " failed: it is not loaded");
    return nullptr;
  }
  auto op = std::make_shared<AsyncOperation>();
  Engine::Current().QueueEndOfFrame([index, op] {
    Engine& e = Engine::Current();
    auto& l = S().loaded;
    // Two unload requests for one scene can both be accepted before either runs; the second then
    // finds it gone and just completes.
    if (std::find(l.begin(), l.end(), index) == l.end()) return (void)Done(op);
    e.DestroySceneObjects(index);
    l.erase(std::remove(l.begin(), l.end(), index), l.end());
    // The index is erased first, so front() cannot be the scene just unloaded. With 0, 2 and 3
    // loaded in that order and 2 active, unloading 2 makes 0 active.
    if (e.activeScene() == index) e.SetActiveScene(l.empty() ? kUntitledScene : l.front());
    Done(op);
  });
  return op;
}

std::shared_ptr<AsyncOperation> SceneManager::UnloadSceneAsync(const std::string& name) {
  Scene s = GetSceneByName(name);
  if (!s.IsValid()) {
    Debug::LogError("Unloading the scene '" + name + "' failed: it is not in the build list");
    return nullptr;
  }
  return UnloadSceneAsync(s.handle);
}

Scene SceneManager::GetActiveScene() {
  if (!Engine::Exists()) return {};
  int h = Engine::Current().activeScene();
  // Negative handles such as kUntitledScene have no build-list entry and Make would report them as
  // invalid, so their Scene is filled in by hand, without a name.
  if (h >= 0) return Make(h);
  Scene s;
  s.handle = h;
  s.isLoaded = true;
  return s;
}

bool SceneManager::SetActiveScene(const Scene& scene) {
  auto& l = S().loaded;
  // The loaded list decides, not the isLoaded copy inside the argument, which may be out of date.
  if (std::find(l.begin(), l.end(), scene.handle) == l.end()) return false;
  Engine::Current().SetActiveScene(scene.handle);
  return true;
}

Scene SceneManager::GetSceneByBuildIndex(int index) { return Make(index); }

// The scene found need not be loaded; AddToBuildList keeps names unique, so there is at most one
// match.
Scene SceneManager::GetSceneByName(const std::string& name) {
  for (size_t i = 0; i < S().buildList.size(); ++i)
    if (S().buildList[i].name == name) return Make(int(i));
  return {};
}

int SceneManager::sceneCount() { return int(S().loaded.size()); }

std::vector<Scene> SceneManager::LoadedScenes() {
  std::vector<Scene> out;
  for (int h : S().loaded) out.push_back(Make(h));
  return out;
}

// Listeners stay registered until ClearBuildList; ResetLoaded leaves them in place.
void SceneManager::AddSceneLoadedListener(std::function<void(Scene, LoadSceneMode)> listener) {
  S().listeners.push_back(std::move(listener));
}

}  // namespace engine
