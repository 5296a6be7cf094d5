/*
 * Keeps the player's progress, options and remotely tunable numbers as static state in front of
 * PlayerPrefsG, which holds the lasting copy. Level, star and attempt calls depend on the selected
 * path, so they go through SelectedPathIndex(), which loads the selection and its stars text on
 * first use. The highest level and the stars are cached for that one path, and -1 marks a number
 * not loaded yet. The level played is kept per path in memory only. Setters write through to the
 * store and update the caches together, while remote tunables live in plain fields driven by one
 * table.
 */
#include "progress/GameSettings.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>

#include "engine/Debug.h"
#include "progress/GemsManager.h"
#include "progress/LanguagesMapping.h"
#include "progress/PlayerPrefsG.h"

namespace {

constexpr int kPathCount = 5;
constexpr int kLanguageCount = languages::kCount;

// These texts are the names of the stored entries, spelling included. Changing one makes existing
// progress or options read as missing. PathKey and StarsKey append the path number to some of
// them.
const char* const kSelectedPathKey = "SelectedPathIndex";
const char* const kLevelStateKey = "LevelState";
const char* const kStarsKey = "Stars_";
const char* const kLastLevelTriesKey = "LastLevelTries";
const char* const kHintsKey = "HintsCount";
const char* const kHintsTutKey = "HintsTut";
const char* const kTimeOfMaxLiveKey = "TimeOfMaxLive";
const char* const kDidRateGameKey = "DidRateGame";
const char* const kDidAddExtraTubeKey = "DidAddExtraTube";
const char* const kMusicKey = "music";
const char* const kSoundsKey = "Sounds";
const char* const kLanguageKey = "LanguageID";
const char* const kNotificationKey = "AndroidIdenifier";

// Brings any number into 0..4: 5 becomes 0 and -1 becomes 4. The C++ remainder keeps the sign of
// the dividend, hence the extra addition. A wrapped value can never be -1, which selectedPathIndex
// uses for "not loaded".
int WrapPath(int value) {
  int wrapped = value % kPathCount;
  return wrapped < 0 ? wrapped + kPathCount : wrapped;
}

}  // namespace

// These fields are zero until the initialiser of kRegisteredDefaultsInForce below has run
// ApplyRemoteDefaults.
int GameSettings::MaxHintsCount;
int GameSettings::Odeeo_start_android;
int GameSettings::Odeeo_freq_android;
int GameSettings::rate_us_shown_1;
int GameSettings::rate_us_shown_2;
int GameSettings::rate_us_shown_3;
bool GameSettings::hidden_level_active_android;
int GameSettings::hidden_level_start_android;
int GameSettings::hidden_level_freq_android;
int GameSettings::light_background_android;

namespace {

// The remote-configuration tunables: the key the service knows, the field that holds the value in
// force, and the default registered with the service (which the game also uses when nothing was
// fetched). Reset, remote fill and the dump all walk this table.
struct RemoteTunable {
  const char* key;
  // Exactly one of the two pointers is set in each row. The loops test the flag and otherwise
  // dereference the number without a check, so a row with neither would crash.
  int* number;  // a whole number, or
  bool* flag;   // a boolean
  // For a flag, 1 means true and anything else false.
  int registeredDefault;
};

const RemoteTunable kRemoteTunables[] = {
    {"max_hints_count", &GameSettings::MaxHintsCount, nullptr, 3},
    {"Odeeo_start_android", &GameSettings::Odeeo_start_android, nullptr, 3},
    {"Odeeo_freq_android", &GameSettings::Odeeo_freq_android, nullptr, 3},
    {"rate_us_shown_1", &GameSettings::rate_us_shown_1, nullptr, 5},
    {"rate_us_shown_2", &GameSettings::rate_us_shown_2, nullptr, 10},
    {"rate_us_shown_3", &GameSettings::rate_us_shown_3, nullptr, 15},
    {"hidden_level_active_android", nullptr, &GameSettings::hidden_level_active_android, 1},
    {"hidden_level_start_android", &GameSettings::hidden_level_start_android, nullptr, 7},
    {"hidden_level_freq_android", &GameSettings::hidden_level_freq_android, nullptr, 5},
    {"light_background_android", &GameSettings::light_background_android, nullptr, 0},
};

// The registered defaults are in force from the start of the program.
[[maybe_unused]] const bool kRegisteredDefaultsInForce = (GameSettings::ApplyRemoteDefaults(), true);

}  // namespace

