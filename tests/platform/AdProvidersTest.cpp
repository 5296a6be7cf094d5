// The ad providers as the ad manager meets them: the house ads' fill and simulated failures, the
// interstitial's close button after 3 s, the rewarded clip's reward only at its end (closing early
// forfeits it), the banner strip; `ads: off` granting every reward at once; and the scripted double
// misbehaving on request.
#include <gtest/gtest.h>

#include <deque>

#include "platform/HouseAds.h"
#include "platform/NoAds.h"
#include "platform/ScriptedAdMediation.h"
#include "platform/ServiceRecorder.h"

namespace {

// Drives ad providers through their common interface with time stepped by hand, and judges them
// mainly by the events they raise. Rolls replaces chance with chosen numbers, Heard subscribes and
// writes each event down as text, and Update both moves the clock and delivers events, so a test
// calls it after a request and before looking at the list. The house ads are tested for loading,
// showing, closing and pausing; the provider that grants rewards at once and the scripted one
// follow with a test each.
const std::string kInter = "1111111111111111";
const std::string kReward = "2222222222222222";
const std::string kBanner = "3333333333333333";

// A random source that gives the numbers it was told, then 0.5.
struct Rolls {
  std::deque<double> next;
  // The returned function captures this, so the Rolls object must outlive the provider that draws
  // from it. Each call uses up one number from the front.
  HouseAds::RandomSource Source() {
    return [this] {
      if (next.empty()) return 0.5;
      const double r = next.front();
      next.pop_front();
      return r;
    };
  }
};

// Every event heard, as "format event".
struct Heard {
  std::vector<std::string> events;
  // The subscription holds a pointer to this object, which must therefore stay in place while
  // events are raised.
  void Listen(IAdMediation& ads) {
    ads.Subscribe([this](const AdEvent& e) {
      events.push_back(std::string(IAdMediation::FormatName(e.format)) + " " +
                       IAdMediation::EventName(e.type));
    });
  }
  size_t Count(const std::string& what) const {
    return size_t(std::count(events.begin(), events.end(), what));
  }
};

class HouseAdsTest : public ::testing::Test {
 protected:
  HouseAds::Settings settings;
  Rolls rolls;
  Heard heard;

