/*
 * Fetches one flag answer per run and applies it to the stored ad identifiers. OnEnable starts the
 * request, the callback passes the answer to ApplyAnswer, and a failure or a refusal schedules
 * CallWebService again by its registered name. The answer and the caller are static, so a later
 * instance finds the answer and does not ask again.
 */
#include "services/AdsFlag.h"

#include "engine/Debug.h"
#include "platform/PlatformServices.h"
#include "progress/PlayerPrefsG.h"
#include "services/WebServicesURLs.h"

using nlohmann::json;

namespace {
constexpr const char* kRetryMethod = "CallWebService";
}

void AdsFlag::Awake() {
  // Invoke finds the retry by this name, so it has to be registered before the first request can
  // fail.
  RegisterMethod(kRetryMethod, [this] { CallWebService(); });
}

void AdsFlag::OnEnable() {
  if (!resultObj) CallWebService();
}

void AdsFlag::CallWebService() {
  PlatformServices* services = PlatformServices::Current();
  const std::string url = WebServicesURLs::FLAG_URL();
  // Checked here as well as in OnEnable, because a retry can fire after another instance has
  // stored an answer.
  if (!services || url.empty() || resultObj) return;
  if (!apiCaller) apiCaller = ApiCaller::Create(url, "flag");
  engine::Ref<AdsFlag> self(this);
  apiCaller->CallApiWithResultType<FlagApiResult>({{"platform", "android"}},
                                                  [self](bool succes, const FlagApiResult* result) {
                                                    AdsFlag* me = self.get();
                                                    if (!me) return;
                                                    // The order matters: result is null when succes is
                                                    // false, so it is read only after that test.
                                                    if (!succes || !ApplyAnswer(*result)) {
                                                      me->Invoke(kRetryMethod, kRetrySeconds);
                                                      return;
                                                    }
                                                    // Set only once the answer has been applied, since a
                                                    // stored answer stops all further requests of the
                                                    // run.
                                                    resultObj = *result;
                                                  });
}

bool AdsFlag::ApplyAnswer(const FlagApiResult& answer) {
  PlatformServices* services = PlatformServices::Current();
  auto record = [&](std::string_view what) {
    if (services) services->recorder().Record("promotions", what, {{"all_good", answer.all_good}});
  };
  if (answer.all_good == "1") {
    for (const char* key : kAdKeys) PlayerPrefsG::DeleteKey(key);
    record("flag: built-in ad identifiers");
    return true;
  }
  if (answer.all_good == "0") {
    // Same order as kAdKeys, because the loop that stores them pairs key and value by index.
    const std::string* values[] = {&answer.bannerAdUnitId, &answer.interstitialAdUnitId,
                                   &answer.rewardedAdUnitId, &answer.sdkKey};
    // All four are checked before any is written: with only sdkKey empty, the fourth pass refuses
    // and the first three stay unstored.
    for (const std::string* v : values) {
      if (v->empty()) {
        // Half a set of identifiers would mix two ad accounts; keep what is stored.
        engine::Debug::Log(
            "WWW Error: flag: an answer \"0\" without all four ad identifiers; nothing changed");
        record("flag: refused");
        return false;
      }
    }
    for (size_t i = 0; i < std::size(kAdKeys); ++i) PlayerPrefsG::SetString(kAdKeys[i], *values[i]);
    record("flag: identifiers stored");
    return true;
  }
  // Counts as applied, so the caller keeps the answer and stops asking.
  record("flag: no change");
  return true;
}

void AdsFlag::ResetRunState() {
  resultObj.reset();
  apiCaller.reset();
}

void AdsFlag::DumpSummary(json& out) const {
  out["answered"] = resultObj.has_value();
  if (resultObj) out["all_good"] = resultObj->all_good;
  out["retrying"] = IsInvoking(kRetryMethod);
}
