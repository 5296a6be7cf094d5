/*
 * Runs the ad manager against scripted ad and audio layers, one game frame at a time, and reads
 * back what those layers were asked to do. A test takes a manager from MakeAdManager or
 * StartedAdManager, asks for an ad, steps frames so that requests and their events are handled,
 * and closes the ad with FinishShow where closing matters. The outcome is read from call counts,
 * recorder entries and counters raised in callbacks. Interstitials also depend on the stored
 * highest level, so tests that want one on screen raise it first.
 */
#include <gtest/gtest.h>

#include "ServicesFixture.h"
#include "progress/GameSettings.h"
#include "progress/PlayerPrefsG.h"

using Outcome = ScriptedAdMediation::LoadOutcome;

namespace {

// Keeps the order in which the retries were recorded and passes over those of other load kinds, so
// a banner or rewarded retry cannot disturb the expected list.
std::vector<double> RetryDelays(const ServiceRecorder& recorder, const std::string& load) {
  std::vector<double> delays;
  for (const auto& e : recorder.entries())
    if (e.service == "ads-manager" && e.what == "RetryScheduled" && e.details["load"] == load)
      delays.push_back(e.details["seconds"].get<double>());
  return delays;
}

}  // namespace

using MaxManagerTest = ServicesFixture;

TEST_F(MaxManagerTest, StartsTheAdLayerOnlyThroughTheConsentFlowAndOnce) {
  MaxManager* manager = MakeAdManager();
  // Making the manager does not start the ad layer at once; the consent flow needs a few frames
  // first.
  EXPECT_FALSE(manager->initialized());
  Frames(6);
  EXPECT_TRUE(manager->initialized());
  EXPECT_EQ(ads->Count("InitializeSdk"), 1u);
  EXPECT_FALSE(ads->creativeDebugger());
  EXPECT_EQ(ads->sdkKey(), MaxManager::sdkKey());
  EXPECT_TRUE(ads->bannerVisible());
  EXPECT_EQ(ads->bannerExtras().at("adaptive_banner"), "true");
  EXPECT_EQ(audio->logLevel(), 2);
  EXPECT_EQ(audio->storeId(), "");
  EXPECT_EQ(audio->apiKey().size(), 36u);
  // A second copy in a later scene removes itself.
  engine::GameObject* second = engine::GameObject::Create("MaxManager2");
  second->AddComponent<MaxManager>();
  Frame();
  // The shared instance has to be still the first manager: the copy must neither replace it nor
  // clear it on its way out.
  EXPECT_EQ(MaxManager::instance.get(), manager);
  EXPECT_EQ(engine::GameObject::Find("MaxManager2"), nullptr);
}

TEST_F(MaxManagerTest, UnitIdsAreReadAfreshFromTheProtectedStore) {
  const std::string compiled = MaxManager::interstitialAdUnitId();
  EXPECT_EQ(compiled.size(), 16u);
  PlayerPrefsG::SetString(MaxManager::_interstitialAdUnitId, "feedc0de12345678");
  // This test makes no manager, so the stored id has to take effect at the very next call, without
  // a restart.
  EXPECT_EQ(MaxManager::interstitialAdUnitId(), "feedc0de12345678");
  PlayerPrefsG::DeleteKey(MaxManager::_interstitialAdUnitId);
  EXPECT_EQ(MaxManager::interstitialAdUnitId(), compiled);
}

