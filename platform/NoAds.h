#pragma once
// The ad provider of a player who wants a quiet game (`"ads": "off"`): nothing is ever shown, and
// every rewarded video "plays" at once and grants its reward. Interstitials never load, so nothing
// that follows a shown interstitial happens either; banner calls are taken and do nothing.
#include "platform/AdEventChannel.h"
#include "platform/IAdMediation.h"

class NoAds : public IAdMediation {
 public:
  explicit NoAds(ServiceRecorder* recorder = nullptr) : events_("ads", recorder) {}

  void SetSdkKey(std::string) override { events_.RecordCall("SetSdkKey"); }
  void InitializeSdk() override;
  bool IsInitialized() const override { return initialized_; }
  void SetCreativeDebuggerEnabled(bool) override {}
  void SetDoNotSell(bool doNotSell) override {
    events_.RecordCall("SetDoNotSell", {{"doNotSell", doNotSell}});
  }

  void CreateBanner(const std::string&, BannerPosition) override { events_.RecordCall("CreateBanner"); }
  void SetBannerExtraParameter(const std::string&, const std::string&, const std::string&) override {}
  void SetBannerBackgroundColor(const std::string&, AdColor) override {}
  void ShowBanner(const std::string&) override { events_.RecordCall("ShowBanner"); }
  void HideBanner(const std::string&) override { events_.RecordCall("HideBanner"); }
  void DestroyBanner(const std::string&) override { events_.RecordCall("DestroyBanner"); }

  void LoadInterstitial(const std::string&) override { events_.RecordCall("LoadInterstitial"); }
  bool IsInterstitialReady(const std::string&) const override { return false; }
  void ShowInterstitial(const std::string& adUnitId) override;

  void LoadRewardedAd(const std::string& adUnitId) override;
  bool IsRewardedAdReady(const std::string&) const override { return true; }
  void ShowRewardedAd(const std::string& adUnitId) override;

  int Subscribe(Listener listener) override { return events_.Subscribe(std::move(listener)); }
  void Unsubscribe(int id) override { events_.Unsubscribe(id); }
  void Update(double) override { events_.Deliver(); }
  void SetPaused(bool) override {}
  std::string_view ProviderName() const override { return "off"; }
  nlohmann::json DumpState() const override;

 private:
  AdEventChannel events_;
  bool initialized_ = false;
  int rewardsGranted_ = 0;
};
