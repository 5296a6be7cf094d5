#pragma once
// The app-services layer: a dependency check that must pass before the rest is used, remote
// configuration (registered defaults, fetch, activate), event analytics and the crash-report switch.
// Every call returns at once; its answer comes later as a callback on the main thread, from Update(),
// which the frame loop calls once a frame with the real seconds since the last one.
#include <chrono>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "platform/RemoteValue.h"

enum class DependencyStatus { Available, UnavailableMissing, UnavailableOther };

enum class FetchStatus {
  Pending,  // no fetch has finished yet, or one is on its way
  Success,
  Failure,    // no address, no network, a bad answer
  Throttled,  // the server asked us to come back later
};

struct FetchInfo {
  FetchStatus lastStatus = FetchStatus::Pending;
  // When the last successful fetch finished; none before one did.
  std::optional<std::chrono::system_clock::time_point> fetchTime;
};

// The app instance the dependency check hands out; the game only needs to know it has one.
struct AppInstance {
  std::string name = "[DEFAULT]";
};

class IAppServices {
 public:
  using Defaults = std::map<std::string, nlohmann::json>;

  virtual ~IAppServices() = default;

  // --- dependencies
  virtual void CheckAndFixDependencies(std::function<void(DependencyStatus)> done) = 0;
  // None until a dependency check has finished (whatever it found).
  virtual const AppInstance* DefaultApp() const = 0;

  // --- remote configuration
  // Values are numbers, texts or booleans; anything else is left out with a log line.
  virtual void SetDefaults(Defaults defaults, std::function<void()> done) = 0;
  // Asks the server unless the last successful fetch is younger than `cacheExpirySeconds`.
  virtual void Fetch(double cacheExpirySeconds, std::function<void(FetchStatus)> done) = 0;
  // Makes the last fetched values the current ones; the answer says whether anything was activated.
  virtual void Activate(std::function<void(bool activated)> done) = 0;
  // Every key with its current value: activated values over the registered defaults.
  virtual std::map<std::string, RemoteValue> AllValues() const = 0;
  virtual RemoteValue GetValue(std::string_view key) const = 0;
  virtual FetchInfo Info() const = 0;

  // --- analytics and crash reports
  virtual void SetAnalyticsCollectionEnabled(bool enabled) = 0;
  virtual bool AnalyticsCollectionEnabled() const = 0;
  // `params`: an object of numbers, texts and booleans (or null for none).
  virtual void LogEvent(std::string_view name, const nlohmann::json& params = nullptr) = 0;
  virtual void SetCrashCollectionEnabled(bool enabled) = 0;
  virtual bool CrashCollectionEnabled() const = 0;

  virtual void Update(double seconds) = 0;
  virtual std::string_view ServiceName() const = 0;
  // What the dump shows of the service.
  virtual nlohmann::json DumpState() const = 0;

  static const char* StatusName(DependencyStatus status);
  static const char* StatusName(FetchStatus status);
};
