#pragma once
// Settles the player's privacy consent before any ad is asked for, then starts the ad manager (once).
// The consent layer's information update runs first; where consent is required its form is shown
// (drawn by the game's ConsentFormDialog). Players in California or Virginia, where no consent is
// asked, get the game's own dialog with a do-not-sell switch (CustomGdpr) behind the privacy button.
//
// The consent layer may answer on a thread of its own: the ad manager's start is handed to the main
// thread through ThreadDispatcher, and the subscribers waiting for consent run where it was settled.
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "engine/Component.h"
#include "engine/InstanceSlot.h"
#include "engine/Object.h"

class CustomGdpr;
class IConsentInformation;
struct FormError;

enum class TovikGdprType { Default = 0, Custom = 1, None = 2 };

class TovikGdprManager : public engine::ComponentT<TovikGdprManager> {
 public:
  // In the engine's plain preferences, not the protected store.
  static constexpr const char* DO_NOT_SELL_KEY = "com.tovikgdpr.doNotSell";
  // The device the debug settings apply to (the consent layer's hashed id of our test machine).
  static constexpr const char* kTestDeviceHashedId = "6E1F3A9C0B7D45E28F3C91A6D04B7E52";

  engine::Ref<CustomGdpr> customGdpr;  // scene data

  // The live manager: the one in the scene, else a new object "TovikGdprManager"; kept across loads.
  static TovikGdprManager* Instance();

  void Init(std::function<void()> initAdManager);
  static void SubscribeOnInitialize(std::function<void()> onInitialized);
  static bool isInitialized();

  static bool IsDoNotSell();
  static void IsDoNotSell(bool value);
  static TovikGdprType GdprType();
  static void ShowPrivacyOptionsForm();
  static void OpenCustomGdpr();
  static void CloseCustomGdpr();
  void OpenTermsOfUse();
  // The publisher's pages (setting consent.publisher_url, https: only).
  static std::string TermsOfUseUrl();
  static std::string PrivacyPolicyUrl();
  static const char* TypeName(TovikGdprType type);

  void Awake() override;
  void OnDestroy() override;
  std::string TypeName() const override { return "TovikGdprManager"; }
  void DumpSummary(nlohmann::json& out) const override;

  // Forgets the static state of a run (tests start each case afresh).
  static void ResetForTests();

 private:
  static IConsentInformation* Consent();
  void OnConsentInfoUpdated(const std::optional<FormError>& error);
  void InitAdManager();

  std::function<void()> _initAdManager;
  bool _isInitAdManagerCalled = false;  // under the lock: the consent layer may answer on its thread

  static inline engine::InstanceSlot<TovikGdprManager> _instance;
  static inline std::vector<std::function<void()>> _onInitialized;
  static inline bool _isInitialized = false;
  static inline std::optional<bool> _isDoNotSell;
  static std::mutex& Lock();
};
