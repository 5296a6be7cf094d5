/*
 * Drives the consent flow from information update to form to ad start, and holds the do-not-sell
 * choice. Init sends the update request, OnConsentInfoUpdated asks for the form, and the paths
 * that end in permission or in a failure meet in InitAdManager, which acts once per manager. The
 * subscriber list and the initialized flag are static and guarded by Lock(), so callers can
 * subscribe before a manager exists. The remaining static calls ask the consent layer afresh or
 * use cached preferences, and do nothing or give a neutral answer when the layer is absent.
 */
#include "services/consent/TovikGdprManager.h"

#include <nlohmann/json.hpp>

#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/PlayerPrefs.h"
#include "platform/IConsentInformation.h"
#include "platform/IWebRequests.h"
#include "platform/PlatformConfig.h"
#include "platform/PlatformServices.h"
#include "services/consent/CustomGdpr.h"
#include "services/consent/ThreadDispatcher.h"
#include "services/consent/TovikGdprUtilities.h"

namespace {

constexpr const char* kDefaultPublisherSite = "https://ballsort.app";

void Record(std::string_view what, nlohmann::json details = nullptr) {
  if (PlatformServices* services = PlatformServices::Current())
    services->recorder().Record("consent-manager", what, std::move(details));
}

// A malformed setting is reported and replaced by the default. Trailing slashes are cut because
// the callers append a path with its own slash: a setting ending in "//" plus "/terms.html" still
// gives a single slash between them.
std::string PublisherSite() {
  std::string site = PlatformConfig::GetString("consent.publisher_url", kDefaultPublisherSite);
  if (!IWebRequests::IsHttpsAddress(site)) {
    PlatformConfig::WarnMalformed("consent.publisher_url", "must be an https: address");
    site = kDefaultPublisherSite;
  }
  while (!site.empty() && site.back() == '/') site.pop_back();
  return site;
}

}  // namespace

// A local static is built on first use, even when two threads arrive together. The mutex is not
// recursive, so no callback that may come back into this class can be called while it is held.
std::mutex& TovikGdprManager::Lock() {
  static std::mutex lock;
  return lock;
}

IConsentInformation* TovikGdprManager::Consent() {
  PlatformServices* services = PlatformServices::Current();
  return services ? &services->consent() : nullptr;
}

// Looks for a manager placed in the scene before creating one, because that object carries scene
// data such as customGdpr, which a newly created one lacks.
TovikGdprManager* TovikGdprManager::Instance() {
  if (TovikGdprManager* live = _instance.get()) return live;
  // One placed in the scene under its usual name.
  if (engine::GameObject* placed = engine::GameObject::Find("TovikGdprManager"))
    if (auto* found = placed->GetComponent<TovikGdprManager>(); found && _instance.Claim(found)) {
      engine::DontDestroyOnLoad(placed);
      return found;
    }
  engine::GameObject* go = engine::GameObject::Create("TovikGdprManager");
  auto* manager = go->AddComponent<TovikGdprManager>();
  return manager;
}

void TovikGdprManager::Awake() {
  if (!_instance.Claim(this)) return;
  engine::DontDestroyOnLoad(gameObject());
}

void TovikGdprManager::OnDestroy() {
  _instance.Release(this);
}

void TovikGdprManager::Init(std::function<void()> initAdManager) {
  // Stored before anything else: without a consent layer InitAdManager runs a few lines below and
  // posts this function.
  _initAdManager = std::move(initAdManager);
  IConsentInformation* consent = Consent();
  if (!consent) {
    // Without a consent layer nothing can be asked: the same as an update that failed.
    Record("Init", {{"consent", "none"}});
    InitAdManager();
    return;
  }
  ConsentRequestParameters parameters;
  parameters.tagForUnderAgeOfConsent = false;
  parameters.debug.geography = DebugGeography::EEA;
  parameters.debug.testDeviceHashedIds = {kTestDeviceHashedId};
  Record("RequestConsentInfoUpdate");
  // The answer may come after this object is gone, so the callback holds a Ref and checks it
  // instead of capturing this.
  engine::Ref<TovikGdprManager> self(this);
  consent->RequestConsentInfoUpdate(parameters, [self](const std::optional<FormError>& error) {
    if (TovikGdprManager* manager = self.get()) manager->OnConsentInfoUpdated(error);
  });
  CloseCustomGdpr();
}

