// The app services' start with remote configuration, and the events that follow the board: the
// values landing in the settings (the light background switching at once), the level-start event
// and the attribution milestones.
#include <gtest/gtest.h>

#include "platform/ScriptedAppServices.h"
#include "platform/ScriptedAttribution.h"
#include "services/AdjustEvents.h"
#include "services/RemoteConfigSequence.h"
#include "tests/services/ServicesSceneFixture.h"
#include "ui/themes/AssetsManager.h"

namespace {

class RemoteConfigSequenceTest : public ServicesSceneFixture {
 protected:
  ScriptedAppServices& app() { return Double<ScriptedAppServices>(); }
  RemoteConfigSequence* sequence() { return RemoteConfigSequence::instance.get(); }
  void WinCurrentLevel() {
    Tap(2);
    Tap(1);
    Seconds(2.1);
  }
};

TEST_F(RemoteConfigSequenceTest, FetchedValuesLandMidPlayAndTheLightBackgroundComesAtOnce) {
  app().script.fetchStatus = FetchStatus::Success;
  app().script.fetchValues = {
      {"max_hints_count", 5}, {"light_background_android", 1}, {"rate_us_shown_1", 2}, {"unknown_key", 9}};
  app().script.fetchUpdates = -1;  // the answer lands when the test says
  Open(0, 3);
  Frames(5);
  ASSERT_NE(sequence(), nullptr);
  EXPECT_TRUE(sequence()->appServices.has_value());
  EXPECT_TRUE(app().CrashCollectionEnabled());
  EXPECT_TRUE(app().AnalyticsCollectionEnabled());
  EXPECT_EQ(app().lastCacheExpiry(), 0);
  // The registered defaults are the settings' own, the one switch a boolean.
  EXPECT_EQ(app().defaults().at("max_hints_count"), 3);
  EXPECT_EQ(app().defaults().at("hidden_level_active_android"), true);
  EXPECT_EQ(app().defaults().size(), 10u);
  EXPECT_EQ(GameSettings::MaxHintsCount, 3);
  ASSERT_TRUE(AssetsManager::instance->darkTheme);
  const int shownBefore = AssetsManager::instance->ShownBackgroundIndex();

  ASSERT_TRUE(app().CompleteFetch());
  for (int i = 0; i < 10 && !sequence()->remoteValuesCopied; ++i) Frames(1);
  ASSERT_TRUE(sequence()->remoteValuesCopied);
  EXPECT_EQ(GameSettings::MaxHintsCount, 5);
  EXPECT_EQ(GameSettings::rate_us_shown_1, 2);
  EXPECT_EQ(GameSettings::rate_us_shown_2, 10);
  // No new level was set up: the background changed with the copy itself.
  EXPECT_FALSE(AssetsManager::instance->darkTheme);
  EXPECT_NE(AssetsManager::instance->ShownBackgroundIndex(), shownBefore);
  EXPECT_TRUE(engine::Debug::Contains("Fetching data..."));
  EXPECT_TRUE(engine::Debug::Contains("Remote data loaded and ready (last fetch time "));
  // The level set up on the first frame is the highest one: its start event follows the dependencies.
  const auto whats = services->recorder().Whats("remote-config");
  EXPECT_EQ(whats,
            (std::vector<std::string>{"InitFirebase", "dependencies", "LogEvent", "FetchRemoteConfig",
                                      "ActivateRetrievedRemoteConfigValues", "FillRemoteConfigValues"}));
}

TEST_F(RemoteConfigSequenceTest, AFailedFetchKeepsTheDefaultsAndDependenciesMissingKeepCrashReportsOff) {
  app().script.dependencies = DependencyStatus::UnavailableMissing;
  app().script.fetchStatus = FetchStatus::Failure;
  app().script.fetchValues = {{"max_hints_count", 5}};
  Open(0, 1);
  Frames(10);
  ASSERT_TRUE(sequence()->remoteValuesCopied);
  EXPECT_FALSE(app().CrashCollectionEnabled());
  EXPECT_TRUE(app().AnalyticsCollectionEnabled());
  EXPECT_EQ(GameSettings::MaxHintsCount, 3);
  EXPECT_EQ(GameSettings::Odeeo_start_android, 3);
  EXPECT_EQ(GameSettings::hidden_level_start_android, 7);
  EXPECT_TRUE(AssetsManager::instance->darkTheme);
  EXPECT_FALSE(engine::Debug::Contains("Remote data loaded"));
  for (const auto& call : app().calls()) EXPECT_EQ(call.find("Activate"), std::string::npos) << call;
}

TEST_F(RemoteConfigSequenceTest, RemoteRatePromptLevelsMoveThePrompt) {
  app().script.fetchStatus = FetchStatus::Success;
  app().script.fetchValues = {{"rate_us_shown_1", 2}, {"rate_us_shown_2", 4}, {"rate_us_shown_3", 8}};
  Open(0, 1);
  Frames(10);
  std::vector<int> due;
  for (int n = 1; n <= 17; ++n) {
    GameSettings::MaxLevel(n);
    GameSettings::CurrentLevel(n);
    if (gm()->CheckShowingRateUs()) due.push_back(n);
  }
  EXPECT_EQ(due, (std::vector<int>{3, 5, 9}));
}

TEST_F(RemoteConfigSequenceTest, TheLevelStartEventNeedsTheHighestLevelAndTheAppServices) {
  UseLevels("Levels", std::vector<std::string>(30, "[[1,1,1,1],[2,2,2],[2],[]]"));
  UseLevels("classic", std::vector<std::string>(30, "[[1,1,1,1],[2,2,2],[2],[]]"));
  app().script.dependencyUpdates = -1;
  Open(0, 4);
  gm()->LoadCurrentLevel(false);  // the highest level, but the app services are not there yet
  Seconds(0.2);
  EXPECT_TRUE(app().EventNames().empty());
  ASSERT_TRUE(app().AnswerDependencies());
  Frames(2);
  struct Case {
    int path, level, maxLevel;
    std::string event;  // empty: none
  } cases[] = {
      {0, 4, 4, "c_challenge_level_start_4"},
      {0, 2, 4, ""},  // a replay below the highest level
      {1, 6, 6, "c_classic_level_start_6"},
  };
  for (const Case& c : cases) {
    GameSettings::SelectedPathIndex(c.path);
    GameSettings::MaxLevel(c.maxLevel);
    GameSettings::CurrentLevel(c.level);
    const size_t before = app().events().size();
    gm()->LoadCurrentLevel(false);
    Seconds(0.2);
    if (c.event.empty()) {
      EXPECT_EQ(app().events().size(), before) << c.level;
    } else {
      ASSERT_EQ(app().events().size(), before + 1) << c.event;
      EXPECT_EQ(app().events().back().name, c.event);
      EXPECT_EQ(app().events().back().params, nlohmann::json({{"level", c.level}}));
    }
  }
}

TEST_F(RemoteConfigSequenceTest, MilestonesOnlyInChallengeAndOnlyWhenFirstReached) {
  UseLevels("Levels", std::vector<std::string>(30, "[[1,1,1,1],[2,2,2],[2],[]]"));
  UseLevels("classic", std::vector<std::string>(30, "[[1,1,1,1],[2,2,2],[2],[]]"));
  auto& attribution = Double<ScriptedAttribution>();
  Open(0, 19);
  WinCurrentLevel();  // level 20 reached for the first time
  ASSERT_EQ(attribution.tokens(), (std::vector<std::string>{AdjustEvents::MilestoneToken(20)}));
  EXPECT_EQ(AdjustEvents::MilestoneToken(20).size(), 6u);

  // Winning 19 again, and reaching 25, send nothing.
  gm()->ClearCurrentLevel();
  GameSettings::CurrentLevel(19);
  gm()->LoadCurrentLevel(false);
  Seconds(0.2);
  WinCurrentLevel();
  GameSettings::MaxLevel(24);
  GameSettings::CurrentLevel(24);
  gm()->LoadCurrentLevel(false);
  Seconds(0.2);
  WinCurrentLevel();
  EXPECT_EQ(attribution.tokens().size(), 1u);

  // Reaching 20 in another path sends nothing either.
  GameSettings::SelectedPathIndex(1);
  GameSettings::MaxLevel(19);
  GameSettings::CurrentLevel(19);
  gm()->LoadCurrentLevel(false);
  Seconds(0.2);
  WinCurrentLevel();
  EXPECT_EQ(GameSettings::MaxLevel(), 20);
  EXPECT_EQ(attribution.tokens().size(), 1u);
  // The token itself stays out of the dump.
  EXPECT_EQ(services->Dump().dump().find(AdjustEvents::MilestoneToken(20)), std::string::npos);
}

TEST_F(RemoteConfigSequenceTest, TheInterstitialEventAndTokensFromTheSettings) {
  auto& attribution = Double<ScriptedAttribution>();
  ASSERT_TRUE(
      PlatformConfig::LoadText(R"({"attribution": {"interstitial": "abc123", "milestone_50": ""}})", "test"));
  AdjustEvents::SendInterstitialEvent();
  EXPECT_EQ(attribution.tokens(), (std::vector<std::string>{"abc123"}));
  EXPECT_EQ(AdjustEvents::MilestoneToken(50), "");  // an empty token sends nothing
  GameSettings::SelectedPathIndex(0);
  AdjustEvents::ControlForClassicModeAdjustEvent(50);
  AdjustEvents::ControlForClassicModeAdjustEvent(25);
  EXPECT_EQ(attribution.tokens().size(), 1u);
  EXPECT_FALSE(engine::Debug::Contains("abc123"));
}

}  // namespace
