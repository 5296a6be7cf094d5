// The script runner's record of what it ran stays small however long the script is.
#include "engine/Script.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/Time.h"

namespace {

using engine::Script;
using engine::ScriptContext;
using engine::ScriptRunner;

// The record and the frame count are static and shared by all runners, so SetUp clears both;
// otherwise the line, frame and size checks would depend on the test that ran before.
class ScriptRecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Debug::SetEcho(false);
    // The scripts below use the built-in commands frames and log, so these are registered before
    // anything is parsed.
    engine::ScriptCommands::RegisterBuiltins();
    ScriptRunner::ClearRecord();
    engine::Time::frameCount = 0;
  }
  void TearDown() override { engine::Debug::ClearCaptured(); }

  // Runs the script on a clock of frames that only counts.
  void Run(const std::string& text) {
    std::string error;
    const auto script = Script::Parse(text, "long.script", &error);
    ASSERT_TRUE(script) << error;
    ScriptContext context;
    // Advancing only adds to the counter and no engine frame is run, which keeps a million frames
    // cheap.
    context.advanceFrames = [](int n) { engine::Time::frameCount += n; };
    ScriptRunner runner(context);
    runner.Run(*script);
  }

  engine::Engine engine;
};

TEST_F(ScriptRecordTest, AMillionFramesOfOneRepeatedCommandAreOneEntry) {
  std::string text;
  for (int i = 0; i < 200'000; ++i) text += "frames 5\n";
  Run(text);
  EXPECT_EQ(engine::Time::frameCount, 1'000'000);
  const nlohmann::json record = ScriptRunner::RecordJson();
  ASSERT_EQ(record.size(), 1u);
  EXPECT_EQ(record[0]["command"], "frames");
  EXPECT_EQ(record[0]["line"], 1);
  EXPECT_EQ(record[0]["frame"], 0);
  EXPECT_EQ(record[0]["repeat"], 200'000);
  EXPECT_EQ(record[0]["lastLine"], 200'000);
  // An entry holds the frame at which its command began: 199,999 earlier commands of 5 frames give
  // 999,995, not 1,000,000.
  EXPECT_EQ(record[0]["lastFrame"], 999'995);
  EXPECT_LT(record.dump().size(), 200u);
}

TEST_F(ScriptRecordTest, CommandsThatNeverRepeatStopGrowingTheRecordAtItsCap) {
  std::string text;
  // Two alternating commands never repeat back to back, so nothing merges. The 20,000 rounds make
  // 40,000 commands: 10,000 get an entry, and one closing entry sums up the other 30,000.
  for (int i = 0; i < 20'000; ++i) text += "frames 1\nlog step\n";
  Run(text);
  const nlohmann::json record = ScriptRunner::RecordJson();
  ASSERT_EQ(record.size(), 10'001u);
  EXPECT_EQ(record[9'999]["line"], 10'000);
  EXPECT_EQ(record.back()["omitted"], 30'000);
  EXPECT_EQ(record.back()["firstLine"], 10'001);
  EXPECT_EQ(record.back()["lastLine"], 40'000);
  const size_t size = record.dump().size();
  EXPECT_LT(size, 1u << 20);

  // Twice the script, the same record.
  ScriptRunner::ClearRecord();
  engine::Time::frameCount = 0;
  Run(text + text);
  EXPECT_EQ(ScriptRunner::RecordJson().size(), 10'001u);
  // The doubled script changes the numbers in the closing entry, so a few bytes of difference are
  // allowed.
  EXPECT_LE(ScriptRunner::RecordJson().dump().size(), size + 20);
}

}  // namespace
