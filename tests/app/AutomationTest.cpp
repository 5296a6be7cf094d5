// The program's command line and script language, run as a player's automation would run them.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/app/ProgramRunner.h"

namespace {

std::string Assets() { return std::string(BALLSORT_SOURCE_DIR) + "/assets"; }

struct ScriptError {
  const char* script;
  const char* message;  // what the error must say after "FILE:LINE: "
  int line;
};

TEST(Automation, BadScriptsStopBeforeAnythingRuns) {
  const ScriptError cases[] = {
      {"frames 2\nteleport 3\n", "unknown command 'teleport'", 2},
      {"frames x\n", "expected a whole number of frames, got 'x'", 1},
      {"frames -1\n", "expected a whole number of frames", 1},
      {"# comment\n\nseconds\n", "wrong number of arguments; usage: seconds S", 3},
      {"frame-time 0\n", "expected seconds between 0 and 10", 1},
      {"clock yesterday\n", "expected a time like 2026-12-22T10:00:00", 1},
      {"frames 1 2\n", "wrong number of arguments", 1},
  };
  for (const ScriptError& c : cases) {
    std::string dir = ProgramRunner::MakeTempDir("ballsort-script");
    std::string script = dir + "/bad.script";
    ProgramRunner::WriteFile(script, std::string("log must not run\n") + c.script);
    ProgramResult r = ProgramRunner::Run({"--headless", "--profile", dir + "/profile", "--assets", Assets(),
                                          "--script", script, "--dump-state", dir + "/dump.json"});
    EXPECT_EQ(r.exitCode, 2) << c.script << r.output;
    std::string where = script + ":" + std::to_string(c.line + 1) + ": ";
    EXPECT_NE(r.output.find(where + c.message), std::string::npos) << "got: " << r.output;
    EXPECT_FALSE(std::filesystem::exists(dir + "/dump.json")) << "nothing may run";
    EXPECT_FALSE(std::filesystem::exists(dir + "/profile")) << "nothing may be stored";
  }
}

TEST(Automation, SampleScriptRunsAndTheDumpHoldsWhatItDid) {
  std::string dir = ProgramRunner::MakeTempDir("ballsort-sample");
  std::string text = ProgramRunner::ReadFile(std::string(BALLSORT_SOURCE_DIR) + "/tests/app/sample.script");
  std::string mid = dir + "/mid.json";
  text.replace(text.find("${DUMP_MID}"), 11, mid);
  ProgramResult r = ProgramRunner::Run({"--headless", "--seed", "7", "--profile", dir + "/profile", "--assets",
                                        Assets(), "--script", "-", "--dump-state", dir + "/end.json"},
                                       text);
  ASSERT_EQ(r.exitCode, 0) << r.output;
  auto end = nlohmann::json::parse(ProgramRunner::ReadFile(dir + "/end.json"));
  auto midDump = nlohmann::json::parse(ProgramRunner::ReadFile(mid));
  EXPECT_EQ(end["frame"], 30 + 50);  // 30 frames, then one second of 0.02 s frames; the last line never ran
  EXPECT_EQ(midDump["frame"], 80);
  std::vector<std::string> commands;
  for (auto& line : end["script"]) commands.push_back(line["command"]);
  EXPECT_EQ(commands, (std::vector<std::string>{"frames", "log", "clock", "frame-time", "seconds", "dump", "quit"}));
  EXPECT_EQ(end["script"][4]["frame"], 30);
  bool said = false;
  for (auto& l : end["log"]) said |= l["text"] == "sample script says hello";
  EXPECT_TRUE(said);
  EXPECT_TRUE(end.contains("scenes"));
}

TEST(Automation, BadCommandLinesExitWithTwo) {
  for (std::vector<std::string> args : {std::vector<std::string>{"--no-such-option"},
                                        std::vector<std::string>{"--frames", "lots"},
                                        std::vector<std::string>{"--clock", "noon"},
                                        std::vector<std::string>{"--assets", "/no/such/folder"}}) {
    ProgramResult r = ProgramRunner::Run(args);
    EXPECT_EQ(r.exitCode, 2) << args[0] << ": " << r.output;
  }
  ProgramResult help = ProgramRunner::Run({"--list-commands"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.output.find("frames N"), std::string::npos);
}

TEST(Automation, UnwritableProfileGivesOneLineAndTheRunGoesOn) {
  std::string dir = ProgramRunner::MakeTempDir("ballsort-ro");
  ProgramRunner::WriteFile(dir + "/file", "x");
  // A profile "folder" below a plain file can never be made, whoever runs the test.
  ProgramResult r = ProgramRunner::Run({"--headless", "--frames", "3", "--profile", dir + "/file/profile",
                                        "--assets", Assets(), "--dump-state", dir + "/dump.json"});
  // The run goes on; what it changed cannot be stored, and the exit code says so.
  EXPECT_EQ(r.exitCode, 1) << r.output;
  EXPECT_NE(r.output.find("could not be saved"), std::string::npos) << r.output;
  EXPECT_TRUE(std::filesystem::exists(dir + "/dump.json"));
}

}  // namespace
