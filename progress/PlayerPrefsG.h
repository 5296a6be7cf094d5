#pragma once
// The protected preference store: every value the game keeps between runs goes through here. Key names
// reach the engine's preferences only as salted MD5 digests, integers are rotated and XOR-ed, texts are
// Base64-encoded and shuffled, and each entry has a companion digest of its value; a read whose digest
// does not match (the value was edited outside the game) gives the caller's default.
//
// The key material is loaded once per process on first use: built-in values, replaced by the settings
// file's "store.prefix", "store.suffix", "store.separator" and "store.password" when those are given
// and well formed. None of it is ever written to the log.
//
// An entry that fails its check may still be the player's progress, written with other key material
// (a settings file changed or lost): it is never written over in place. Before the first write over it,
// its rows go to the preferences' set-aside table, and RestoreSetAside puts them back once they pass
// their check with the key material in use.
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "engine/PlayerPrefs.h"

#include "progress/SecurityStoredData.h"

class PlayerPrefsG {
 public:
  static void SetInt(const std::string& key, int value);
  static int GetInt(const std::string& key, int defaultValue = 0);
  static void SetString(const std::string& key, const std::string& value);
  static std::string GetString(const std::string& key, const std::string& defaultValue = "");
  static bool HasKey(const std::string& key);
  static void DeleteKey(const std::string& key);

  static const std::string& prefix();
  static const std::string& suffix();
  static int password();
  static bool convertUnsecuredData();

  // Rows of the store that no key material but another reads (or edited outside the game): they read
  // as defaults now. Counted at start so the player can be told.
  static int UnreadableRows();

  struct RestoreReport {
    int restored = 0;   // entries put back
    int replaced = 0;   // of those, entries whose place held another value (set aside in turn)
    int keptAside = 0;  // set-aside rows left where they are: they do not pass with this key material
  };
  // Puts back the set-aside entries that pass their check with the current key material; what stood in
  // their place is set aside first. The rows go to the file with the next commit.
  static RestoreReport RestoreSetAside();

  // Why rows were set aside: failing their check, or replaced by a restore (never restored again).
  static constexpr const char* kFailedCheck = "it failed its check";
  static constexpr const char* kReplacedByRestore = "replaced by a restore";

  // Tests and tools: use this key material instead of loading it (conversion of plain entries can only
  // be switched on this way), or forget it so the next access loads it again from the settings.
  static void UseKeyMaterial(const SecurityStoredData& data, const std::string& separator);
  static void ForgetKeyMaterial();

 private:
  static std::string ConstructEncryption(const std::string& key);
  static int ConvertOldIntData(const std::string& key);
  static std::string ConvertOldStringData(const std::string& key);
  static void GetScriptableInstance();
  static void EnsureLoaded();
  // True when a plain entry of an older build is to be converted on this read.
  static bool ShouldConvert(const std::string& key, const std::string& storedKey, const std::string& hashKey);
  // The digest an entry's hash row must hold for this stored value; empty for a value no entry makes.
  static std::optional<std::string> DigestOf(const engine::PlayerPrefs::Value& stored);
  // Before a write over an entry: its rows are set aside when they are there and fail their check.
  static void KeepFailingEntry(const std::string& storedKey, const std::string& hashKey);
  static void Passed(const std::string& storedKey, engine::PlayerPrefs::Value stored, std::string digest);

  static inline std::string _prefix;
  static inline std::string _suffix;
  static inline std::string _separator;
  static inline int _password = 0;
  static inline bool _convertUnsecuredData = false;
  static inline bool dataLoaded = false;
  // Entries known to pass their check with the key material in use: stored key -> (stored value, digest).
  static inline std::map<std::string, std::pair<engine::PlayerPrefs::Value, std::string>> passed_;
};