// Path 0 uses the bare key and the others append their number: "LevelState" for path 0,
// "LevelState2" for path 2.
std::string GameSettings::PathKey(const std::string& key, int pathIndex) {
  return pathIndex == 0 ? key : key + std::to_string(pathIndex);
}

// Unlike PathKey, path 0 gets its number too: "Stars_0".
std::string GameSettings::StarsKey(int pathIndex) {
  return kStarsKey + std::to_string(pathIndex);
}

// The thresholds for paths 0 to 4 are 0, 30, 60, 90 and 5, so the last path opens earlier than the
// three before it.
int GameSettings::UnlockAt(int pathIndex) {
  return pathIndex == 4 ? 5 : pathIndex * 30;
}

// Gives -1 for "unknown", both without a provider and when it answers less than 1. Callers test
// for at least 1 before using the count as a limit.
int GameSettings::LevelCount(int pathIndex) {
  if (!levelCountProvider || !levelCountOwner) return -1;
  int count = levelCountProvider(pathIndex);
  return count >= 1 ? count : -1;
}

// With 10 levels, 12 becomes 10 and 0 becomes 1. While the count is unknown, a high level passes
// unchanged.
int GameSettings::ClampLevel(int level, int pathIndex) {
  if (level <= 0) return 1;
  int count = LevelCount(pathIndex);
  return count >= 1 && level > count ? count : level;
}

bool GameSettings::GetBool(const std::string& key, bool defaultValue) {
  // Only a stored 1 reads as true; any other stored number is false, whatever the default.
  return PlayerPrefsG::GetInt(key, defaultValue ? 1 : 0) == 1;
}

void GameSettings::SetBool(const std::string& key, bool value) {
  PlayerPrefsG::SetInt(key, value ? 1 : 0);
}

int GameSettings::SelectedPathIndex() {
  if (selectedPathIndex == -1) {
    // Wrapped like a written value, so an out-of-range number from an older build cannot index the paths.
    selectedPathIndex = WrapPath(PlayerPrefsG::GetInt(kSelectedPathKey, 0));
    starsString = PlayerPrefsG::GetString(StarsKey(selectedPathIndex), "");
  }
  return selectedPathIndex;
}

// The stars text and the highest level belong to the selected path, so both are replaced here; a
// stale _maxLevel would report the previous path's progress. _currentLevel has a slot per path and
// survives the switch.
void GameSettings::SelectedPathIndex(int value) {
  selectedPathIndex = WrapPath(value);
  PlayerPrefsG::SetInt(kSelectedPathKey, selectedPathIndex);
  starsString = PlayerPrefsG::GetString(StarsKey(selectedPathIndex), "");
  _maxLevel = -1;
}

int GameSettings::CurrentLevel() {
  const int path = SelectedPathIndex();
  // The slot keeps the unclamped number and the limit is applied on each read, so a level count
  // that becomes known later still takes effect. A locked path, whose highest level is 0, reads as
  // level 1.
  if (_currentLevel[path] < 0) _currentLevel[path] = MaxLevel();
  return ClampLevel(_currentLevel[path], path);
}

void GameSettings::CurrentLevel(int value) {
  _currentLevel[SelectedPathIndex()] = value;
}

// Path 1 has threshold 30, so it stays at 0 (locked) while path 0 stands at level 30 and opens at
// 31. Path 0 has threshold 0 and is open from level 1.
int GameSettings::StoredMaxLevel(int pathIndex) {
  // A path opens once the highest level of path 0 is past its threshold; an open path whose key is
  // missing has not been played yet and reads as level 1.
  if (UnlockAt(pathIndex) >= PlayerPrefsG::GetInt(kLevelStateKey, 1)) return 0;
  return PlayerPrefsG::GetInt(PathKey(kLevelStateKey, pathIndex), 1);
}

