/*
 * Answers ad calls with events raised on a channel, which Update delivers to the subscribers.
 * Loading and showing a rewarded video need no particular order here, because showing one does not
 * check for an earlier load.
 */
#include "platform/NoAds.h"

void NoAds::InitializeSdk() {
  events_.RecordCall("InitializeSdk");
  initialized_ = true;
  events_.Raise(AdEvent{});
}

void NoAds::ShowInterstitial(const std::string& adUnitId) {
  events_.RecordCall("ShowInterstitial");
  AdEvent e = AdEvent::Of(AdFormat::Interstitial, AdEventType::DisplayFailed, adUnitId);
  e.error = {-24, "ads are off"};
  events_.Raise(std::move(e));
}

void NoAds::LoadRewardedAd(const std::string& adUnitId) {
  events_.RecordCall("LoadRewardedAd");
  events_.Raise(AdEvent::Of(AdFormat::Rewarded, AdEventType::Loaded, adUnitId));
}

void NoAds::ShowRewardedAd(const std::string& adUnitId) {
  events_.RecordCall("ShowRewardedAd");
  // Nothing to watch: the video has "run to its end" the moment it was asked for.
  ++rewardsGranted_;
  // The reward is raised between Displayed and Hidden, so a listener that settles the reward when
  // the video closes has already been told of it.
  events_.Raise(AdEvent::Of(AdFormat::Rewarded, AdEventType::Displayed, adUnitId));
  AdEvent reward = AdEvent::Of(AdFormat::Rewarded, AdEventType::RewardReceived, adUnitId);
  reward.reward = {"reward", 1};
  events_.Raise(std::move(reward));
  events_.Raise(AdEvent::Of(AdFormat::Rewarded, AdEventType::Hidden, adUnitId));
}

nlohmann::json NoAds::DumpState() const {
  return {{"provider", "off"},
          {"initialized", initialized_},
          {"showing", nullptr},
          {"rewardsGranted", rewardsGranted_}};
}
