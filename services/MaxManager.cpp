/*
 * Runs the life cycle of the game's ads on top of the current platform services. Awake hooks up
 * the boards, Start hands Init to the consent manager, and Init subscribes to ad events and starts
 * the ad layers. The event that the SDK is ready creates the banner and loads the first
 * full-screen ads; from then on OnAdEvent keeps loading the next one after each showing or
 * failure. Each full-screen format has one callback slot, filled by a show request and emptied by
 * the closing or reward event. Ads and AudioAd return null when no services exist, and their
 * callers then do nothing.
 */
#include "services/MaxManager.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "board/GameplayManager.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Script.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "platform/IAdMediation.h"
#include "platform/IAudioAd.h"
#include "platform/PlatformConfig.h"
#include "platform/PlatformServices.h"
#include "progress/GameSettings.h"
#include "progress/PlayerPrefsG.h"
#include "services/consent/TovikGdprManager.h"

using nlohmann::json;

namespace {

// The identifiers the ad networks issued for this game; a settings file may replace them.
constexpr const char* kCompiledSdkKey =
    "bS7qVw2LxN9dRk4TzH6mYc3JpF8aGu5EoX1sWi0BnQ7vKt2MhZ9yCe4LrD6gUf3PjA8xNo5SwV1kIb7TqR0lHm";
constexpr const char* kCompiledBannerUnit = "3f9c2a7e81d4b605";
constexpr const char* kCompiledInterstitialUnit = "a41e6d09c7b3f852";
constexpr const char* kCompiledRewardedUnit = "7d20b8f5e3a9c164";
constexpr const char* kCompiledAudioAdKey = "5b1e9c3a-7d24-4f8b-a6e0-2c9d81f47b35";

constexpr int kAudioAdDebugLogLevel = 2;

ServiceRecorder* Recorder() {
  PlatformServices* services = PlatformServices::Current();
  return services ? &services->recorder() : nullptr;
}

// The stored value wins, then the setting, then the compiled default.
std::string Stored(const char* key, const char* setting, const char* compiled) {
  return PlayerPrefsG::GetString(key, PlatformConfig::GetSecret(setting, compiled));
}

}  // namespace

// --- identifiers ------------------------------------------------------------------------------------

std::string MaxManager::sdkKey() {
  return Stored(_sdkKey, "ad_network.sdk_key", kCompiledSdkKey);
}
std::string MaxManager::bannerAdUnitId() {
  return Stored(_bannerAdUnitId, "ad_network.banner_ad_unit_id", kCompiledBannerUnit);
}
std::string MaxManager::interstitialAdUnitId() {
  return Stored(_interstitialAdUnitId, "ad_network.interstitial_ad_unit_id", kCompiledInterstitialUnit);
}
std::string MaxManager::rewardedAdUnitId() {
  return Stored(_rewardedAdUnitId, "ad_network.rewarded_ad_unit_id", kCompiledRewardedUnit);
}
std::string MaxManager::audioAdApiKey() {
  // This key has no entry in the protected store, so only the setting can replace the compiled
  // value.
  return PlatformConfig::GetSecret("audio_ads.api_key", kCompiledAudioAdKey);
}

// --- life -------------------------------------------------------------------------------------------

void MaxManager::Awake() {
  // A manager that does not get the slot registers and listens to nothing. Start and OnDestroy
  // make the matching check, so it never starts the ads either.
  if (!instance.Claim(this)) return;
  engine::DontDestroyOnLoad(gameObject());
  // Retry schedules these loads by name through Invoke, so they must be registered under the same
  // constants.
  RegisterMethod(kLoadInterstitial, [this] { LoadInterstitial(); });
  RegisterMethod(kLoadRewardedAd, [this] { LoadRewardedAd(); });
  if (IAdMediation* ads = Ads()) ads->SetCreativeDebuggerEnabled(false);
  // Each scene's board, as it comes; the one already standing too.
  GameplayManager::created.AddListener(this, [this](GameplayManager& board) { Listen(board); });
  if (GameplayManager* board = GameplayManager::Instance.get()) Listen(*board);
}

void MaxManager::Start() {
  if (!(instance == this)) return;
  // Consent can take a while to settle, so the callback checks that the manager still exists.
  engine::Ref<MaxManager> self(this);
  TovikGdprManager::Instance()->Init([self] {
    if (MaxManager* manager = self.get()) manager->Init();
  });
}