TEST_F(MaxManagerTest, LoadFailuresRetryAfterTwoFourEightSixteenThirtyTwoSecondsThenStartAgainAtTwo) {
  // Five failures, one success, one more failure. The waits double over the five failures, the
  // success clears the attempt count, and the last failure, which comes after the show, starts the
  // series afresh.
  ads->ScriptLoads(AdFormat::Interstitial, {{false}, {false}, {false}, {false}, {false}, {true}, {false}});
  MaxManager* manager = MakeAdManager();
  // Frame by frame: the time from each failure to the reload it schedules.
  const std::string load = "LoadInterstitial(" + MaxManager::interstitialAdUnitId() + ")";
  std::vector<double> gaps;
  int failures = manager->retryAttemptInterstitial, failedAt = 0;
  size_t loads = ads->Count(load);
  // The five waits add up to 2 + 4 + 8 + 16 + 32 = 62 s; 60 * 70 frames give 70 s at 60 frames a
  // second, so the loop also ends if a reload never comes.
  for (int frame = 1; frame <= 60 * 70 && gaps.size() < 6; ++frame) {
    Frame();
    // Loads are looked at before failures: if a reload is issued and fails within one frame, its
    // gap is still measured from the previous failure.
    if (ads->Count(load) > loads) {
      loads = ads->Count(load);
      gaps.push_back((frame - failedAt) / 60.0);
    }
    // Comparing with "greater than" notices a failure but not the fall back to 0 after a success.
    if (manager->retryAttemptInterstitial > failures) {
      failures = manager->retryAttemptInterstitial;
      failedAt = frame;
    }
  }
  // The first load is the start's own; then one reload per failure.
  ASSERT_EQ(gaps.size(), 6u);
  const double expected[] = {2, 4, 8, 16, 32};
  // gaps[0] belongs to the first load, which follows no failure, so the waits start at gaps[1].
  // The tolerance is one and a half frames, 0.025 s.
  for (size_t i = 0; i < 5; ++i) EXPECT_NEAR(gaps[i + 1], expected[i], 1.5 / 60) << i;
  Frames(3);  // the sixth load succeeds
  EXPECT_EQ(manager->retryAttemptInterstitial, 0);
  EXPECT_TRUE(manager->IsInterstitialReady());
  // Shown and closed: the next load fails and waits 2 s again.
  GameSettings::MaxLevel(5);
  manager->ShowInterstitial(nullptr);
  Frame();
  ads->FinishShow();
  Frames(4);
  EXPECT_EQ(RetryDelays(recorder(), "LoadInterstitial"), (std::vector<double>{2, 4, 8, 16, 32, 2}));
  // The doubling stops at the sixth attempt: 2^6 = 64, and attempt 40 gives the same 64 s.
  EXPECT_EQ(MaxManager::RetryDelay(6), 64.f);
  EXPECT_EQ(MaxManager::RetryDelay(40), 64.f);
}

TEST_F(MaxManagerTest, InterstitialsWaitUntilTheHighestLevelPassesFour) {
  MaxManager* manager = StartedAdManager();
  const std::string load = "LoadInterstitial(" + MaxManager::interstitialAdUnitId() + ")";
  struct Case {
    int maxLevel;
    bool shown;
  };
  // 4 and 5 sit on either side of the limit: level 4 is still refused and level 5 is the first to
  // be shown.
  for (Case c : {Case{4, false}, Case{5, true}}) {
    SCOPED_TRACE(c.maxLevel);
    GameSettings::MaxLevel(c.maxLevel);
    const size_t loads = ads->Count(load);
    // The callback refers to this pass's counter, so the frames below have to run it before the
    // pass ends.
    int ran = 0;
    manager->ShowInterstitial([&ran] { ++ran; });
    Frame();
    EXPECT_EQ(ads->showingFormat() == AdFormat::Interstitial, c.shown);
    if (!c.shown) {
      EXPECT_EQ(ads->Count(load), loads);  // not even a load is asked for
    }
    ads->FinishShow();
    Frames(3);
    // A refused request drops its callback; it is not run as if an ad had been shown.
    EXPECT_EQ(ran, c.shown ? 1 : 0);
  }
}

TEST_F(MaxManagerTest, ASecondInterstitialRequestWhileOneIsOnScreenOnlyAsksForALoad) {
  MaxManager* manager = StartedAdManager();
  GameSettings::MaxLevel(8);
  int first = 0, second = 0;
  manager->ShowInterstitial([&first] { ++first; });
  Frame();
  ASSERT_EQ(ads->showingFormat(), AdFormat::Interstitial);
  const std::string load = "LoadInterstitial(" + MaxManager::interstitialAdUnitId() + ")";
  const size_t loads = ads->Count(load);
  manager->ShowInterstitial([&second] { ++second; });
  // The load is asked for within the call itself, before another frame runs.
  EXPECT_EQ(ads->Count(load), loads + 1);
  ads->FinishShow();
  Frames(3);
  EXPECT_EQ(first, 1);
  // The second callback neither replaces the first nor waits behind it; closing the ad runs the
  // first alone.
  EXPECT_EQ(second, 0);
  Frames(3);
  EXPECT_EQ(first, 1);
}

TEST_F(MaxManagerTest, TheBoardsInterstitialRaisesInterstitialClosedOnceTheAdCloses) {
  MaxManager* manager = StartedAdManager();
  GameSettings::MaxLevel(6);
  std::vector<int> closed;
  manager->interstitialClosed.AddListener([&closed](int level) { closed.push_back(level); });
  // What the board's set-up does through its event, without a board: the manager's own handler.
  manager->ShowInterstitial([manager] { manager->interstitialClosed.Invoke(6); });
  Frame();
  // Showing the ad must not raise the event; it waits for the close.
  EXPECT_TRUE(closed.empty());
  ads->FinishShow();
  Frames(2);
  EXPECT_EQ(closed, std::vector<int>{6});
}

