// The game's own audio logo ad: available as the settings say, plays for its length in the linked
// rectangle, stands still while the app is paused, and tells its listeners when it starts and ends.
#include "platform/HouseAudioAd.h"

#include <gtest/gtest.h>

#include "platform/ScriptedAudioAd.h"

namespace {

// Plays ads from start to end without a real clock: time passes only through the seconds given to
// Update, and Heard keeps the event names in the order they arrive. An ad can be shown once
// Initialize has been called, a unit has been created and an Update has completed the start. Heard
// subscribes with its own address, so it must stay where it is after Listen.
struct Heard {
  std::vector<std::string> events;
  void Listen(IAudioAd& ad) {
    ad.Subscribe([this](const AudioAdEvent& e) { events.push_back(IAudioAd::EventName(e.type)); });
  }
};

TEST(HouseAudioAdTest, PlaysForItsLengthInTheLinkedRectangle) {
  HouseAudioAd::Settings settings;
  settings.seconds = 4;
  HouseAudioAd ad(settings, [] { return 0.5; });
  Heard heard;
  heard.Listen(ad);
  ad.SetLogLevel(2);
  ad.Initialize("key", "");
  const int unit = ad.CreateAudioLogoAd();
  EXPECT_GT(unit, 0);
  EXPECT_FALSE(ad.IsInitialized());
  EXPECT_FALSE(ad.IsAdAvailable(unit)) << "not before the SDK has started";
  ad.Update(0.016);
  ASSERT_TRUE(ad.IsInitialized());
  ad.LinkLogoToRect(unit, AudioAdRect{10, 20, 100, 50}, AudioLogoPosition::Centered,
                    AudioLogoSizing::Flexible);
  ad.SetColors(unit, AdColor{1, 1, 1, 1}, AdColor{0, 0, 0, 1});
  ASSERT_TRUE(ad.IsAdAvailable(unit));
  ad.ShowAd(unit);
  ad.Update(1);
  ASSERT_NE(ad.playing(), nullptr);
  EXPECT_EQ(ad.playing()->rect.width, 100);
  EXPECT_EQ(ad.playing()->position, AudioLogoPosition::Centered);
  EXPECT_EQ(ad.playing()->background.r, 0);
  EXPECT_FALSE(ad.IsAdAvailable(unit)) << "one at a time";
  ad.OnApplicationPause(true);
  // A hundred seconds go by while paused, and none of them may count towards the four.
  for (int i = 0; i < 100; ++i) ad.Update(1);
  ASSERT_NE(ad.playing(), nullptr);
  ad.OnApplicationPause(false);
  // 1 + 2.9 makes 3.9 s played, still short of 4. The last 0.1 s reaches the full length and ends
  // the ad.
  ad.Update(2.9);
  EXPECT_NE(ad.playing(), nullptr);
  ad.Update(0.1);
  EXPECT_EQ(ad.playing(), nullptr);
  // Pausing and resuming add no events of their own.
  EXPECT_EQ(heard.events, (std::vector<std::string>{"shown", "finished"}));
}

TEST(HouseAudioAdTest, AvailabilityFollowsTheSettings) {
  struct Case {
    bool available;
    double fill;
    double roll;
    bool expected;
  };
  // The roll must be strictly below the fill: 0.49 passes at 0.5, but 0.5 does not. A fill of 0
  // therefore refuses even a roll of 0, and available = false wins over a full fill.
  for (const Case& c : std::vector<Case>{{false, 1, 0, false},
                                         {true, 0.5, 0.49, true},
                                         {true, 0.5, 0.5, false},
                                         {true, 0, 0, false},
                                         {true, 1, 0.99, true}}) {
    HouseAudioAd::Settings settings;
    settings.available = c.available;
    settings.fill = c.fill;
    HouseAudioAd ad(settings, [&] { return c.roll; });
    Heard heard;
    heard.Listen(ad);
    ad.Initialize("key", "");
    const int unit = ad.CreateAudioLogoAd();
    ad.Update(0.016);
    EXPECT_EQ(ad.IsAdAvailable(unit), c.expected) << c.available << " " << c.fill << " " << c.roll;
    // Called even when no ad is available, because the listener must then hear show-failed and not
    // silence.
    ad.ShowAd(unit);
    ad.Update(0.016);
    EXPECT_EQ(heard.events, std::vector<std::string>{c.expected ? "shown" : "show-failed"});
  }
}

TEST(ScriptedAudioAdTest, KeepsWhatItWasAskedAndPlaysUntilFinished) {
  ScriptedAudioAd ad;
  Heard heard;
  heard.Listen(ad);
  ad.SetLogLevel(2);
  ad.Initialize("api", "");
  const int unit = ad.CreateAudioLogoAd();
  ad.Update(0);
  ad.LinkLogoToRect(unit, {}, AudioLogoPosition::Centered, AudioLogoSizing::Flexible);
  EXPECT_TRUE(ad.IsAdAvailable(unit));
  ad.ShowAd(unit);
  ad.Update(0);
  EXPECT_TRUE(ad.playing());
  // The scripted ad has no length, so it plays until the test calls Finish.
  EXPECT_TRUE(ad.Finish());
  ad.Update(0);
  EXPECT_EQ(heard.events, (std::vector<std::string>{"shown", "finished"}));
  EXPECT_EQ(ad.logLevel(), 2);
  // Only the test's own question is counted; showing the ad adds none.
  EXPECT_EQ(ad.Count("IsAdAvailable"), 1u);
  EXPECT_EQ(ad.position(), AudioLogoPosition::Centered);
}

}  // namespace