void MaxManager::OnDestroy() {
  if (!(instance == this)) return;
  // The services may have been replaced or taken down since Init. The stored pointer is used only
  // if it is still the current ad layer, as it could otherwise point to a destroyed object.
  if (subscribedAds_ && PlatformServices::Current() && Ads() == subscribedAds_)
    subscribedAds_->Unsubscribe(adsListener_);
  subscribedAds_ = nullptr;
  instance.Release(this);
}

void MaxManager::Listen(GameplayManager& board) {
  // The same board can arrive both through the created event and from Awake. Listening twice would
  // ask for two ads at each due moment.
  if (listenedBoard_.get() == &board) return;
  listenedBoard_ = &board;
  board.interstitialDue.AddListener(this, [this](int level) {
    interstitialLevel_ = level;
    Record("InterstitialDue", {{"level", level}});
    // The callback keeps its own copy of the level, as interstitialLevel_ may have changed by the
    // time the ad closes. If ShowInterstitial declines, interstitialClosed is not fired.
    ShowInterstitial([this, level] { interstitialClosed.Invoke(level); });
  });
  board.audioAdDue.AddListener(this, [this](int level) {
    Record("AudioAdDue", {{"level", level}});
    PlayAudioAd();
  });
}

IAdMediation* MaxManager::Ads() const {
  PlatformServices* services = PlatformServices::Current();
  return services ? &services->ads() : nullptr;
}

IAudioAd* MaxManager::AudioAd() const {
  PlatformServices* services = PlatformServices::Current();
  return services ? &services->audioAd() : nullptr;
}

void MaxManager::Record(const char* what, json details) const {
  if (ServiceRecorder* recorder = Recorder()) recorder->Record("ads-manager", what, std::move(details));
}

void MaxManager::Record(const char* what) const {
  Record(what, nullptr);
}

void MaxManager::Init() {
  IAdMediation* ads = Ads();
  IAudioAd* audio = AudioAd();
  if (!ads || !audio) {
    engine::Debug::LogWarning("MaxManager: no ad services are set up; the game runs without ads");
    return;
  }
  // The flag is set only once both services are found, so a call made without them does not block
  // a later one. After that, repeated calls cannot subscribe a second time.
  if (initCalled_) return;
  initCalled_ = true;
  Record("Init");
  engine::Ref<MaxManager> self(this);
  // Subscribing comes before InitializeSdk, so that the ready event is not missed even if it is
  // sent during that call.
  adsListener_ = ads->Subscribe([self](const AdEvent& event) {
    if (MaxManager* manager = self.get()) manager->OnAdEvent(event);
  });
  subscribedAds_ = ads;
  ads->SetSdkKey(sdkKey());
  ads->InitializeSdk();
  audio->SetLogLevel(kAudioAdDebugLogLevel);
  audio->Initialize(audioAdApiKey(), "");
  // The unit is kept because the later audio calls address the ad by it.
  adUnit = audio->CreateAudioLogoAd();
}

void MaxManager::OnSdkInitialized() {
  IAdMediation* ads = Ads();
  if (!ads) return;
  Record("SdkInitialized");
  ads->SetCreativeDebuggerEnabled(false);
  // Banner: white, adaptive, at the bottom, shown at once.
  const std::string banner = bannerAdUnitId();
  ads->CreateBanner(banner, BannerPosition::BottomCenter);
  ads->SetBannerExtraParameter(banner, "adaptive_banner", "true");
  ads->SetBannerBackgroundColor(banner, AdColor{1, 1, 1, 1});
  BannerShow();
  LoadInterstitial();
  LoadRewardedAd();
  ads->SetDoNotSell(TovikGdprManager::IsDoNotSell());
}

