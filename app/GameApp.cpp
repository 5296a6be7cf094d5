#include "app/GameApp.h"

#include <filesystem>
#include <iostream>

#include "app/AssetsFolder.h"
#include "app/ProfileNotice.h"
#include "app/SetAsideRestore.h"
#include "board/AutoPlayer.h"
#include "engine/Clock.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Localization.h"
#include "engine/PlayerPrefs.h"
#include "engine/Profile.h"
#include "engine/Random.h"
#include "engine/Resources.h"
#include "engine/SceneManager.h"
#include "engine/Script.h"
#include "engine/StateDump.h"
#include "engine/Time.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/backend/sdl/LabelCheck.h"
#include "engine/backend/sdl/Screenshot.h"
#include "engine/backend/sdl/WindowBackend.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "platform/DesktopNotifier.h"
#include "platform/HouseAds.h"
#include "platform/INotificationService.h"
#include "platform/LocalNotificationService.h"
#include "platform/PlatformConfig.h"
#include "platform/PlatformServices.h"
#include "progress/LanguagesMapping.h"
#include "scenes/GameSetup.h"
#include "scenes/PlayWiring.h"
#include "ui/Loading.h"
#include "services/HouseAdsOverlay.h"

namespace fs = std::filesystem;
using namespace engine;

namespace {
// The frames a headless run lasts when nothing says otherwise: ten seconds of game time.
constexpr int kDefaultHeadlessFrames = 600;
// How long the window tells that the profile is in use before it closes: five seconds.
constexpr int kInUseMessageFrames = 300;
}  // namespace

