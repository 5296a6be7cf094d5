/*
 * Creates the manager objects, lets script lines drive them, and gathers their state as one JSON
 * section. A script command is registered as a help text, a pair of argument limits, a check and
 * an action. The actions use parsed arguments without testing them again, so a check must refuse
 * everything its action cannot handle. Manager objects are reached through their static instance
 * pointers: actions that need a missing one log a warning and do nothing, while the dump falls
 * back to static values or an empty object.
 */
#include "progress/ProgressSetup.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/AudioRecorder.h"
#include "engine/AudioSource.h"
#include "engine/Clock.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Script.h"
#include "engine/StateDump.h"
#include "platform/INotificationService.h"
#include "progress/GameSettings.h"
#include "progress/GemsManager.h"
#include "progress/LivesManager.h"
#include "progress/Notification.h"
#include "progress/SoundBank.h"
#include "progress/SoundManager.h"
#include "progress/StarsManager.h"

using engine::ScriptCommands;
using nlohmann::json;

namespace {

// Most recent sounds listed in the section; the engine's own audio section keeps the longer record.
constexpr size_t kPlaysShown = 64;
// Upper end of a repeat count in a script line.
constexpr int kMaxRepeat = 100000;

using Args = std::vector<std::string>;
using Problem = std::optional<std::string>;

// A sub-command with the number of numeric arguments it takes.
struct Verb {
  int minNumbers = 0;
  int maxNumbers = 0;
  // Both ends are included. Initialisers fill the fields in order, so {0, 1, 0} means one optional
  // number from 0 up to the default kMaxRepeat, and {0, 0} means no number at all.
  int low = 0, high = kMaxRepeat;  // range of the numbers
};

// Builds a check that owns its verb table, because the returned function is kept after this call
// ends. It gives nothing for a good line and a message for a bad one: with "path" as {1, 1, -1000,
// 1000}, "path 1500" is refused for its range and a bare "path" for its count. It reads a[0]
// untested, so the command must require at least one argument.
ScriptCommands::Check VerbCheck(std::map<std::string, Verb> verbs) {
  return [verbs = std::move(verbs)](const Args& a) -> Problem {
    auto it = verbs.find(a[0]);
    if (it == verbs.end()) return "unknown sub-command '" + a[0] + "'";
    // The sub-command is itself an argument: "lose 3" has size 2 and so one number.
    const int numbers = int(a.size()) - 1;
    if (numbers < it->second.minNumbers || numbers > it->second.maxNumbers)
      return "wrong number of arguments for '" + a[0] + "'";
    for (size_t i = 1; i < a.size(); ++i) {
      auto v = ScriptCommands::ToInt(a[i]);
      if (!v || *v < it->second.low || *v > it->second.high)
        return "expected a whole number from " + std::to_string(it->second.low) + " to " +
               std::to_string(it->second.high) + ", got '" + a[i] + "'";
    }
    return std::nullopt;
  };
}

// Gives the fallback only when the argument is absent. An argument that is present must already
// have passed a VerbCheck, since the parse result is dereferenced without a test.
int NumberOr(const Args& a, size_t i, int fallback) {
  return a.size() > i ? *ScriptCommands::ToInt(a[i]) : fallback;
}

// Like the two lookups after it, this warns and returns null when the scene has no such manager,
// so callers must test the result before using it.
StarsManager* Stars() {
  StarsManager* m = StarsManager::instance.get();
  if (!m) engine::Debug::LogWarning("stars: there is no StarsManager in the scene");
  return m;
}
LivesManager* Lives() {
  LivesManager* m = LivesManager::instance.get();
  if (!m) engine::Debug::LogWarning("lives: there is no LivesManager in the scene");
  return m;
}
SoundManager* Sound() {
  SoundManager* m = SoundManager::instance.get();
  if (!m) engine::Debug::LogWarning("sound: there is no SoundManager in the scene");
  return m;
}

// Compares letter for letter with the manager's own names. A new effect must be added to this list
// as well before a script can play it.
std::optional<SoundEffectName> EffectNamed(const std::string& name) {
  for (SoundEffectName e : {SoundEffectName::Click, SoundEffectName::Move, SoundEffectName::CompleteTube,
                            SoundEffectName::Win, SoundEffectName::GainLive})
    if (name == SoundManager::EffectName(e)) return e;
  return std::nullopt;
}

// Counts from -1, one below the in-game tracks, so that the value before the first track can be
// named too.
std::optional<PlayingMusicType> TrackNamed(const std::string& name) {
  for (int i = -1; i < SoundManager::NumOfInGameMusic; ++i)
    if (name == SoundManager::MusicTypeName(PlayingMusicType(i))) return PlayingMusicType(i);
  return std::nullopt;
}

json NotificationsJson() {
  INotificationService* service = INotificationService::Current();
  // Without a service the result is still an object, which DumpState relies on when it adds a key
  // to it; the channel and notification lists are then absent.
  if (!service) return {{"service", nullptr}};
  json channels = json::array();
  for (const NotificationChannel& c : service->Channels())
    channels.push_back(
        {{"id", c.id}, {"name", c.name}, {"description", c.description}, {"importance", int(c.importance)}});
  json list = json::array();
  for (const NotificationRecord& r : service->Notifications()) {
    const LocalNotification& n = r.notification;
    // A notification with no repeat interval is listed with 0 for "repeatSeconds".
    list.push_back({
        {"id", r.id},
        {"channel", r.channel},
        {"title", n.title},
        {"text", n.text},
        {"number", n.number},
        {"smallIcon", n.smallIcon},
        {"largeIcon", n.largeIcon},
        {"fireTime", engine::Clock::Format(n.fireTime)},
        {"repeatSeconds", n.repeatInterval ? n.repeatInterval->count() : 0},
        {"status", INotificationService::StatusName(r.status)},
    });
  }
  return {{"service", std::string(service->ServiceName())}, {"channels", channels}, {"notifications", list}};
}

// Adds the recorded plays to the manager's own state. "played" is present even without a recorder,
// as an empty array, while "totalPlays" appears only when there is one.
json SoundJson() {
  json out = SoundManager::instance ? SoundManager::instance->DumpState() : json::object();
  json plays = json::array();
  if (engine::AudioRecorder* recorder = engine::AudioRecorder::Current()) {
    const auto& all = recorder->plays();
    // Starts at the last kPlaysShown entries: 100 plays start at index 36, 10 plays at 0. The size
    // is compared first because the unsigned subtraction would wrap round for a short list.
    for (size_t i = all.size() > kPlaysShown ? all.size() - kPlaysShown : 0; i < all.size(); ++i) {
      const engine::AudioPlayRecord& p = all[i];
      plays.push_back({{"frame", p.frame},
                       {"clip", p.clip},
                       {"source", p.source},
                       {"volume", p.volume},
                       {"oneShot", p.oneShot},
                       {"muted", p.muted},
                       {"loop", p.loop}});
    }
    out["totalPlays"] = recorder->totalPlays();
  }
  out["played"] = std::move(plays);
  return out;
}

void RegisterCommands() {
  ScriptCommands::Register(
      "progress",
      {"progress managers | path N | max-level N | level N: make the progress managers, or set the selected "
       "path, its highest level or the level in play",
       1, 2,
       VerbCheck({{"managers", {0, 0}},
                  {"path", {1, 1, -1000, 1000}},
                  {"max-level", {1, 1, 0, 100000}},
                  {"level", {1, 1, 1, 100000}}}),
       [](const Args& a, engine::ScriptContext&) {
         if (a[0] == "managers") ProgressSetup::CreateManagers();
         // The check demands exactly one number for this and the two setters below, so their
         // fallbacks are not used.
         if (a[0] == "path") GameSettings::SelectedPathIndex(NumberOr(a, 1, 0));
         if (a[0] == "max-level") GameSettings::MaxLevel(NumberOr(a, 1, 1));
         if (a[0] == "level") GameSettings::CurrentLevel(NumberOr(a, 1, 1));
       }});

  ScriptCommands::Register(
      "stars",
      {"stars start | move [N] | tube | finish: the attempt starts, N moves are made, the extra tube is "
       "added, the level is won",
       1, 2, VerbCheck({{"start", {0, 0}}, {"move", {0, 1, 0}}, {"tube", {0, 0}}, {"finish", {0, 0}}}),
       [](const Args& a, engine::ScriptContext&) {
         StarsManager* stars = Stars();
         if (!stars) return;
         if (a[0] == "start") stars->OnStartLevel();
         // Calls the handler once for each move, so "move 3" goes through it three times, "move"
         // once and "move 0" not at all.
         if (a[0] == "move")
           for (int i = NumberOr(a, 1, 1); i > 0; --i) stars->OnPlayerMove();
         if (a[0] == "tube") stars->OnAddingTube();
         if (a[0] == "finish") stars->OnFinishLevel();
       }});

  ScriptCommands::Register("lives", {"lives lose [N] | gain [N]: spend or give back N lives", 1, 2,
                                     VerbCheck({{"lose", {0, 1, 0}}, {"gain", {0, 1, 0}}}),
                                     [](const Args& a, engine::ScriptContext&) {
                                       LivesManager* lives = Lives();
                                       if (!lives) return;
                                       // The count defaults to 1, and the manager handles each
                                       // life separately instead of receiving a total.
                                       for (int i = NumberOr(a, 1, 1); i > 0; --i)
                                         a[0] == "lose" ? lives->OnLoseLive() : lives->OnGainLive();
                                     }});

  ScriptCommands::Register(
      "gems", {"gems add N | spend N: change the gem balance", 2, 2,
               VerbCheck({{"add", {1, 1, 0, 1000000000}}, {"spend", {1, 1, 0, 1000000000}}}),
               [](const Args& a, engine::ScriptContext&) {
                 // The balance is reached through static calls, so this command needs no manager
                 // object in the scene. The upper limit of 1000000000 in the check keeps the
                 // amount itself within an int.
                 const int amount = NumberOr(a, 1, 0);
                 if (a[0] == "add") {
                   GemsManager::AddGems(amount);
                 } else if (GemsManager::CanSubtractGems(amount)) {
                   GemsManager::SubtractGems(amount);
                 } else {
                   engine::Debug::LogWarning("gems: cannot spend " + std::to_string(amount) +
                                             ", the balance is " + std::to_string(GemsManager::Gems()));
                 }
               }});

  ScriptCommands::Register(
      "sound",
      {"sound toggle-effects | toggle-music | play EFFECT | music TRACK | next: the two switches, an effect "
       "(Click, Move, CompleteTube, Win, GainLive), a track (IN_GAME_1..IN_GAME_5, NONE) or the next in turn",
       1, 2,
       [](const Args& a) -> Problem {
         // Written by hand because VerbCheck accepts only numbers after the sub-command, and here
         // they are names.
         if (a[0] == "toggle-effects" || a[0] == "toggle-music" || a[0] == "next") {
           if (a.size() != 1) return "'" + a[0] + "' takes no argument";
           return std::nullopt;
         }
         if (a[0] == "play") {
           if (a.size() != 2 || !EffectNamed(a[1])) return "expected an effect name after 'play'";
           return std::nullopt;
         }
         if (a[0] == "music") {
           if (a.size() != 2 || !TrackNamed(a[1])) return "expected a track name after 'music'";
           return std::nullopt;
         }
         return "unknown sub-command '" + a[0] + "'";
       },
       [](const Args& a, engine::ScriptContext&) {
         SoundManager* sound = Sound();
         if (!sound) return;
         if (a[0] == "toggle-effects") sound->ToggleMuteSoundEffects();
         if (a[0] == "toggle-music") sound->ToggleMuteMusic();
         // The lookups here and for "music" are dereferenced directly; the check has already made
         // the same lookup on the same text.
         if (a[0] == "play") sound->PlaySoundEffect(*EffectNamed(a[1]));
         if (a[0] == "music") sound->PlayMusic(*TrackNamed(a[1]), false);
         if (a[0] == "next") sound->PlayRandomInGameMusic(sound->musicType, true);
       }});
}

}  // namespace

