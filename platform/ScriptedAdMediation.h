#pragma once
// The ad provider of tests. Loads answer from a script (per format, one outcome per load, the last
// one repeating), shows stay on screen until the test finishes them, and the test can raise any
// event at any moment, wanted or not (a reward twice, a reward without a show, a load answer nobody
// asked for). Every call is kept in order.
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/AdEventChannel.h"
#include "platform/IAdMediation.h"

class ScriptedAdMediation : public IAdMediation {
 public:
  struct LoadOutcome {
    bool loads = true;
    int errorCode = 204;
    int afterUpdates = 1;  // -1: never answers
  };
  explicit ScriptedAdMediation(ServiceRecorder* recorder = nullptr) : events_("ads", recorder) {}

  // The next loads of a format answer like this, in order; the last outcome repeats.
  void ScriptLoads(AdFormat format, std::vector<LoadOutcome> outcomes);
  // Whether the next shows fail to display.
  bool displayFails = false;
  // Whether InitializeSdk answers at the next Update (else only through FinishInitialization).
  bool initializesAtOnce = true;

  void FinishInitialization();
  // Ends the full-screen ad on screen: a rewarded one grants its reward first when `ranToEnd`.
  bool FinishShow(bool ranToEnd = true);
  // Raises any event, delivered at the next Update.
  void Raise(AdEvent event) { events_.Raise(std::move(event)); }

  void SetSdkKey(std::string key) override;
  void InitializeSdk() override;
  bool IsInitialized() const override { return initialized_; }
  void SetCreativeDebuggerEnabled(bool enabled) override;
  void SetDoNotSell(bool doNotSell) override;
  void CreateBanner(const std::string& adUnitId, BannerPosition position) override;
  void SetBannerExtraParameter(const std::string& adUnitId, const std::string& key,
                               const std::string& value) override;
  void SetBannerBackgroundColor(const std::string& adUnitId, AdColor color) override;
  void ShowBanner(const std::string& adUnitId) override;
  void HideBanner(const std::string& adUnitId) override;
  void DestroyBanner(const std::string& adUnitId) override;
  void LoadInterstitial(const std::string& adUnitId) override { Load(AdFormat::Interstitial, adUnitId); }
  bool IsInterstitialReady(const std::string& adUnitId) const override;
  void ShowInterstitial(const std::string& adUnitId) override { Show(AdFormat::Interstitial, adUnitId); }
  void LoadRewardedAd(const std::string& adUnitId) override { Load(AdFormat::Rewarded, adUnitId); }
  bool IsRewardedAdReady(const std::string& adUnitId) const override;
  void ShowRewardedAd(const std::string& adUnitId) override { Show(AdFormat::Rewarded, adUnitId); }
  int Subscribe(Listener listener) override { return events_.Subscribe(std::move(listener)); }
  void Unsubscribe(int id) override { events_.Unsubscribe(id); }
  void Update(double seconds) override;
  void SetPaused(bool paused) override { paused_ = paused; }
  std::string_view ProviderName() const override { return "scripted"; }
  nlohmann::json DumpState() const override;

  // "LoadInterstitial(unit)", "ShowRewardedAd(unit)", ... in order.
  const std::vector<std::string>& calls() const { return calls_; }
  size_t Count(const std::string& call) const;
  AdFormat showingFormat() const { return showing_; }
  bool bannerVisible() const { return bannerShown_ && bannerCreated_; }
  bool doNotSell() const { return doNotSell_; }
  bool creativeDebugger() const { return creativeDebugger_; }
  const std::string& sdkKey() const { return sdkKey_; }
  const std::map<std::string, std::string>& bannerExtras() const { return bannerExtras_; }
  AdColor bannerColor() const { return bannerColor_; }
  bool paused() const { return paused_; }

 private:
  struct PendingLoad {
    AdFormat format;
    std::string unit;
    LoadOutcome outcome;
  };
  void Load(AdFormat format, const std::string& adUnitId);
  void Show(AdFormat format, const std::string& adUnitId);

  AdEventChannel events_;
  std::map<AdFormat, std::deque<LoadOutcome>> script_;
  std::vector<PendingLoad> pending_;
  std::set<std::pair<AdFormat, std::string>> loaded_;
  std::vector<std::string> calls_;
  AdFormat showing_ = AdFormat::None;
  std::string showingUnit_;
  bool initialized_ = false;
  bool initPending_ = false;
  bool bannerCreated_ = false, bannerShown_ = false;
  bool doNotSell_ = false, creativeDebugger_ = true, paused_ = false;
  std::string sdkKey_;
  std::map<std::string, std::string> bannerExtras_;
  AdColor bannerColor_{0, 0, 0, 0};
};
