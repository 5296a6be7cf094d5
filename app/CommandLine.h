#pragma once
// The program's options. Parse() prints its own message for a bad command line.
#include <optional>
#include <string>

struct CommandLine {
  bool headless = false;
  std::string profile;  // empty: the default profile folder
  std::optional<unsigned long long> seed;
  std::string program;     // argv[0]
  std::string assets;      // empty: found beside the program or in the install (see AssetsFolder)
  std::string levels;      // another folder of level files
  std::string config;      // the settings file of the platform layer
  std::string script;      // a script file, or "-" for standard input
  std::string dumpState;   // where to write the state dump at the end
  std::string clock;       // a fixed wall clock to start from
  std::string screenshot;  // a picture of the last frame
  int frames = -1;         // headless run length when there is no script
  int autoplay = 0;        // levels the solver plays through taps
  bool listCommands = false;
  bool deliverNotifications = false;  // show the profile's due notifications and exit
  bool restoreSetAside = false;       // put the profile's set-aside entries back and exit

  // Returns the exit code to leave with when the program should stop now (help, bad options).
  std::optional<int> Parse(int argc, char** argv);
};