int GameSettings::MaxLevel() {
  // 0 is a valid cached value, meaning locked, so only negative numbers trigger a read from the
  // store.
  if (_maxLevel >= 0) return _maxLevel;
  _maxLevel = StoredMaxLevel(SelectedPathIndex());
  return _maxLevel;
}

void GameSettings::MaxLevel(int value) {
  const int path = SelectedPathIndex();
  // The old highest level must be compared before it is overwritten below. Only real progress
  // clears the attempts; storing the same or a lower level keeps them. The comparison uses the
  // value as passed, before it is limited to the level count.
  if (MaxLevel() < value) LastLevelTotalAttempts(0);
  if (value > 1) {
    const int count = LevelCount(path);
    if (count >= 1 && value > count) value = count;
  }
  PlayerPrefsG::SetInt(PathKey(kLevelStateKey, path), value);
  // Storing a highest level also moves play to that level, even when the number went down.
  CurrentLevel(value);
  _maxLevel = value;
}

const std::string& GameSettings::PathTitle() {
  return pathTitles[size_t(SelectedPathIndex())];
}

int GameSettings::PathUnlockAt() {
  return UnlockAt(SelectedPathIndex());
}

bool GameSettings::IsFirstPath() {
  return SelectedPathIndex() == int(pathTitles.size()) - 1;
}

bool GameSettings::IsLastPath() {
  return SelectedPathIndex() == int(pathTitles.size()) - 2;
}

int GameSettings::TimeLimit() {
  return SelectedPathIndex() == 2 ? 1 : 2;
}

// Path 0, like any index outside 1 to 4, takes the table in the default branch.
std::span<const int> GameSettings::MovesTable(int pathIndex) {
  switch (pathIndex) {
    case 1:
      return movesLimitClassic;
    case 2:
      return movesLimitCasual;
    case 3:
      return movesLimitEpic;
    case 4:
      return movesLimitBasic;
    default:
      return movesLimitChallange;
  }
}

int GameSettings::ExtraMoves(int pathIndex) {
  switch (pathIndex) {
    case 1:
      return 2;
    case 2:
      return 1;
    default:
      return 3;
  }
}

// The limit is the table entry plus the path's allowance. Level 1 uses entry 0, so an entry of 20
// on path 1 gives 22 moves.
int GameSettings::MovesLimit() {
  const int path = SelectedPathIndex();
  const std::span<const int> table = MovesTable(path);
  const int level = CurrentLevel();
  // A level list longer than its table is a data fault; the last entry keeps the game playable.
  size_t index = size_t(std::max(level, 1) - 1);
  if (index >= table.size()) {
    engine::Debug::LogError(fmt::format("the moves table of path {} has no entry for level {}", path, level));
    index = table.size() - 1;
  }
  return table[index] + ExtraMoves(path);
}

int GameSettings::CurrentHintsCount() {
  // Until a count is stored, the answer follows MaxHintsCount and changes with the remote value.
  // Once the key exists, through the setter or StoreDefaults, later changes of MaxHintsCount no
  // longer affect it.
  return PlayerPrefsG::HasKey(kHintsKey) ? PlayerPrefsG::GetInt(kHintsKey, 0) : MaxHintsCount;
}

void GameSettings::CurrentHintsCount(int value) {
  PlayerPrefsG::SetInt(kHintsKey, value);
}

int GameSettings::TimeToGetMaxLives() {
  return PlayerPrefsG::GetInt(kTimeOfMaxLiveKey, -1);
}

void GameSettings::TimeToGetMaxLives(int value) {
  PlayerPrefsG::SetInt(kTimeOfMaxLiveKey, value);
}

int GameSettings::LastLevelTotalAttempts() {
  return PlayerPrefsG::GetInt(kLastLevelTriesKey, 0);
}