int GameApp::Run() {
  if (options_.deliverNotifications) return DeliverNotifications();
  if (options_.restoreSetAside) return SetAsideRestore::Run(options_);
  ScriptCommands::RegisterBuiltins();
  Input::RegisterScriptCommands();
  EventSystem::RegisterScriptCommands();
  Screenshot::RegisterScriptCommands();
  LabelCheck::RegisterScriptCommands();
  GameSetup::RegisterScriptCommands();
  Loading::RegisterScriptCommands();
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

  FindAssets();
  Engine engine;
  // The window comes first: without a display nothing else is started or stored.
  WindowBackend window;
  if (!options_.headless) {
    std::string why;
    WindowBackend::Options look;
    look.icon = assets_ / "art" / "balls" / "ball_set1_blue.svg";  // the game's own ball
    if (!window.Open(look, &why)) {
      std::cerr
          << "ballsort: no window can be opened: " << why << ".\n"
          << "To run without a display, add --headless (for example: ballsort --headless --script FILE)."
          << std::endl;
      return 3;
    }
  }
  SetUp();
  if (Profile::InUse()) {
    // Two copies on one profile would each write over the other's progress.
    std::cerr << "ballsort: " << Profile::InUseMessage() << std::endl;
    if (window.isOpen()) {
      // Nothing of the profile is read, the player's language among it: the device's is spoken.
      Resources::SetRoot(assets_);
      Localization::SetSelectedLocale(int(languages::GuessFromDevice()));
      const StringTable table = Localization::GetTable("Map");
      ProfileNotice::ShowMessage(
          Profile::OtherProcess() > 0
              ? StringTable::Format(
                    table.GetEntry("ProfileInUseProcess")
                        .value_or("This profile is in use by another copy of the game (process "
                                  "{0}).\n\nClose it first."),
                    {std::to_string(Profile::OtherProcess())})
              : table.GetEntry("ProfileInUse")
                    .value_or("This profile is in use by another copy of the game.\n\nClose it first."));
      window.RunFrames(kInUseMessageFrames, 1.0 / 60.0);
    }
    return 1;
  }

  // --autoplay: the solver plays through the touch input until it has won the levels or is stuck.
  Ref<AutoPlayer> autoPlayer;
  if (options_.autoplay > 0) {
    GameObject* go = GameObject::Create("AutoPlayer");
    DontDestroyOnLoad(go);
    AutoPlayer* player = go->AddComponent<AutoPlayer>();
    player->levelsToPlay = options_.autoplay;
    // An interstitial over the board is closed as soon as its close button is there, as a player
    // would; a rewarded clip is watched to its end (closing it would forfeit the reward).
    player->whileBlocked = [] {
      PlatformServices* services = PlatformServices::Current();
      HouseAds* ads = services ? services->houseAds() : nullptr;
      const HouseAds::Showing* shown = ads ? ads->showing() : nullptr;
      if (!shown || shown->format != AdFormat::Interstitial || !shown->done()) return;
      GameObject* close = GameObject::Find(HouseAdsOverlay::kCloseButtonName);
      auto* button = close ? close->GetComponent<Button>() : nullptr;
      if (button && button->IsInteractable()) button->Press();
    };
    PlayWiring::GuideAutoPlayer(*player);
    autoPlayer = player;
  }

  HeadlessBackend backend;
  int code = 0;
  if (script) {
    ScriptRunner runner(ScriptContext{});
    runner.context().frameSeconds = backend.frameSeconds;
    // The script's frame-time command changes the runner's context; the backend follows it.
    runner.context().advanceFrames = [&backend, &runner, &window](int frames) {
      backend.frameSeconds = runner.context().frameSeconds;
      if (window.isOpen()) {
        window.RunFrames(frames, backend.frameSeconds);
      } else {
        backend.RunFrames(frames);
      }
    };
    runner.Run(*script);
    if (runner.context().failed) code = 1;  // a picture or dump the script asked for was not written
  } else if (window.isOpen()) {
    // The player's game: it runs until the window is closed (or for --frames, at the pace of real time).
    if (options_.frames >= 0) {
      window.RunFrames(options_.frames, backend.frameSeconds);
    } else {
      window.Run();
    }
  } else if (autoPlayer) {
    // The autoplay ends the run itself; a level it cannot finish in time stops it as well.
    backend.RunFrames(options_.frames >= 0 ? options_.frames
                                           : autoPlayer->maxFramesPerLevel * (options_.autoplay + 1));
  } else {
    backend.RunFrames(options_.frames >= 0 ? options_.frames : kDefaultHeadlessFrames);
  }
  if (AutoPlayer* player = autoPlayer.get()) {
    if (player->succeeded()) {
      std::cout << "ballsort: autoplay won " << player->levelsWon << " levels" << std::endl;
    } else {
      std::cerr << "ballsort: autoplay stopped after winning " << player->levelsWon << " of "
                << player->levelsToPlay << " levels"
                << (player->failure.empty() ? std::string() : ": " + player->failure) << std::endl;
      code = 1;
    }
  }

  if (!options_.screenshot.empty() && !Screenshot::Save(options_.screenshot)) code = 1;
  if (!engine.quitRequested()) engine.Quit();
  if (!options_.dumpState.empty() && !StateDump::WriteFile(options_.dumpState)) code = 1;
  // The services go before the preferences close: the analytics queue writes what is pending.
  PlatformServices::SetCurrent(nullptr);
  // Changes that could not be stored are lost now: the log said so, the exit code says so too.
  if (!PlayerPrefs::Close()) code = 1;
  INotificationService::SetCurrent(nullptr);
  return code;
}

int GameApp::DeliverNotifications() {
  const fs::path folder = options_.profile.empty() ? Profile::DefaultFolder() : fs::path(options_.profile);
  const fs::path file = LocalNotificationService::FileIn(folder);
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) {
    std::cout << "ballsort: no notifications are scheduled in " << folder.string() << std::endl;
    return 0;
  }
  Profile::SetFolder(folder);
  Debug::SetLogFile(Profile::LogFile());
  if (!options_.clock.empty()) Clock::Set(*Clock::Parse(options_.clock));
  LocalNotificationService service(file);
  service.SetIconFolder(fs::path(options_.assets) / "notifications");
  service.SetDesktop(DesktopNotifier());
  const LocalNotificationService::Delivery delivery = service.DeliverDue(Clock::Now());
  std::cout << "ballsort: " << delivery.shown << " notification(s) shown";
  if (const int waiting = delivery.failed - delivery.givenUp)
    std::cout << ", " << waiting << " could not be shown and stay scheduled";
  if (delivery.givenUp)
    std::cout << ", " << delivery.givenUp << " could not be shown for the third time and are given up";
  std::cout << std::endl;
  return delivery.failed ? 1 : 0;
}

