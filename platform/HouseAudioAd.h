#pragma once
// The game's own audio logo ad: when shown it "plays" for a set time; the game's overlay reads
// playing() to sound its jingle and draw the logo in the linked rectangle. Whether an ad is
// available is a setting (audio_ads.available, audio_ads.fill), and `"ads": "off"` has none at all.
#include <map>
#include <optional>

#include "platform/HouseAds.h"
#include "platform/IAudioAd.h"

class ServiceRecorder;

class HouseAudioAd : public IAudioAd {
 public:
  struct Settings {
    bool available = true;
    double fill = 1.0;  // share of availability checks that find an ad
    double seconds = 4;
  };
  // audio_ads.available, audio_ads.fill, audio_ads.seconds.
  static Settings SettingsFromConfig();

  HouseAudioAd(Settings settings, HouseAds::RandomSource random, ServiceRecorder* recorder = nullptr);

  // What the overlay draws while the ad plays.
  struct Playing {
    int unit = 0;
    double elapsed = 0;
    double length = 0;
    AudioAdRect rect;
    AudioLogoPosition position = AudioLogoPosition::Centered;
    AudioLogoSizing sizing = AudioLogoSizing::Flexible;
    AdColor logo, background;
  };
  const Playing* playing() const { return playing_ ? &*playing_ : nullptr; }

  void SetLogLevel(int level) override { logLevel_ = level; }
  void Initialize(std::string apiKey, std::string storeId) override;
  bool IsInitialized() const override { return initialized_; }
  int CreateAudioLogoAd() override;
  void LinkLogoToRect(int unit, AudioAdRect rect, AudioLogoPosition position,
                      AudioLogoSizing sizing) override;
  void SetColors(int unit, AdColor logo, AdColor background) override;
  bool IsAdAvailable(int unit) const override;
  void ShowAd(int unit) override;
  void OnApplicationPause(bool paused) override { paused_ = paused; }
  int Subscribe(Listener listener) override;
  void Unsubscribe(int id) override { listeners_.erase(id); }
  void Update(double seconds) override;
  std::string_view ProviderName() const override { return "house"; }
  nlohmann::json DumpState() const override;

 private:
  struct Unit {
    AudioAdRect rect;
    AudioLogoPosition position = AudioLogoPosition::Centered;
    AudioLogoSizing sizing = AudioLogoSizing::Flexible;
    AdColor logo, background{0, 0, 0, 1};
    mutable bool checkedAvailable = false;  // the last availability answer; shown only after a yes
  };
  void Raise(AudioAdEventType type, int unit);

  Settings settings_;
  HouseAds::RandomSource random_;
  ServiceRecorder* recorder_;
  bool initialized_ = false;
  bool initPending_ = false;
  bool paused_ = false;
  int logLevel_ = 0;
  std::map<int, Unit> units_;
  int nextUnit_ = 1;
  std::optional<Playing> playing_;
  std::map<int, Listener> listeners_;
  int nextListener_ = 1;
  std::vector<AudioAdEvent> waiting_;
  int plays_ = 0;
};
