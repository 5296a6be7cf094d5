#pragma once
// The game's persistent settings and progress: the five paths, the selected path, the current and
// highest level of each, the stars per level, hints, the lives clock, sound switches, the language, and
// the tunables that remote configuration may override. Every persistent value lives in the protected
// store under the keys below; this class adds the caches, the per-path key naming and the rules that tie
// the values together. Main thread only.
//
// Properties are pairs of overloads: `MaxLevel()` reads, `MaxLevel(value)` writes.
#include <array>
#include <functional>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <vector>

#include "engine/Event.h"
#include "engine/Object.h"
#include "progress/RemoteConfigValue.h"
#include "puzzle/MovesLimitTables.h"

class GameSettings {
 public:
  static inline const std::array<std::string, 5> pathTitles = {"Challenge", "Classic", "Casual", "Epic",
                                                               "Basic"};

  // Moves per level of each path, compiled in.
  static constexpr const auto& movesLimitChallange = ::movesLimitChallange;
  static constexpr const auto& movesLimitClassic = ::movesLimitClassic;
  static constexpr const auto& movesLimitCasual = ::movesLimitCasual;
  static constexpr const auto& movesLimitEpic = ::movesLimitEpic;
  static constexpr const auto& movesLimitBasic = ::movesLimitBasic;

  static constexpr int MaxUndoActionCount = 7;
  static constexpr int MaxLivesCount = 5;
  static constexpr int TotalMinsToGetLive = 10;
  // Seconds taken off the local clock (counted from year 1) to form the 32-bit lives clock.
  static constexpr double LivesDeltaTime = 63000000000.0;
  static constexpr int minLevelToDisableHearts = 1;
  static constexpr int maxLevelToDisableHearts = 10;

  // In memory only.
  static inline int LastLevelTotalAttemptsCache = 0;
  static inline int deviceLanguage = 0;
  static inline int hintTutLvl = 10;

  // Remote-configuration tunables: the values in force. Their keys and registered defaults are one
  // table in GameSettings.cpp, which puts the defaults in force when the program starts and on
  // ResetRunState, copies fetched values (FillRemoteConfigValues) and reports them in the dump.
  static int MaxHintsCount;
  static int Odeeo_start_android;
  static int Odeeo_freq_android;
  static int rate_us_shown_1;
  static int rate_us_shown_2;
  static int rate_us_shown_3;
  static bool hidden_level_active_android;
  static int hidden_level_start_android;
  static int hidden_level_freq_android;
  static int light_background_android;

  // After every FillRemoteConfigValues, once, with the keys of the tunables it copied in the order it
  // copied them (none when the configuration held none, or its first known value was unusable).
  static inline engine::Event<const std::vector<std::string>&> remoteValuesApplied;

  // The selected path, 0-4; writing wraps any number into that range.
  static int SelectedPathIndex();
  static void SelectedPathIndex(int value);
  // The level being played in the selected path, clamped to the path's levels; not stored.
  static int CurrentLevel();
  static void CurrentLevel(int value);
  // The first level of the selected path not yet won; 0 while the path is locked.
  static int MaxLevel();
  static void MaxLevel(int value);
  static const std::string& PathTitle();
  // The highest level of path 0 that must be exceeded before the selected path opens.
  static int PathUnlockAt();
  static bool IsFirstPath();
  static bool IsLastPath();
  static int TimeLimit();  // minutes
  static int MovesLimit();

  // Hints left; MaxHintsCount while the key is missing.
  static int CurrentHintsCount();
  static void CurrentHintsCount(int value);
  static int TimeToGetMaxLives();
  static void TimeToGetMaxLives(int value);
  static int LastLevelTotalAttempts();
  static void LastLevelTotalAttempts(int value);
  static bool Music();
  static void Music(bool value);
  static bool Sounds();
  static void Sounds(bool value);
  static bool IsPlayedHintsTut();
  static void IsPlayedHintsTut(bool value);
  static bool PlayerRatedGame();
  static void PlayerRatedGame(bool value);
  static bool DidAddExtraTube();
  static void DidAddExtraTube(bool value);
  static int DeviceLanguageIndex();
  static void DeviceLanguageIndex(int value);
  static int AndroidNotificationIdenifier();
  static void AndroidNotificationIdenifier(int value);

  // Stars of a level of the selected path: [no extra tube, in time, within the moves].
  static std::array<bool, 3> GetLevelStars(int level);
  // Merges with the stars held before (stars are never lost), stores, and returns the merged stars.
  static std::array<bool, 3> SetLevelStars(int level, std::array<bool, 3> stars);

  // Copies the known tunables out of a fetched configuration; other keys are ignored. A value that
  // cannot be converted stops the copy at its key with one warning line. Then remoteValuesApplied.
  static void FillRemoteConfigValues(const RemoteConfigValues& config);
  // The registered defaults of the ten tunables, put back in force.
  static void ApplyRemoteDefaults();
  // The ten keys with the defaults registered with the remote-configuration service, in table order
  // (whole numbers as numbers, the one switch as a boolean).
  static RemoteConfigValues RegisteredRemoteDefaults();

  // Level `start`, then every `frequency` levels after it: a frequency of 0 makes only the start level
  // due, -1 every level from the start on. The rule of the hidden-ball levels and the audio ads.
  static bool IsLevelOnSchedule(int level, int start, int frequency);

  // Keys that a fresh install starts with: the hints granted at first start (MaxHintsCount as it is
  // now), the lives clock and the notification identifier (-1: none), and the highest level of path 0
  // (1). Stores only the ones that are missing; called once at start-up. Reading a setting never
  // stores anything: a missing key reads as the value it would be stored with.
  static void StoreDefaults();

  // The level catalogue tells how many levels a path has; without it the level clamps have no upper
  // end. One owner at a time: a second owner is refused (false, and an error line) while the first is
  // alive; once the owner is destroyed or releases it, the place is free again.
  static bool SetLevelCountProvider(const engine::Object& owner, std::function<int(int pathIndex)> provider);
  static void ReleaseLevelCountProvider(const engine::Object& owner);

  // The settings as the game reads them, for the state dump, through the same getters (which store
  // nothing).
  static nlohmann::json DumpState();

  // Forgets everything kept in memory, as a new run of the game starts (the stored values stay).
  static void ResetRunState();

 private:
  static std::string PathKey(const std::string& key, int pathIndex);
  static std::string StarsKey(int pathIndex);
  static int UnlockAt(int pathIndex);
  static int LevelCount(int pathIndex);  // -1 when unknown
  static int ClampLevel(int level, int pathIndex);
  static std::span<const int> MovesTable(int pathIndex);
  static int ExtraMoves(int pathIndex);
  static bool GetBool(const std::string& key, bool defaultValue);
  static void SetBool(const std::string& key, bool value);
  // The highest level of a path as stored (or as it reads when missing), without the cache.
  static int StoredMaxLevel(int pathIndex);
  static int PeekMaxLevel(int pathIndex);

  static inline int selectedPathIndex = -1;
  static inline std::array<int, 5> _currentLevel = {-1, -1, -1, -1, -1};
  static inline int _maxLevel = -1;
  static inline std::string starsString;
  static inline std::function<int(int)> levelCountProvider;
  static inline engine::Ref<engine::Object> levelCountOwner;
};
