#pragma once
// String tables: the interface languages in a fixed order, the selected one, and tables by name read
// from assets/strings/<name>.json (see assets/strings/README.md). Also what the device says its
// language is, for the first start.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Event.h"
#include "engine/StringTable.h"

namespace engine {

struct Locale {
  std::string code;        // "fr", as the table files name it
  std::string name;        // English name, "French"
  std::string nativeName;  // as the language's speakers write it, "Français", for the language selector
};

class Localization {
 public:
  // The game's 19 interface languages, Arabic first and Turkish last; the index is the language id.
  static std::vector<Locale> DefaultLocales();
  static const std::vector<Locale>& AvailableLocales();
  // Replaces the list; the selection is kept when its code is still there. An empty list is refused.
  static void SetAvailableLocales(std::vector<Locale> locales);
  static int LocaleIndex(std::string_view code);  // -1 when not available

  static int SelectedLocaleIndex();  // English until something is selected
  static const Locale& SelectedLocale();
  // Out of range or unknown: one log line and the selection stays as it was.
  static bool SetSelectedLocale(int index);
  static bool SetSelectedLocale(std::string_view code);
  // The selection moved to another locale (its index is given): labels that show table entries
  // read them again. Not raised when the same locale is selected again.
  static inline Event<int> selectedLocaleChanged;

  // The table in the selected locale (or the given one). A table that is missing or broken is logged
  // once and reads as empty, so every lookup gives its key.
  static StringTable GetTable(const std::string& name);
  static StringTable GetTable(const std::string& name, int localeIndex);
  // The entry's text in the selected locale; nothing when the table or the key is unknown.
  static std::optional<std::string> GetEntry(const std::string& table, const std::string& key);
  // Forgets loaded tables so the next GetTable reads the files again.
  static void Reload();

  // The device's language, from LC_ALL, LC_MESSAGES or LANG ("fr_FR.UTF-8"), unless set here ("" goes
  // back to the environment; scripts and tests set it).
  static void SetSystemLocale(const std::string& posixLocale);
  static std::string SystemLocale();
  // The device language by the engine's English name ("French", "ChineseSimplified",
  // "ChineseTraditional"), or "Unknown" for a language the engine has no name for (Malay among them).
  static std::string SystemLanguage();
  // The English name of the current culture, "Malay (MY)"; "Invariant Language (Invariant Country)"
  // for the C locale.
  static std::string CurrentCultureEnglishName();
};

}  // namespace engine
