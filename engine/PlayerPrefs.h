#pragma once
// Key-value preferences of the player, kept in an SQLite database in the profile folder.
// Writes land in memory at once and are committed in one transaction at the end of the frame (and on
// pause and quit), so a crash loses at most the current frame and never leaves a half-written file.
// Each key holds one value of one type; reading it as another type gives the caller's default.
//
// When the file cannot be written (another program holds its lock, a read-only folder or disk, a full
// disk), the store runs on what it could read and keeps every change pending; it tries again with a
// growing pause for the whole run and writes everything once it can. A stored row is never written
// over unseen: a row that changed in the file while the run could not save, or that a caller asked to
// keep (see SetAsideBeforeWrite), is first copied to the file's set-aside table.
//
// The database is marked as ours (application id and format version). A file that is not ours, or
// cannot be read as a database at all, is renamed aside byte for byte and a fresh one is started;
// databases of earlier versions (our table, no marks) are recognised and marked.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace engine {

class PlayerPrefs {
 public:
  using Value = std::variant<int, float, std::string>;

  static int GetInt(const std::string& key, int defaultValue = 0);
  static float GetFloat(const std::string& key, float defaultValue = 0.0f);
  static std::string GetString(const std::string& key, const std::string& defaultValue = "");
  static void SetInt(const std::string& key, int value);
  static void SetFloat(const std::string& key, float value);
  static void SetString(const std::string& key, const std::string& value);
  static bool HasKey(const std::string& key);
  static void DeleteKey(const std::string& key);
  static void DeleteAll();
  // The value under a key whatever its type (empty when there is none).
  static std::optional<Value> Get(const std::string& key);
  static void Set(const std::string& key, const Value& value);

  // Commits pending writes now.
  static void Save();
  // The end-of-frame commit: the same as Save while writes reach the file; while they do not, it
  // tries again only once the pause since the last failure has passed (50 ms, doubling up to 1 s).
  static void SaveIfDue();

  // Opens (or creates) the database file and reads it. A file that is not a preference database of
  // ours is renamed aside (".broken-<time>") with one log line and a fresh one is started. When the
  // file can be read but not written, or not even read for now, the store keeps what it read and
  // retries (see above). True when the file is read and writable now.
  static bool Open(const std::filesystem::path& databaseFile);
  // Keeps preferences in memory only (tests, tools); nothing is ever pending.
  static void OpenInMemory();
  // Commits (one last try), then closes. False, with one log line, when changes could not be stored.
  static bool Close();
  static bool IsPersistent();  // a file is open and the last commit (or the open) stored everything
  static int PendingWrites();  // writes not yet committed
  // Why writes do not reach the file now, in a few words a player understands ("the disk is full");
  // empty while they do.
  static const std::string& WriteProblem();

  // Rows of the set-aside table: a copy of a stored row (key, type and value as they were in the
  // file), the group of rows set aside together, when (UTC) and why.
  struct SetAsideRow {
    std::int64_t id = 0;
    std::int64_t group = 0;
    std::string key;
    std::optional<Value> value;  // empty when the row does not hold what its type says
    std::string when;
    std::string reason;
  };
  // Before the next commit writes over (or deletes) these keys, their rows in the file are copied to
  // the set-aside table as one group. Keys without a row in the file are skipped.
  static void SetAsideBeforeWrite(const std::vector<std::string>& keys, const std::string& reason);
  // The set-aside rows in the file (empty while no file is open for writing).
  static std::vector<SetAsideRow> SetAsideRows();
  // Removes a set-aside row with the next commit (it was put back).
  static void ForgetSetAside(std::int64_t id);
  static int SetAsideThisRun();  // rows copied to the set-aside table by this run

  // Every stored key, sorted, for the state dump.
  static std::vector<std::string> Keys();
  // The database file last given to Open (empty when in memory only).
  static const std::filesystem::path& File();

  // Marks of our database file.
  static constexpr std::int32_t kApplicationId = 0x42414C53;  // "BALS"
  static constexpr int kFormatVersion = 2;  // 1: the table of values only; 2: the set-aside table
};

}  // namespace engine
