#pragma once
// The audio-ad layer of tests: availability and initialisation as the test sets them, every call
// kept, and a shown ad playing until the test finishes it.
#include <map>
#include <string>
#include <vector>

#include "platform/IAudioAd.h"

class ScriptedAudioAd : public IAudioAd {
 public:
  bool available = true;
  bool initializes = true;  // whether Initialize takes effect at the next Update

  void SetLogLevel(int level) override;
  void Initialize(std::string apiKey, std::string storeId) override;
  bool IsInitialized() const override { return initialized_; }
  int CreateAudioLogoAd() override;
  void LinkLogoToRect(int unit, AudioAdRect rect, AudioLogoPosition position,
                      AudioLogoSizing sizing) override;
  void SetColors(int unit, AdColor logo, AdColor background) override;
  bool IsAdAvailable(int unit) const override;
  void ShowAd(int unit) override;
  void OnApplicationPause(bool paused) override;
  int Subscribe(Listener listener) override;
  void Unsubscribe(int id) override { listeners_.erase(id); }
  void Update(double seconds) override;
  std::string_view ProviderName() const override { return "scripted"; }
  nlohmann::json DumpState() const override;

  // Ends the ad that plays; false when none does.
  bool Finish();
  const std::vector<std::string>& calls() const { return calls_; }
  size_t Count(const std::string& call) const;
  bool playing() const { return playing_ != 0; }
  int logLevel() const { return logLevel_; }
  const std::string& apiKey() const { return apiKey_; }
  const std::string& storeId() const { return storeId_; }
  AudioLogoPosition position() const { return position_; }
  AudioLogoSizing sizing() const { return sizing_; }
  AdColor logoColor() const { return logo_; }
  AdColor backgroundColor() const { return background_; }

 private:
  std::vector<std::string> calls_;
  mutable std::vector<std::string> queries_;
  bool initialized_ = false, initPending_ = false;
  int logLevel_ = -1;
  std::string apiKey_, storeId_;
  int nextUnit_ = 1;
  int playing_ = 0;
  AudioLogoPosition position_ = AudioLogoPosition::TopLeft;
  AudioLogoSizing sizing_ = AudioLogoSizing::Strict;
  AdColor logo_{0, 0, 0, 0}, background_{0, 0, 0, 0};
  std::map<int, Listener> listeners_;
  int nextListener_ = 1;
  std::vector<AudioAdEvent> waiting_;
};
