/*
 * Provides remote configuration, event logging and the collection switches from local settings, a
 * web address and a file in the profile. Configuration values move through three stores:
 * registered defaults, a fetched set waiting for activation, and the active set, which is read
 * first and survives restarts through the file. Answers are queued in later_ and run from
 * Update(), except that a fetch which reaches the network is answered when the web layer delivers
 * its response. The web layer, event queue and recorder may each be null.
 */
#include "platform/LocalAppServices.h"

#include <fstream>
#include <sstream>

#include "engine/Clock.h"
#include "engine/Debug.h"
#include "platform/AnalyticsQueue.h"
#include "platform/PlatformConfig.h"
#include "platform/ServiceRecorder.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Writes beside the target and renames over it, so a failed write leaves the earlier file whole
// instead of cut short.
bool WriteAtomically(const fs::path& file, const std::string& text) {
  const fs::path tmp = file.string() + ".tmp";
  {
    // The inner block closes the stream before the rename, because Windows can refuse to rename an
    // open file.
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!(out << text) || !out.flush()) return false;
  }
  std::error_code ec;
  fs::rename(tmp, file, ec);
  return !ec;
}

}  // namespace

LocalAppServices::Settings LocalAppServices::SettingsFromConfig(const fs::path& profileFolder) {
  Settings s;
  // A missing key leaves the default from Settings in place; a negative delay counts as 0.
  if (PlatformConfig::HasKey("services.dependency_delay_seconds"))
    s.dependencyDelaySeconds =
        std::max(0.0, PlatformConfig::GetDouble("services.dependency_delay_seconds", 0));
  if (PlatformConfig::HasKey("services.dependencies_fail"))
    s.dependenciesFail = PlatformConfig::GetBool("services.dependencies_fail", false);
  if (PlatformConfig::HasKey("remote_config.url"))
    s.remoteConfigUrl = PlatformConfig::GetSecret("remote_config.url", "");
  if (!profileFolder.empty()) s.activatedFile = profileFolder / "remote-config.json";
  return s;
}

LocalAppServices::LocalAppServices(Settings settings, IWebRequests* web, AnalyticsQueue* queue,
                                   ServiceRecorder* recorder)
    : settings_(std::move(settings)), web_(web), queue_(queue), recorder_(recorder) {
  LoadActivated();
}

LocalAppServices::~LocalAppServices() {
  // The request's callback captures this object, so it must not run once the object is gone. The
  // web layer therefore has to outlive this service.
  if (fetchInFlight_ != 0 && web_) web_->Cancel(fetchInFlight_);
}

void LocalAppServices::LoadActivated() {
  if (settings_.activatedFile.empty()) return;
  std::error_code ec;
  if (!fs::exists(settings_.activatedFile, ec)) return;
  std::ifstream in(settings_.activatedFile, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  Defaults values;
  std::string why;
  // No defaults are registered yet during construction, so the kept values are checked for being
  // scalars but not against the kinds of the defaults.
  if (!ReadValues(text.str(), {}, values, why)) {
    engine::Debug::LogWarning("remote configuration: the values kept from an earlier run cannot be used (" +
                              why + "); the defaults are used");
    return;
  }
  active_ = std::move(values);
}

// All or nothing: values are collected aside and reach `out` only when every key has passed. With
// a numeric default for "lives", the body {"speed": 2, "lives": "5"} is refused whole, and "speed"
// is not taken either. Keys without a default are accepted.
bool LocalAppServices::ReadValues(std::string_view body, const Defaults& defaults, Defaults& out,
                                  std::string& why) {
  // With exceptions off, malformed text comes back as a discarded value, which is tested next.
  const json parsed = json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded()) {
    why = "not JSON";
    return false;
  }
  if (!parsed.is_object()) {
    why = "not a JSON object";
    return false;
  }
  Defaults values;
  for (auto it = parsed.begin(); it != parsed.end(); ++it) {
    if (!RemoteValue::IsScalar(*it)) {
      why = "\"" + it.key() + "\" is not a number, a text or true/false";
      return false;
    }
    auto d = defaults.find(it.key());
    if (d != defaults.end() && !RemoteValue::SameKind(d->second, *it)) {
      why = "\"" + it.key() + "\" is not of the kind of its default";
      return false;
    }
    values.emplace(it.key(), *it);
  }
  out = std::move(values);
  return true;
}

