#pragma once
// The records the promotions service's answers are read into. Each Read() fills the record from a
// JSON object whose members are matched by name: a member that is there replaces the record's value,
// a missing one keeps the constructor's. A member of the wrong kind, or an answer that is not an
// object, is refused as a whole (`why` says what was wrong, never quoting the body) and the record
// is left as it was.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

namespace engine {
class Sprite;
}

struct FlagApiResult {
  std::string all_good;  // "1": built-in ad identifiers; "0": the ones below; else: no change
  std::string sdkKey;
  std::string bannerAdUnitId;
  std::string interstitialAdUnitId;
  std::string rewardedAdUnitId;

  bool Read(const nlohmann::json& body, std::string& why);
};

struct CrossPormotionItemWebServiceResult {
  std::string imageUrl;
  std::string downloadUrl;
  int32_t probability = 0;  // weight in percent
  // Not in the answer: the downloaded picture once it is there, or the download's failure.
  std::shared_ptr<const engine::Sprite> sprite;
  bool imageFailed = false;

  bool Read(const nlohmann::json& body, std::string& why);
};

struct CrossPormotionApps {
  std::vector<CrossPormotionItemWebServiceResult> apps;

  bool Read(const nlohmann::json& body, std::string& why);
};
