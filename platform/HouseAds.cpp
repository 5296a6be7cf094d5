/*
 * Simulates an ad network on its own clock, now_, and reports what happens as events. A
 * full-screen unit gets a due time in Load, Update finishes it through FinishLoad, and Show puts
 * it into showing_, where it stays until Close or, for a rewarded clip, its end. Banners load in a
 * repeating cycle from CreateBanner on. InitializeSdk must come first, since Load and CreateBanner
 * do nothing before it. Changing the number or order of Roll calls changes what a seeded run does.
 */
#include "platform/HouseAds.h"

#include <algorithm>
#include <cmath>

#include "platform/PlatformConfig.h"
#include "platform/ServiceRecorder.h"

using nlohmann::json;

namespace {

double Rate(const char* key, double fallback) {
  if (!PlatformConfig::HasKey(key)) return fallback;
  const double v = PlatformConfig::GetDouble(key, fallback);
  if (v >= 0 && v <= 1) return v;
  PlatformConfig::WarnMalformed(key, "must be a number from 0 to 1");
  return fallback;
}

double Seconds(const char* key, double fallback) {
  if (!PlatformConfig::HasKey(key)) return fallback;
  const double v = PlatformConfig::GetDouble(key, fallback);
  if (v >= 0 && v <= 3600) return v;
  PlatformConfig::WarnMalformed(key, "must be a number of seconds from 0 to 3600");
  return fallback;
}

}  // namespace

HouseAds::Settings HouseAds::SettingsFromConfig() {
  Settings s;
  s.fill = Rate("ads.fill", s.fill);
  s.loadFailureRate = Rate("ads.load_failure_rate", s.loadFailureRate);
  s.displayFailureRate = Rate("ads.display_failure_rate", s.displayFailureRate);
  s.loadSeconds = Seconds("ads.load_seconds", s.loadSeconds);
  s.interstitialCloseAfterSeconds =
      Seconds("ads.interstitial_close_after_seconds", s.interstitialCloseAfterSeconds);
  s.rewardedSeconds = Seconds("ads.rewarded_seconds", s.rewardedSeconds);
  // A configured 0 passes Seconds but becomes 1 here; without that floor a banner would load again
  // at every Update that moves the clock.
  s.bannerRefreshSeconds = std::max(1.0, Seconds("ads.banner_refresh_seconds", s.bannerRefreshSeconds));
  return s;
}

HouseAds::HouseAds(Settings settings, RandomSource random, ServiceRecorder* recorder)
    : settings_(settings), random_(std::move(random)), events_("ads", recorder) {}

// Builds keys such as "rewarded/abc". Update splits them at the first slash, so an ad-unit id may
// itself contain slashes.
std::string HouseAds::Key(AdFormat format, const std::string& adUnitId) {
  return std::string(FormatName(format)) + "/" + adUnitId;
}

// Without a source the result is 0. The clamp keeps it below 1, so in the strict comparisons with
// a rate, a rate of 1 always happens and a rate of 0 never does.
double HouseAds::Roll() {
  const double r = random_ ? random_() : 0.0;
  return std::clamp(r, 0.0, std::nextafter(1.0, 0.0));
}

// Spreads the roll over the 32-bit range: 0.5 gives 2147483648. A roll below 1 keeps the product
// below 2^32, so the conversion can't overflow.
uint32_t HouseAds::RollCreative() {
  return uint32_t(Roll() * 4294967296.0);
}

void HouseAds::SetSdkKey(std::string key) {
  keySet_ = !key.empty();
  events_.RecordCall("SetSdkKey", {{"key", ServiceRecorder::Hidden(key)}});
}

void HouseAds::InitializeSdk() {
  events_.RecordCall("InitializeSdk");
  if (initialized_) return;
  initialized_ = true;
  // A default AdEvent already is SdkInitialized with format None. A repeated call is recorded but
  // raises no second event.
  events_.Raise(AdEvent{});
}

void HouseAds::SetDoNotSell(bool doNotSell) {
  doNotSell_ = doNotSell;
  events_.RecordCall("SetDoNotSell", {{"doNotSell", doNotSell}});
}

// --- full-screen formats ---------------------------------------------------------------------------

void HouseAds::Load(AdFormat format, const std::string& adUnitId) {
  events_.RecordCall(format == AdFormat::Interstitial ? "LoadInterstitial" : "LoadRewardedAd");
  if (!initialized_) return;  // units exist only once the SDK has started
  Unit& unit = units_[Key(format, adUnitId)];
  // A repeated call neither restarts the wait nor raises an event.
  if (unit.loading || unit.loaded) return;
  unit.loading = true;
  unit.loadDue = now_ + settings_.loadSeconds;
}

