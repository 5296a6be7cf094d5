#pragma once
// The one component that shows advertising: the bottom banner, interstitials between levels, rewarded
// videos that the player chooses to watch, and the audio logo ad at chosen levels. It lives for the
// whole run (kept across scene loads) and starts the ad layer only once the consent manager has
// settled the player's consent.
//
// The board asks for ads through its events (interstitialDue, audioAdDue); the screens call
// ShowRewardVideo and the banner calls. What happens is recorded for the state dump's "services"
// section under "ads-manager".
#include <cstdint>
#include <functional>
#include <string>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/InstanceSlot.h"
#include "engine/Object.h"
#include "services/RewardType.h"

class IAdMediation;
class IAudioAd;
class GameplayManager;
struct AdEvent;
namespace engine {
class Text;
class RectTransform;
}  // namespace engine

class MaxManager : public engine::ComponentT<MaxManager> {
 public:
  static inline engine::InstanceSlot<MaxManager> instance;

  // Keys in the protected store (the flag web service may write them).
  static constexpr const char* _sdkKey = "sdkKey";
  static constexpr const char* _bannerAdUnitId = "bannerAdUnitId";
  static constexpr const char* _interstitialAdUnitId = "interstitialAdUnitId";
  static constexpr const char* _rewardedAdUnitId = "rewardedAdUnitId";
  // The retry routines, scheduled by name.
  static constexpr const char* kLoadInterstitial = "LoadInterstitial";
  static constexpr const char* kLoadRewardedAd = "LoadRewardedAd";

  std::function<void()> onInterstitialShown;
  std::function<void()> onRewardEarned;
  int32_t retryAttemptInterstitial = 0;
  int32_t retryAttemptRewarded = 0;
  RewardType lastReward = RewardType::restart;
  // Scene data: the label that says whether the last audio ad attempt found one, and the rectangle
  // the audio logo is drawn in (on its canvas).
  engine::Ref<engine::Text> playOnstatus;
  engine::Ref<engine::RectTransform> audioAdTransform;
  bool useTRoas = false;  // scene data; nothing reads it
  int adUnit = 0;         // the audio logo unit, made at initialisation

  // An interstitial asked for by the board's level set-up was shown and has closed; the level-start
  // attribution event listens here. `level` is the level whose set-up asked for it.
  engine::Event<int> interstitialClosed;

  // The ad identifiers, read afresh from the protected store on every use; the defaults are settings
  // (ad_network.sdk_key, ad_network.banner_ad_unit_id, ad_network.interstitial_ad_unit_id,
  // ad_network.rewarded_ad_unit_id) whose own defaults are the ids issued for this game.
  static std::string sdkKey();
  static std::string bannerAdUnitId();
  static std::string interstitialAdUnitId();
  static std::string rewardedAdUnitId();
  // The audio-ad key (setting audio_ads.api_key).
  static std::string audioAdApiKey();

  void ShowInterstitial(std::function<void()> onShown);
  bool isItTimeToShowInterstitial() const;
  bool IsInterstitialReady() const;
  void LoadInterstitial();
  static void ShowRewardVideo(RewardType rewardType, std::function<void()> onFinish);
  void ShowRewarded(std::function<void()> onRewarded);
  // Asks the ad layer whether a video is loaded: offering a reward no video can pay would be a
  // button that silently does nothing.
  bool IsRewardedReady() const;
  void LoadRewardedAd();
  void BannerShow();
  void BannerHide();
  void BannerDestroy();
  void PlayAudioAd();

  // The start routine the consent manager runs once consent allows ads (or could not be settled).
  void Init();
  bool initialized() const { return initCalled_; }
  // The delay of the n-th consecutive load failure: 2^min(6, n) seconds.
  static float RetryDelay(int attempt);
  // Follows a board's interstitial and audio-ad moments (the board of each scene, as it comes).
  void Listen(GameplayManager& board);

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  void OnApplicationPause(bool paused) override;
  std::string TypeName() const override { return "MaxManager"; }
  void DumpSummary(nlohmann::json& out) const override;

  // Script command "reward TYPE": the rewarded-video request of the game screen, until the screens
  // come (extratube grants the extra tube as the screen will).
  static void RegisterScriptCommands();

 private:
  IAdMediation* Ads() const;
  IAudioAd* AudioAd() const;
  void OnAdEvent(const AdEvent& event);
  void OnSdkInitialized();
  void Retry(int32_t& attempt, const char* method);
  void Record(const char* what, nlohmann::json details) const;
  void Record(const char* what) const;

  bool initCalled_ = false;
  IAdMediation* subscribedAds_ = nullptr;
  int adsListener_ = 0;
  engine::Ref<GameplayManager> listenedBoard_;
  int interstitialLevel_ = 0;
};
