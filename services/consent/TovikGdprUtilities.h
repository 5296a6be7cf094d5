#pragma once
// Whether the player is in one of the two US states that get the game's own do-not-sell dialog
// (California, Virginia). Looked up once per install over HTTPS from an IP-geolocation service whose
// address is the setting consent.region_lookup_url; the answer is kept in the engine's preferences.
// A failed lookup (no address set, no network, a bad answer) counts as "not such a state" for this
// run only, so the next start asks again.
//
// The lookup never blocks a frame: it goes through the web layer, and callers that need the answer
// wait for it with WhenCustomGdprRegionKnown. Main thread only.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// What the geolocation answer tells us; other members of the answer are ignored.
struct IPInfo {
  std::string country;
  std::string region;
};

class TovikGdprUtilities {
 public:
  static constexpr const char* IsCustomGdprRegionKey = "com.tovik.isCustomGdprRegion";
  static inline std::optional<bool> _isCustomGdprRegion;

  // The decision when known (cached or stored); otherwise starts the lookup and answers false
  // until it is done.
  static bool IsCustomGdprRegion();
  // Runs `done` with the decision once it is known: at once when it is, else when the lookup ends.
  static void WhenCustomGdprRegionKnown(std::function<void(bool)> done);
  // The lookup itself: asks the service, decides, caches and stores.
  static void SetCustomGdprRegion();

  // Reads a geolocation answer; none (and `error` set) when it is not a JSON object whose country
  // and region, where present, are texts.
  static std::optional<IPInfo> ReadIPInfo(std::string_view body, std::string* error);
  // Exact, case-sensitive: "US" and "California" or "Virginia".
  static bool IsCustomRegion(const std::optional<IPInfo>& info);
  // The setting; empty when none is configured.
  static std::string LookupAddress();
  // Forgets this run's cache and any lookup in flight (tests).
  static void ResetForTests();
  static bool lookupInFlight();

 private:
  static void Finish(bool decision, bool store);
};