void LocalAppServices::CheckAndFixDependencies(std::function<void(DependencyStatus)> done) {
  if (recorder_) recorder_->Record("app-services", "CheckAndFixDependencies");
  const DependencyStatus status =
      settings_.dependenciesFail ? DependencyStatus::UnavailableOther : DependencyStatus::Available;
  later_.Add(settings_.dependencyDelaySeconds, [this, status, done = std::move(done)] {
    // Set after a failed check too: it means that the check has finished, not that it passed.
    appReady_ = true;
    if (status != DependencyStatus::Available)
      engine::Debug::LogWarning("app services: the dependency check failed (as the settings ask)");
    if (recorder_) recorder_->Record("app-services", "dependencies", {{"status", StatusName(status)}});
    if (done) done(status);
  });
}

void LocalAppServices::SetDefaults(Defaults defaults, std::function<void()> done) {
  Defaults usable;
  for (auto& [key, value] : defaults) {
    if (RemoteValue::IsScalar(value))
      usable.emplace(key, std::move(value));
    else
      engine::Debug::LogWarning("remote configuration: the default of \"" + key +
                                "\" is not a number, text or boolean");
  }
  if (recorder_) recorder_->Record("remote-config", "SetDefaults", {{"keys", usable.size()}});
  // The new set replaces the earlier defaults as a whole, without merging, and only when the
  // queued call runs. Until then GetValue and the kind check of a fetch still use the old ones.
  later_.Add(0, [this, usable = std::move(usable), done = std::move(done)]() mutable {
    defaults_ = std::move(usable);
    if (done) done();
  });
}

void LocalAppServices::Fetch(double cacheExpirySeconds, std::function<void(FetchStatus)> done) {
  if (recorder_) recorder_->Record("remote-config", "Fetch", {{"cacheExpirySeconds", cacheExpirySeconds}});
  if (settings_.remoteConfigUrl.empty() || !web_) {
    if (!noAddressSaid_) {
      noAddressSaid_ = true;
      engine::Debug::Log("remote configuration: no address is set; the registered defaults are used");
    }
    // The status changes inside the queued call, so Info() and the callback report the failure
    // together.
    later_.Add(0, [this, done = std::move(done)] {
      info_.lastStatus = FetchStatus::Failure;
      if (done) done(FetchStatus::Failure);
    });
    return;
  }
  // A negative lastSuccessAt_ means no success yet. After a success at 100, a call at 500 with an
  // expiry of 3600 is answered at once, since 400 < 3600; with an expiry of 0 this branch is not
  // taken. It leaves the fetched values and the fetch info untouched.
  if (lastSuccessAt_ >= 0 && later_.now() - lastSuccessAt_ < cacheExpirySeconds) {
    later_.Add(0, [done = std::move(done)] {
      if (done) done(FetchStatus::Success);
    });
    return;
  }
  // Queued before the in-flight test, so a caller who joins a running request is answered by
  // FinishFetch along with the one who started it.
  fetchWaiters_.push_back(std::move(done));
  if (fetchInFlight_ != 0) return;  // the answer on its way serves both callers
  info_.lastStatus = FetchStatus::Pending;
  fetchInFlight_ = web_->Get(
      settings_.remoteConfigUrl, WebBodyKind::Text, [this](const WebResponse& r) { FinishFetch(r); },
      "remote-config");
}

void LocalAppServices::FinishFetch(const WebResponse& response) {
  // Cleared before the waiters run, so a callback that calls Fetch again can start a new request
  // instead of joining one that has ended.
  fetchInFlight_ = 0;
  FetchStatus status = FetchStatus::Success;
  std::string why;
  Defaults values;
  if (!response.ok()) {
    // 429 is the HTTP status for too many requests.
    status = response.status == 429 ? FetchStatus::Throttled : FetchStatus::Failure;
    why = response.message;
  } else if (!ReadValues(response.body, defaults_, values, why)) {
    status = FetchStatus::Failure;
    why = "the answer is " + why;
  }
  if (status == FetchStatus::Success) {
    // The values only wait here; reads do not see them until Activate. A newer successful fetch
    // replaces a set that was not activated.
    fetched_ = std::move(values);
    info_.fetchTime = engine::Clock::Now();
    lastSuccessAt_ = later_.now();
    fetchFailureSaid_ = false;
  } else if (!fetchFailureSaid_) {
    // Said once per run of failures, so a server that keeps failing does not fill the log.
    fetchFailureSaid_ = true;
    engine::Debug::LogWarning("remote configuration: the fetch failed (" + why + "); nothing changed");
  }
  info_.lastStatus = status;
  // After a failure the count is 0, even if an earlier fetched set is still waiting.
  if (recorder_)
    recorder_->Record(
        "remote-config", "fetched",
        {{"status", StatusName(status)}, {"keys", status == FetchStatus::Success ? fetched_->size() : 0}});
  std::vector<std::function<void(FetchStatus)>> waiters;
  // The list is emptied before any callback runs: a callback may call Fetch, which appends to
  // fetchWaiters_ and would otherwise disturb this loop.
  waiters.swap(fetchWaiters_);
  for (auto& done : waiters)
    if (done) done(status);
}