void GameSettings::LastLevelTotalAttempts(int value) {
  // The cache keeps the last positive count on any path, and a reset to 0 leaves it alone, so the
  // attempts spent on a finished level can still be read. The stored count is only written on path
  // 0.
  if (value > 0) LastLevelTotalAttemptsCache = value;
  if (SelectedPathIndex() == 0) PlayerPrefsG::SetInt(kLastLevelTriesKey, value);
}

bool GameSettings::Music() {
  return GetBool(kMusicKey, true);
}
void GameSettings::Music(bool value) {
  SetBool(kMusicKey, value);
}
bool GameSettings::Sounds() {
  return GetBool(kSoundsKey, true);
}
void GameSettings::Sounds(bool value) {
  SetBool(kSoundsKey, value);
}
bool GameSettings::IsPlayedHintsTut() {
  return GetBool(kHintsTutKey, false);
}
void GameSettings::IsPlayedHintsTut(bool value) {
  SetBool(kHintsTutKey, value);
}
bool GameSettings::PlayerRatedGame() {
  return GetBool(kDidRateGameKey, false);
}
void GameSettings::PlayerRatedGame(bool value) {
  SetBool(kDidRateGameKey, value);
}
bool GameSettings::DidAddExtraTube() {
  // Kept per path, unlike the other switches here.
  return GetBool(PathKey(kDidAddExtraTubeKey, SelectedPathIndex()), false);
}
void GameSettings::DidAddExtraTube(bool value) {
  SetBool(PathKey(kDidAddExtraTubeKey, SelectedPathIndex()), value);
}

int GameSettings::DeviceLanguageIndex() {
  // -1 means no language was stored yet. The setter clamps to the known languages, so it cannot
  // bring that state back.
  return PlayerPrefsG::GetInt(kLanguageKey, -1);
}

void GameSettings::DeviceLanguageIndex(int value) {
  PlayerPrefsG::SetInt(kLanguageKey, std::clamp(value, 0, kLanguageCount - 1));
}

int GameSettings::AndroidNotificationIdenifier() {
  return PlayerPrefsG::HasKey(kNotificationKey) ? PlayerPrefsG::GetInt(kNotificationKey, 0) : -1;
}

void GameSettings::AndroidNotificationIdenifier(int value) {
  PlayerPrefsG::SetInt(kNotificationKey, value);
}

// Each character of the stars text is one level's digit, with bits 1, 2 and 4 for the first,
// second and third star: '5' shows the first and third. A level beyond the text, or a character
// that is no digit, shows none.
std::array<bool, 3> GameSettings::GetLevelStars(int level) {
  SelectedPathIndex();  // the stars text is loaded with the path
  if (level < 1) return {false, false, false};
  if (starsString.empty()) {
    // Progress from before stars existed: every level won shows the first two stars.
    const int maxLevel = MaxLevel();
    // A highest level of 5 gives "3333" for levels 1 to 4. The text is filled in memory only and
    // reaches the store with the next SetLevelStars on this path.
    if (maxLevel > 2) starsString.assign(size_t(maxLevel - 1), '3');
  }
  if (starsString.size() < size_t(level)) return {false, false, false};
  const char c = starsString[size_t(level - 1)];
  const int v = c >= '0' && c <= '9' ? c - '0' : -1;
  return {v % 2 == 1, v % 4 > 1, v > 3};
}

std::array<bool, 3> GameSettings::SetLevelStars(int level, std::array<bool, 3> stars) {
  if (level < 1) {
    engine::Debug::LogError(fmt::format("SetLevelStars: {} is not a level number; nothing stored", level));
    return stars;
  }
  // This call also loads or fills starsString, which the code below edits. Stars are merged and
  // never lost: a stored '1' with a new second star becomes '3', and the caller gets both back.
  const std::array<bool, 3> old = GetLevelStars(level);
  int digit = 0;
  for (size_t i = 0; i < 3; ++i) {
    if (stars[i] || old[i]) {
      digit |= 1 << i;
      stars[i] = true;
    }
  }
  const size_t position = size_t(level - 1);
  // Skipped levels get '3' so that position and level stay aligned: with 2 characters, storing
  // level 5 first appends two, then its own digit.
  if (starsString.size() < position) starsString.append(position - starsString.size(), '3');
  if (starsString.size() == position)
    starsString.push_back(char('0' + digit));
  else
    starsString[position] = char('0' + digit);
  PlayerPrefsG::SetString(StarsKey(SelectedPathIndex()), starsString);
  return stars;
}

