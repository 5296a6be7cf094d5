#pragma once
// The program around the game: sets up the engine, the profile, the assets and the platform layer,
// opens the first scene and runs the frame loop headless or in a window, with an optional script.
#include "app/CommandLine.h"

class GameApp {
 public:
  explicit GameApp(CommandLine options) : options_(std::move(options)) {}
  int Run();

 private:
  void SetUp();
  // --deliver-notifications: runs without the engine, so a timer can start it while the game is closed.
  int DeliverNotifications();
  CommandLine options_;
};
