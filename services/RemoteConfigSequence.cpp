/*
 * Brings remote values into the game settings through a chain of asynchronous service calls, and
 * turns board events into analytics. Attach hooks the component to the board and calls
 * InitFirebase; from there each callback starts the next step, ending in CopyValues. The four
 * callbacks hold an engine::Ref instead of a bare pointer and stop if the component is gone by the
 * time the answer comes. The board's events run beside this chain and meet it only in appServices,
 * which the dependency callback sets and OnLevelStarting tests.
 */
#include "services/RemoteConfigSequence.h"

#include <cctype>
#include <nlohmann/json.hpp>

#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "platform/PlatformServices.h"
#include "progress/GameSettings.h"
#include "services/AdjustEvents.h"

using nlohmann::json;

namespace {

constexpr const char* kService = "remote-config";

void Record(std::string_view what, json details = nullptr) {
  if (PlatformServices* services = PlatformServices::Current())
    services->recorder().Record(kService, what, std::move(details));
}

std::string FormatTime(const std::optional<std::chrono::system_clock::time_point>& when) {
  if (!when) return "none";
  const std::time_t t = std::chrono::system_clock::to_time_t(*when);
  std::tm tm{};
  // The time is broken down as UTC, which is what the literal Z in the format promises. The text
  // takes 20 characters for a four-digit year, so it fits the buffer with its terminator.
  gmtime_r(&t, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

}  // namespace

RemoteConfigSequence* RemoteConfigSequence::Attach(GameplayManager& board) {
  auto* sequence = board.gameObject()->GetComponent<RemoteConfigSequence>();
  if (!sequence) sequence = board.gameObject()->AddComponent<RemoteConfigSequence>();
  // Claimed here, as the scene may build the board before any Awake has run.
  if (!instance.Claim(sequence)) return nullptr;
  board.levelStarting.AddListener(sequence, &RemoteConfigSequence::OnLevelStarting);
  board.highestLevelReached.AddListener(sequence, &RemoteConfigSequence::OnHighestLevelReached);
  sequence->InitFirebase();
  return sequence;
}

void RemoteConfigSequence::Awake() {
  instance.Claim(this);
}

void RemoteConfigSequence::OnDestroy() {
  instance.Release(this);
}

IAppServices::Defaults RemoteConfigSequence::RemoteDefaults() {
  IAppServices::Defaults defaults;
  for (const auto& [key, value] : GameSettings::RegisteredRemoteDefaults()) {
    // A default goes out as a boolean only if it has no integer reading. One that reads as both is
    // sent as the integer, and one that reads as neither becomes 0.
    if (const auto flag = value.BooleanValue(); flag && !value.LongValue())
      defaults[key] = *flag;
    else
      defaults[key] = int32_t(value.LongValue().value_or(0));
  }
  return defaults;
}

RemoteConfigValues RemoteConfigSequence::ToConfigValues(const std::map<std::string, RemoteValue>& values) {
  RemoteConfigValues out;
  for (const auto& [key, value] : values) {
    const json& v = value.json();
    // The integer test has to precede is_number, which is also true for integers; in the other
    // order a 7 would be passed on as the double 7.0.
    if (v.is_boolean())
      out.emplace_back(key, RemoteConfigValue(v.get<bool>()));
    else if (v.is_number_integer())
      out.emplace_back(key, RemoteConfigValue(v.get<int64_t>()));
    else if (v.is_number())
      out.emplace_back(key, RemoteConfigValue(v.get<double>()));
    else if (v.is_string())
      out.emplace_back(key, RemoteConfigValue(v.get<std::string>()));
    else
      out.emplace_back(key, RemoteConfigValue(std::string()));  // not convertible: the copy stops here
  }
  return out;
}

std::string RemoteConfigSequence::LevelStartEventName(int path, int level) {
  std::string title =
      path >= 0 && path < int(GameSettings::pathTitles.size()) ? GameSettings::pathTitles[path] : "";
  // A title "Foo" at level 12 gives "c_foo_level_start_12". The cast to unsigned char is needed
  // because std::tolower is undefined for negative values other than EOF.
  for (char& c : title) c = char(std::tolower(static_cast<unsigned char>(c)));
  return "c_" + title + "_level_start_" + std::to_string(level);
}

void RemoteConfigSequence::InitFirebase() {
  PlatformServices* services = PlatformServices::Current();
  // started_ is set only once services exist, so a call made too early can be repeated later,
  // while a second call after a real start does nothing.
  if (!services || started_) return;
  started_ = true;
  Record("InitFirebase");
  engine::Ref<RemoteConfigSequence> self(this);
  services->appServices().CheckAndFixDependencies([self](DependencyStatus status) {
    RemoteConfigSequence* me = self.get();
    PlatformServices* s = PlatformServices::Current();
    if (!me || !s) return;
    IAppServices& app = s->appServices();
    app.SetAnalyticsCollectionEnabled(true);
    // The app instance is taken whatever the status is, but crash collection is turned on only for
    // Available. If there is no default app, appServices stays empty and no level-start event is
    // sent.
    if (const AppInstance* instance = app.DefaultApp()) me->appServices = *instance;
    if (status == DependencyStatus::Available) app.SetCrashCollectionEnabled(true);
    Record("dependencies", {{"status", IAppServices::StatusName(status)}});
    // The fetch waits for the answer to SetDefaults, so the defaults step is over before fetched
    // values can arrive.
    app.SetDefaults(RemoteDefaults(), [self] {
      if (RemoteConfigSequence* m = self.get()) m->FetchRemoteConfig(nullptr);
    });
  });
}

void RemoteConfigSequence::FetchRemoteConfig(std::function<void()> onFetchAndActivateSuccessful) {
  PlatformServices* services = PlatformServices::Current();
  if (!services) return;
  engine::Debug::Log("Fetching data...");
  Record("FetchRemoteConfig");
  engine::Ref<RemoteConfigSequence> self(this);
  // The status handed to this callback is ignored; the next step reads the last status from Info()
  // instead.
  services->appServices().Fetch(0, [self, done = std::move(onFetchAndActivateSuccessful)](FetchStatus) {
    if (RemoteConfigSequence* me = self.get()) me->ActivateRetrievedRemoteConfigValues(done);
  });
}

void RemoteConfigSequence::ActivateRetrievedRemoteConfigValues(std::function<void()>) {
  PlatformServices* services = PlatformServices::Current();
  if (!services) return;
  IAppServices& app = services->appServices();
  const FetchInfo info = app.Info();
  Record("ActivateRetrievedRemoteConfigValues", {{"lastFetch", IAppServices::StatusName(info.lastStatus)}});
  // A fetch that did not succeed skips activation but still copies the values the service holds,
  // so remoteValuesCopied becomes true on this path as well.
  if (info.lastStatus != FetchStatus::Success) {
    CopyValues();
    return;
  }
  engine::Ref<RemoteConfigSequence> self(this);
  // The activation's bool is not looked at: the values are copied after either answer. The
  // services are asked for again because they may have gone in the meantime.
  app.Activate([self](bool) {
    RemoteConfigSequence* me = self.get();
    PlatformServices* s = PlatformServices::Current();
    if (!me || !s) return;
    engine::Debug::Log("Remote data loaded and ready (last fetch time " +
                       FormatTime(s->appServices().Info().fetchTime) + ").");
    me->CopyValues();
  });
}

void RemoteConfigSequence::CopyValues() {
  PlatformServices* services = PlatformServices::Current();
  if (!services) return;
  GameSettings::FillRemoteConfigValues(ToConfigValues(services->appServices().AllValues()));
  remoteValuesCopied = true;
  // Recorded after the fill, so the entry shows what the settings hold now and not the raw service
  // values.
  Record("FillRemoteConfigValues", GameSettings::DumpState().value("remoteConfig", json::object()));
}

void RemoteConfigSequence::OnLevelStarting(const GameplayManager::LevelStart& start) {
  // A start that comes before appServices is set is dropped, not queued for later.
  if (!start.isMaxLevel || !appServices) return;
  PlatformServices* services = PlatformServices::Current();
  if (!services) return;
  const std::string name = LevelStartEventName(start.path, start.level);
  services->appServices().LogEvent(name, {{"level", start.level}});
  Record("LogEvent", {{"name", name}, {"level", start.level}});
}

void RemoteConfigSequence::OnHighestLevelReached(int level) {
  AdjustEvents::ControlForClassicModeAdjustEvent(level);
}

void RemoteConfigSequence::DumpSummary(json& out) const {
  out["appServices"] = appServices.has_value();
  out["remoteValuesCopied"] = remoteValuesCopied;
}