void GameApp::FindAssets() {
  if (!options_.assets.empty()) {
    assets_ = options_.assets;
    if (!AssetsFolder::Holds(assets_))
      assetsProblem_ = "the assets folder " + options_.assets +
                       " holds no art/manifest.json: is it the game's assets folder?";
    return;
  }
  const AssetsFolder lookup(BALLSORT_DATA_FROM_PROGRAM, BALLSORT_INSTALLED_DATA);
  const fs::path program = AssetsFolder::ProgramPath(options_.program);
  if (std::optional<fs::path> found = lookup.Find(program)) {
    assets_ = *found;
    return;
  }
  std::string places;
  for (const fs::path& p : lookup.Candidates(program)) places += (places.empty() ? "" : ", ") + p.string();
  assetsProblem_ = "no assets folder found (looked in " + places +
                   "); the game has nothing to show: give one with --assets DIR";
  assets_ = lookup.Candidates(program).front();
}

void GameApp::SetUp() {
  Random::InitState(options_.seed.value_or(0));
  Profile::Open(options_.profile.empty() ? Profile::DefaultFolder() : fs::path(options_.profile));
  if (Profile::InUse()) return;  // nothing of the profile is touched

  if (!assetsProblem_.empty()) {
    Debug::LogError(assetsProblem_);
  } else {
    Debug::Log("assets folder: " + assets_.string());
  }
  Resources::SetRoot(assets_);
  if (!options_.levels.empty()) Resources::SetFolderOverride("levels", options_.levels);
  if (!options_.config.empty()) PlatformConfig::Load(options_.config);
  if (!options_.clock.empty()) Clock::Set(*Clock::Parse(options_.clock));
  ProfileNotice::Install();  // after the settings: they hold the store's key material

  // The outside services as the settings file chooses them, moved along once a frame on real time
  // (an ad's countdown does not stop when the game's time is scaled).
  PlatformServices::Options services;
  services.profileFolder = Profile::IsWritable() ? Profile::Folder() : fs::path();
  services.random = [] { return double(Random::value()); };
  services.headless = options_.headless;
  std::shared_ptr<PlatformServices> platform = PlatformServices::FromConfig(services);
  platform->RegisterDumpSection();
  PlatformServices::SetCurrent(platform);
  Engine::Current().AddFrameHook(FramePhase::EndOfFrame, [] {
    if (PlatformServices* current = PlatformServices::Current()) current->Update(Time::unscaledDeltaTime);
  });

  // Notifications are kept in the profile (in memory when it cannot be written, which the profile has
  // already reported); headless runs never show them on the desktop.
  auto notifications = std::make_shared<LocalNotificationService>(
      Profile::IsWritable() ? LocalNotificationService::FileIn(Profile::Folder())
                            : LocalNotificationService::kInMemory);
  notifications->SetIconFolder(Resources::Root() / "notifications");
  if (!options_.headless) notifications->SetDesktop(DesktopNotifier());
  INotificationService::SetCurrent(notifications);
  Engine::Current().AddFrameHook(FramePhase::EndOfFrame,
                                 [notifications] { notifications->DeliverDueIfAny(Clock::Now()); });

  // A window keeps its frames smooth; a headless run waits for hint answers so it plays the same way
  // every time.
  PlayWiring::answersOnNextFrame = options_.headless;
  GameSetup::RegisterScenes();
  std::string first = GameSetup::FirstScene();
  if (first.empty()) {
    Debug::LogWarning("no scene is in the build list; the run has an empty world");
  } else {
    SceneManager::LoadSceneAsync(first);
  }
}