// Takes one random number for a network failure, two for no fill, three for a loaded ad. With
// loadFailureRate 0.1 and fill 0.8, a roll of 0.05 ends in error -1009, rolls of 0.5 and 0.9 end
// in 204, and 0.5 and 0.3 load the ad. A failed unit is neither loading nor loaded, so it stays
// empty until Load is called again.
void HouseAds::FinishLoad(AdFormat format, const std::string& adUnitId, Unit& unit) {
  unit.loading = false;
  const bool networkFails = Roll() < settings_.loadFailureRate;
  const bool filled = !networkFails && Roll() < settings_.fill;
  if (networkFails || !filled) {
    AdEvent e = AdEvent::Of(format, AdEventType::LoadFailed, adUnitId);
    e.error = networkFails ? AdError{-1009, "no connection (simulated)"} : AdError{204, "no fill"};
    events_.Raise(std::move(e));
    return;
  }
  unit.loaded = true;
  unit.creative = RollCreative();
  AdEvent e = AdEvent::Of(format, AdEventType::Loaded, adUnitId);
  e.network = "house";
  events_.Raise(std::move(e));
}

bool HouseAds::IsReady(AdFormat format, const std::string& adUnitId) const {
  auto it = units_.find(Key(format, adUnitId));
  return it != units_.end() && it->second.loaded;
}

void HouseAds::Show(AdFormat format, const std::string& adUnitId) {
  events_.RecordCall(format == AdFormat::Interstitial ? "ShowInterstitial" : "ShowRewardedAd");
  auto fail = [&](int code, const char* message) {
    AdEvent e = AdEvent::Of(format, AdEventType::DisplayFailed, adUnitId);
    e.error = {code, message};
    events_.Raise(std::move(e));
  };
  // Checked before the unit is touched, so a show refused for this reason leaves a loaded ad
  // usable.
  if (showing_) return fail(-23, "another ad is on screen");
  auto it = units_.find(Key(format, adUnitId));
  if (!initialized_ || it == units_.end() || !it->second.loaded) return fail(-24, "no ad is loaded");
  Unit& unit = it->second;
  unit.loaded = false;  // a shown ad is used up, whether or not it could be shown
  if (Roll() < settings_.displayFailureRate) return fail(-4205, "the ad could not be shown (simulated)");
  Showing s;
  s.format = format;
  s.adUnitId = adUnitId;
  // The picture was drawn when the load finished, so a show takes only the display-failure number.
  s.creative = unit.creative;
  s.length =
      format == AdFormat::Rewarded ? settings_.rewardedSeconds : settings_.interstitialCloseAfterSeconds;
  showing_ = s;
  ++shown_;
  AdEvent displayed = AdEvent::Of(format, AdEventType::Displayed, adUnitId);
  displayed.network = "house";
  events_.Raise(displayed);
  AdEvent revenue = AdEvent::Of(format, AdEventType::RevenuePaid, adUnitId);
  revenue.network = "house";
  events_.Raise(std::move(revenue));  // our own ads earn nothing
}

// Returns false with nothing on screen or before an interstitial's length has passed. A rewarded
// clip closed here counts as forfeited, because Update ends an earned clip in the same step that
// sets rewardEarned.
bool HouseAds::Close() {
  if (!showing_ || !showing_->canClose()) return false;
  events_.RecordCall("Close", {{"format", FormatName(showing_->format)}, {"elapsed", showing_->elapsed}});
  End(showing_->rewardEarned);
  return true;
}

void HouseAds::End(bool rewardEarned) {
  // Copied because the reset destroys the format and unit id that the Hidden event needs.
  const Showing s = *showing_;
  showing_.reset();
  if (s.format == AdFormat::Rewarded) {
    if (rewardEarned)
      ++rewarded_;
    else
      ++forfeited_;
  }
  events_.Raise(AdEvent::Of(s.format, AdEventType::Hidden, s.adUnitId));
}

void HouseAds::Click() {
  if (!showing_) return;
  events_.Raise(AdEvent::Of(showing_->format, AdEventType::Clicked, showing_->adUnitId));
}

// --- banner -----------------------------------------------------------------------------------------

void HouseAds::CreateBanner(const std::string& adUnitId, BannerPosition position) {
  events_.RecordCall("CreateBanner");
  if (!initialized_) return;
  // Creating an existing banner again keeps its colour, extras, shown flag and picture; the
  // position changes and the next load is rescheduled.
  BannerUnit& unit = banners_[adUnitId];
  unit.banner.position = position;
  unit.nextLoad = now_ + settings_.loadSeconds;
}

void HouseAds::SetBannerExtraParameter(const std::string& adUnitId, const std::string& key,
                                       const std::string& value) {
  auto it = banners_.find(adUnitId);
  if (it != banners_.end()) it->second.banner.extras[key] = value;
}

void HouseAds::SetBannerBackgroundColor(const std::string& adUnitId, AdColor color) {
  auto it = banners_.find(adUnitId);
  if (it != banners_.end()) it->second.banner.background = color;
}

// Only sets a flag: a banner shown before its first load finishes becomes visible once a load
// succeeds.
void HouseAds::ShowBanner(const std::string& adUnitId) {
  events_.RecordCall("ShowBanner");
  auto it = banners_.find(adUnitId);
  if (it != banners_.end()) it->second.banner.shown = true;
}

