/*
 * Keeps the list of locales, the selected one and a cache of parsed string tables, and works out
 * the language of the system. One state object, made on first use, holds it all. A table is read
 * once under its name and paired with a locale code when it is asked for, so changing the language
 * needs no new read. Changes of selection go through Select, which raises selectedLocaleChanged.
 * The system locale is a separate path: it feeds SystemLanguage and CurrentCultureEnglishName and
 * leaves the selection alone.
 */
#include "engine/Localization.h"

#include <cctype>
#include <cstdlib>
#include <map>
#include <memory>

#include "engine/Debug.h"
#include "engine/Resources.h"

namespace engine {
namespace {

// selected must be a valid index into locales, so the list may not be empty: SelectedLocale
// indexes it without a check. The setters refuse input that would break this.
struct LocalizationState {
  std::vector<Locale> locales = Localization::DefaultLocales();
  int selected = 2;                                                      // English
  std::map<std::string, std::shared_ptr<const StringTableData>> tables;  // null: missing or broken
  std::optional<std::string> systemLocale;
};

// Built on the first call, so it is ready even for a caller that runs during static
// initialisation. DefaultLocales runs inside that construction and must not call State itself.
LocalizationState& State() {
  static LocalizationState state;
  return state;
}

// Falls back to the first locale when the list has no "en"; the list must not be empty for that 0
// to be usable.
int DefaultSelection(const std::vector<Locale>& locales) {
  for (size_t i = 0; i < locales.size(); ++i)
    if (locales[i].code == "en") return int(i);
  return 0;
}

// The outcome is cached even when it is null, so a missing or refused table logs its error on the
// first request and not on each lookup.
std::shared_ptr<const StringTableData> LoadTable(const std::string& name) {
  auto& tables = State().tables;
  if (const auto it = tables.find(name); it != tables.end()) return it->second;
  std::shared_ptr<const StringTableData> data;
  const std::string resource = "strings/" + name;
  if (!Resources::IsValidName(resource)) {
    Debug::LogError("string table name refused: \"" + name + "\"");
  } else if (!Resources::Exists(resource)) {
    Debug::LogError("string table \"" + name + "\" not found (no " + resource + ".json in " +
                    Resources::Root().string() + ")");
  } else if (auto text = Resources::LoadText(resource)) {
    const auto file = Resources::FindFile(resource, {".json", ""});
    data = StringTable::Parse(name, *text, file ? file->string() : resource);
  }
  tables.emplace(name, data);
  return data;
}

// Language codes the engine has a name for, as it spells them; Chinese is split by script below.
const std::map<std::string, std::string>& EngineLanguages() {
  // Two codes may share a name: iw and in are the older codes for he and id.
  static const std::map<std::string, std::string> names = {
      {"af", "Afrikaans"},     {"ar", "Arabic"},        {"eu", "Basque"},        {"be", "Belarusian"},
      {"bg", "Bulgarian"},     {"ca", "Catalan"},       {"cs", "Czech"},         {"da", "Danish"},
      {"nl", "Dutch"},         {"en", "English"},       {"et", "Estonian"},      {"fo", "Faroese"},
      {"fi", "Finnish"},       {"fr", "French"},        {"de", "German"},        {"el", "Greek"},
      {"he", "Hebrew"},        {"iw", "Hebrew"},        {"is", "Icelandic"},     {"id", "Indonesian"},
      {"in", "Indonesian"},    {"it", "Italian"},       {"ja", "Japanese"},      {"ko", "Korean"},
      {"lv", "Latvian"},       {"lt", "Lithuanian"},    {"nb", "Norwegian"},     {"nn", "Norwegian"},
      {"no", "Norwegian"},     {"pl", "Polish"},        {"pt", "Portuguese"},    {"ro", "Romanian"},
      {"ru", "Russian"},       {"sh", "SerboCroatian"}, {"sr", "SerboCroatian"}, {"hr", "SerboCroatian"},
      {"bs", "SerboCroatian"}, {"sk", "Slovak"},        {"sl", "Slovenian"},     {"es", "Spanish"},
      {"sv", "Swedish"},       {"th", "Thai"},          {"tr", "Turkish"},       {"uk", "Ukrainian"},
      {"vi", "Vietnamese"},    {"hu", "Hungarian"},
  };
  return names;
}

// English names of languages for the culture name, beyond those the engine knows.
const std::map<std::string, std::string>& OtherLanguages() {
  // hr, sr, bs and sh are in both maps under different names. CurrentCultureEnglishName looks here
  // first, so hr is "Croatian" there but "SerboCroatian" from SystemLanguage.
  static const std::map<std::string, std::string> names = {
      {"ms", "Malay"},         {"zh", "Chinese"},     {"hi", "Hindi"},     {"bn", "Bangla"},
      {"fa", "Persian"},       {"ur", "Urdu"},        {"ta", "Tamil"},     {"te", "Telugu"},
      {"mr", "Marathi"},       {"gu", "Gujarati"},    {"kn", "Kannada"},   {"ml", "Malayalam"},
      {"pa", "Punjabi"},       {"sw", "Kiswahili"},   {"tl", "Tagalog"},   {"fil", "Filipino"},
      {"km", "Khmer"},         {"lo", "Lao"},         {"my", "Burmese"},   {"ka", "Georgian"},
      {"hy", "Armenian"},      {"az", "Azerbaijani"}, {"kk", "Kazakh"},    {"uz", "Uzbek"},
      {"mn", "Mongolian"},     {"ne", "Nepali"},      {"si", "Sinhala"},   {"am", "Amharic"},
      {"zu", "isiZulu"},       {"xh", "isiXhosa"},    {"ga", "Irish"},     {"cy", "Welsh"},
      {"gl", "Galician"},      {"mk", "Macedonian"},  {"sq", "Albanian"},  {"mt", "Maltese"},
      {"hr", "Croatian"},      {"sr", "Serbian"},     {"bs", "Bosnian"},   {"sh", "Serbo-Croatian"},
      {"lb", "Luxembourgish"}, {"jv", "Javanese"},    {"su", "Sundanese"},
  };
  return names;
}

struct PosixLocale {
  std::string language;  // lower case, "fr"
  std::string region;    // upper case, "FR"
  std::string modifier;  // after '@'
};

// Splits "sr_RS.UTF-8@latin" into language "sr", region "RS" and modifier "latin"; the encoding is
// dropped. Parts that are not there stay empty, and the modifier keeps its case.
PosixLocale ParseLocale(const std::string& text) {
  PosixLocale out;
  std::string rest = text;
  // The modifier comes off first because it follows the encoding: cutting at the dot before this
  // would throw it away too.
  if (const size_t at = rest.find('@'); at != std::string::npos) {
    out.modifier = rest.substr(at + 1);
    rest.erase(at);
  }
  if (const size_t dot = rest.find('.'); dot != std::string::npos) rest.erase(dot);
  const size_t sep = rest.find_first_of("_-");
  out.language = rest.substr(0, sep);
  if (sep != std::string::npos) out.region = rest.substr(sep + 1);
  for (char& c : out.language) c = char(std::tolower(static_cast<unsigned char>(c)));
  for (char& c : out.region) c = char(std::toupper(static_cast<unsigned char>(c)));
  // "C" and "POSIX" name no language. Left empty, they come out as "Unknown" and as the invariant
  // culture in the functions below.
  if (out.language == "c" || out.language == "posix") out.language.clear();
  return out;
}

// Tells the labels when the selected index changes; selecting the same locale again is no news.
void Select(int index) {
  // The caller has already checked index. It is stored before the event is raised, so a listener
  // that asks for the selected locale gets the new one.
  LocalizationState& s = State();
  const bool moved = s.selected != index;
  s.selected = index;
  if (moved) Localization::selectedLocaleChanged.Invoke(index);
}

}  // namespace

// The state starts with index 2 selected, which is "en" here; putting a locale before it means
// changing that number as well.
std::vector<Locale> Localization::DefaultLocales() {
  return {
      {"ar", "Arabic", "العربية"},   {"cs", "Czech", "Čeština"},
      {"en", "English", "English"},  {"fr", "French", "Français"},
      {"de", "German", "Deutsch"},   {"hu", "Hungarian", "Magyar"},
      {"it", "Italian", "Italiano"}, {"ja", "Japanese", "日本語"},
      {"ko", "Korean", "한국어"},    {"ms", "Malay", "Bahasa Melayu"},
      {"pl", "Polish", "Polski"},    {"pt", "Portuguese", "Português"},
      {"ru", "Russian", "Русский"},  {"es", "Spanish", "Español"},
      {"th", "Thai", "ไทย"},         {"vi", "Vietnamese", "Tiếng Việt"},
      {"zh", "Chinese", "中文"},     {"id", "Indonesian", "Bahasa Indonesia"},
      {"tr", "Turkish", "Türkçe"},
  };
}

const std::vector<Locale>& Localization::AvailableLocales() {
  return State().locales;
}

void Localization::SetAvailableLocales(std::vector<Locale> locales) {
  LocalizationState& s = State();
  if (locales.empty()) {
    Debug::LogError("localization: an empty list of locales was refused");
    return;
  }
  // A copy, since the string inside the old list goes away with the assignment below.
  const std::string previous = s.locales[size_t(s.selected)].code;
  s.locales = std::move(locales);
  // Looks in the new list, so it must follow the assignment. With "fr" selected, a new list of en,
  // fr keeps French at index 1, while de, en has no French and falls back to English at index 1.
  const int kept = LocaleIndex(previous);
  Select(kept >= 0 ? kept : DefaultSelection(s.locales));
}

// Codes must match exactly, case included; of two equal codes the first is found, and -1 means
// none.
int Localization::LocaleIndex(std::string_view code) {
  const auto& locales = State().locales;
  for (size_t i = 0; i < locales.size(); ++i)
    if (locales[i].code == code) return int(i);
  return -1;
}

int Localization::SelectedLocaleIndex() {
  return State().selected;
}

// The reference points into the list, so it must not be kept across SetAvailableLocales.
const Locale& Localization::SelectedLocale() {
  return State().locales[size_t(State().selected)];
}

bool Localization::SetSelectedLocale(int index) {
  if (index < 0 || size_t(index) >= State().locales.size()) {
    Debug::LogWarning("localization: no locale at index " + std::to_string(index) + " (there are " +
                      std::to_string(State().locales.size()) + ")");
    return false;
  }
  Select(index);
  return true;
}

bool Localization::SetSelectedLocale(std::string_view code) {
  const int index = LocaleIndex(code);
  if (index < 0) {
    Debug::LogWarning("localization: no locale \"" + std::string(code) + "\"");
    return false;
  }
  Select(index);
  return true;
}

StringTable Localization::GetTable(const std::string& name) {
  return GetTable(name, SelectedLocaleIndex());
}

// The locale plays no part in loading: the same cached data serves each language, and only the
// code passed along differs. A bad index is replaced, so the lookup below stays in range.
StringTable Localization::GetTable(const std::string& name, int localeIndex) {
  const auto& locales = State().locales;
  if (localeIndex < 0 || size_t(localeIndex) >= locales.size()) {
    Debug::LogWarning("localization: no locale at index " + std::to_string(localeIndex) +
                      "; the selected one is used");
    localeIndex = SelectedLocaleIndex();
  }
  return StringTable(LoadTable(name), locales[size_t(localeIndex)].code);
}

std::optional<std::string> Localization::GetEntry(const std::string& table, const std::string& key) {
  return GetTable(table).GetEntry(key);
}

// Also forgets the tables remembered as missing, so a file added since is found on the next
// request. No event is raised.
void Localization::Reload() {
  State().tables.clear();
}

void Localization::SetSystemLocale(const std::string& posixLocale) {
  // An empty string removes the override, and the environment decides again.
  if (posixLocale.empty())
    State().systemLocale.reset();
  else
    State().systemLocale = posixLocale;
}

std::string Localization::SystemLocale() {
  if (State().systemLocale) return *State().systemLocale;
  // The order in which the C library itself decides the language of messages.
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"})
    if (const char* value = std::getenv(variable); value && *value) return value;
  return "C";
}

std::string Localization::SystemLanguage() {
  const PosixLocale locale = ParseLocale(SystemLocale());
  // Chinese is decided by script or region: zh_TW and zh-Hant are traditional, while zh_CN and a
  // bare zh are simplified.
  if (locale.language == "zh") {
    const bool traditional = locale.modifier == "Hant" || locale.region == "TW" || locale.region == "HK" ||
                             locale.region == "MO" || locale.region == "HANT";
    return traditional ? "ChineseTraditional" : "ChineseSimplified";
  }
  const auto& names = EngineLanguages();
  const auto it = names.find(locale.language);
  return it == names.end() ? "Unknown" : it->second;
}

// hr_HR.UTF-8 gives "Croatian (HR)" and a bare de gives "German". The region is shown as its code,
// and a language in neither map as its own lower-case code.
std::string Localization::CurrentCultureEnglishName() {
  const PosixLocale locale = ParseLocale(SystemLocale());
  if (locale.language.empty()) return "Invariant Language (Invariant Country)";
  std::string name;
  if (const auto it = OtherLanguages().find(locale.language); it != OtherLanguages().end())
    name = it->second;
  else if (const auto known = EngineLanguages().find(locale.language); known != EngineLanguages().end())
    name = known->second;
  else
    name = locale.language;
  return locale.region.empty() ? name : name + " (" + locale.region + ")";
}

}  // namespace engine
