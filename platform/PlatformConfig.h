#pragma once
// The game's settings file: one JSON object given on the command line (`--config FILE`), read once at
// start. The platform layers (ads, notifications, web services, the preference store's key material)
// read their settings from it through typed getters that always have a default.
//
// Keys name nested members with dots: "ads.fill" is member "fill" of the object "ads". With no file
// loaded every getter returns its default silently. With a file, a key that is missing or holds the
// wrong type gives the default and one warning line naming the key (once per key); values are never
// written to the log, so secrets in the file stay out of it.
//
// Keys of the outside-service layers (README "Outside services" says more); optional ones are read
// only when present, so a file without them says nothing about them:
//   ads                       "house" (default) or "off"; or a group with "provider" and:
//   ads.fill                  1.0    ads.load_failure_rate 0      ads.display_failure_rate 0
//   ads.load_seconds          0.5    ads.interstitial_close_after_seconds 3   ads.rewarded_seconds 5
//   ads.banner_refresh_seconds 30
//   ad_network.sdk_key, ad_network.banner_ad_unit_id, ad_network.interstitial_ad_unit_id, ad_network.rewarded_ad_unit_id
//                             the issued ones, compiled in (secret)
//   audio_ads.available       true   audio_ads.fill 1.0      audio_ads.seconds 4
//   audio_ads.api_key         the issued one, compiled in (secret)
//   remote_config.url         none (secret; nothing is fetched without it)
//   analytics.upload_url      none (secret; nothing is sent without it)
//   analytics.max_file_mb 10  analytics.max_files 10  analytics.batch_events 100
//   analytics.batch_interval_seconds 30
//   attribution.milestone_20 (_50, _100, _250, _500, _750, _1000), attribution.interstitial
//                             the issued event tokens, compiled in (secret)
//   services.dependency_delay_seconds 0   services.dependencies_fail false   social.init_fails false
//   promotions.base_url       none (secret; the flag and cross-promotion are not asked without it)
//   consent.region_lookup_url none (secret; the region is unknown without it)
//   consent.publisher_url     "https://ballsort.app"
//   consent.geography         "not_eea" ("eea", "regulated_us_state", "other")
//   consent.device_id         the machine's id, 32 hexadecimal digits
//   store.page_url            the game's store page
//   web.connect_timeout_ms 10000   web.timeout_ms 30000   web.max_redirects 3
//   web.test_ca_file          none (tests only: certificates trusted instead of the system's)
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

class PlatformConfig {
 public:
  // Reads the file. A file that cannot be read, is not JSON or is not a JSON object gives one log line
  // and leaves every setting at its default; returns false then.
  static bool Load(const std::filesystem::path& file);
  // The same for text already in memory; `origin` names it in log lines.
  static bool LoadText(std::string_view text, std::string_view origin);
  // Back to "no settings file": every getter gives its default without a word.
  static void Clear();

  static bool IsLoaded();
  // The file the settings came from, empty when none is loaded.
  static std::string Origin();
  static bool HasKey(std::string_view key);
  // Whether the key holds a text (so "ads" may be a text or a group of settings).
  static bool IsText(std::string_view key);
  // Dotted names of every value in the file (never the values themselves), sorted.
  static std::vector<std::string> Keys();

  static std::string GetString(std::string_view key, std::string_view defaultValue);
  static int GetInt(std::string_view key, int defaultValue);
  static bool GetBool(std::string_view key, bool defaultValue);
  static double GetDouble(std::string_view key, double defaultValue);
  // A text that must never be shown: like GetString, and no log line ever carries it.
  static std::string GetSecret(std::string_view key, std::string_view defaultValue);

  // Writes the one warning line for a key whose value is present but unusable for a reason the caller
  // knows (a wrong length, a number out of range). Once per key, like the getters' own warnings.
  static void WarnMalformed(std::string_view key, std::string_view why);
};
