#pragma once
// The app services of the desktop game. The dependency check passes (or fails) after a set delay;
// remote configuration is fetched over HTTPS from the configured address, if there is one, and the
// activated values are kept in the profile for the next start; analytics events go into the
// analytics queue; the crash-report switch is only remembered (no crash reporter runs).
#include <filesystem>
#include <string>

#include "platform/DelayedCalls.h"
#include "platform/IAppServices.h"
#include "platform/IWebRequests.h"

class AnalyticsQueue;
class ServiceRecorder;

class LocalAppServices : public IAppServices {
 public:
  struct Settings {
    double dependencyDelaySeconds = 0;
    bool dependenciesFail = false;
    std::string remoteConfigUrl;  // empty: the registered defaults are all there is
    // Where activated values are kept between runs; empty: not kept.
    std::filesystem::path activatedFile;
  };
  // services.dependency_delay_seconds, services.dependencies_fail, remote_config.url; the file is
  // "remote-config.json" in the profile folder.
  static Settings SettingsFromConfig(const std::filesystem::path& profileFolder);

  // `web` and `queue` may be null (no fetches, events not kept); both must outlive the service.
  LocalAppServices(Settings settings, IWebRequests* web, AnalyticsQueue* queue,
                   ServiceRecorder* recorder = nullptr);
  ~LocalAppServices() override;

  void CheckAndFixDependencies(std::function<void(DependencyStatus)> done) override;
  const AppInstance* DefaultApp() const override { return appReady_ ? &app_ : nullptr; }
  void SetDefaults(Defaults defaults, std::function<void()> done) override;
  void Fetch(double cacheExpirySeconds, std::function<void(FetchStatus)> done) override;
  void Activate(std::function<void(bool activated)> done) override;
  std::map<std::string, RemoteValue> AllValues() const override;
  RemoteValue GetValue(std::string_view key) const override;
  FetchInfo Info() const override { return info_; }
  void SetAnalyticsCollectionEnabled(bool enabled) override;
  bool AnalyticsCollectionEnabled() const override { return analyticsEnabled_; }
  void LogEvent(std::string_view name, const nlohmann::json& params) override;
  void SetCrashCollectionEnabled(bool enabled) override;
  bool CrashCollectionEnabled() const override { return crashEnabled_; }
  void Update(double seconds) override;
  std::string_view ServiceName() const override { return "local"; }
  nlohmann::json DumpState() const override;

  // Checks a fetched body: a JSON object of numbers, texts and booleans, each of the kind of its
  // registered default. On failure `why` says what was wrong (never quoting the body).
  static bool ReadValues(std::string_view body, const Defaults& defaults, Defaults& out, std::string& why);

 private:
  void FinishFetch(const WebResponse& response);
  void LoadActivated();

  Settings settings_;
  IWebRequests* web_;
  AnalyticsQueue* queue_;
  ServiceRecorder* recorder_;
  DelayedCalls later_;
  AppInstance app_;
  bool appReady_ = false;
  Defaults defaults_;
  Defaults active_;
  std::optional<Defaults> fetched_;  // fetched and not yet activated
  FetchInfo info_;
  double lastSuccessAt_ = -1;  // on the service's own clock
  WebRequestId fetchInFlight_ = 0;
  std::vector<std::function<void(FetchStatus)>> fetchWaiters_;
  bool noAddressSaid_ = false;
  bool fetchFailureSaid_ = false;
  bool analyticsEnabled_ = true;
  bool crashEnabled_ = false;
};
