#pragma once
// The game's own ads, the default ad provider: a banner strip, an interstitial card whose close
// button comes after 3 s, and a rewarded clip of about 5 s that grants its reward only when it has
// run to its end (closing it earlier forfeits the reward). They show the game's own art.
//
// This class is the model: it decides fill and simulated failures (from the settings, with the random
// source it is given, so a seeded run is the same run), keeps time and raises the events. It draws
// nothing: the game's ad overlay reads showing() and banner(), draws them, and calls Close() and
// Click() from its buttons.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "platform/AdEventChannel.h"
#include "platform/IAdMediation.h"

class HouseAds : public IAdMediation {
 public:
  struct Settings {
    double fill = 1.0;              // share of loads that find an ad
    double loadFailureRate = 0;     // share of loads that fail as if the network had
    double displayFailureRate = 0;  // share of shows that fail
    double loadSeconds = 0.5;       // how long a load takes
    double interstitialCloseAfterSeconds = 3;
    double rewardedSeconds = 5;
    double bannerRefreshSeconds = 30;  // a new picture in the strip
    double bannerRetrySeconds = 10;    // after a banner load that found nothing
  };
  // ads.fill, ads.load_failure_rate, ads.display_failure_rate, ads.load_seconds,
  // ads.interstitial_close_after_seconds, ads.rewarded_seconds, ads.banner_refresh_seconds.
  static Settings SettingsFromConfig();

  // Numbers in [0, 1): one per decision, in a fixed order (a load takes failure, then fill, then the
  // picture; a show takes failure, then the picture).
  using RandomSource = std::function<double()>;

  HouseAds(Settings settings, RandomSource random, ServiceRecorder* recorder = nullptr);

  // The full-screen ad on screen, as the overlay draws it.
  struct Showing {
    AdFormat format = AdFormat::None;
    std::string adUnitId;
    uint32_t creative = 0;  // which of the game's pictures to show; the overlay maps it to its art
    double elapsed = 0;
    double length = 0;  // interstitial: when its close button comes; rewarded: the clip's length
    bool rewardEarned = false;
    // The close button is there (a rewarded clip's from the start: it forfeits the reward).
    bool canClose() const { return format == AdFormat::Rewarded || done(); }
    // Seconds left until the close button (interstitial) or the clip's end (rewarded); 0 after.
    double countdown() const { return done() ? 0 : length - elapsed; }
    // Frame times add up with rounding errors; a microsecond short of the end is the end.
    bool done() const { return elapsed + 1e-6 >= length; }
  };
  struct Banner {
    BannerPosition position = BannerPosition::BottomCenter;
    AdColor background;
    std::map<std::string, std::string> extras;
    bool shown = false;
    bool loaded = false;
    uint32_t creative = 0;
    bool visible() const { return shown && loaded; }
  };

  const Showing* showing() const { return showing_ ? &*showing_ : nullptr; }
  // The banner of a unit, if it was created.
  const Banner* banner(const std::string& adUnitId) const;
  // The banner on screen, if one is.
  const Banner* visibleBanner() const;
  // The close button: false (and nothing happens) while the interstitial's button is not there yet.
  bool Close();
  // The player tapped the ad on screen, or the banner of a unit.
  void Click();
  void ClickBanner(const std::string& adUnitId);

  void SetSdkKey(std::string key) override;
  void InitializeSdk() override;
  bool IsInitialized() const override { return initialized_; }
  void SetCreativeDebuggerEnabled(bool) override {}
  void SetDoNotSell(bool doNotSell) override;
  void CreateBanner(const std::string& adUnitId, BannerPosition position) override;
  void SetBannerExtraParameter(const std::string& adUnitId, const std::string& key,
                               const std::string& value) override;
  void SetBannerBackgroundColor(const std::string& adUnitId, AdColor color) override;
  void ShowBanner(const std::string& adUnitId) override;
  void HideBanner(const std::string& adUnitId) override;
  void DestroyBanner(const std::string& adUnitId) override;
  void LoadInterstitial(const std::string& adUnitId) override { Load(AdFormat::Interstitial, adUnitId); }
  bool IsInterstitialReady(const std::string& adUnitId) const override {
    return IsReady(AdFormat::Interstitial, adUnitId);
  }
  void ShowInterstitial(const std::string& adUnitId) override { Show(AdFormat::Interstitial, adUnitId); }
  void LoadRewardedAd(const std::string& adUnitId) override { Load(AdFormat::Rewarded, adUnitId); }
  bool IsRewardedAdReady(const std::string& adUnitId) const override {
    return IsReady(AdFormat::Rewarded, adUnitId);
  }
  void ShowRewardedAd(const std::string& adUnitId) override { Show(AdFormat::Rewarded, adUnitId); }
  int Subscribe(Listener listener) override { return events_.Subscribe(std::move(listener)); }
  void Unsubscribe(int id) override { events_.Unsubscribe(id); }
  void Update(double seconds) override;
  void SetPaused(bool paused) override { paused_ = paused; }
  std::string_view ProviderName() const override { return "house"; }
  nlohmann::json DumpState() const override;

  bool doNotSell() const { return doNotSell_; }
  const Settings& settings() const { return settings_; }

 private:
  struct Unit {
    bool loading = false;
    bool loaded = false;
    double loadDue = 0;
    uint32_t creative = 0;
  };
  struct BannerUnit {
    Banner banner;
    double nextLoad = 0;  // when the next load (first, retry or refresh) finishes
  };
  double Roll();
  uint32_t RollCreative();
  void Load(AdFormat format, const std::string& adUnitId);
  bool IsReady(AdFormat format, const std::string& adUnitId) const;
  void Show(AdFormat format, const std::string& adUnitId);
  void FinishLoad(AdFormat format, const std::string& adUnitId, Unit& unit);
  void FinishBannerLoad(const std::string& adUnitId, BannerUnit& unit);
  void End(bool rewardEarned);
  static std::string Key(AdFormat format, const std::string& adUnitId);

  Settings settings_;
  RandomSource random_;
  AdEventChannel events_;
  bool initialized_ = false;
  bool paused_ = false;
  bool doNotSell_ = false;
  bool keySet_ = false;
  double now_ = 0;
  std::map<std::string, Unit> units_;  // by format and unit id
  std::map<std::string, BannerUnit> banners_;
  std::optional<Showing> showing_;
  int shown_ = 0, rewarded_ = 0, forfeited_ = 0;
};
