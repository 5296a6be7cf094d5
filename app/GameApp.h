#pragma once
// The program around the game: sets up the engine, the profile, the assets and the platform layer,
// opens the first scene and runs the frame loop headless or in a window, with an optional script.
#include <filesystem>
#include <string>

#include "app/CommandLine.h"

class GameApp {
 public:
  explicit GameApp(CommandLine options) : options_(std::move(options)) {}
  int Run();

 private:
  // Chooses the assets folder: --assets, else the first place AssetsFolder finds.
  void FindAssets();
  void SetUp();
  // --deliver-notifications: runs without the engine, so a timer can start it while the game is closed.
  int DeliverNotifications();
  CommandLine options_;
  std::filesystem::path assets_;
  std::string assetsProblem_;  // logged once the profile's log is open
};