// Unknown keys are skipped. The first value of the wrong type ends the loop, but those copied
// before it stay in force, and the event is still raised with their keys, even if the list is
// empty.
void GameSettings::FillRemoteConfigValues(const RemoteConfigValues& config) {
  std::vector<std::string> copied;
  for (const auto& [key, value] : config) {
    const auto* tunable = std::find_if(std::begin(kRemoteTunables), std::end(kRemoteTunables),
                                       [&key](const RemoteTunable& t) { return key == t.key; });
    if (tunable == std::end(kRemoteTunables)) continue;
    if (tunable->flag) {
      const std::optional<bool> flag = value.BooleanValue();
      if (!flag) {
        engine::Debug::LogWarning(fmt::format(
            "remote configuration: \"{}\" is not a boolean; the values after it were not copied", key));
        break;
      }
      *tunable->flag = *flag;
    } else {
      const std::optional<int64_t> number = value.LongValue();
      if (!number) {
        engine::Debug::LogWarning(fmt::format(
            "remote configuration: \"{}\" is not a whole number; the values after it were not copied", key));
        break;
      }
      // The service hands out 64-bit numbers; the fields keep the low 32 bits.
      *tunable->number = int(int32_t(uint32_t(uint64_t(*number))));
    }
    copied.push_back(key);
  }
  remoteValuesApplied.Invoke(copied);
}

// Writes the fields directly and does not raise remoteValuesApplied.
void GameSettings::ApplyRemoteDefaults() {
  for (const RemoteTunable& t : kRemoteTunables) {
    if (t.flag)
      *t.flag = t.registeredDefault == 1;
    else
      *t.number = t.registeredDefault;
  }
}

// Built from the table's defaults, not the values in force, so remote values already applied do
// not alter the result.
RemoteConfigValues GameSettings::RegisteredRemoteDefaults() {
  RemoteConfigValues out;
  for (const RemoteTunable& t : kRemoteTunables) {
    if (t.flag)
      out.emplace_back(t.key, RemoteConfigValue(t.registeredDefault == 1));
    else
      out.emplace_back(t.key, RemoteConfigValue(t.registeredDefault));
  }
  return out;
}

// With start 7 and frequency 5 the levels are 7, 12, 17 and so on. Frequency 0 leaves only the
// start level and must be ruled out before the remainder, which would divide by zero; -1 means
// every level from the start on.
bool GameSettings::IsLevelOnSchedule(int level, int start, int frequency) {
  if (level == start) return true;
  if (level < start || frequency == 0) return false;
  return frequency == -1 || (level - start) % frequency == 0;
}

// Fills in missing keys only, so existing progress is kept and repeated calls change nothing. The
// hints entry takes the MaxHintsCount in force at this moment.
void GameSettings::StoreDefaults() {
  const std::pair<const char*, int> defaults[] = {
      {kHintsKey, MaxHintsCount},
      {kTimeOfMaxLiveKey, -1},
      {kNotificationKey, -1},
      {kLevelStateKey, 1},
  };
  for (const auto& [key, value] : defaults)
    if (!PlayerPrefsG::HasKey(key)) PlayerPrefsG::SetInt(key, value);
}

bool GameSettings::SetLevelCountProvider(const engine::Object& owner, std::function<int(int)> provider) {
  // The current owner may call again to replace its provider; another owner is refused until the
  // first releases it.
  if (levelCountOwner && levelCountOwner.get() != &owner) {
    engine::Debug::LogError("GameSettings: the level count is already provided by another owner; refused");
    return false;
  }
  levelCountOwner = engine::Ref<engine::Object>(const_cast<engine::Object*>(&owner));
  levelCountProvider = std::move(provider);
  return true;
}

