#include "progress/PlayerPrefsG.h"

#include <charconv>
#include <string_view>

#include "engine/PlayerPrefs.h"
#include "platform/PlatformConfig.h"
#include "progress/CryptoHelper.h"

using engine::PlayerPrefs;

namespace {

size_t CharacterCount(std::string_view text) {
  size_t count = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++count;  // UTF-8 continuation bytes belong to the character before them
  return count;
}

// A text setting of the key material: the settings file's value when it has the right length, else the
// built-in one (the settings layer or this check writes the key's one warning line, never the value).
std::string KeyText(std::string_view key, const char* builtIn, size_t length, bool spacedEnds) {
  std::string value = PlatformConfig::GetSecret(key, builtIn);
  bool ok = CharacterCount(value) == length;
  if (ok && spacedEnds) ok = value.front() == ' ' && value.back() == ' ';
  if (ok) return value;
  PlatformConfig::WarnMalformed(
      key, spacedEnds ? "must be " + std::to_string(length) + " characters beginning and ending with a space"
                      : "must be " + std::to_string(length) + " characters");
  return builtIn;
}

int KeyPassword() {
  const std::string builtIn = std::to_string(SecurityStoredData::kDefaultPassword);
  std::string text = PlatformConfig::GetSecret("store.password", builtIn);
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error == std::errc() && end == text.data() + text.size() && !text.empty()) return value;
  PlatformConfig::WarnMalformed("store.password", "must be the decimal text of a 32-bit integer");
  return SecurityStoredData::kDefaultPassword;
}

}  // namespace

void PlayerPrefsG::GetScriptableInstance() {
  SecurityStoredData data;
  data.SetData(KeyText("store.prefix", SecurityStoredData::kDefaultPrefix, 7, false),
               KeyText("store.suffix", SecurityStoredData::kDefaultSuffix, 11, false), KeyPassword(),
               data.convertUnsecuredData);
  _separator = KeyText("store.separator", SecurityStoredData::kDefaultSeparator, 8, true);
  _prefix = data.prefix;
  _suffix = data.suffix;
  _password = data.password;
  _convertUnsecuredData = data.convertUnsecuredData;
}

void PlayerPrefsG::EnsureLoaded() {
  if (dataLoaded) return;
  dataLoaded = true;
  GetScriptableInstance();
}

const std::string& PlayerPrefsG::prefix() {
  EnsureLoaded();
  return _prefix;
}

const std::string& PlayerPrefsG::suffix() {
  EnsureLoaded();
  return _suffix;
}

int PlayerPrefsG::password() {
  EnsureLoaded();
  return _password;
}

bool PlayerPrefsG::convertUnsecuredData() {
  EnsureLoaded();
  return _convertUnsecuredData;
}

void PlayerPrefsG::UseKeyMaterial(const SecurityStoredData& data, const std::string& separator) {
  _prefix = data.prefix;
  _suffix = data.suffix;
  _password = data.password;
  _convertUnsecuredData = data.convertUnsecuredData;
  _separator = separator;
  dataLoaded = true;
}

void PlayerPrefsG::ForgetKeyMaterial() {
  dataLoaded = false;
  _prefix.clear();
  _suffix.clear();
  _separator.clear();
  _password = 0;
  _convertUnsecuredData = false;
}

std::string PlayerPrefsG::ConstructEncryption(const std::string& key) {
  const std::string& p = prefix();  // loads the key material, separator included
  std::string salted;
  salted.reserve(p.size() + _separator.size() + key.size() + _suffix.size());
  salted += p;
  salted += _separator;
  salted += key;
  salted += _suffix;
  return salted;
}

bool PlayerPrefsG::ShouldConvert(const std::string& key, const std::string& storedKey,
                                 const std::string& hashKey) {
  return convertUnsecuredData() && PlayerPrefs::HasKey(key) && !PlayerPrefs::HasKey(storedKey) &&
         !PlayerPrefs::HasKey(hashKey);
}

