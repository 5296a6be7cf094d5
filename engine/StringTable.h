#pragma once
// One string table seen in one locale: the translated texts of a named table ("Map") read by key.
// A missing translation falls back to the table's first locale, its source language.
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// A parsed table file, shared by the views of every locale.
struct StringTableData {
  std::string name;
  std::vector<std::string> locales;  // as the file lists them; the first is the source language
  std::map<std::string, std::map<std::string, std::string>, std::less<>> entries;  // key -> code -> text
  mutable std::set<std::string> reportedMissing;  // keys already logged as unknown
};

class StringTable {
 public:
  StringTable() = default;  // an empty table: every lookup misses
  StringTable(std::shared_ptr<const StringTableData> data, std::string localeCode);

  // Reads a table file (format in assets/strings/README.md). Problems are logged, naming `source`;
  // a file that cannot be used at all gives nothing, a bad entry is skipped.
  static std::shared_ptr<const StringTableData> Parse(const std::string& name, std::string_view json,
                                                      const std::string& source);

  const std::string& TableName() const;
  const std::string& LocaleCode() const;
  bool IsEmpty() const;  // not found, broken, or without entries
  bool Contains(const std::string& key) const;
  std::vector<std::string> Keys() const;

  // The text in this locale, else in the source language; nothing when the key is unknown.
  std::optional<std::string> GetEntry(const std::string& key) const;
  // As GetEntry, but an unknown key gives the key itself (logged once per table and key), so a label
  // never goes blank.
  std::string GetLocalizedString(const std::string& key) const;
  // With "{0}", "{1}", ... replaced by the arguments.
  std::string GetLocalizedString(const std::string& key, const std::vector<std::string>& args) const;

  // "{n}" becomes args[n]; "{{" and "}}" are literal braces; a placeholder without an argument, or
  // anything else in braces, stays as written. Translated texts are data, so nothing here can fail.
  static std::string Format(std::string_view pattern, const std::vector<std::string>& args);

 private:
  std::shared_ptr<const StringTableData> data_;
  std::string locale_;
};

}  // namespace engine
