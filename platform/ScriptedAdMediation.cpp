/*
 * Plays an ad network under a test's control. Requests are written to calls_ as text and change
 * simple state; a load waits in pending_ until Update has counted it down, then puts its ad in
 * loaded_, from where Show takes it. The outcome of each step is raised in events_, and Update
 * delivers those at its end. A shown ad stays up until the test calls FinishShow.
 */
#include "platform/ScriptedAdMediation.h"

#include <algorithm>

using nlohmann::json;

void ScriptedAdMediation::ScriptLoads(AdFormat format, std::vector<LoadOutcome> outcomes) {
  // Replaces whatever was left of an earlier script for this format.
  script_[format] = std::deque<LoadOutcome>(outcomes.begin(), outcomes.end());
}

void ScriptedAdMediation::SetSdkKey(std::string key) {
  calls_.push_back("SetSdkKey");
  sdkKey_ = std::move(key);
}

void ScriptedAdMediation::InitializeSdk() {
  calls_.push_back("InitializeSdk");
  initPending_ = true;
}

// Update calls this when initializesAtOnce is set; otherwise initialization stays pending until it
// is called directly.
void ScriptedAdMediation::FinishInitialization() {
  initPending_ = false;
  initialized_ = true;
  events_.Raise(AdEvent{});
}

void ScriptedAdMediation::SetCreativeDebuggerEnabled(bool enabled) {
  calls_.push_back(enabled ? "SetCreativeDebuggerEnabled(true)" : "SetCreativeDebuggerEnabled(false)");
  creativeDebugger_ = enabled;
}

void ScriptedAdMediation::SetDoNotSell(bool doNotSell) {
  calls_.push_back(doNotSell ? "SetDoNotSell(true)" : "SetDoNotSell(false)");
  doNotSell_ = doNotSell;
}

void ScriptedAdMediation::CreateBanner(const std::string& adUnitId, BannerPosition) {
  calls_.push_back("CreateBanner(" + adUnitId + ")");
  bannerCreated_ = true;
  // Banners skip the load script and always load. The created and shown flags are shared by all ad
  // units, so this models one banner at a time.
  events_.Raise(AdEvent::Of(AdFormat::Banner, AdEventType::Loaded, adUnitId));
}

void ScriptedAdMediation::SetBannerExtraParameter(const std::string& adUnitId, const std::string& key,
                                                  const std::string& value) {
  calls_.push_back("SetBannerExtraParameter(" + adUnitId + ")");
  // Stored by key alone, so the same key set for a second ad unit replaces the first value.
  bannerExtras_[key] = value;
}

void ScriptedAdMediation::SetBannerBackgroundColor(const std::string& adUnitId, AdColor color) {
  calls_.push_back("SetBannerBackgroundColor(" + adUnitId + ")");
  bannerColor_ = color;
}

void ScriptedAdMediation::ShowBanner(const std::string& adUnitId) {
  calls_.push_back("ShowBanner(" + adUnitId + ")");
  bannerShown_ = true;
}

void ScriptedAdMediation::HideBanner(const std::string& adUnitId) {
  calls_.push_back("HideBanner(" + adUnitId + ")");
  bannerShown_ = false;
}

void ScriptedAdMediation::DestroyBanner(const std::string& adUnitId) {
  calls_.push_back("DestroyBanner(" + adUnitId + ")");
  bannerCreated_ = bannerShown_ = false;
}

void ScriptedAdMediation::Load(AdFormat format, const std::string& adUnitId) {
  calls_.push_back(std::string(format == AdFormat::Interstitial ? "LoadInterstitial(" : "LoadRewardedAd(") +
                   adUnitId + ")");
  LoadOutcome outcome;
  auto& queue = script_[format];
  if (!queue.empty()) {
    outcome = queue.front();
    // The last outcome is kept and repeats. A script of one failure and one success gives a
    // failure, then success for every later load. With no script, the default LoadOutcome applies.
    if (queue.size() > 1) queue.pop_front();
  }
  pending_.push_back(PendingLoad{format, adUnitId, outcome});
}