// Events are told apart by format, not by ad unit id; apart from the ready event, those of other
// formats, such as the banner's, are ignored.
void MaxManager::OnAdEvent(const AdEvent& event) {
  if (event.type == AdEventType::SdkInitialized) return OnSdkInitialized();
  if (event.format == AdFormat::Interstitial) {
    switch (event.type) {
      case AdEventType::Loaded:
        // A success ends the run of failures, so the next failure waits the shortest delay again.
        retryAttemptInterstitial = 0;
        break;
      case AdEventType::LoadFailed:
        Retry(retryAttemptInterstitial, kLoadInterstitial);
        break;
      case AdEventType::DisplayFailed:
        LoadInterstitial();
        break;
      case AdEventType::Hidden: {
        // The next ad is requested before the callback runs, so loading does not depend on what
        // the callback does.
        LoadInterstitial();
        // Cleared before it runs: the callback may ask for the next interstitial itself.
        std::function<void()> shown = std::move(onInterstitialShown);
        // A moved-from std::function has an unspecified value, so it is emptied explicitly.
        onInterstitialShown = nullptr;
        if (shown) {
          Record("InterstitialClosed", {{"level", interstitialLevel_}});
          shown();
        }
        break;
      }
      default:
        break;
    }
  } else if (event.format == AdFormat::Rewarded) {
    switch (event.type) {
      case AdEventType::Loaded:
        retryAttemptRewarded = 0;
        break;
      case AdEventType::LoadFailed:
        Retry(retryAttemptRewarded, kLoadRewardedAd);
        break;
      case AdEventType::DisplayFailed:
      // Closing the video only loads the next one. The callback is left alone, because only
      // RewardReceived pays out.
      case AdEventType::Hidden:
        LoadRewardedAd();
        break;
      case AdEventType::RewardReceived: {
        // Taking the callback out first means one request pays at most once; a second reward event
        // finds it empty and is recorded as ignored.
        std::function<void()> earned = std::move(onRewardEarned);
        onRewardEarned = nullptr;
        if (earned) {
          Record("RewardEarned", {{"reward", RewardTypeName(lastReward)}});
          earned();
        } else {
          Record("RewardIgnored", {{"why", "no reward was asked for"}});
        }
        break;
      }
      default:
        break;
    }
  }
}

float MaxManager::RetryDelay(int attempt) {
  // Attempt 1 waits 2 seconds and attempt 3 waits 8; from attempt 6 on, the wait stays at 64.
  const double seconds = std::pow(2.0, double(std::min(6, attempt)));
  return float(seconds);
}

void MaxManager::Retry(int32_t& attempt, const char* method) {
  // The counter belongs to the failing format and is raised first, so the first failure waits 2
  // seconds, not 1. It stops at the largest value, since signed overflow is undefined.
  if (attempt < INT32_MAX) ++attempt;
  const float delay = RetryDelay(attempt);
  Record("RetryScheduled", {{"load", method}, {"attempt", attempt}, {"seconds", delay}});
  Invoke(method, delay);
}

// --- interstitial -----------------------------------------------------------------------------------

bool MaxManager::isItTimeToShowInterstitial() const {
  // The comparison is strict: a highest level of 4 gives no interstitial, 5 does.
  return GameSettings::MaxLevel() > 4;
}

bool MaxManager::IsInterstitialReady() const {
  IAdMediation* ads = Ads();
  return ads && ads->IsInterstitialReady(interstitialAdUnitId());
}

void MaxManager::LoadInterstitial() {
  if (IAdMediation* ads = Ads()) ads->LoadInterstitial(interstitialAdUnitId());
}

void MaxManager::ShowInterstitial(std::function<void()> onShown) {
  // onShown is kept only if the ad is really shown. On both early returns it is dropped without
  // being called, so callers must not rely on it to carry on the game.
  if (!isItTimeToShowInterstitial()) {
    Record("ShowInterstitial", {{"result", "not yet"}, {"maxLevel", GameSettings::MaxLevel()}});
    return;
  }
  if (!IsInterstitialReady()) {
    Record("ShowInterstitial", {{"result", "not ready"}});
    // Nothing is shown this time, but the load gives the next request a chance.
    LoadInterstitial();
    return;
  }
  Record("ShowInterstitial", {{"result", "shown"}});
  // Stored before the show call, so that the closing event finds it however soon it comes.
  onInterstitialShown = std::move(onShown);
  // Ads() needs no null check here, because IsInterstitialReady is true only when the ad layer
  // exists.
  Ads()->ShowInterstitial(interstitialAdUnitId());
}

// --- rewarded ---------------------------------------------------------------------------------------

void MaxManager::ShowRewardVideo(RewardType rewardType, std::function<void()> onFinish) {
  // Without a live manager the request is dropped and onFinish never runs.
  MaxManager* live = instance.get();
  if (!live) return;
  live->lastReward = rewardType;
  live->Record("ShowRewardVideo", {{"reward", RewardTypeName(rewardType)}});
  live->ShowRewarded(std::move(onFinish));
}

void MaxManager::ShowRewarded(std::function<void()> onRewarded) {
  // A new request replaces any callback still waiting. Readiness is not checked here, so callers
  // should ask IsRewardedReady first.
  onRewardEarned = std::move(onRewarded);
  if (IAdMediation* ads = Ads()) ads->ShowRewardedAd(rewardedAdUnitId());
}

bool MaxManager::IsRewardedReady() const {
  IAdMediation* ads = Ads();
  return ads && ads->IsRewardedAdReady(rewardedAdUnitId());
}

