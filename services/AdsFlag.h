#pragma once
// Asks the promotions service's flag endpoint, once per run, whether the ad identifiers should change:
// "1" puts the built-in ones back (the stored ones are deleted), "0" stores the four identifiers of
// the answer, anything else changes nothing. Until it has an answer it asks again every minute.
// The ad manager reads the unit ids on every request, so a change reaches the next ad; the SDK key
// is read when the ad SDK starts, so it reaches the next start of the game.
#include <optional>
#include <string>

#include "engine/Component.h"
#include "engine/Object.h"
#include "services/ApiCaller.h"
#include "services/WebServiceResults.h"

class AdsFlag : public engine::ComponentT<AdsFlag> {
 public:
  static constexpr float kRetrySeconds = 60;
  // The protected store's keys, in the order an answer "0" stores them.
  static constexpr const char* kAdKeys[] = {"bannerAdUnitId", "interstitialAdUnitId", "rewardedAdUnitId",
                                            "sdkKey"};

  static inline engine::Ref<ApiCaller> apiCaller;
  static inline std::optional<FlagApiResult> resultObj;

  void CallWebService();
  // What an answer does to the stored ad identifiers; false when it was refused (an answer "0"
  // without all four identifiers stores nothing).
  static bool ApplyAnswer(const FlagApiResult& answer);
  // Forgets the answer, as a new run of the game starts.
  static void ResetRunState();

  void Awake() override;
  void OnEnable() override;
  std::string TypeName() const override { return "AdsFlag"; }
  void DumpSummary(nlohmann::json& out) const override;
};
