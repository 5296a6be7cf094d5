#pragma once
// Key-value preferences of the player, kept in an SQLite database in the profile folder.
// Writes land in memory at once and are committed in one transaction at the end of the frame (and on
// pause and quit), so a crash loses at most the current frame and never leaves a half-written file.
// Each key holds one value of one type; reading it as another type gives the caller's default.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class PlayerPrefs {
 public:
  static int GetInt(const std::string& key, int defaultValue = 0);
  static float GetFloat(const std::string& key, float defaultValue = 0.0f);
  static std::string GetString(const std::string& key, const std::string& defaultValue = "");
  static void SetInt(const std::string& key, int value);
  static void SetFloat(const std::string& key, float value);
  static void SetString(const std::string& key, const std::string& value);
  static bool HasKey(const std::string& key);
  static void DeleteKey(const std::string& key);
  static void DeleteAll();
  // Commits pending writes now (the engine also calls it at the end of every frame).
  static void Save();

  // Opens (or creates) the database file. A file that cannot be read as a preference database is
  // renamed aside (".broken-<time>") with one log line and a fresh one is started; returns false only
  // when no database can be opened at all, in which case preferences live in memory for this run.
  static bool Open(const std::filesystem::path& databaseFile);
  // Keeps preferences in memory only (tests, or a profile folder that cannot be written).
  static void OpenInMemory();
  static void Close();  // commits, then closes
  static bool IsPersistent();
  static int PendingWrites();  // writes not yet committed

  // Every stored key, sorted, for the state dump.
  static std::vector<std::string> Keys();
  // The database file last given to Open (empty when in memory only).
  static const std::filesystem::path& File();
};

}  // namespace engine
