/*
 * Decides whether the player's region gets the custom dialog, trying the cached decision, then the
 * stored one, then a web lookup. SetCustomGdprRegion starts the lookup, ReadIPInfo and
 * IsCustomRegion turn its answer into a decision, and Finish caches it and wakes the waiting
 * callers. Failures pass through Finish too, but are not stored. The lookup state is shared and
 * has no lock, so calls must stay on one thread.
 */
#include "services/consent/TovikGdprUtilities.h"

#include <nlohmann/json.hpp>
#include <vector>

#include "engine/Debug.h"
#include "engine/PlayerPrefs.h"
#include "platform/PlatformConfig.h"
#include "platform/PlatformServices.h"

namespace {

constexpr int kLookupTimeoutMs = 8000;

struct Lookup {
  bool inFlight = false;
  std::vector<std::function<void(bool)>> waiting;
};

Lookup& State() {
  static Lookup lookup;
  return lookup;
}

void Record(std::string_view what, nlohmann::json details = nullptr) {
  if (PlatformServices* services = PlatformServices::Current())
    services->recorder().Record("consent-manager", what, std::move(details));
}

}  // namespace

std::string TovikGdprUtilities::LookupAddress() {
  return PlatformConfig::GetSecret("consent.region_lookup_url", "");
}

bool TovikGdprUtilities::lookupInFlight() {
  return State().inFlight;
}

void TovikGdprUtilities::ResetForTests() {
  _isCustomGdprRegion.reset();
  State().inFlight = false;
  State().waiting.clear();
}

bool TovikGdprUtilities::IsCustomGdprRegion() {
  if (_isCustomGdprRegion) return *_isCustomGdprRegion;
  // The default -1 tells "never stored" from a stored 0, which is a real "no" and needs no new
  // lookup.
  const int stored = engine::PlayerPrefs::GetInt(IsCustomGdprRegionKey, -1);
  if (stored != -1) {
    _isCustomGdprRegion = stored == 1;
    return *_isCustomGdprRegion;
  }
  SetCustomGdprRegion();
  // With no address set, the call above decides at once and the cache is filled; with a request
  // under way it is still empty, which reads as false.
  return _isCustomGdprRegion.value_or(false);
}

void TovikGdprUtilities::WhenCustomGdprRegionKnown(std::function<void(bool)> done) {
  const bool now = IsCustomGdprRegion();
  // Tests the cache, not the returned value, because false may also mean that the lookup is still
  // running.
  if (_isCustomGdprRegion) {
    if (done) done(now);
    return;
  }
  if (done) State().waiting.push_back(std::move(done));
}

std::optional<IPInfo> TovikGdprUtilities::ReadIPInfo(std::string_view body, std::string* error) {
  // With exceptions turned off, bad JSON comes back as a discarded value, checked below.
  nlohmann::json j = nlohmann::json::parse(body, nullptr, false);
  auto fail = [&](const char* why) -> std::optional<IPInfo> {
    if (error) *error = why;
    return std::nullopt;
  };
  if (j.is_discarded()) return fail("the region answer is not JSON");
  if (!j.is_object()) return fail("the region answer is not a JSON object");
  IPInfo info;
  for (auto [field, member] : {std::pair{"country", &info.country}, std::pair{"region", &info.region}}) {
    auto it = j.find(field);
    // A missing or null field stays empty and is no error. An answer with country "US" and a null
    // region therefore counts as a valid "no" and is stored, while a number as region fails and is
    // not.
    if (it == j.end() || it->is_null()) continue;
    if (!it->is_string()) return fail("the region answer holds a field of the wrong type");
    *member = it->get<std::string>();
  }
  return info;
}

bool TovikGdprUtilities::IsCustomRegion(const std::optional<IPInfo>& info) {
  return info && info->country == "US" && (info->region == "California" || info->region == "Virginia");
}

// The decision is cached and the in-flight flag cleared before the callbacks run, so a callback
// that asks again gets the answer. The list is swapped out first, so one that adds a waiter does
// not disturb the loop.
void TovikGdprUtilities::Finish(bool decision, bool store) {
  State().inFlight = false;
  _isCustomGdprRegion = decision;
  if (store) {
    engine::PlayerPrefs::SetInt(IsCustomGdprRegionKey, decision ? 1 : 0);
    engine::PlayerPrefs::Save();
  }
  Record("RegionDecided", {{"customRegion", decision}, {"stored", store}});
  std::vector<std::function<void(bool)>> waiting;
  waiting.swap(State().waiting);
  for (auto& done : waiting) done(decision);
}

void TovikGdprUtilities::SetCustomGdprRegion() {
  // One request serves everyone; later callers wait in the list.
  if (State().inFlight) return;
  const std::string address = LookupAddress();
  PlatformServices* services = PlatformServices::Current();
  auto failed = [](const std::string& why) {
    engine::Debug::LogError("Exception : " + why);
    Finish(false, false);
  };
  if (address.empty()) {
    // A build without a geolocation service is set up that way (the default, offline), not broken: an
    // information line, not an error.
    engine::Debug::Log(
        "Exception : no region lookup address is set (consent.region_lookup_url); the player "
        "is taken to be outside California and Virginia");
    return Finish(false, false);
  }
  if (!services) return failed("no web layer to look the region up with");
  // Set before Send, so that an answer delivered during that call is not dropped as forgotten.
  State().inFlight = true;
  Record("RegionLookup");
  WebRequest request;
  request.url = address;
  request.kind = WebBodyKind::Text;
  request.label = "region-lookup";
  request.totalTimeoutMs = kLookupTimeoutMs;
  services->web().Send(std::move(request), [failed](const WebResponse& response) {
    if (!State().inFlight) return;  // forgotten meanwhile
    if (!response.ok()) return failed("region lookup failed: " + response.message);
    std::string error;
    const std::optional<IPInfo> info = ReadIPInfo(response.body, &error);
    if (!info) return failed(error);
    Finish(IsCustomRegion(info), true);
  });
}
