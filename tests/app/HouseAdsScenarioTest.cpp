// A fresh profile with no network plays levels 1 to 12 with the house ads, then with the ads off:
// which ads come at which level, and when the extra tube of a rewarded video arrives.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>

#include "tests/app/ProgramRunner.h"

using nlohmann::json;

namespace {

std::string Assets() {
  return std::string(BALLSORT_SOURCE_DIR) + "/assets";
}

struct Dumps {
  json mid, after, end;
};

// Asks for the extra tube in the first seconds, looks at the board two seconds and six seconds
// later, and closes every ad as soon as its close button is there while the autoplay wins 12 levels.
Dumps PlayTwelveLevels(const std::string& settings) {
  const std::string dir = ProgramRunner::MakeTempDir("ballsort-house-ads");
  std::string script = "seconds 1\nreward extratube\nframes 2\ndump " + dir + "/mid.json\nseconds 6\ndump " +
                       dir + "/after.json\n";
  for (int i = 0; i < 60; ++i) script += "seconds 4\npress HouseAdClose\n";
  ProgramRunner::WriteFile(dir + "/play.script", script);
  ProgramRunner::WriteFile(dir + "/settings.json", settings);
  // No address of any web service is set: nothing is fetched, as with no network at all.
  const ProgramResult r = ProgramRunner::Run(
      {"--headless", "--profile", dir + "/profile", "--assets", Assets(), "--config", dir + "/settings.json",
       "--autoplay", "12", "--script", dir + "/play.script", "--dump-state", dir + "/end.json"});
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find("autoplay won 12 levels"), std::string::npos) << r.output;
  Dumps run;
  run.mid = json::parse(ProgramRunner::ReadFile(dir + "/mid.json"));
  run.after = json::parse(ProgramRunner::ReadFile(dir + "/after.json"));
  run.end = json::parse(ProgramRunner::ReadFile(dir + "/end.json"));
  return run;
}

// Levels at which the ad manager recorded `what` with this result.
std::set<int> Levels(const json& dump, const std::string& due, const std::string& what,
                     const std::string& result) {
  std::set<int> levels;
  int level = -1;
  for (const json& call : dump["services"]["calls"]) {
    if (call["service"] != "ads-manager") continue;
    if (call["what"] == due) level = call["details"]["level"].get<int>();
    if (call["what"] == what && call["details"].value("result", "") == result) levels.insert(level);
  }
  return levels;
}

size_t Count(const json& dump, const std::string& service, const std::string& what) {
  size_t n = 0;
  for (const json& call : dump["services"]["calls"])
    if (call["service"] == service && call["what"] == what) ++n;
  return n;
}

}  // namespace

TEST(HouseAdsScenario, InterstitialsFromLevelFiveAudioAdsEveryThirdLevelAndTheTubeAfterTheClip) {
  const Dumps run = PlayTwelveLevels(R"({"ads": "house"})");
  ASSERT_EQ(run.end["services"]["dropped"], 0);
  for (int level : Levels(run.end, "InterstitialDue", "ShowInterstitial", "shown")) EXPECT_GE(level, 5);
  EXPECT_FALSE(Levels(run.end, "InterstitialDue", "ShowInterstitial", "shown").empty());
  for (int level : Levels(run.end, "InterstitialDue", "ShowInterstitial", "not yet")) EXPECT_LT(level, 5);
  EXPECT_EQ(Levels(run.end, "AudioAdDue", "PlayAudioAd", "shown"), (std::set<int>{3, 6, 9, 12}));
  EXPECT_GE(run.end["services"]["state"]["audioAds"]["plays"].get<int>(), 4);
  // Each interstitial that closed, and only those, reached attribution.
  EXPECT_GE(Count(run.end, "ads-manager", "InterstitialClosed"), 1u);
  EXPECT_EQ(Count(run.end, "attribution-events", "interstitial"),
            Count(run.end, "ads-manager", "InterstitialClosed"));

  // The clip is on screen and the tube not yet there; once it ran to its end the tube is.
  EXPECT_EQ(run.mid["services"]["state"]["ads"]["showing"]["format"], "rewarded");
  EXPECT_EQ(run.mid["board"]["extraTube"], false);
  EXPECT_EQ(run.after["board"]["extraTube"], true);
  EXPECT_EQ(Count(run.end, "ads-manager", "RewardGranted"), 1u);
}

TEST(HouseAdsScenario, WithTheAdsOffNothingIsShownAndTheRewardComesAtOnce) {
  const Dumps run = PlayTwelveLevels(R"({"ads": "off"})");
  EXPECT_TRUE(Levels(run.end, "InterstitialDue", "ShowInterstitial", "shown").empty());
  EXPECT_TRUE(Levels(run.end, "AudioAdDue", "PlayAudioAd", "shown").empty());
  EXPECT_EQ(run.end["services"]["state"]["ads"]["provider"], "off");
  for (const json* dump : {&run.mid, &run.after, &run.end})
    EXPECT_TRUE((*dump)["services"]["state"]["ads"]["showing"].is_null());
  EXPECT_EQ(run.mid["board"]["extraTube"], true);
  EXPECT_EQ(Count(run.end, "ads-manager", "RewardGranted"), 1u);
}
