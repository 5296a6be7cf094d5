#pragma once
// Where the game meets the program: the scenes of the build list, in order, and the script commands
// and state-dump sections of the game's subsystems. The program calls both once at start-up.
#include <string>

class GameSetup {
 public:
  static void RegisterScenes();
  static void RegisterScriptCommands();
  // The first scene the program opens.
  static std::string FirstScene();
};