void HouseAds::HideBanner(const std::string& adUnitId) {
  events_.RecordCall("HideBanner");
  auto it = banners_.find(adUnitId);
  if (it != banners_.end()) it->second.banner.shown = false;
}

void HouseAds::DestroyBanner(const std::string& adUnitId) {
  events_.RecordCall("DestroyBanner");
  banners_.erase(adUnitId);
}

// Rolls as FinishLoad does, but reschedules itself either way: with the default settings, 10 s
// after a failure and 30 s after a success.
void HouseAds::FinishBannerLoad(const std::string& adUnitId, BannerUnit& unit) {
  const bool networkFails = Roll() < settings_.loadFailureRate;
  const bool filled = !networkFails && Roll() < settings_.fill;
  if (networkFails || !filled) {
    // A banner that had a picture keeps it until a new one comes.
    unit.nextLoad = now_ + settings_.bannerRetrySeconds;
    AdEvent e = AdEvent::Of(AdFormat::Banner, AdEventType::LoadFailed, adUnitId);
    e.error = networkFails ? AdError{-1009, "no connection (simulated)"} : AdError{204, "no fill"};
    events_.Raise(std::move(e));
    return;
  }
  unit.banner.loaded = true;
  unit.banner.creative = RollCreative();
  unit.nextLoad = now_ + settings_.bannerRefreshSeconds;
  AdEvent e = AdEvent::Of(AdFormat::Banner, AdEventType::Loaded, adUnitId);
  e.network = "house";
  events_.Raise(std::move(e));
}

const HouseAds::Banner* HouseAds::banner(const std::string& adUnitId) const {
  auto it = banners_.find(adUnitId);
  return it == banners_.end() ? nullptr : &it->second.banner;
}

const HouseAds::Banner* HouseAds::visibleBanner() const {
  for (const auto& [id, unit] : banners_)
    if (unit.banner.visible()) return &unit.banner;
  return nullptr;
}

void HouseAds::ClickBanner(const std::string& adUnitId) {
  const Banner* b = banner(adUnitId);
  if (b && b->visible()) events_.Raise(AdEvent::Of(AdFormat::Banner, AdEventType::Clicked, adUnitId));
}

// --- time -------------------------------------------------------------------------------------------

void HouseAds::Update(double seconds) {
  // While paused, or when seconds is not above 0, nothing ages, but waiting events are still
  // delivered below.
  if (!paused_ && seconds > 0) {
    now_ += seconds;
    for (auto& [key, unit] : units_) {
      if (!unit.loading || unit.loadDue > now_) continue;
      const size_t slash = key.find('/');
      const AdFormat format =
          key.compare(0, slash, "rewarded") == 0 ? AdFormat::Rewarded : AdFormat::Interstitial;
      FinishLoad(format, key.substr(slash + 1), unit);
    }
    // A step longer than several refresh periods still finishes one load per banner, because the
    // next one is counted from the new now_.
    for (auto& [id, unit] : banners_)
      if (unit.nextLoad <= now_) FinishBannerLoad(id, unit);
    if (showing_) {
      showing_->elapsed += seconds;
      if (showing_->format == AdFormat::Rewarded && !showing_->rewardEarned && showing_->done()) {
        // The clip ran to its end: the reward, then the clip closes by itself.
        showing_->rewardEarned = true;
        // Raised before End so that the reward comes ahead of Hidden, and because End clears the
        // showing_ read here.
        AdEvent reward = AdEvent::Of(AdFormat::Rewarded, AdEventType::RewardReceived, showing_->adUnitId);
        reward.reward = {"reward", 1};
        events_.Raise(std::move(reward));
        End(true);
      }
    }
  }
  // Delivery comes after the loops over units_ and banners_, so a listener that destroys a banner
  // can't upset them, and this step's events go out in the same call.
  events_.Deliver();
}

json HouseAds::DumpState() const {
  json showing = nullptr;
  if (showing_)
    showing = {{"format", FormatName(showing_->format)},
               {"elapsed", showing_->elapsed},
               {"countdown", showing_->countdown()},
               {"canClose", showing_->canClose()},
               {"creative", showing_->creative}};
  json ready = json::object();
  for (const auto& [key, unit] : units_) {
    const std::string format = key.substr(0, key.find('/'));
    ready[format] = unit.loaded ? "loaded" : unit.loading ? "loading" : "empty";
  }
  json banner = nullptr;
  for (const auto& [id, unit] : banners_)
    banner = {
        {"shown", unit.banner.shown}, {"loaded", unit.banner.loaded}, {"visible", unit.banner.visible()}};
  return {{"provider", "house"},   {"initialized", initialized_},
          {"sdkKeySet", keySet_},  {"doNotSell", doNotSell_},
          {"showing", showing},    {"units", ready},
          {"banner", banner},      {"shown", shown_},
          {"rewarded", rewarded_}, {"forfeited", forfeited_}};
}