bool ScriptedAdMediation::IsInterstitialReady(const std::string& adUnitId) const {
  return loaded_.count({AdFormat::Interstitial, adUnitId}) != 0;
}

bool ScriptedAdMediation::IsRewardedAdReady(const std::string& adUnitId) const {
  return loaded_.count({AdFormat::Rewarded, adUnitId}) != 0;
}

void ScriptedAdMediation::Show(AdFormat format, const std::string& adUnitId) {
  calls_.push_back(std::string(format == AdFormat::Interstitial ? "ShowInterstitial(" : "ShowRewardedAd(") +
                   adUnitId + ")");
  // The ad is used up even if showing it then fails, so a new Load is needed before the next try.
  const bool ready = loaded_.erase({format, adUnitId}) != 0;
  if (!ready || displayFails || showing_ != AdFormat::None) {
    AdEvent e = AdEvent::Of(format, AdEventType::DisplayFailed, adUnitId);
    // The code tells a loaded ad that could not be shown, because of displayFails or another ad on
    // screen, from a request with no ad loaded.
    e.error = {ready ? -4205 : -24, ready ? "display failed (scripted)" : "no ad is loaded"};
    events_.Raise(std::move(e));
    return;
  }
  showing_ = format;
  showingUnit_ = adUnitId;
  events_.Raise(AdEvent::Of(format, AdEventType::Displayed, adUnitId));
}

// The reward is raised before Hidden, so a listener knows of it by the time the ad closes. An
// interstitial, or a rewarded ad that was cut short, raises only Hidden. With no ad showing,
// nothing is raised and the result is false.
bool ScriptedAdMediation::FinishShow(bool ranToEnd) {
  if (showing_ == AdFormat::None) return false;
  if (showing_ == AdFormat::Rewarded && ranToEnd) {
    AdEvent reward = AdEvent::Of(AdFormat::Rewarded, AdEventType::RewardReceived, showingUnit_);
    reward.reward = {"reward", 1};
    events_.Raise(std::move(reward));
  }
  events_.Raise(AdEvent::Of(showing_, AdEventType::Hidden, showingUnit_));
  showing_ = AdFormat::None;
  return true;
}

void ScriptedAdMediation::Update(double) {
  if (initPending_ && initializesAtOnce) FinishInitialization();
  for (auto it = pending_.begin(); it != pending_.end();) {
    // A negative count never finishes, which models a load that gets no answer. A count of 3 goes
    // to 2, 1 and 0 and finishes in the third Update; 0 and 1 both finish in the next one.
    if (it->outcome.afterUpdates < 0 || --it->outcome.afterUpdates > 0) {
      ++it;
      continue;
    }
    if (it->outcome.loads) {
      loaded_.insert({it->format, it->unit});
      events_.Raise(AdEvent::Of(it->format, AdEventType::Loaded, it->unit));
    } else {
      AdEvent e = AdEvent::Of(it->format, AdEventType::LoadFailed, it->unit);
      e.error = {it->outcome.errorCode, "load failed (scripted)"};
      events_.Raise(std::move(e));
    }
    it = pending_.erase(it);
  }
  // Delivery comes after the loop, so a listener that calls Load does not change pending_ while it
  // is being walked, and its load waits for the next Update.
  events_.Deliver();
}

// Matches the whole recorded text, so an ad call needs its unit, as in "ShowBanner(unit)".
size_t ScriptedAdMediation::Count(const std::string& call) const {
  return size_t(std::count(calls_.begin(), calls_.end(), call));
}

// Gives the number of calls, not their texts.
json ScriptedAdMediation::DumpState() const {
  return {{"provider", "scripted"},
          {"initialized", initialized_},
          {"showing", showing_ == AdFormat::None ? json(nullptr) : json(FormatName(showing_))},
          {"bannerVisible", bannerVisible()},
          {"calls", calls_.size()}};
}
