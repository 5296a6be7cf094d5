#pragma once
// The ad-mediation layer: a bottom banner, interstitials and rewarded videos, each addressed by its
// ad-unit id. Calls return at once; what happened comes back as events, delivered on the main thread
// from Update() (never from inside a call), to every subscriber in the order they subscribed.
//
// The usual cycle of a full-screen format: Load -> Loaded (or LoadFailed) -> Show -> Displayed (or
// DisplayFailed) -> for a rewarded video RewardReceived once it ran to its end -> Hidden when it
// closes. A shown ad is used up: the next one must be loaded again.
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

enum class AdFormat { None, Banner, Interstitial, Rewarded };

enum class AdEventType {
  SdkInitialized,  // format None
  Loaded,
  LoadFailed,
  Displayed,
  DisplayFailed,
  Hidden,
  Clicked,
  RevenuePaid,
  RewardReceived,
};

enum class BannerPosition { TopCenter, BottomCenter, Centered };

struct AdColor {
  float r = 1, g = 1, b = 1, a = 1;
};

struct AdError {
  int code = 0;
  std::string message;
};

struct AdReward {
  std::string label;
  int amount = 0;
};

struct AdEvent {
  AdFormat format = AdFormat::None;
  AdEventType type = AdEventType::SdkInitialized;
  std::string adUnitId;
  AdError error;       // LoadFailed, DisplayFailed
  AdReward reward;     // RewardReceived
  double revenue = 0;  // RevenuePaid
  std::string network;

  static AdEvent Of(AdFormat format, AdEventType type, std::string adUnitId) {
    AdEvent e;
    e.format = format;
    e.type = type;
    e.adUnitId = std::move(adUnitId);
    return e;
  }
};

class IAdMediation {
 public:
  using Listener = std::function<void(const AdEvent&)>;

  virtual ~IAdMediation() = default;

  virtual void SetSdkKey(std::string key) = 0;
  // Starts the SDK; SdkInitialized follows. Units are used only after it.
  virtual void InitializeSdk() = 0;
  virtual bool IsInitialized() const = 0;
  virtual void SetCreativeDebuggerEnabled(bool enabled) = 0;
  virtual void SetDoNotSell(bool doNotSell) = 0;

  virtual void CreateBanner(const std::string& adUnitId, BannerPosition position) = 0;
  virtual void SetBannerExtraParameter(const std::string& adUnitId, const std::string& key,
                                       const std::string& value) = 0;
  virtual void SetBannerBackgroundColor(const std::string& adUnitId, AdColor color) = 0;
  virtual void ShowBanner(const std::string& adUnitId) = 0;
  virtual void HideBanner(const std::string& adUnitId) = 0;
  virtual void DestroyBanner(const std::string& adUnitId) = 0;

  virtual void LoadInterstitial(const std::string& adUnitId) = 0;
  virtual bool IsInterstitialReady(const std::string& adUnitId) const = 0;
  virtual void ShowInterstitial(const std::string& adUnitId) = 0;

  virtual void LoadRewardedAd(const std::string& adUnitId) = 0;
  virtual bool IsRewardedAdReady(const std::string& adUnitId) const = 0;
  virtual void ShowRewardedAd(const std::string& adUnitId) = 0;

  // Returns an id for Unsubscribe. A listener added during delivery hears the next event on.
  virtual int Subscribe(Listener listener) = 0;
  virtual void Unsubscribe(int id) = 0;

  // Main thread, once a frame, with the real (unscaled) seconds since the last call.
  virtual void Update(double seconds) = 0;
  // The app went to the background (true) or came back: running ads stand still meanwhile.
  virtual void SetPaused(bool paused) = 0;
  virtual std::string_view ProviderName() const = 0;
  virtual nlohmann::json DumpState() const = 0;

  static const char* FormatName(AdFormat format);
  static const char* EventName(AdEventType type);
};