void TovikGdprManager::OnConsentInfoUpdated(const std::optional<FormError>& error) {
  IConsentInformation* consent = Consent();
  // A failed update still starts the ad manager and releases the subscribers; otherwise an offline
  // start would leave them waiting for the whole run.
  if (error || !consent) {
    Record("ConsentInfoUpdateFailed", {{"message", error ? error->message : "no consent layer"}});
    InitAdManager();
    return;
  }
  Record("ConsentInfoUpdated", {{"status", IConsentInformation::StatusName(consent->Status())}});
  engine::Ref<TovikGdprManager> self(this);
  consent->LoadAndShowConsentFormIfRequired([self](const std::optional<FormError>& formError) {
    TovikGdprManager* manager = self.get();
    IConsentInformation* layer = Consent();
    if (!manager) return;
    if (formError) {
      Record("ConsentFormFailed", {{"message", formError->message}});
      manager->InitAdManager();
    } else if (layer && layer->CanRequestAds()) {
      // InitAdManager may already have run from the check after the form request; its flag turns
      // this second call into a no-op.
      Record("ConsentFormDismissed", {{"canRequestAds", true}});
      manager->InitAdManager();
    } else {
      // Answered without allowing ads: no ads in this run.
      Record("ConsentFormDismissed", {{"canRequestAds", false}});
    }
  });
  // Permission may already be there, for example from an earlier answer, so the start does not
  // wait for the form callback.
  if (consent->CanRequestAds()) InitAdManager();
}

// Claims the start under the lock, so answers on two threads cannot both pass. The waiting list is
// swapped out and run unlocked, since a subscriber may call isInitialized or
// SubscribeOnInitialize, which take the same lock.
void TovikGdprManager::InitAdManager() {
  std::vector<std::function<void()>> subscribers;
  {
    std::lock_guard<std::mutex> hold(Lock());
    if (_isInitAdManagerCalled) return;
    _isInitAdManagerCalled = true;
    subscribers.swap(_onInitialized);
  }
  Record("InitAdManager");
  // This only queues the start, while the subscribers below are called directly. When this runs on
  // the main thread, they therefore run before the ad manager starts.
  ThreadDispatcher::AddAction(_initAdManager);
  for (auto& subscriber : subscribers)
    if (subscriber) subscriber();
  // The flag is set and the late arrivals are taken under one lock. A subscriber thus either got
  // into the list before the swap or sees the flag and runs at once; none falls between.
  std::lock_guard<std::mutex> hold(Lock());
  _isInitialized = true;
  // A subscriber that came while the others ran is not left waiting.
  subscribers.swap(_onInitialized);
  // Queued rather than called, because the lock is held until the function returns and a
  // subscriber that re-enters this class would deadlock.
  for (auto& subscriber : subscribers)
    if (subscriber) ThreadDispatcher::AddAction(subscriber);
}

// Before consent is settled the callback is kept; afterwards it runs at once on the caller's
// thread, outside the lock so that it may call back into this class.
void TovikGdprManager::SubscribeOnInitialize(std::function<void()> onInitialized) {
  {
    std::lock_guard<std::mutex> hold(Lock());
    if (!_isInitialized) {
      _onInitialized.push_back(std::move(onInitialized));
      return;
    }
  }
  if (onInitialized) onInitialized();
}

bool TovikGdprManager::isInitialized() {
  std::lock_guard<std::mutex> hold(Lock());
  return _isInitialized;
}

bool TovikGdprManager::IsDoNotSell() {
  // The preference is read once and then cached. A missing key reads as 0, and any stored value
  // other than 1 means false.
  if (!_isDoNotSell) _isDoNotSell = engine::PlayerPrefs::GetInt(DO_NOT_SELL_KEY, 0) == 1;
  return *_isDoNotSell;
}

