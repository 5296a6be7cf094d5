/*
 * Copies members of parsed JSON into records, working on a copy that is assigned back only after
 * the last check has passed. The object test and the text reader are shared by the three Read
 * methods, and the list reader runs the item reader on each element. The first failure ends the
 * read, so `why` describes a single problem.
 */
#include "services/WebServiceResults.h"

#include <limits>
#include <nlohmann/json.hpp>

#include "engine/Sprite.h"

using nlohmann::json;

namespace {

// A missing member counts as success and leaves `field` alone. A JSON null is present but not a
// string, so it is refused.
bool ReadText(const json& body, const char* name, std::string& field, std::string& why) {
  auto it = body.find(name);
  if (it == body.end()) return true;
  if (!it->is_string()) {
    why = std::string("\"") + name + "\" is not a text";
    return false;
  }
  field = it->get<std::string>();
  return true;
}

bool IsObject(const json& body, std::string& why) {
  if (body.is_object()) return true;
  why = "the answer is not a JSON object";
  return false;
}

}  // namespace

bool FlagApiResult::Read(const json& body, std::string& why) {
  if (!IsObject(body, why)) return false;
  // Starting from the current values, not from an empty record, is what lets a missing member keep
  // what was there.
  FlagApiResult r = *this;
  if (!ReadText(body, "all_good", r.all_good, why) || !ReadText(body, "sdkKey", r.sdkKey, why) ||
      !ReadText(body, "bannerAdUnitId", r.bannerAdUnitId, why) ||
      !ReadText(body, "interstitialAdUnitId", r.interstitialAdUnitId, why) ||
      !ReadText(body, "rewardedAdUnitId", r.rewardedAdUnitId, why))
    return false;
  *this = std::move(r);
  return true;
}

bool CrossPormotionItemWebServiceResult::Read(const json& body, std::string& why) {
  if (!IsObject(body, why)) return false;
  CrossPormotionItemWebServiceResult r = *this;
  if (!ReadText(body, "imageUrl", r.imageUrl, why) || !ReadText(body, "downloadUrl", r.downloadUrl, why))
    return false;
  if (auto it = body.find("probability"); it != body.end()) {
    // The type test comes first because get<int64_t>() throws on a string or a list. A value of
    // 3000000000 is refused here, since the cast below could not hold it, and so is 50.0, which
    // JSON parses as a float.
    if (!it->is_number_integer() || it->get<int64_t>() < std::numeric_limits<int32_t>::min() ||
        it->get<int64_t>() > std::numeric_limits<int32_t>::max()) {
      why = "\"probability\" is not a 32-bit whole number";
      return false;
    }
    r.probability = int32_t(it->get<int64_t>());
  }
  *this = std::move(r);
  return true;
}

bool CrossPormotionApps::Read(const json& body, std::string& why) {
  if (!IsObject(body, why)) return false;
  CrossPormotionApps r = *this;
  if (auto it = body.find("apps"); it != body.end()) {
    if (!it->is_array()) {
      why = "\"apps\" is not a list";
      return false;
    }
    // Cleared only when "apps" is present: an empty list empties the record, while a missing one
    // keeps the earlier apps.
    r.apps.clear();
    for (const json& item : *it) {
      CrossPormotionItemWebServiceResult app;
      if (!app.Read(item, why)) {
        why = "an app: " + why;
        return false;
      }
      r.apps.push_back(std::move(app));
    }
  }
  *this = std::move(r);
  return true;
}
