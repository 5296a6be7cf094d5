// Product analytics, attribution and the social service all write into the one analytics queue,
// each event tagged with its service; tokens reach the queue's upload and nothing else.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/Debug.h"
#include "platform/AnalyticsQueue.h"
#include "platform/LocalAttribution.h"
#include "platform/LocalProductAnalytics.h"
#include "platform/LocalSocial.h"
#include "platform/ScriptedProductAnalytics.h"
#include "platform/ScriptedSocial.h"
#include "platform/ServiceRecorder.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Each test gets a temp folder of its own as root, so the queue files counted by a test can only
// come from the queue that this test made.
class LocalEventServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Debug::SetEcho(false);
    // mkdtemp writes the unique ending over the six X in place, so the template has to be a
    // writable string. root is set only once the folder exists.
    std::string tmpl = (fs::temp_directory_path() / "ballsort-events-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    root = tmpl;
  }
  void TearDown() override {
    // The error_code form keeps a cleanup problem from throwing out of TearDown.
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  // Parses every .jsonl line in the queue's folder. Lines keep their order within a file, but the
  // order of files is unspecified, so comparing by index relies on the events lying in one file.
  std::vector<json> Lines() const {
    std::vector<json> out;
    for (const auto& e : fs::directory_iterator(AnalyticsQueue::FolderIn(root))) {
      if (e.path().extension() != ".jsonl") continue;
      std::ifstream in(e.path());
      for (std::string line; std::getline(in, line);) out.push_back(json::parse(line));
    }
    return out;
  }
  fs::path root;
};

TEST_F(LocalEventServicesTest, EachEventIsTaggedWithItsService) {
  ServiceRecorder recorder;
  AnalyticsQueue queue(AnalyticsQueue::FolderIn(root), AnalyticsQueue::Settings{}, nullptr);
  LocalProductAnalytics product(&queue, &recorder);
  LocalAttribution attribution(&queue, &recorder);
  LocalSocial social(false, &queue, &recorder);

  bool started = false;
  product.Initialize(
      "production", [&] { started = true; }, nullptr);
  // Initialize only stores the callbacks; a caller that never reaches Update never hears the
  // answer.
  EXPECT_FALSE(started) << "the answer comes from Update";
  product.Update(0.016);
  EXPECT_TRUE(started);
  product.LevelStart("level 7 quit", 7);
  product.LevelComplete("level 6 pass", 6, {{"moves", 14}, {"total-tries", 2}, {"playTime", 51}});
  attribution.TrackEvent("ab12cd");
  attribution.TrackEvent("");  // an empty token sends nothing
  social.ActivateApp();        // not started yet: not taken
  bool socialDone = false;
  social.Init([&] { socialDone = true; }, nullptr);
  social.Update(0.016);
  EXPECT_TRUE(socialDone);
  EXPECT_TRUE(social.IsInitialized());
  social.ActivateApp();

  const auto lines = Lines();
  // Two product events, one attribution event and one activation. The empty token and the
  // activation before Init left no line, otherwise the indexes below would shift.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0]["service"], "product-analytics");
  EXPECT_EQ(lines[0]["name"], "level_start");
  EXPECT_EQ(lines[0]["params"]["level_name"], "level 7 quit");
  EXPECT_EQ(lines[0]["params"]["environment"], "production");
  EXPECT_EQ(lines[1]["name"], "level_complete");
  EXPECT_EQ(lines[1]["params"]["playTime"], 51);
  EXPECT_EQ(lines[2]["service"], "attribution");
  EXPECT_EQ(lines[2]["params"]["token"], "ab12cd");
  EXPECT_EQ(lines[3]["service"], "social");
  EXPECT_EQ(lines[3]["name"], "activate_app");

  // The recorder sees the tracking call too, but shows only the token's length: "ab12cd" becomes 6
  // characters.
  const std::string dump = recorder.Dump().dump();
  EXPECT_EQ(dump.find("ab12cd"), std::string::npos) << "tokens stay out of the dump";
  EXPECT_NE(dump.find("<hidden, 6 characters>"), std::string::npos);
}

TEST_F(LocalEventServicesTest, ASocialStartThatFailsTakesNoActivations) {
  AnalyticsQueue queue(AnalyticsQueue::FolderIn(root), AnalyticsQueue::Settings{}, nullptr);
  // The first argument makes the start fail. The done callback still runs then, so only
  // IsInitialized tells a failed start from a good one.
  LocalSocial social(true, &queue, nullptr);
  bool done = false;
  social.Init([&] { done = true; }, nullptr);
  social.Update(0.016);
  EXPECT_TRUE(done);
  EXPECT_FALSE(social.IsInitialized());
  social.ActivateApp();
  // A last sequence number of 0 means that the queue never numbered an event, which also covers
  // events not yet written out.
  EXPECT_EQ(queue.lastSeq(), 0u);
}

TEST(ScriptedEventServicesTest, ScriptedStartsFailAndScreensCoverTheGame) {
  ScriptedProductAnalytics product;
  // Set before Initialize, so that Update answers through the error callback with this text and
  // leaves the success callback alone.
  product.failWith = "no network";
  std::string error;
  bool ok = false;
  product.Initialize(
      "production", [&] { ok = true; }, [&](const std::string& e) { error = e; });
  product.Update(0);
  EXPECT_FALSE(ok);
  EXPECT_EQ(error, "no network");

  ScriptedSocial social;
  std::vector<bool> shown;
  // No done callback is given here. The second one receives false when the game is covered and
  // true when it is visible again, in call order.
  social.Init(nullptr, [&](bool s) { shown.push_back(s); });
  social.SetGameShown(false);
  social.SetGameShown(true);
  EXPECT_EQ(shown, (std::vector<bool>{false, true}));
}

}  // namespace