// Each block is skipped when its manager's instance is set, so a repeated call adds only what is
// missing.
void ProgressSetup::CreateManagers() {
  // A fresh install's stored defaults go in before anything of the game reads them.
  GameSettings::StoreDefaults();
  // Lives until the function returns, so the objects below are created and given their fields
  // inside it.
  engine::ConstructionScope scope;
  if (!StarsManager::instance) engine::GameObject::Create("StarsManager")->AddComponent<StarsManager>();
  if (!LivesManager::instance) {
    engine::GameObject* lives = engine::GameObject::Create("LivesManager");
    lives->AddComponent<LivesManager>();
    // Shares the lives object and is added only along with a new LivesManager; an existing manager
    // without it is left alone.
    lives->AddComponent<Notification>();
  }
  if (!SoundManager::instance) {
    // The bank must be loaded before its effect and music tables are handed to the manager below.
    if (!SoundBank::IsLoaded()) SoundBank::Load(SoundBank::DefaultManifest());
    engine::GameObject* go = engine::GameObject::Create("SoundManager");
    auto* effects = go->AddComponent<engine::AudioSource>();
    // Neither source starts by itself; playing is left to the manager.
    effects->playOnAwake = false;
    effects->set_volume(kEffectsVolume);
    auto* music = go->AddComponent<engine::AudioSource>();
    music->playOnAwake = false;
    music->set_volume(kMusicVolume);
    auto* sound = go->AddComponent<SoundManager>();
    sound->soundEffectAudios = SoundBank::Effects();
    sound->MusicAudios = SoundBank::Music();
  }
}