void GameSettings::ReleaseLevelCountProvider(const engine::Object& owner) {
  // A call from anyone but the current owner is ignored, so a late release cannot remove the
  // provider of a newer owner.
  if (levelCountOwner.get() != &owner) return;
  levelCountOwner.reset();
  levelCountProvider = nullptr;
}

// Reads like MaxLevel() but for any path, and leaves _maxLevel untouched.
int GameSettings::PeekMaxLevel(int pathIndex) {
  if (pathIndex == selectedPathIndex && _maxLevel >= 0) return _maxLevel;
  return StoredMaxLevel(pathIndex);
}

nlohmann::json GameSettings::DumpState() {
  using nlohmann::json;
  // Must come first: it loads the selection and starsString, which PeekMaxLevel and the paths loop
  // rely on.
  const int path = SelectedPathIndex();

  json paths = json::array();
  for (int i = 0; i < kPathCount; ++i) {
    const int maxLevel = PeekMaxLevel(i);
    const int entry = _currentLevel[size_t(i)];
    paths.push_back({
        {"index", i},
        {"PathTitle", pathTitles[size_t(i)]},
        {"PathUnlockAt", UnlockAt(i)},
        {"MaxLevel", maxLevel},
        {"CurrentLevel", ClampLevel(entry < 0 ? maxLevel : entry, i)},
        {"LevelCount", LevelCount(i)},
        {"Stars", i == path ? starsString : PlayerPrefsG::GetString(StarsKey(i), "")},
        {"DidAddExtraTube", GetBool(PathKey(kDidAddExtraTubeKey, i), false)},
    });
  }
  // This refers into the paths array, which must not change while the reference is in use.
  const json& selected = paths[size_t(path)];

  // Moves limit of the level the game would play, read from the tables without touching the caches.
  const std::span<const int> table = MovesTable(path);
  const int level = selected["CurrentLevel"].get<int>();
  // Same sum as MovesLimit(), with the index silently held to the last entry instead of logging an
  // error.
  const int movesLimit = table[std::min(size_t(std::max(level, 1) - 1), table.size() - 1)] + ExtraMoves(path);

  json remote = json::object();
  for (const RemoteTunable& t : kRemoteTunables) {
    if (t.flag)
      remote[t.key] = *t.flag;
    else
      remote[t.key] = *t.number;
  }

  return json{
      {"SelectedPathIndex", path},
      {"PathTitle", pathTitles[size_t(path)]},
      {"MaxLevel", selected["MaxLevel"]},
      {"CurrentLevel", selected["CurrentLevel"]},
      {"starsString", starsString},
      {"MovesLimit", movesLimit},
      {"TimeLimit", path == 2 ? 1 : 2},
      {"CurrentHintsCount", CurrentHintsCount()},
      {"TimeToGetMaxLives", TimeToGetMaxLives()},
      {"LastLevelTotalAttempts", LastLevelTotalAttempts()},
      {"LastLevelTotalAttemptsCache", LastLevelTotalAttemptsCache},
      {"Music", Music()},
      {"Sounds", Sounds()},
      {"IsPlayedHintsTut", IsPlayedHintsTut()},
      {"PlayerRatedGame", PlayerRatedGame()},
      {"DidAddExtraTube", selected["DidAddExtraTube"]},
      {"DeviceLanguageIndex", DeviceLanguageIndex()},
      {"deviceLanguage", deviceLanguage},
      {"AndroidNotificationIdenifier", AndroidNotificationIdenifier()},
      {"Gems", GemsManager::Gems()},
      {"hintTutLvl", hintTutLvl},
      {"paths", paths},
      {"remoteConfig", remote},
  };
}

// Drops only what is held in memory; stored preferences stay, and the next read loads them again.
// The level count provider and its owner are kept.
void GameSettings::ResetRunState() {
  selectedPathIndex = -1;
  _currentLevel = {-1, -1, -1, -1, -1};
  _maxLevel = -1;
  starsString.clear();
  LastLevelTotalAttemptsCache = 0;
  deviceLanguage = 0;
  hintTutLvl = 10;
  ApplyRemoteDefaults();
}
