#include "app/GameApp.h"

#include <filesystem>
#include <iostream>

#include "engine/Clock.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/PlayerPrefs.h"
#include "engine/Profile.h"
#include "engine/Random.h"
#include "engine/Resources.h"
#include "engine/SceneManager.h"
#include "engine/Script.h"
#include "engine/StateDump.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "platform/PlatformConfig.h"
#include "scenes/GameSetup.h"

namespace fs = std::filesystem;
using namespace engine;

namespace {
// The frames a headless run lasts when nothing says otherwise: ten seconds of game time.
constexpr int kDefaultHeadlessFrames = 600;
}  // namespace

int GameApp::Run() {
  ScriptCommands::RegisterBuiltins();
  GameSetup::RegisterScriptCommands();
  if (options_.listCommands) {
    for (auto& [name, usage] : ScriptCommands::Usages()) std::cout << usage << '\n';
    return 0;
  }

  // The whole script is checked before anything runs or is stored.
  std::optional<Script> script;
  if (!options_.script.empty()) {
    std::string error;
    script = Script::Load(options_.script, &error);
    if (!script) {
      std::cerr << error << '\n';
      return 2;
    }
  }

  Engine engine;
  if (!SetUp()) return 1;

  HeadlessBackend backend;
  int code = 0;
  if (!options_.headless)
    std::cout << "ballsort: the game has no window yet; running headless (use --script to drive it)" << std::endl;
  if (script) {
    ScriptContext context;
    context.advanceFrames = [&backend](int frames) { backend.RunFrames(frames); };
    context.frameSeconds = backend.frameSeconds;
    ScriptRunner runner(context);
    // The script's frame-time command changes the runner's context; the backend follows it.
    runner.context().advanceFrames = [&backend, &runner](int frames) {
      backend.frameSeconds = runner.context().frameSeconds;
      backend.RunFrames(frames);
    };
    runner.Run(*script);
  } else {
    backend.RunFrames(options_.frames >= 0 ? options_.frames : kDefaultHeadlessFrames);
  }

  engine.Quit();
  if (!options_.dumpState.empty() && !StateDump::WriteFile(options_.dumpState)) code = 1;
  PlayerPrefs::Close();
  return code;
}

bool GameApp::SetUp() {
  Random::InitState(options_.seed.value_or(0));
  Profile::Open(options_.profile.empty() ? Profile::DefaultFolder() : fs::path(options_.profile));

  if (!fs::is_directory(options_.assets))
    Debug::LogError("the assets folder " + options_.assets + " is missing; the game has nothing to show");
  Resources::SetRoot(options_.assets);
  if (!options_.levels.empty()) Resources::SetFolderOverride("levels", options_.levels);
  if (!options_.config.empty()) PlatformConfig::Load(options_.config);
  if (!options_.clock.empty()) Clock::Set(*Clock::Parse(options_.clock));

  GameSetup::RegisterScenes();
  std::string first = GameSetup::FirstScene();
  if (first.empty()) {
    Debug::LogWarning("no scene is in the build list; the run has an empty world");
  } else {
    SceneManager::LoadSceneAsync(first);
  }
  return true;
}