TEST_F(MaxManagerTest, ARewardReceivedTwiceOrWithoutAShowPaysOnce) {
  MaxManager* manager = StartedAdManager();
  int paid = 0;
  // A reward nobody asked for pays nothing.
  ads->Raise(AdEvent::Of(AdFormat::Rewarded, AdEventType::RewardReceived, MaxManager::rewardedAdUnitId()));
  Frame();
  ASSERT_TRUE(manager->IsRewardedReady());
  MaxManager::ShowRewardVideo(RewardType::extratube, [&paid] { ++paid; });
  // The reward type is noted at the request, before the clip has paid out.
  EXPECT_EQ(manager->lastReward, RewardType::extratube);
  Frame();
  ads->Raise(AdEvent::Of(AdFormat::Rewarded, AdEventType::RewardReceived, MaxManager::rewardedAdUnitId()));
  ads->Raise(AdEvent::Of(AdFormat::Rewarded, AdEventType::RewardReceived, MaxManager::rewardedAdUnitId()));
  Frames(2);
  // Three reward events were raised, one before the show and two during it. A single payment means
  // that the early one was not saved up for this callback and that the first of the later two used
  // the callback up.
  EXPECT_EQ(paid, 1);
}

TEST_F(MaxManagerTest, AClipClosedEarlyPaysNothingAndTheNextRequestWorks) {
  MaxManager* manager = StartedAdManager();
  int paid = 0;
  MaxManager::ShowRewardVideo(RewardType::hints, [&paid] { ++paid; });
  Frame();
  ads->FinishShow(false);
  Frames(4);
  EXPECT_EQ(paid, 0);
  ASSERT_TRUE(manager->IsRewardedReady());  // reloaded after it closed
  // Adding 10 here and 1 above tells the callbacks apart: a total of 11 would mean the one from
  // the abandoned clip was still waiting.
  MaxManager::ShowRewardVideo(RewardType::hints, [&paid] { paid += 10; });
  Frame();
  ads->FinishShow(true);
  Frames(2);
  EXPECT_EQ(paid, 10);
}

TEST_F(MaxManagerTest, RewardedIsReadyOnlyWhenTheAdLayerHasAVideo) {
  ads->ScriptLoads(AdFormat::Rewarded, {{true, 204, -1}});  // the first load never answers
  MaxManager* manager = MakeAdManager();
  EXPECT_FALSE(manager->IsRewardedReady());  // before the ad layer even started
  Frames(10);
  EXPECT_FALSE(manager->IsRewardedReady());
  int paid = 0;
  MaxManager::ShowRewardVideo(RewardType::undo, [&paid] { ++paid; });
  Frames(3);
  // A request made with no video ready must not pay out in its place.
  EXPECT_EQ(paid, 0);
}

TEST_F(MaxManagerTest, TheAudioAdPlaysWhenOneIsAvailableAndSaysSoInItsLabel) {
  MaxManager* manager = StartedAdManager();
  for (bool available : {false, true}) {
    audio->available = available;
    manager->PlayAudioAd();
    EXPECT_EQ(audio->playing(), available);
    // Placement and colours are expected in both passes, so they do not depend on an audio ad
    // being available.
    EXPECT_EQ(audio->position(), AudioLogoPosition::Centered);
    EXPECT_EQ(audio->sizing(), AudioLogoSizing::Flexible);
    EXPECT_EQ(audio->backgroundColor().r, 0.f);
    EXPECT_EQ(audio->logoColor().r, 1.f);
  }
  manager->OnApplicationPause(true);
  EXPECT_EQ(audio->Count("OnApplicationPause(true)"), 1u);
}

TEST_F(MaxManagerTest, NoAudioAdBeforeTheAudioLayerIsInitialised) {
  // This has to be set before StartedAdManager, which runs the start-up that would initialise the
  // audio layer.
  audio->initializes = false;
  MaxManager* manager = StartedAdManager();
  manager->PlayAudioAd();
  EXPECT_FALSE(audio->playing());
  // Stronger than not playing: the audio layer was not even asked to show anything.
  EXPECT_EQ(audio->Count("ShowAd"), 0u);
}
