/*
 * Stands in for app services by holding back each answer. A request records its name and queues a
 * closure through Later, and Update or RunNow runs that closure later, which is when state changes
 * and the caller's callback fires. Config values move through three stores: defaults_, then
 * fetched_ after a successful fetch, then active_ once Activate is answered. Readers merge only
 * defaults_ and active_.
 */
#include "platform/ScriptedAppServices.h"

#include <algorithm>

#include "engine/Clock.h"

using nlohmann::json;

// A count of 0 acts like 1, since Update decrements before it compares; a negative count is left
// for RunNow.
void ScriptedAppServices::Later(std::string kind, int updates, std::function<void()> run) {
  waiting_.push_back(Waiting{updates, std::move(run), std::move(kind)});
}

// Answers the oldest waiting entry of this kind whatever its countdown says. The closure is moved
// out and erased before it runs, because it may queue more work and so invalidate the iterator.
bool ScriptedAppServices::RunNow(const std::string& kind) {
  auto it = std::find_if(waiting_.begin(), waiting_.end(), [&](const Waiting& w) { return w.kind == kind; });
  if (it == waiting_.end()) return false;
  std::function<void()> run = std::move(it->run);
  waiting_.erase(it);
  run();
  return true;
}

void ScriptedAppServices::CheckAndFixDependencies(std::function<void(DependencyStatus)> done) {
  calls_.push_back("CheckAndFixDependencies");
  // The delay is read now but the status only when the answer runs, so a test may change it in
  // between. appReady_ is set first, so DefaultApp() is already non-null inside the callback.
  Later("dependencies", script.dependencyUpdates, [this, done = std::move(done)] {
    appReady_ = true;
    if (done) done(script.dependencies);
  });
}

bool ScriptedAppServices::AnswerDependencies() {
  return RunNow("dependencies");
}

void ScriptedAppServices::SetDefaults(Defaults defaults, std::function<void()> done) {
  calls_.push_back("SetDefaults");
  Later("defaults", script.defaultsUpdates,
        [this, defaults = std::move(defaults), done = std::move(done)]() mutable {
          defaults_ = std::move(defaults);
          if (done) done();
        });
}

void ScriptedAppServices::Fetch(double cacheExpirySeconds, std::function<void(FetchStatus)> done) {
  calls_.push_back("Fetch");
  lastCacheExpiry_ = cacheExpirySeconds;
  info_.lastStatus = FetchStatus::Pending;
  // Success only parks the values in fetched_; AllValues doesn't show them until Activate is
  // answered. A failure leaves earlier fetched values and the fetch time as they were.
  Later("fetch", script.fetchUpdates, [this, done = std::move(done)] {
    info_.lastStatus = script.fetchStatus;
    if (script.fetchStatus == FetchStatus::Success) {
      fetched_ = script.fetchValues;
      info_.fetchTime = engine::Clock::Now();
    }
    if (done) done(script.fetchStatus);
  });
}

bool ScriptedAppServices::CompleteFetch() {
  return RunNow("fetch");
}

void ScriptedAppServices::Activate(std::function<void(bool)> done) {
  calls_.push_back("Activate");
  Later("activate", script.activateUpdates, [this, done = std::move(done)] {
    // Judged when the answer runs, so a fetch answered after the call still counts. The new set
    // replaces active_ whole: a key it lacks falls back to its default. A second activation
    // without a new fetch reports false.
    const bool activated = fetched_.has_value();
    if (activated) {
      active_ = std::move(*fetched_);
      fetched_.reset();
    }
    if (done) done(activated);
  });
}

std::map<std::string, RemoteValue> ScriptedAppServices::AllValues() const {
  std::map<std::string, RemoteValue> out;
  for (const auto& [k, v] : defaults_) out[k] = RemoteValue(v, RemoteValue::Source::Default);
  // Written second so remote values win: defaults a=1, b=2 with active b=3 give a=1 from Default
  // and b=3 from Remote.
  for (const auto& [k, v] : active_) out[k] = RemoteValue(v, RemoteValue::Source::Remote);
  return out;
}

RemoteValue ScriptedAppServices::GetValue(std::string_view key) const {
  const auto all = AllValues();
  auto it = all.find(std::string(key));
  return it == all.end() ? RemoteValue() : it->second;
}

void ScriptedAppServices::SetAnalyticsCollectionEnabled(bool enabled) {
  calls_.push_back(enabled ? "SetAnalyticsCollectionEnabled(true)" : "SetAnalyticsCollectionEnabled(false)");
  analytics_ = enabled;
}

void ScriptedAppServices::LogEvent(std::string_view name, const json& params) {
  calls_.push_back("LogEvent");
  // With collection off the call is still recorded but the event is dropped.
  if (analytics_) events_.push_back(Event{std::string(name), params});
}

void ScriptedAppServices::SetCrashCollectionEnabled(bool enabled) {
  calls_.push_back(enabled ? "SetCrashCollectionEnabled(true)" : "SetCrashCollectionEnabled(false)");
  crash_ = enabled;
}

void ScriptedAppServices::Update(double) {
  // Each waiting answer counts down once per Update; those that reach 0 run, oldest first.
  std::vector<std::function<void()>> due;
  for (auto it = waiting_.begin(); it != waiting_.end();) {
    // With a count of 2 the first Update leaves 1 and the second reaches 0 and runs it. The first
    // test keeps negative counts from ever being decremented.
    if (it->updates >= 0 && --it->updates <= 0) {
      due.push_back(std::move(it->run));
      it = waiting_.erase(it);
    } else {
      ++it;
    }
  }
  // Run only after the scan, since a callback may call Later and grow waiting_. What it queues
  // waits for the next Update at the earliest.
  for (auto& run : due) run();
}

std::vector<std::string> ScriptedAppServices::EventNames() const {
  std::vector<std::string> out;
  for (const Event& e : events_) out.push_back(e.name);
  return out;
}

json ScriptedAppServices::DumpState() const {
  json values = json::object();
  for (const auto& [k, v] : AllValues())
    values[k] = {{"value", v.json()}, {"source", RemoteValue::SourceName(v.source())}};
  return {
      {"provider", ServiceName()},
      {"ready", appReady_},
      {"remoteConfig", {{"lastFetchStatus", StatusName(info_.lastStatus)}, {"values", std::move(values)}}},
      {"analyticsCollection", analytics_},
      {"crashCollection", crash_},
      {"events", events_.size()}};
}