void LocalAppServices::Activate(std::function<void(bool)> done) {
  if (recorder_) recorder_->Record("remote-config", "Activate");
  later_.Add(0, [this, done = std::move(done)] {
    bool activated = false;
    if (fetched_) {
      // Replaces the whole active set, so a key missing from the new answer falls back to its
      // registered default.
      active_ = std::move(*fetched_);
      // Moving the map out leaves the optional engaged; without the reset, the next Activate would
      // count as a success and install the moved-from map.
      fetched_.reset();
      activated = true;
      if (!settings_.activatedFile.empty()) {
        // Saved as a flat object of keys and values, the same shape as a server answer, so
        // ReadValues can read it at the next start. If the write fails, the values still stay
        // active for this run.
        json j = json::object();
        for (const auto& [k, v] : active_) j[k] = v;
        if (!WriteAtomically(settings_.activatedFile, j.dump(2)))
          engine::Debug::LogWarning(
              "remote configuration: the activated values could not be kept for the next start");
      }
    }
    if (recorder_) recorder_->Record("remote-config", "activated", {{"activated", activated}});
    if (done) done(activated);
  });
}

std::map<std::string, RemoteValue> LocalAppServices::AllValues() const {
  std::map<std::string, RemoteValue> out;
  for (const auto& [k, v] : defaults_) out[k] = RemoteValue(v, RemoteValue::Source::Default);
  // Runs second so that active values overwrite defaults of the same key, matching the lookup
  // order in GetValue.
  for (const auto& [k, v] : active_) out[k] = RemoteValue(v, RemoteValue::Source::Remote);
  return out;
}

RemoteValue LocalAppServices::GetValue(std::string_view key) const {
  const std::string k(key);
  if (auto it = active_.find(k); it != active_.end())
    return RemoteValue(it->second, RemoteValue::Source::Remote);
  if (auto it = defaults_.find(k); it != defaults_.end())
    return RemoteValue(it->second, RemoteValue::Source::Default);
  // A key found in neither store gives a default-constructed value, not an error.
  return {};
}

void LocalAppServices::SetAnalyticsCollectionEnabled(bool enabled) {
  analyticsEnabled_ = enabled;
  if (recorder_) recorder_->Record("app-services", "SetAnalyticsCollectionEnabled", {{"enabled", enabled}});
}

void LocalAppServices::LogEvent(std::string_view name, const json& params) {
  if (recorder_) recorder_->Record("analytics", "LogEvent", {{"name", name}, {"params", params}});
  // The switch holds back only the queue; the recorder has already noted the event, even with
  // collection off.
  if (!analyticsEnabled_ || !queue_) return;
  queue_->Append("analytics", name, params);
}

void LocalAppServices::SetCrashCollectionEnabled(bool enabled) {
  crashEnabled_ = enabled;
  if (recorder_) recorder_->Record("app-services", "SetCrashCollectionEnabled", {{"enabled", enabled}});
}

// Runs the queued answers that are due; it does not poll the web layer, which has to be driven
// separately for a fetch to finish.
void LocalAppServices::Update(double seconds) {
  later_.Update(seconds);
}

json LocalAppServices::DumpState() const {
  json values = json::object();
  for (const auto& [k, v] : AllValues())
    values[k] = {{"value", v.json()}, {"source", RemoteValue::SourceName(v.source())}};
  // Reports only whether an address is set, never the address, which is read as a secret.
  return {{"provider", ServiceName()},
          {"ready", appReady_},
          {"remoteConfig",
           {{"addressSet", !settings_.remoteConfigUrl.empty()},
            {"lastFetchStatus", StatusName(info_.lastStatus)},
            {"fetchTime", info_.fetchTime ? json(engine::Clock::Format(*info_.fetchTime)) : json(nullptr)},
            {"values", std::move(values)}}},
          {"analyticsCollection", analyticsEnabled_},
          {"crashCollection", crashEnabled_}};
}
