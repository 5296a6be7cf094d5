#pragma once
// The app services of tests: each answer comes from a script, after a chosen number of Update calls
// or only when the test says so, and every call and event is kept for the test to read.
#include <string>
#include <vector>

#include "platform/IAppServices.h"

class ScriptedAppServices : public IAppServices {
 public:
  struct Script {
    DependencyStatus dependencies = DependencyStatus::Available;
    int dependencyUpdates = 1;  // answered by the n-th Update; -1: only by AnswerDependencies()
    FetchStatus fetchStatus = FetchStatus::Failure;
    Defaults fetchValues;  // what a successful fetch brings
    int fetchUpdates = 1;  // -1: only by CompleteFetch()
    int defaultsUpdates = 1;
    int activateUpdates = 1;
  };
  struct Event {
    std::string name;
    nlohmann::json params;
  };

  Script script;

  void CheckAndFixDependencies(std::function<void(DependencyStatus)> done) override;
  const AppInstance* DefaultApp() const override { return appReady_ ? &app_ : nullptr; }
  void SetDefaults(Defaults defaults, std::function<void()> done) override;
  void Fetch(double cacheExpirySeconds, std::function<void(FetchStatus)> done) override;
  void Activate(std::function<void(bool)> done) override;
  std::map<std::string, RemoteValue> AllValues() const override;
  RemoteValue GetValue(std::string_view key) const override;
  FetchInfo Info() const override { return info_; }
  void SetAnalyticsCollectionEnabled(bool enabled) override;
  bool AnalyticsCollectionEnabled() const override { return analytics_; }
  void LogEvent(std::string_view name, const nlohmann::json& params) override;
  void SetCrashCollectionEnabled(bool enabled) override;
  bool CrashCollectionEnabled() const override { return crash_; }
  void Update(double seconds) override;
  std::string_view ServiceName() const override { return "scripted"; }
  nlohmann::json DumpState() const override;

  // Answers a waiting dependency check or fetch now (the script's status and values).
  bool AnswerDependencies();
  bool CompleteFetch();

  const std::vector<std::string>& calls() const { return calls_; }
  const std::vector<Event>& events() const { return events_; }
  std::vector<std::string> EventNames() const;
  const Defaults& defaults() const { return defaults_; }
  double lastCacheExpiry() const { return lastCacheExpiry_; }

 private:
  struct Waiting {
    int updates;  // -1: until answered by hand
    std::function<void()> run;
    std::string kind;
  };
  void Later(std::string kind, int updates, std::function<void()> run);
  bool RunNow(const std::string& kind);

  std::vector<Waiting> waiting_;
  std::vector<std::string> calls_;
  std::vector<Event> events_;
  AppInstance app_;
  bool appReady_ = false;
  Defaults defaults_, active_;
  std::optional<Defaults> fetched_;
  FetchInfo info_;
  bool analytics_ = true;
  bool crash_ = false;
  double lastCacheExpiry_ = -1;
};
