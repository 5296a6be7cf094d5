// The program's start as a script sees it: the loading screen is up first and takes every tap,
// wait-loaded runs until it has gone (and fails the run when it does not go), and check-labels
// reads every label on the screen with the drawing fonts.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "tests/app/ProgramRunner.h"

namespace {

std::string Assets() {
  return std::string(BALLSORT_SOURCE_DIR) + "/assets";
}

// Parsing runs with exceptions off, so a missing, empty or malformed file gives a discarded value
// here instead of throwing.
nlohmann::json ReadJson(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return nlohmann::json::parse(text.str(), nullptr, false);
}

TEST(LoadingProgram, TheLoadingScreenComesFirstAndGoesOnceTheGameIsReady) {
  const std::string dir = ProgramRunner::MakeTempDir("ballsort-loading");
  // The first dump is taken after two frames and before wait-loaded, so it catches the loading
  // screen still up; the second can only be written once wait-loaded has let the script go on.
  ProgramRunner::WriteFile(dir + "/run.script", "frames 2\ndump " + dir + "/first.json\nwait-loaded\ndump " +
                                                    dir + "/after.json\nquit\n");
  ProgramResult run = ProgramRunner::Run(
      {"--headless", "--profile", dir + "/profile", "--assets", Assets(), "--script", dir + "/run.script"});
  // Fatal, because the dumps read below mean nothing if the script did not get through.
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const nlohmann::json first = ReadJson(dir + "/first.json");
  EXPECT_EQ(first["loading"]["shown"], true);
  EXPECT_EQ(first["loading"]["language"], "English") << "the programs under test run in the C locale";
  const nlohmann::json after = ReadJson(dir + "/after.json");
  // The whole object is compared, so a leftover key such as the "language" seen in the first dump
  // would fail here too.
  EXPECT_EQ(after["loading"], (nlohmann::json{{"shown", false}, {"stage", "removed"}}));
  EXPECT_EQ(after["activeScene"], "Stack");
  EXPECT_NE(run.output.find("interface language: English"), std::string::npos) << run.output;
}

TEST(LoadingProgram, WaitLoadedFailsTheRunWhenTheAppServicesNeverAnswer) {
  const std::string dir = ProgramRunner::MakeTempDir("ballsort-loading-stuck");
  // For this delay to run out within the 120 frames allowed below, each frame would have to last
  // 30 seconds (3600 / 120).
  ProgramRunner::WriteFile(dir + "/config.json", R"({"services": {"dependency_delay_seconds": 3600}})");
  ProgramRunner::WriteFile(dir + "/run.script", "wait-loaded 120\nquit\n");
  ProgramResult run = ProgramRunner::Run({"--headless", "--profile", dir + "/profile", "--assets", Assets(),
                                          "--config", dir + "/config.json", "--script", dir + "/run.script"});
  EXPECT_EQ(run.exitCode, 1) << run.output;
  // The stage in brackets matters: it shows that the start was held up by the delayed services and
  // not at some other step.
  EXPECT_NE(
      run.output.find("wait-loaded: the loading screen is still up after 120 frames (waiting-for-services)"),
      std::string::npos)
      << run.output;
}

TEST(LoadingProgram, CheckLabelsReadsTheDialogsOnBothScreenSizes) {
  for (const char* size : {"540 960", "1080 1920"}) {
    SCOPED_TRACE(size);
    const std::string dir = ProgramRunner::MakeTempDir("ballsort-labels");
    // The size is set before wait-loaded, so both dialogs are opened and measured on a screen that
    // already has it.
    ProgramRunner::WriteFile(dir + "/run.script",
                             std::string("screen-size ") + size +
                                 "\nwait-loaded\nopen privacy-options\nframes 2\ncheck-labels\n"
                                 "open rate-us\nframes 2\ncheck-labels\nquit\n");
    ProgramResult run = ProgramRunner::Run(
        {"--headless", "--profile", dir + "/profile", "--assets", Assets(), "--script", dir + "/run.script"});
    // The exit code covers both dialogs: the text searched for below is found even if only one
    // check printed it, while a finding in either makes the run exit with 1.
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("none clipped, overflowing or missing a glyph"), std::string::npos)
        << run.output;
  }
}

}  // namespace
