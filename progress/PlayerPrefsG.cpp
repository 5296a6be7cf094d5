#include "progress/PlayerPrefsG.h"

#include <charconv>
#include <map>
#include <set>
#include <string_view>
#include <vector>

#include "engine/Debug.h"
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

// The key material is one set: a file that gives some of its parts but not this one most likely
// lost a line, and the store would then read every value with the wrong key.
void WarnIfPartial(std::string_view key) {
  if (PlatformConfig::HasKey("store") && !PlatformConfig::HasKey(key))
    PlatformConfig::WarnMalformed(key, "is not set while other parts of the key material are");
}

// A text setting of the key material: the settings file's value when it has the right length, else the
// built-in one (the settings layer or this check writes the key's one warning line, never the value).
std::string KeyText(std::string_view key, const char* builtIn, size_t length, bool spacedEnds) {
  WarnIfPartial(key);
  std::string value = PlatformConfig::GetSecret(key, builtIn);
  bool ok = CharacterCount(value) == length;
  if (ok && spacedEnds) ok = value.front() == ' ' && value.back() == ' ';
  if (ok) return value;
  PlatformConfig::WarnMalformed(
      key, spacedEnds ? "must be " + std::to_string(length) + " characters beginning and ending with a space"
                      : "must be " + std::to_string(length) + " characters");
  return builtIn;
}