// Reads the settings once and takes the gems, the stored lives time and the notification number
// from that one copy, so the sections agree with each other.
json ProgressSetup::DumpState() {
  json settings = GameSettings::DumpState();
  // -1 marks a value the settings dump does not contain.
  const int storedFull = settings.value("TimeToGetMaxLives", -1);
  // The static counters exist without a manager object, so they are listed even then; "instance"
  // tells the two cases apart.
  json stars = StarsManager::instance ? StarsManager::instance->DumpState()
                                      : json{{"newStars", StarsManager::newStars},
                                             {"oldStars", StarsManager::oldStars},
                                             {"maxLevelSteps", StarsManager::maxLevelSteps}};
  stars["instance"] = bool(StarsManager::instance);
  json lives = LivesManager::instance ? LivesManager::instance->DumpState(storedFull) : json::object();
  lives["instance"] = bool(LivesManager::instance);
  lives["TimeToGetMaxLives"] = storedFull;
  json notifications = NotificationsJson();
  notifications["AndroidNotificationIdenifier"] = settings.value("AndroidNotificationIdenifier", -1);
  json sound = SoundJson();
  sound["instance"] = bool(SoundManager::instance);
  // Must be read before the return, where settings is moved into the result.
  const int gems = settings.value("Gems", 0);
  return {{"settings", std::move(settings)},
          {"gems", gems},
          {"stars", std::move(stars)},
          {"lives", std::move(lives)},
          {"notifications", std::move(notifications)},
          {"sound", std::move(sound)}};
}

void ProgressSetup::RegisterScriptCommands() {
  RegisterCommands();
  // Registers a function, not a finished value, so the state is gathered when the section is asked
  // for.
  engine::StateDump::Register("progress", [] { return DumpState(); });
}