void TovikGdprManager::IsDoNotSell(bool value) {
  // Skips the write only when the cached value matches. With nothing cached yet, the value is
  // written even if the preferences already hold it.
  if (_isDoNotSell && *_isDoNotSell == value) return;
  _isDoNotSell = value;
  engine::PlayerPrefs::SetInt(DO_NOT_SELL_KEY, value ? 1 : 0);
  Record("DoNotSell", {{"doNotSell", value}});
}

// The region is asked about only when the status is NotRequired, so other statuses never start a
// lookup. While a lookup runs the answer is None: on a new install in Virginia the first call
// gives None, and a call after the lookup gives Custom.
TovikGdprType TovikGdprManager::GdprType() {
  IConsentInformation* consent = Consent();
  if (!consent) return TovikGdprType::None;
  const ConsentStatus status = consent->Status();
  if (status == ConsentStatus::Obtained) return TovikGdprType::Default;
  if (status == ConsentStatus::NotRequired && TovikGdprUtilities::IsCustomGdprRegion())
    return TovikGdprType::Custom;
  return TovikGdprType::None;
}

const char* TovikGdprManager::TypeName(TovikGdprType type) {
  switch (type) {
    case TovikGdprType::Default:
      return "Default";
    case TovikGdprType::Custom:
      return "Custom";
    case TovikGdprType::None:
      return "None";
  }
  return "?";
}

void TovikGdprManager::ShowPrivacyOptionsForm() {
  IConsentInformation* consent = Consent();
  if (!consent) return;
  // Fetches the layer again, because after a load this runs later, when the services may be gone.
  // It captures nothing, so the load callback can keep a copy.
  auto show = [] {
    IConsentInformation* layer = Consent();
    if (!layer) return;
    Record("ShowPrivacyOptionsForm");
    layer->ShowPrivacyOptionsForm([](const std::optional<FormError>& error) {
      if (error) engine::Debug::LogError("Show privacy options form with error: " + error->message);
    });
  };
  if (consent->IsConsentFormAvailable()) return show();
  Record("LoadConsentForm");
  consent->LoadConsentForm([show](const std::optional<FormError>& error) {
    if (error) {
      engine::Debug::LogError("Loading consent form with error: " + error->message);
      return;
    }
    show();
  });
}

// Uses the slot directly rather than Instance(), so opening or closing the dialog never creates a
// manager. Without a manager or a dialog nothing happens.
void TovikGdprManager::OpenCustomGdpr() {
  TovikGdprManager* live = _instance.get();
  if (CustomGdpr* dialog = live ? live->customGdpr.get() : nullptr) dialog->Open();
}

void TovikGdprManager::CloseCustomGdpr() {
  TovikGdprManager* live = _instance.get();
  if (CustomGdpr* dialog = live ? live->customGdpr.get() : nullptr) dialog->Close();
}

std::string TovikGdprManager::TermsOfUseUrl() {
  return PublisherSite() + "/terms.html";
}

std::string TovikGdprManager::PrivacyPolicyUrl() {
  return PublisherSite() + "/privacy.html";
}

void TovikGdprManager::OpenTermsOfUse() {
  if (PlatformServices* services = PlatformServices::Current()) services->opener().Open(TermsOfUseUrl());
}

// Reads the caches as they are, so a dump neither starts a region lookup nor reads preferences.
// Null means the value has not been settled in this run, which differs from false.
void TovikGdprManager::DumpSummary(nlohmann::json& out) const {
  std::lock_guard<std::mutex> hold(Lock());
  out["initialized"] = _isInitialized;
  out["adManagerStarted"] = _isInitAdManagerCalled;
  out["doNotSell"] = _isDoNotSell ? nlohmann::json(*_isDoNotSell) : nlohmann::json(nullptr);
  out["customRegion"] = TovikGdprUtilities::_isCustomGdprRegion
                            ? nlohmann::json(*TovikGdprUtilities::_isCustomGdprRegion)
                            : nlohmann::json(nullptr);
}

// The flag that limits the ad manager to one start belongs to the object and is not reset here, so
// a fresh case needs a new manager.
void TovikGdprManager::ResetForTests() {
  std::lock_guard<std::mutex> hold(Lock());
  _onInitialized.clear();
  _isInitialized = false;
  _isDoNotSell.reset();
}