// An engine key or a digest as the store writes them: 32 lower-case hex digits.
bool IsDigestText(std::string_view text) {
  if (text.size() != 32) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

const std::string* TextOf(const std::optional<PlayerPrefs::Value>& v) {
  return v ? std::get_if<std::string>(&*v) : nullptr;
}

int KeyPassword() {
  WarnIfPartial("store.password");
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
  passed_.clear();
}

void PlayerPrefsG::ForgetKeyMaterial() {
  dataLoaded = false;
  passed_.clear();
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

std::optional<std::string> PlayerPrefsG::DigestOf(const PlayerPrefs::Value& stored) {
  if (const int* i = std::get_if<int>(&stored))
    return CryptoHelper::GetMd5SumHash(
        ConstructEncryption(std::to_string(CryptoHelper::DecryptInt(*i, password()))));
  const std::string* text = std::get_if<std::string>(&stored);
  if (!text || text->size() % 4 != 0) return std::nullopt;
  std::optional<std::string> decoded = CryptoHelper::Base64Decode(CryptoHelper::SmartShuffleText(*text));
  if (!decoded) return std::nullopt;
  return CryptoHelper::GetMd5SumHash(ConstructEncryption(*decoded));
}

void PlayerPrefsG::KeepFailingEntry(const std::string& storedKey, const std::string& hashKey) {
  const std::optional<PlayerPrefs::Value> stored = PlayerPrefs::Get(storedKey);
  const std::optional<PlayerPrefs::Value> hash = PlayerPrefs::Get(hashKey);
  if (!stored && !hash) return;
  const std::string* digest = TextOf(hash);
  if (stored && digest) {
    // An entry this run wrote or checked, still as it was: no need to decode it again.
    const auto known = passed_.find(storedKey);
    if (known != passed_.end() && known->second.first == *stored && known->second.second == *digest) return;
    if (DigestOf(*stored) == *digest) {
      Passed(storedKey, *stored, *digest);
      return;
    }
  }
  PlayerPrefs::SetAsideBeforeWrite({storedKey, hashKey}, kFailedCheck);
}

void PlayerPrefsG::Passed(const std::string& storedKey, PlayerPrefs::Value stored, std::string digest) {
  passed_[storedKey] = {std::move(stored), std::move(digest)};
}

void PlayerPrefsG::SetInt(const std::string& key, int value) {
  const std::string storedKey = CryptoHelper::GetMd5SumHash(ConstructEncryption(key));
  const std::string hashKey = CryptoHelper::GetMd5SumHash(ConstructEncryption(key + "_hash"));
  const std::string digest = CryptoHelper::GetMd5SumHash(ConstructEncryption(std::to_string(value)));
  KeepFailingEntry(storedKey, hashKey);
  const int stored = CryptoHelper::EncryptInt(value, password());
  PlayerPrefs::SetInt(storedKey, stored);
  PlayerPrefs::SetString(hashKey, digest);
  Passed(storedKey, stored, digest);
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
  KeepFailingEntry(storedKey, hashKey);
  std::string stored = CryptoHelper::SmartShuffleText(CryptoHelper::Base64Encode(value));
  PlayerPrefs::SetString(storedKey, stored);
  PlayerPrefs::SetString(hashKey, digest);
  Passed(storedKey, std::move(stored), digest);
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
  const std::string storedKey = CryptoHelper::GetMd5SumHash(ConstructEncryption(key));
  const std::string hashKey = CryptoHelper::GetMd5SumHash(ConstructEncryption(key + "_hash"));
  KeepFailingEntry(storedKey, hashKey);
  PlayerPrefs::DeleteKey(key);
  PlayerPrefs::DeleteKey(storedKey);
  PlayerPrefs::DeleteKey(hashKey);
}

int PlayerPrefsG::UnreadableRows() {
  // The digest of a value does not depend on its key, so the rows pair up without knowing the keys:
  // a value row reads when some row holds its digest.
  std::vector<std::pair<std::string, PlayerPrefs::Value>> rows;
  std::set<std::string> texts;
  for (const std::string& key : PlayerPrefs::Keys()) {
    if (!IsDigestText(key)) continue;  // a plain preference, not one of the store's
    std::optional<PlayerPrefs::Value> v = PlayerPrefs::Get(key);
    if (!v) continue;
    if (const std::string* text = std::get_if<std::string>(&*v); text && IsDigestText(*text))
      texts.insert(*text);
    rows.emplace_back(key, std::move(*v));
  }
  std::set<std::string> used;
  std::vector<bool> reads(rows.size(), false);
  for (size_t i = 0; i < rows.size(); ++i) {
    const std::optional<std::string> digest = DigestOf(rows[i].second);
    if (digest && texts.count(*digest)) {
      reads[i] = true;
      used.insert(*digest);
    }
  }
  int unreadable = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    const std::string* text = std::get_if<std::string>(&rows[i].second);
    if (!reads[i] && !(text && used.count(*text))) ++unreadable;
  }
  return unreadable;
}

PlayerPrefsG::RestoreReport PlayerPrefsG::RestoreSetAside() {
  using Row = PlayerPrefs::SetAsideRow;
  RestoreReport report;
  std::map<std::int64_t, std::vector<Row>> groups;
  for (Row& row : PlayerPrefs::SetAsideRows())
    if (row.reason != kReplacedByRestore) groups[row.group].push_back(std::move(row));

  // An entry: a value row and the rows of its group that hold its digest.
  struct Entry {
    std::int64_t group;
    std::vector<const Row*> rows;  // the value row first
  };
  std::vector<Entry> entries;
  size_t candidates = 0;
  for (const auto& [group, rows] : groups) {
    candidates += rows.size();
    for (const Row& row : rows) {
      const std::optional<std::string> digest = row.value ? DigestOf(*row.value) : std::nullopt;
      if (!digest) continue;
      Entry entry{group, {&row}};
      for (const Row& other : rows)
        if (&other != &row && TextOf(other.value) && *TextOf(other.value) == *digest)
          entry.rows.push_back(&other);
      if (entry.rows.size() > 1) entries.push_back(std::move(entry));
    }
  }
  // The same entry set aside more than once: the latest copy is put back, the others stay.
  std::map<std::string, std::int64_t> latest;
  for (const Entry& e : entries)
    for (const Row* r : e.rows) latest[r->key] = std::max(latest[r->key], e.group);

  std::set<std::int64_t> putBack;
  for (const Entry& e : entries) {
    bool newest = true;
    for (const Row* r : e.rows) newest = newest && latest[r->key] == e.group;
    if (!newest) continue;
    bool differs = false;
    for (const Row* r : e.rows) {
      const std::optional<PlayerPrefs::Value> now = PlayerPrefs::Get(r->key);
      differs = differs || (now && !(*now == *r->value));
    }
    std::vector<std::string> keys;
    for (const Row* r : e.rows) keys.push_back(r->key);
    if (differs) {
      // What stands there now is kept as well: as a failing entry when it fails its check, else as one
      // a restore replaced, which later restores leave alone.
      const std::optional<PlayerPrefs::Value> value = PlayerPrefs::Get(keys[0]);
      const std::optional<std::string> digest = value ? DigestOf(*value) : std::nullopt;
      bool passes = digest.has_value();
      for (size_t k = 1; k < keys.size(); ++k) {
        const std::optional<PlayerPrefs::Value> hash = PlayerPrefs::Get(keys[k]);
        passes = passes && TextOf(hash) && *TextOf(hash) == *digest;
      }
      PlayerPrefs::SetAsideBeforeWrite(keys, passes ? kReplacedByRestore : kFailedCheck);
      ++report.replaced;
    }
    for (const Row* r : e.rows) {
      PlayerPrefs::Set(r->key, *r->value);
      if (putBack.insert(r->id).second) PlayerPrefs::ForgetSetAside(r->id);
    }
    ++report.restored;
  }
  report.keptAside = int(candidates - putBack.size());
  if (report.restored > 0)
    engine::Debug::Log("preferences: " + std::to_string(report.restored) + " set-aside entr" +
                       (report.restored == 1 ? "y was" : "ies were") + " put back");
  return report;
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
