// The program's command line and script language, run as a player's automation would run them.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/app/ProgramRunner.h"

namespace {

std::string Assets() {
  return std::string(BALLSORT_SOURCE_DIR) + "/assets";
}

// One bad script with the error it must give. The line is counted from 1 within the script text
// alone, because the test puts a line of its own in front.
struct ScriptError {
  const char* script;
  const char* message;  // what the error must say after "FILE:LINE: "
  int line;
};

// The whole script has to be checked before its first command runs. Each case starts with a valid
// log line, so a program that checked line by line would get going and leave a profile or a dump
// behind.
TEST(Automation, BadScriptsStopBeforeAnythingRuns) {
  const ScriptError cases[] = {
      {"frames 2\nteleport 3\n", "unknown command 'teleport'", 2},
      {"frames x\n", "expected a whole number of frames, got 'x'", 1},
      {"frames -1\n", "expected a whole number of frames", 1},
      {"# comment\n\nseconds\n", "wrong number of arguments; usage: seconds S", 3},
      {"frame-time 0\n", "expected seconds between 0 and 10", 1},
      {"clock yesterday\n", "expected a time like 2026-12-22T10:00:00", 1},
      {"frames 1 2\n", "wrong number of arguments", 1},
      {"frames 100000001\n", "expected a whole number of frames, got '100000001' (0 to 100000000)", 1},
      {"seconds 1e9\n", "1e9 seconds are 60000000000 frames of 0.0166667 s; one command runs at most", 1},
      {"frame-time 0.001\nseconds 100001\n", "100001 seconds are 100001000 frames of 0.001 s", 2},
      {"frames 100000000\nframes 100000000\nframes 100000000\nframes 100000000\nframes 100000000\n"
       "frames 100000000\nframes 100000000\nframes 100000000\nframes 100000000\nframes 100000000\n"
       "frames 1\n",
       "the script would run more than 1000000000 frames in all", 11},
      {"log \"never closed\n", "the quote opened at column 5 is not closed", 1},
      {"frames 1 # \"a comment may hold a quote\nlog \"a # in quotes\" \"and one not closed\n",
       "the quote opened at column 21 is not closed", 2},
      {"clock 2263-01-01T00:00:00\n", "'2263-01-01T00:00:00' is outside the clock's range", 1},
      {"clock 1677-09-21T00:12:43Z\n", "'1677-09-21T00:12:43Z' is outside the clock's range", 1},
      {"clock 9999-12-31T23:59:59\n",
       "'9999-12-31T23:59:59' is outside the clock's range (1677-09-21T00:12:44Z to 2262-04-11T23:47:16Z)",
       1},
      {"clock 99999999999\n", "'99999999999' is outside the clock's range", 1},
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
    // The test itself never makes this folder, so finding it would mean that the program had
    // opened its profile before refusing the script.
    EXPECT_FALSE(std::filesystem::exists(dir + "/profile")) << "nothing may be stored";
  }
}

// The sample script goes in on standard input, and two dumps are compared: one the script asks for
// midway and one written at the end of the run.
TEST(Automation, SampleScriptRunsAndTheDumpHoldsWhatItDid) {
  std::string dir = ProgramRunner::MakeTempDir("ballsort-sample");
  std::string text = ProgramRunner::ReadFile(std::string(BALLSORT_SOURCE_DIR) + "/tests/app/sample.script");
  std::string mid = dir + "/mid.json";
  // The placeholder is 11 characters long. If the sample script loses it, find gives npos and
  // replace throws std::out_of_range, which fails the test here.
  text.replace(text.find("${DUMP_MID}"), 11, mid);
  ProgramResult r =
      ProgramRunner::Run({"--headless", "--seed", "7", "--profile", dir + "/profile", "--assets", Assets(),
                          "--script", "-", "--dump-state", dir + "/end.json"},
                         text);
  // Stops the test here, as parsing a dump that was never written would only hide the real error.
  ASSERT_EQ(r.exitCode, 0) << r.output;
  auto end = nlohmann::json::parse(ProgramRunner::ReadFile(dir + "/end.json"));
  auto midDump = nlohmann::json::parse(ProgramRunner::ReadFile(mid));
  EXPECT_EQ(end["frame"], 30 + 50);  // 30 frames, then one second of 0.02 s frames; the last line never ran
  // The same count as at the end: between the dump command and quit no frame runs.
  EXPECT_EQ(midDump["frame"], 80);
  std::vector<std::string> commands;
  for (auto& line : end["script"]) commands.push_back(line["command"]);
  EXPECT_EQ(commands,
            (std::vector<std::string>{"frames", "log", "clock", "frame-time", "seconds", "dump", "quit"}));
  // Entry 4 is the seconds command. Its frame is the count when it started, 30, not the 80 reached
  // when it was done.
  EXPECT_EQ(end["script"][4]["frame"], 30);
  bool said = false;
  for (auto& l : end["log"]) said |= l["text"] == "sample script says hello";
  EXPECT_TRUE(said);
  EXPECT_TRUE(end.contains("scenes"));
}

// Bad options must give exit code 2 and a message naming the bad value. The seed cases surround
// the unsigned 64-bit range: 18446744073709551615 is the largest seed, one more is refused, and so
// are a sign or a hexadecimal prefix even where the number itself would fit.
TEST(Automation, BadCommandLinesExitWithTwo) {
  const struct {
    std::vector<std::string> args;
    const char* message;  // what the program must say
  } cases[] = {
      {{"--no-such-option"}, "--no-such-option"},
      {{"--frames", "lots"}, "--frames"},
      {{"--clock", "noon"}, "not a time: noon"},
      {{"--assets", "/no/such/folder"}, "/no/such/folder"},
      {{"--seed", "-1"}, "--seed: a seed is a whole number from 0 to 18446744073709551615, not -1"},
      {{"--seed", "12345678901234567890123"}, "not 12345678901234567890123"},
      {{"--seed", "18446744073709551616"}, "not 18446744073709551616"},
      {{"--seed", "+7"}, "not +7"},
      {{"--seed", "0x10"}, "not 0x10"},
      {{"--clock", "9999-01-01T00:00:00"},
       "9999-01-01T00:00:00 is outside the clock's range (1677-09-21T00:12:44Z to 2262-04-11T23:47:16Z)"},
      {{"--clock", "1600-01-01T00:00:00"}, "1600-01-01T00:00:00 is outside the clock's range"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    // The valid options go in front, so the bad one is read last; in the --frames case a good
    // value comes first and the later bad one must still be refused. The single frame keeps the
    // run short should a bad value ever be accepted.
    args.insert(args.begin(), {"--headless", "--frames", "1"});
    ProgramResult r = ProgramRunner::Run(args);
    EXPECT_EQ(r.exitCode, 2) << c.args[0] << ": " << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << "got: " << r.output;
  }
  // Listing the commands is a successful run of its own and needs neither a script nor a profile.
  ProgramResult help = ProgramRunner::Run({"--list-commands"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.output.find("frames N"), std::string::npos);
}

// The counterpart of the refused clocks above: these are the first and last seconds accepted,
// together with the largest seed. 1677-09-21T00:12:43Z is refused, and one second later has to
// run.
TEST(Automation, TheEndsOfTheAcceptedRangesRun) {
  std::string dir = ProgramRunner::MakeTempDir("ballsort-ends");
  for (const char* clock : {"2262-04-11T23:47:16Z", "1677-09-21T00:12:44Z"}) {
    // A day at the very end of the clock: the lives read full, a reminder is scheduled for the end of
    // the clock's range rather than past it, and nothing overflows.
    const std::string profile = dir + "/profile-" + std::string(clock).substr(0, 4);
    // Each clock gets its own profile, named after its year, so the second run does not start from
    // times stored centuries away by the first.
    ProgramResult r = ProgramRunner::Run(
        {"--headless", "--seed", "18446744073709551615", "--profile", profile, "--assets", Assets(),
         "--clock", clock, "--script", "-", "--dump-state", dir + "/dump.json"},
        "frames 2\nprogress managers\nprogress max-level 41\nlives lose 5\npause\nresume\nseconds 2\n"
        "pause\nframes 2\n");
    ASSERT_EQ(r.exitCode, 0) << clock << r.output;
    // "runtime error" is how the undefined behaviour sanitizer reports an overflow. By default it
    // lets the program go on, so the exit code alone would not show it.
    EXPECT_EQ(r.output.find("runtime error"), std::string::npos) << r.output;
    auto dump = nlohmann::json::parse(ProgramRunner::ReadFile(dir + "/dump.json"));
    EXPECT_EQ(dump["progress"]["lives"]["count"], 5) << clock;
    EXPECT_EQ(dump["progress"]["lives"]["timerText"], "Full") << clock;
  }
}

// /dev/full opens like a normal file but fails every write with "no space left", so the program
// has to check its writes and not just the opening. Two cases fail in the middle of the script,
// two through options. Each must give exit code 1, where bad input gives 2, and still carry out
// the later log command.
TEST(Automation, APictureOrDumpThatCannotBeWrittenEndsTheRunWithOne) {
  std::string dir = ProgramRunner::MakeTempDir("ballsort-full");
  const struct {
    std::vector<std::string> args;
    const char* script;
    const char* said;
  } cases[] = {
      {{}, "screenshot /dev/full\nlog still running\n", "the picture /dev/full could not be written"},
      {{}, "dump /dev/full\nlog still running\n", "the state dump could not be written to /dev/full"},
      {{"--screenshot", "/dev/full"}, "log still running\n", "the picture /dev/full could not be written"},
      {{"--dump-state", "/dev/full"},
       "log still running\n",
       "the state dump could not be written to /dev/full"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"--headless", "--profile", dir + "/profile", "--assets", Assets(),
                                     "--script",   "-"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ProgramResult r = ProgramRunner::Run(args, c.script);
    EXPECT_EQ(r.exitCode, 1) << c.script << r.output;
    EXPECT_NE(r.output.find(c.said), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("still running"), std::string::npos) << "the run goes on: " << r.output;
  }
  // A picture that can be written still is, and the run ends well.
  ProgramResult ok =
      ProgramRunner::Run({"--headless", "--profile", dir + "/profile", "--assets", Assets(), "--script", "-"},
                         "screenshot " + dir + "/shot.png\n");
  EXPECT_EQ(ok.exitCode, 0) << ok.output;
  // A PNG file starts with the byte 0x89 followed by the letters PNG, hence the offset of 1.
  EXPECT_EQ(ProgramRunner::ReadFile(dir + "/shot.png").substr(1, 3), "PNG");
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
  // The dump lies outside the profile, so a profile that cannot be made must not stop it from
  // being written.
  EXPECT_TRUE(std::filesystem::exists(dir + "/dump.json"));
}

}  // namespace
