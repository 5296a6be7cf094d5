/*
 * Turns ad formats and event types into fixed lower-case names for records and state dumps.
 */
#include "platform/IAdMediation.h"

// HouseAds also builds its unit keys from these names, and its Update compares the prefix with
// "rewarded", so renaming that one here alone would make rewarded loads finish as interstitials.
const char* IAdMediation::FormatName(AdFormat format) {
  switch (format) {
    case AdFormat::Banner:
      return "banner";
    case AdFormat::Interstitial:
      return "interstitial";
    case AdFormat::Rewarded:
      return "rewarded";
    case AdFormat::None:
      break;
  }
  return "none";
}

const char* IAdMediation::EventName(AdEventType type) {
  switch (type) {
    case AdEventType::SdkInitialized:
      return "sdk-initialized";
    case AdEventType::Loaded:
      return "loaded";
    case AdEventType::LoadFailed:
      return "load-failed";
    case AdEventType::Displayed:
      return "displayed";
    case AdEventType::DisplayFailed:
      return "display-failed";
    case AdEventType::Hidden:
      return "hidden";
    case AdEventType::Clicked:
      return "clicked";
    case AdEventType::RevenuePaid:
      return "revenue-paid";
    case AdEventType::RewardReceived:
      return "reward-received";
  }
  return "unknown";
}