void PlayerPrefsG::SetInt(const std::string& key, int value) {
  const std::string storedKey = CryptoHelper::GetMd5SumHash(ConstructEncryption(key));
  const std::string hashKey = CryptoHelper::GetMd5SumHash(ConstructEncryption(key + "_hash"));
  const std::string digest = CryptoHelper::GetMd5SumHash(ConstructEncryption(std::to_string(value)));
  PlayerPrefs::SetInt(storedKey, CryptoHelper::EncryptInt(value, password()));
  PlayerPrefs::SetString(hashKey, digest);
}

int PlayerPrefsG::GetInt(const std::string& key, int defaultValue) {
  const std::string storedKey = CryptoHelper::GetMd5SumHash(ConstructEncryption(key));
  const std::string hashKey = CryptoHelper::GetMd5SumHash(ConstructEncryption(key + "_hash"));
  if (ShouldConvert(key, storedKey, hashKey)) return ConvertOldIntData(key);
  const int value = CryptoHelper::DecryptInt(PlayerPrefs::GetInt(storedKey, 0), password());
  const std::string digest = PlayerPrefs::GetString(hashKey, "");
  return digest == CryptoHelper::GetMd5SumHash(ConstructEncryption(std::to_string(value))) ? value
                                                                                           : defaultValue;
}

void PlayerPrefsG::SetString(const std::string& key, const std::string& value) {
  const std::string storedKey = CryptoHelper::GetMd5SumHash(ConstructEncryption(key));
  const std::string hashKey = CryptoHelper::GetMd5SumHash(ConstructEncryption(key + "_hash"));
  const std::string digest = CryptoHelper::GetMd5SumHash(ConstructEncryption(value));
  PlayerPrefs::SetString(storedKey, CryptoHelper::SmartShuffleText(CryptoHelper::Base64Encode(value)));
  PlayerPrefs::SetString(hashKey, digest);
}

std::string PlayerPrefsG::GetString(const std::string& key, const std::string& defaultValue) {
  const std::string storedKey = CryptoHelper::GetMd5SumHash(ConstructEncryption(key));
  const std::string hashKey = CryptoHelper::GetMd5SumHash(ConstructEncryption(key + "_hash"));
  if (ShouldConvert(key, storedKey, hashKey)) return ConvertOldStringData(key);
  const std::string stored = PlayerPrefs::GetString(
      storedKey, CryptoHelper::SmartShuffleText(CryptoHelper::Base64Encode(defaultValue)));
  // Text that is not Base64 can only come from an edit outside the game: treat it like a bad digest.
  // (A length that is no multiple of 4 is checked here, as the shuffle would quietly drop the tail.)
  if (stored.size() % 4 != 0) return defaultValue;
  std::optional<std::string> decoded = CryptoHelper::Base64Decode(CryptoHelper::SmartShuffleText(stored));
  if (!decoded) return defaultValue;
  const std::string digest = PlayerPrefs::GetString(hashKey, "");
  return digest == CryptoHelper::GetMd5SumHash(ConstructEncryption(*decoded)) ? *decoded : defaultValue;
}

bool PlayerPrefsG::HasKey(const std::string& key) {
  const std::string storedKey = CryptoHelper::GetMd5SumHash(ConstructEncryption(key));
  const std::string hashKey = CryptoHelper::GetMd5SumHash(ConstructEncryption(key + "_hash"));
  if (ShouldConvert(key, storedKey, hashKey)) return true;
  return PlayerPrefs::HasKey(storedKey) && PlayerPrefs::HasKey(hashKey);
}

void PlayerPrefsG::DeleteKey(const std::string& key) {
  PlayerPrefs::DeleteKey(key);
  PlayerPrefs::DeleteKey(CryptoHelper::GetMd5SumHash(ConstructEncryption(key)));
  PlayerPrefs::DeleteKey(CryptoHelper::GetMd5SumHash(ConstructEncryption(key + "_hash")));
}

int PlayerPrefsG::ConvertOldIntData(const std::string& key) {
  const int value = PlayerPrefs::GetInt(key, 0);
  SetInt(key, value);
  PlayerPrefs::DeleteKey(key);
  return value;
}

std::string PlayerPrefsG::ConvertOldStringData(const std::string& key) {
  const std::string value = PlayerPrefs::GetString(key, "");
  SetString(key, value);
  PlayerPrefs::DeleteKey(key);
  return value;
}