  // Subscribes before starting the SDK, so the start event is heard as well; the single Update
  // delivers it. Tests that compare the whole list clear it first for that reason.
  std::unique_ptr<HouseAds> Make() {
    auto ads = std::make_unique<HouseAds>(settings, rolls.Source());
    heard.Listen(*ads);
    ads->InitializeSdk();
    ads->Update(0.016);
    return ads;
  }
  // Loads one ad of the format and waits until it answered.
  static void LoadNow(HouseAds& ads, AdFormat format) {
    if (format == AdFormat::Interstitial)
      ads.LoadInterstitial(kInter);
    else
      ads.LoadRewardedAd(kReward);
    // The extra hundredth of a second carries the clock past the load time, so rounding cannot
    // leave the load pending.
    ads.Update(ads.settings().loadSeconds + 0.01);
  }
  static void Run(HouseAds& ads, double seconds, double frame = 0.1) {
    // The tolerance stops rounding in the summed time from adding a frame: 2.8 seconds at 0.1
    // should be 28 updates, even if the sum ends just below 2.8.
    for (double t = 0; t < seconds - 1e-9; t += frame) ads.Update(frame);
  }
};

TEST_F(HouseAdsTest, FillRateAndSimulatedLoadFailures) {
  // Both rates are compared with a strict less-than. A roll of 0.19 is below 0.2 and fails the
  // network check, while 0.2 passes it; then 0.3 is not below the fill of 0.3 and gives no ad,
  // while 0.29 does.
  settings.fill = 0.3;
  settings.loadFailureRate = 0.2;
  auto ads = Make();
  struct Case {
    std::vector<double> rolls;
    const char* event;
  };
  // A load rolls for a network failure, then for fill.
  const std::vector<Case> cases = {
      {{0.19}, "interstitial load-failed"},      // network
      {{0.2, 0.3}, "interstitial load-failed"},  // no fill
      {{0.2, 0.29}, "interstitial loaded"},
  };
  for (const Case& c : cases) {
    rolls.next.assign(c.rolls.begin(), c.rolls.end());
    heard.events.clear();
    // The first two loads failed, so no ad may be left over from the case before; the successful
    // case has to stay last.
    EXPECT_FALSE(ads->IsInterstitialReady(kInter));
    ads->LoadInterstitial(kInter);
    ads->Update(0.1);
    EXPECT_TRUE(heard.events.empty()) << "a load takes its time";
    ads->Update(0.5);
    EXPECT_EQ(heard.events, std::vector<std::string>{c.event});
  }
  EXPECT_TRUE(ads->IsInterstitialReady(kInter));
  ads->LoadInterstitial(kInter);  // already loaded: nothing new
  Run(*ads, 1);
  // The list was cleared before the third case, so the one event counted is from its load, and
  // asking again while an ad is held raised no second one.
  EXPECT_EQ(heard.Count("interstitial loaded"), 1u);
}

// Tries the ends of the range. A roll of 0.0 is not below a fill of 0, and 0.999999 is still below
// 1.
TEST_F(HouseAdsTest, FillZeroNeverLoadsAndFillOneAlwaysDoes) {
  for (double fill : {0.0, 1.0}) {
    settings.fill = fill;
    heard.events.clear();
    auto ads = Make();
    for (double roll : {0.0, 0.5, 0.999999}) {
      // The first number is spent on the network check, so the second is the one compared with the
      // fill.
      rolls.next = {0.5, roll};
      LoadNow(*ads, AdFormat::Rewarded);
      EXPECT_EQ(ads->IsRewardedAdReady(kReward), fill == 1.0) << fill << " " << roll;
      if (ads->IsRewardedAdReady(kReward)) {
        // Shows and closes the ad to use it up; otherwise the next roll would meet an ad already
        // loaded, and its load would prove nothing.
        ads->ShowRewardedAd(kReward);
        ads->Close();
        ads->Update(0.01);
      }
    }
  }
}

TEST_F(HouseAdsTest, TheInterstitialCloseButtonComesAfterThreeSeconds) {
  auto ads = Make();
  LoadNow(*ads, AdFormat::Interstitial);
  heard.events.clear();
  ads->ShowInterstitial(kInter);
  EXPECT_FALSE(ads->IsInterstitialReady(kInter)) << "a shown ad is used up";
  // This frame counts towards the three seconds: 0.1 here and 2.8 below make 2.9, which leaves the
  // countdown at 0.1. The next 0.1 brings the close button.
  ads->Update(0.1);
  ASSERT_NE(ads->showing(), nullptr);
  EXPECT_EQ(ads->showing()->format, AdFormat::Interstitial);
  EXPECT_EQ(heard.events, (std::vector<std::string>{"interstitial displayed", "interstitial revenue-paid"}));
  Run(*ads, 2.8);
  EXPECT_FALSE(ads->showing()->canClose());
  EXPECT_NEAR(ads->showing()->countdown(), 0.1, 1e-6);
  EXPECT_FALSE(ads->Close()) << "no close button yet";
  ads->Update(0.1);
  EXPECT_TRUE(ads->showing()->canClose());
  EXPECT_EQ(heard.Count("interstitial hidden"), 0u) << "an interstitial stays until it is closed";
  // Ten more seconds pass without a close, to show that reaching three seconds only permits
  // closing and does not cause it.
  Run(*ads, 10);
  ASSERT_NE(ads->showing(), nullptr);
  ads->Click();
  EXPECT_TRUE(ads->Close());
  ads->Update(0.016);
  EXPECT_EQ(ads->showing(), nullptr);
  EXPECT_EQ(heard.Count("interstitial clicked"), 1u);
  EXPECT_EQ(heard.events.back(), "interstitial hidden");
}

TEST_F(HouseAdsTest, TheRewardComesOnlyWhenTheClipRanToItsEnd) {
  auto ads = Make();
  LoadNow(*ads, AdFormat::Rewarded);
  heard.events.clear();
  ads->ShowRewardedAd(kReward);
  // The clip lasts 5 seconds, so 4.9 leaves 0.1 and no reward yet. The last step must raise the
  // reward before the hidden event, since a listener may take hidden as the end of the show.
  Run(*ads, 4.9);
  ASSERT_NE(ads->showing(), nullptr);
  EXPECT_NEAR(ads->showing()->countdown(), 0.1, 1e-6);
  EXPECT_EQ(heard.Count("rewarded reward-received"), 0u);
  ads->Update(0.1);
  EXPECT_EQ(ads->showing(), nullptr) << "the clip closes by itself at its end";
  EXPECT_EQ(heard.events, (std::vector<std::string>{"rewarded displayed", "rewarded revenue-paid",
                                                    "rewarded reward-received", "rewarded hidden"}));
}

TEST_F(HouseAdsTest, ClosingTheClipEarlyForfeitsTheReward) {
  auto ads = Make();
  LoadNow(*ads, AdFormat::Rewarded);
  heard.events.clear();
  ads->ShowRewardedAd(kReward);
  // 99 steps of 0.05 stop one step short of the 5-second end, so even the latest possible close on
  // this clock forfeits the reward.
  Run(*ads, 4.95, 0.05);
  ASSERT_TRUE(ads->showing() && ads->showing()->canClose()) << "the forfeit button is there all along";
  EXPECT_TRUE(ads->Close());
  // Runs well past the clip's end to show that no reward arrives late and hidden is not raised
  // twice.
  Run(*ads, 10);
  EXPECT_EQ(heard.Count("rewarded reward-received"), 0u);
  EXPECT_EQ(heard.Count("rewarded hidden"), 1u);
  EXPECT_EQ(ads->DumpState()["forfeited"], 1);
}

TEST_F(HouseAdsTest, ShowsThatCannotHappenFailToDisplay) {
  settings.displayFailureRate = 0.5;
  auto ads = Make();
  ads->ShowRewardedAd(kReward);  // nothing loaded
  ads->Update(0.016);
  EXPECT_EQ(heard.events.back(), "rewarded display-failed");

  LoadNow(*ads, AdFormat::Rewarded);
  // Set after LoadNow, because the load draws from the same numbers and would use this one up.
  rolls.next = {0.4};  // below the display failure rate
  ads->ShowRewardedAd(kReward);
  ads->Update(0.016);
  EXPECT_EQ(heard.events.back(), "rewarded display-failed");
  EXPECT_EQ(ads->showing(), nullptr);
  EXPECT_FALSE(ads->IsRewardedAdReady(kReward)) << "a failed show uses the ad up too";

  LoadNow(*ads, AdFormat::Rewarded);
  // The interstitial is really loaded, so its failure below can only come from the clip already on
  // screen. The 0.6 that follows is above the failure rate and lets the clip start.
  LoadNow(*ads, AdFormat::Interstitial);
  rolls.next = {0.6};
  ads->ShowRewardedAd(kReward);
  ads->ShowInterstitial(kInter);  // while the clip plays
  ads->Update(0.016);
  EXPECT_EQ(heard.events.back(), "interstitial display-failed");
  EXPECT_EQ(ads->showing()->format, AdFormat::Rewarded);
}

TEST_F(HouseAdsTest, NothingLoadsBeforeTheSdkStarted) {
  // Built directly because Make would start the SDK at once. Loads, banner creation and banner
  // shows requested before the start raise no events, even after five seconds.
  HouseAds ads(settings, rolls.Source());
  heard.Listen(ads);
  ads.LoadInterstitial(kInter);
  ads.CreateBanner(kBanner, BannerPosition::BottomCenter);
  ads.ShowBanner(kBanner);
  Run(ads, 5);
  EXPECT_TRUE(heard.events.empty());
  EXPECT_EQ(ads.visibleBanner(), nullptr);
  ads.InitializeSdk();
  ads.Update(0.016);
  // The format reads "none" because starting the SDK belongs to no single ad format.
  EXPECT_EQ(heard.events, std::vector<std::string>{"none sdk-initialized"});
}

TEST_F(HouseAdsTest, TheBannerShowsOnceLoadedAndHidesOnRequest) {
  settings.bannerRefreshSeconds = 30;
  auto ads = Make();
  ads->CreateBanner(kBanner, BannerPosition::BottomCenter);
  ads->SetBannerExtraParameter(kBanner, "adaptive_banner", "true");
  ads->SetBannerBackgroundColor(kBanner, AdColor{1, 1, 1, 1});
  ads->ShowBanner(kBanner);
  EXPECT_EQ(ads->visibleBanner(), nullptr) << "not before its picture loaded";
  ads->Update(0.6);
  ASSERT_NE(ads->visibleBanner(), nullptr);
  EXPECT_EQ(ads->visibleBanner()->position, BannerPosition::BottomCenter);
  EXPECT_EQ(ads->visibleBanner()->extras.at("adaptive_banner"), "true");
  // Keeps the number and not the banner pointer, so it can be compared after the banner has
  // changed its picture.
  const uint32_t first = ads->visibleBanner()->creative;
  ads->HideBanner(kBanner);
  EXPECT_EQ(ads->visibleBanner(), nullptr);
  ads->ShowBanner(kBanner);
  // The first picture was loaded with the default 0.5 throughout. The 0.9 makes the draws for the
  // refresh differ, since equal ones could pick the same picture again.
  rolls.next = {0.5, 0.5, 0.9};
  Run(*ads, 30);
  EXPECT_NE(ads->visibleBanner()->creative, first) << "the strip changes its picture";
  // Destroying goes further than hiding: the banner is no longer visible and can no longer be
  // looked up by its id.
  ads->DestroyBanner(kBanner);
  EXPECT_EQ(ads->visibleBanner(), nullptr);
  EXPECT_EQ(ads->banner(kBanner), nullptr);
}

// One second plays, twenty pass while paused without adding to the elapsed time, and the remaining
// four complete the 5-second clip, which pays its reward exactly once.
TEST_F(HouseAdsTest, APausedGameHoldsTheClip) {
  auto ads = Make();
  LoadNow(*ads, AdFormat::Rewarded);
  ads->ShowRewardedAd(kReward);
  ads->Update(1);
  ads->SetPaused(true);
  Run(*ads, 20);
  ASSERT_NE(ads->showing(), nullptr);
  EXPECT_NEAR(ads->showing()->elapsed, 1, 1e-9);
  ads->SetPaused(false);
  Run(*ads, 4);
  EXPECT_EQ(heard.Count("rewarded reward-received"), 1u);
}

TEST_F(HouseAdsTest, TheDumpKeepsUnitIdsAndKeysOut) {
  ServiceRecorder recorder;
  HouseAds ads(settings, rolls.Source(), &recorder);
  ads.SetSdkKey("sdk-key-that-is-secret");
  ads.InitializeSdk();
  ads.LoadInterstitial(kInter);
  Run(ads, 1);
  // Joins the recorder's log and the provider's state so that both are searched. The checks for a
  // recorded load and a "loaded" unit show that the dumps do describe this ad, so the missing key
  // and id are not just the result of empty output.
  const std::string dump = recorder.Dump().dump() + ads.DumpState().dump();
  EXPECT_EQ(dump.find("sdk-key-that-is-secret"), std::string::npos);
  EXPECT_EQ(dump.find(kInter), std::string::npos);
  EXPECT_EQ(recorder.Count("ads", "loaded"), 1u);
  EXPECT_EQ(ads.DumpState()["units"]["interstitial"], "loaded");
}

TEST(NoAdsTest, EveryRewardComesAtOnceAndNothingIsShown) {
  NoAds ads;
  Heard heard;
  heard.Listen(ads);
  ads.InitializeSdk();
  ads.CreateBanner(kBanner, BannerPosition::BottomCenter);
  ads.ShowBanner(kBanner);
  ads.LoadInterstitial(kInter);
  ads.Update(0.016);
  // The banner and interstitial requests above leave no event behind; only the start is heard.
  EXPECT_EQ(heard.events, std::vector<std::string>{"none sdk-initialized"});
  EXPECT_FALSE(ads.IsInterstitialReady(kInter)) << "no interstitial, so nothing follows a shown one";
  EXPECT_TRUE(ads.IsRewardedAdReady(kReward));
  // Repeats without loading in between: a show does not use the rewarded ad up, each one pays once
  // within a single update, and no revenue event appears.
  for (int i = 0; i < 3; ++i) {
    heard.events.clear();
    ads.ShowRewardedAd(kReward);
    ads.Update(0.016);
    EXPECT_EQ(heard.events, (std::vector<std::string>{"rewarded displayed", "rewarded reward-received",
                                                      "rewarded hidden"}));
  }
  EXPECT_EQ(ads.DumpState()["rewardsGranted"], 3);
  EXPECT_TRUE(ads.DumpState()["showing"].is_null());
}

TEST(ScriptedAdMediationTest, ScriptedLoadsAndMisbehaviour) {
  ScriptedAdMediation ads;
  Heard heard;
  heard.Listen(ads);
  // The entries are used in order, one for each load. The first value decides the outcome, so two
  // loads fail and the third succeeds.
  ads.ScriptLoads(AdFormat::Interstitial, {{false, 204, 1}, {false, -1009, 2}, {true, 0, 1}});
  ads.InitializeSdk();
  // Zero seconds still delivers waiting events, so the scripted provider can be stepped without
  // any time passing.
  ads.Update(0);
  for (int i = 0; i < 3; ++i) {
    ads.LoadInterstitial(kInter);
    ads.Update(0);
    ads.Update(0);
  }
  EXPECT_EQ(heard.events, (std::vector<std::string>{"none sdk-initialized", "interstitial load-failed",
                                                    "interstitial load-failed", "interstitial loaded"}));
  EXPECT_EQ(ads.Count("LoadInterstitial(" + kInter + ")"), 3u);

  // A reward that comes twice, and one that comes with no show at all.
  heard.events.clear();
  ads.LoadRewardedAd(kReward);
  ads.Update(0);
  ads.ShowRewardedAd(kReward);
  ads.Update(0);
  ASSERT_TRUE(ads.FinishShow(true));
  // Raised by hand after the show has already finished and paid. The double passes it on without
  // filtering, which lets a test confront a listener with a duplicate reward.
  AdEvent again = AdEvent::Of(AdFormat::Rewarded, AdEventType::RewardReceived, kReward);
  ads.Raise(again);
  ads.Update(0);
  EXPECT_EQ(heard.Count("rewarded reward-received"), 2u);
  ads.ShowRewardedAd(kReward);  // nothing loaded now
  ads.Update(0);
  EXPECT_EQ(heard.events.back(), "rewarded display-failed");
}

}  // namespace
