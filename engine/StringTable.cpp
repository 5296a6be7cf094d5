/*
 * Parses string tables from JSON and looks up their texts for one locale. Parse checks the
 * document and builds the shared data, and a StringTable pairs that data with a locale code.
 * GetLocalizedString goes through GetEntry for the locale fallback and, when arguments are given,
 * through Format. A table without data behaves as an empty one.
 */
#include "engine/StringTable.h"

#include <nlohmann/json.hpp>

#include "engine/Debug.h"

namespace engine {
namespace {

// TableName returns a reference, so a table without data needs a string that outlives the call.
const std::string kEmpty;

}  // namespace

StringTable::StringTable(std::shared_ptr<const StringTableData> data, std::string localeCode)
    : data_(std::move(data)), locale_(std::move(localeCode)) {}

std::shared_ptr<const StringTableData> StringTable::Parse(const std::string& name, std::string_view json,
                                                          const std::string& source) {
  const std::string where = "string table \"" + name + "\" (" + source + ")";
  // With exceptions off, malformed text gives a discarded value, tested next.
  nlohmann::json doc = nlohmann::json::parse(json, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded()) {
    Debug::LogError(where + " is not valid JSON; its texts are missing");
    return nullptr;
  }
  // The order of the tests matters: operator[] would insert a null for a missing key, so contains
  // comes first. Refusing an empty locale list is what lets GetEntry call front().
  if (!doc.is_object() || !doc.contains("locales") || !doc["locales"].is_array() || doc["locales"].empty() ||
      !doc.contains("entries") || !doc["entries"].is_object()) {
    Debug::LogError(where +
                    " needs a non-empty \"locales\" list and an \"entries\" object; its texts are missing");
    return nullptr;
  }
  auto data = std::make_shared<StringTableData>();
  data->name = name;
  std::set<std::string> listed;
  for (const auto& code : doc["locales"]) {
    if (!code.is_string() || code.get_ref<const std::string&>().empty()) {
      Debug::LogError(where + ": \"locales\" must hold locale codes only; its texts are missing");
      return nullptr;
    }
    // Repeats are dropped and the file's order is kept, so "en", "de", "en" becomes "en", "de"
    // with "en" still the source language.
    if (listed.insert(code.get<std::string>()).second) data->locales.push_back(code.get<std::string>());
  }

  // Bad entries are skipped and reported together, so one typo does not blank the whole table.
  std::vector<std::string> badEntries;
  std::set<std::string> unlisted;
  for (const auto& [key, texts] : doc["entries"].items()) {
    if (!texts.is_object()) {
      badEntries.push_back(key);
      continue;
    }
    std::map<std::string, std::string> byLocale;
    bool bad = false;
    for (const auto& [code, text] : texts.items()) {
      if (!text.is_string()) {
        bad = true;
        continue;
      }
      if (!listed.count(code)) {
        unlisted.insert(code);
        continue;
      }
      byLocale.emplace(code, text.get<std::string>());
    }
    // The entry is kept with its remaining texts. If none are left the key still exists, with an
    // empty map.
    if (bad) badEntries.push_back(key);
    data->entries.emplace(key, std::move(byLocale));
  }
  // Generic because it is used on both a vector and a set.
  auto join = [](const auto& items) {
    std::string out;
    for (const auto& item : items) out += (out.empty() ? "" : ", ") + std::string(item);
    return out;
  };
  if (!badEntries.empty())
    Debug::LogWarning(where + ": texts that are not strings were skipped in " + join(badEntries));
  if (!unlisted.empty())
    Debug::LogWarning(where + ": texts of locales missing from \"locales\" were skipped: " + join(unlisted));
  return data;
}

const std::string& StringTable::TableName() const {
  return data_ ? data_->name : kEmpty;
}

const std::string& StringTable::LocaleCode() const {
  return locale_;
}

bool StringTable::IsEmpty() const {
  return !data_ || data_->entries.empty();
}

bool StringTable::Contains(const std::string& key) const {
  return data_ && data_->entries.count(key) > 0;
}

std::vector<std::string> StringTable::Keys() const {
  std::vector<std::string> keys;
  if (data_)
    for (const auto& [key, texts] : data_->entries) keys.push_back(key);
  return keys;
}

// Tries this locale, then the first listed one, then whichever text has the lowest locale code.
// With locales "en" and "de", a "de" view of an entry holding only "en" returns the English text.
std::optional<std::string> StringTable::GetEntry(const std::string& key) const {
  if (!data_) return std::nullopt;
  const auto entry = data_->entries.find(key);
  if (entry == data_->entries.end()) return std::nullopt;
  const auto& texts = entry->second;
  if (const auto it = texts.find(locale_); it != texts.end()) return it->second;
  if (const auto it = texts.find(data_->locales.front()); it != texts.end()) return it->second;
  // Neither this locale nor the source language: any translation beats an empty label.
  if (!texts.empty()) return texts.begin()->second;
  // A known key without texts gives an empty string, not nullopt, so it is neither logged as
  // missing nor replaced by its key.
  return std::string();
}

// The set of reported keys lives in the shared data, so a key missed through one locale's view is
// not logged again through another.
std::string StringTable::GetLocalizedString(const std::string& key) const {
  if (auto text = GetEntry(key)) return *std::move(text);
  // A table that could not be loaded has said so already; an unknown key is said once.
  if (data_ && data_->reportedMissing.insert(key).second)
    Debug::LogWarning("string table \"" + data_->name + "\" has no entry \"" + key + "\"");
  return key;
}

std::string StringTable::GetLocalizedString(const std::string& key,
                                            const std::vector<std::string>& args) const {
  // The fallback key is formatted too: an unknown key "{0} left" with the argument "3" reads "3
  // left".
  return Format(GetLocalizedString(key), args);
}

// A single pass from left to right. Inserted arguments are not scanned again, so braces inside an
// argument come out unchanged.
std::string StringTable::Format(std::string_view pattern, const std::vector<std::string>& args) {
  std::string out;
  out.reserve(pattern.size());
  for (size_t i = 0; i < pattern.size();) {
    const char c = pattern[i];
    // Tested before placeholders, so "{{0}}" becomes "{0}" and not the first argument.
    if ((c == '{' || c == '}') && i + 1 < pattern.size() && pattern[i + 1] == c) {
      out += c;
      i += 2;
      continue;
    }
    if (c == '{') {
      size_t j = i + 1;
      size_t index = 0;
      // Reads at most six digits, which keeps index from overflowing. With a seventh digit the
      // closing brace test below fails and the text stays as written.
      while (j < pattern.size() && j - i <= 6 && pattern[j] >= '0' && pattern[j] <= '9')
        index = index * 10 + size_t(pattern[j++] - '0');
      // At least one digit is required, so "{}" is left alone, as is "{5}" when there are two
      // arguments.
      if (j > i + 1 && j < pattern.size() && pattern[j] == '}' && index < args.size()) {
        out += args[index];
        i = j + 1;
        continue;
      }
    }
    out += c;
    ++i;
  }
  return out;
}

}  // namespace engine