void MaxManager::LoadRewardedAd() {
  if (IAdMediation* ads = Ads()) ads->LoadRewardedAd(rewardedAdUnitId());
}

// --- banner -----------------------------------------------------------------------------------------

void MaxManager::BannerShow() {
  if (IAdMediation* ads = Ads()) ads->ShowBanner(bannerAdUnitId());
}
void MaxManager::BannerHide() {
  if (IAdMediation* ads = Ads()) ads->HideBanner(bannerAdUnitId());
}
void MaxManager::BannerDestroy() {
  if (IAdMediation* ads = Ads()) ads->DestroyBanner(bannerAdUnitId());
}

// --- audio ad ---------------------------------------------------------------------------------------

void MaxManager::PlayAudioAd() {
  IAudioAd* audio = AudioAd();
  if (!audio || !audio->IsInitialized()) {
    Record("PlayAudioAd", {{"result", "not initialised"}});
    return;
  }
  AudioAdRect rect;
  // If the scene gives no rectangle, the default-built one is passed on.
  if (engine::RectTransform* where = audioAdTransform.get()) {
    const engine::Rect r = where->GetCanvasRect();
    rect = AudioAdRect{r.x, r.y, r.width, r.height};
  }
  audio->LinkLogoToRect(adUnit, rect, AudioLogoPosition::Centered, AudioLogoSizing::Flexible);
  audio->SetColors(adUnit, AdColor{1, 1, 1, 1}, AdColor{0, 0, 0, 1});
  // Asked once, so the label, the record and the decision to show agree.
  const bool available = audio->IsAdAvailable(adUnit);
  if (engine::Text* status = playOnstatus.get()) status->set_text(available ? "True" : "False");
  Record("PlayAudioAd", {{"result", available ? "shown" : "none available"}});
  if (available) audio->ShowAd(adUnit);
}

void MaxManager::OnApplicationPause(bool paused) {
  if (IAudioAd* audio = AudioAd()) audio->OnApplicationPause(paused);
}

void MaxManager::DumpSummary(json& out) const {
  out["initialized"] = initCalled_;
  out["retryAttemptInterstitial"] = retryAttemptInterstitial;
  out["retryAttemptRewarded"] = retryAttemptRewarded;
  out["lastReward"] = RewardTypeName(lastReward);
  // The callbacks are dumped as flags that tell whether one is still waiting for its event.
  out["interstitialCallback"] = bool(onInterstitialShown);
  out["rewardCallback"] = bool(onRewardEarned);
  out["audioAdUnit"] = adUnit;
}

// --- script -----------------------------------------------------------------------------------------

void MaxManager::RegisterScriptCommands() {
  engine::ScriptCommands::Register(
      "reward",
      {"reward extratube  (asks for a rewarded video as the extra-tube offer does; the tube comes when "
       "the video has paid out)",
       1, 1,
       [](const std::vector<std::string>& args) -> std::optional<std::string> {
         // A returned text rejects the command with that message, and an empty result accepts it.
         if (args[0] != "extratube") return "reward: only extratube can be asked for, got '" + args[0] + "'";
         return std::nullopt;
       },
       [](const std::vector<std::string>&, engine::ScriptContext&) {
         MaxManager* manager = instance.get();
         if (!manager) {
           engine::Debug::LogWarning("reward: there is no ad manager in this run");
           return;
         }
         if (!manager->IsRewardedReady()) {
           manager->Record("RewardRequest", {{"reward", "extratube"}, {"result", "no video ready"}});
           engine::Debug::Log("reward: no video is ready; the offer would say there is no connection");
           return;
         }
         manager->Record("RewardRequest", {{"reward", "extratube"}, {"result", "asked"}});
         ShowRewardVideo(RewardType::extratube, [] {
           // The payout comes long after the request, so manager and board are looked up again;
           // the board may by then be another one or gone. Nothing is granted if lastReward has
           // changed to another type.
           MaxManager* live = instance.get();
           GameplayManager* board = GameplayManager::Instance.get();
           if (!live || live->lastReward != RewardType::extratube || !board) return;
           board->AddEmptyTubeToLevel();
           GameSettings::DidAddExtraTube(true);
           // Only -1 is replaced, so a level noted earlier stays as it is.
           if (board->lastAddedTubeLevel == -1) board->lastAddedTubeLevel = GameSettings::CurrentLevel();
           live->Record("RewardGranted", {{"reward", "extratube"}, {"level", GameSettings::CurrentLevel()}});
         });
       }});
}
