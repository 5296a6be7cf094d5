/*
 * Declares the options to CLI11, which writes the parsed values straight into the members of
 * CommandLine. Checks attached to the options reject bad values during the parse, so the code that
 * reads the members later can rely on their form. The result is an exit code when the program
 * should stop, or nothing when it should go on.
 */
#include "app/CommandLine.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cstdint>
#include <iostream>

#include "engine/Clock.h"

std::optional<int> CommandLine::Parse(int argc, char** argv) {
  if (argc > 0) program = argv[0];
  CLI::App app{"ballsort: a colour-sorting puzzle game"};
  app.add_flag("--headless", headless, "Run without a window (virtual clock, no display needed)");
  app.add_option("--profile", profile, "Folder of the player's profile (preferences, log)");
  // Without the option the seed stays unset, which GameApp::SetUp turns into 0.
  app.add_option("--seed", seed, "Seed of the random generator (0 to 18446744073709551615)")
      ->check([](const std::string& v) -> std::string {
        // Digits only: a sign or a number past 64 bits would otherwise wrap to some other seed.
        uint64_t parsed = 0;
        const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), parsed);
        // from_chars stops at the first character it cannot use, so 12abc parses as 12; comparing
        // the end pointer with the end of the text is what rejects it.
        if (!v.empty() && ec == std::errc() && end == v.data() + v.size() &&
            v.find_first_not_of("0123456789") == std::string::npos)
          return "";
        return "a seed is a whole number from 0 to 18446744073709551615, not " + v;
      });
  app.add_option("--assets", assets,
                 "Folder of the game's assets (default: assets/ beside the program, else the install's "
                 "share/ballsort)")
      ->check(CLI::ExistingDirectory);
  app.add_option("--levels", levels, "Folder of level files used instead of the assets' ones")
      ->check(CLI::ExistingDirectory);
  app.add_option("--config", config, "Settings file of the platform layer (JSON)")->check(CLI::ExistingFile);
  app.add_option("--script", script, "Automation script to run (- for standard input)");
  app.add_option("--dump-state", dumpState, "Write the state dump (JSON) to this file at the end");
  app.add_option("--clock", clock,
                 "Start with the wall clock set (2026-12-22T10:00:00, ...Z, or epoch seconds)")
      ->check([](const std::string& v) -> std::string {
        bool outOfRange = false;
        // GameApp dereferences Clock::Parse() of this text without testing it, so a time that does
        // not parse has to be refused here.
        if (engine::Clock::Parse(v, &outOfRange)) return "";
        if (!outOfRange) return "not a time: " + v;
        return v + " is outside the clock's range (" + std::string(engine::Clock::kRangeText) + ")";
      });
  app.add_option("--screenshot", screenshot, "Save a picture of the last frame (PNG)");
  // The range applies to a value that was given. The default of -1 is left alone and means no
  // length was chosen, while 0 is a real request for no frames.
  app.add_option("--frames", frames, "Headless: frames to run when there is no script")
      ->check(CLI::Range(0, 100000000));
  app.add_option("--autoplay", autoplay, "Let the solver play this many levels")
      ->check(CLI::Range(0, 100000));
  app.add_flag("--list-commands", listCommands, "List the script commands and exit");
  app.add_flag("--deliver-notifications", deliverNotifications,
               "Show the profile's notifications that are due on the desktop and exit (for a timer)");
  app.add_flag("--restore-set-aside", restoreSetAside,
               "Put back the profile's set-aside entries that pass their check with the store's key "
               "material, and exit");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // Asking for help also arrives as a ParseError; exit() prints the text and returns 0 for it.
    // Other codes become 2, the code GameApp::Run also uses for a script that does not load.
    int code = app.exit(e);
    return code == 0 ? 0 : 2;
  }
  return std::nullopt;
}
