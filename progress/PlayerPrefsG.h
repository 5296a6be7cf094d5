#pragma once
// The protected preference store: every value the game keeps between runs goes through here. Key names
// reach the engine's preferences only as salted MD5 digests, integers are rotated and XOR-ed, texts are
// Base64-encoded and shuffled, and each entry has a companion digest of its value; a read whose digest
// does not match (the value was edited outside the game) gives the caller's default.
//
// The key material is loaded once per process on first use: built-in values, replaced by the settings
// file's "store.prefix", "store.suffix", "store.separator" and "store.password" when those are given
// and well formed. None of it is ever written to the log.
#include <string>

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

  static inline std::string _prefix;
  static inline std::string _suffix;
  static inline std::string _separator;
  static inline int _password = 0;
  static inline bool _convertUnsecuredData = false;
  static inline bool dataLoaded = false;
};
