/*
 * Checks how texts are chosen, formatted and reported, and how a device locale is turned into
 * language names. Localization, Resources and Debug are reached through static functions, so their
 * state is shared by all tests; the fixture resets it before each of its tests, and those outside
 * it set what they need themselves. Most table tests put JSON in memory with AddText, fetch a
 * table by name and look up keys in it. Loaded tables and failed loads are both cached, so a text
 * added later has no effect until Reload. The captured log lines are part of the result: they show
 * that a problem is reported once, or that nothing was reported.
 */
#include "engine/Localization.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>

#include "engine/Debug.h"
#include "engine/Resources.h"

namespace {

using engine::Debug;
using engine::Localization;
using engine::LogLevel;
using engine::Resources;
using engine::StringTable;

// The comparison yields 0 or 1, so lines of exactly this level are counted and more severe ones
// are not.
int CountLines(LogLevel level) {
  int n = 0;
  for (const auto& line : Debug::Captured()) n += line.level == level;
  return n;
}

// Tables come from in-memory texts; the selection and the cache are put back after each test.
class Tables : public ::testing::Test {
 protected:
  // The order matters. The root points nowhere, so that only texts added by a test can be found,
  // and Reload then drops tables cached under the old root. The default languages must be in place
  // before "en" is selected, because a selection is looked up in the current list.
  void SetUp() override {
    Debug::SetEcho(false);
    Debug::ClearCaptured();
    Resources::SetRoot("/nonexistent-assets");
    Localization::Reload();
    Localization::SetAvailableLocales(Localization::DefaultLocales());
    Localization::SetSelectedLocale("en");
  }
  // The added texts go first and the cache after them, so a later test cannot get a table that was
  // made from this test's JSON.
  void TearDown() override {
    Resources::ClearTexts();
    Resources::SetRoot("assets");
    Localization::Reload();
    Localization::SetSystemLocale("");
  }
};

// The order is fixed because a language is also selected by its index. The other tests rely on it:
// 0 is Arabic, 3 French, 4 German and 7 Japanese.
TEST_F(Tables, TheInterfaceLanguagesComeInTheGameOrder) {
  const auto& locales = Localization::AvailableLocales();
  const std::vector<std::string> names = {"Arabic",     "Czech",      "English",    "French",  "German",
                                          "Hungarian",  "Italian",    "Japanese",   "Korean",  "Malay",
                                          "Polish",     "Portuguese", "Russian",    "Spanish", "Thai",
                                          "Vietnamese", "Chinese",    "Indonesian", "Turkish"};
  ASSERT_EQ(locales.size(), names.size());
  // A set drops duplicates, so its size equals the number of names only if no code occurs twice.
  std::set<std::string> codes;
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(locales[i].name, names[i]) << i;
    EXPECT_FALSE(locales[i].nativeName.empty()) << i;
    codes.insert(locales[i].code);
  }
  EXPECT_EQ(codes.size(), names.size()) << "locale codes must be unique";
  EXPECT_EQ(Localization::LocaleIndex("en"), 2);
  EXPECT_EQ(Localization::LocaleIndex("ms"), 9);
  EXPECT_EQ(Localization::LocaleIndex("zh"), 16);
  EXPECT_EQ(Localization::LocaleIndex("tr"), 18);
  EXPECT_EQ(Localization::LocaleIndex("nl"), -1);
}

// A refused selection returns false, logs one line and leaves the old selection in force.
TEST_F(Tables, SelectionByIndexOrCodeRefusesWhatIsNotThere) {
  EXPECT_TRUE(Localization::SetSelectedLocale(4));
  EXPECT_EQ(Localization::SelectedLocale().code, "de");
  EXPECT_TRUE(Localization::SetSelectedLocale("ja"));
  EXPECT_EQ(Localization::SelectedLocaleIndex(), 7);
  // There are 19 languages with indices 0 to 18, so 19 is the first one past the end.
  for (int bad : {-1, 19, 1000}) {
    Debug::ClearCaptured();
    EXPECT_FALSE(Localization::SetSelectedLocale(bad)) << bad;
    EXPECT_EQ(Localization::SelectedLocaleIndex(), 7);
    EXPECT_EQ(Debug::Captured().size(), 1u);
  }
  EXPECT_FALSE(Localization::SetSelectedLocale("xx"));
  EXPECT_EQ(Localization::SelectedLocaleIndex(), 7);

  // Labels hear of a new selection, once, and not of the same one again nor of a refused one.
  std::vector<int> heard;
  // The listener writes to heard by reference. It is declared after heard and so is destroyed
  // before it, which ends the listening while the vector still exists.
  engine::ScopedListener listening =
      Localization::selectedLocaleChanged.AddScopedListener([&](int i) { heard.push_back(i); });
  Localization::SetSelectedLocale("fr");
  Localization::SetSelectedLocale(3);
  Localization::SetSelectedLocale(99);
  // The selection starts at 7. "fr" changes it to 3 and is heard, index 3 is the same language and
  // 99 is refused, so both stay silent, and "ja" changes it back to 7 and is heard.
  Localization::SetSelectedLocale("ja");
  EXPECT_EQ(heard, (std::vector<int>{3, 7}));

  // A new list keeps the selection when it still has that language.
  Localization::SetAvailableLocales({{"en", "English", "English"}, {"ja", "Japanese", "日本語"}});
  // The language is kept, not the index: Japanese was number 7 in the old list and is number 1 in
  // this one.
  EXPECT_EQ(Localization::SelectedLocaleIndex(), 1);
  // Japanese is missing here, so the selection falls back to English, although French is first in
  // the list.
  Localization::SetAvailableLocales({{"fr", "French", "Français"}, {"en", "English", "English"}});
  EXPECT_EQ(Localization::SelectedLocale().code, "en");
  // An empty list is refused, since there would be nothing left to select. The two languages of
  // the last call remain.
  Localization::SetAvailableLocales({});
  EXPECT_EQ(Localization::AvailableLocales().size(), 2u);
}

// A lookup tries the wanted language, then the source language, which is English here, and then
// whatever text the entry has. That is how a French table comes to show "Nur Deutsch".
TEST_F(Tables, AMissingTranslationFallsBackToTheSourceLanguage) {
  Resources::AddText("strings/Map", R"({
    "locales": ["en", "fr", "de"],
    "entries": {
      "Classic": { "en": "Classic", "fr": "Classique", "de": "Klassisch" },
      "SortMoves": { "en": "Sort in {0} moves", "fr": "Triez en {0} coups" },
      "OnlyGerman": { "de": "Nur Deutsch" }
    }
  })");
  Localization::SetSelectedLocale("fr");
  const StringTable fr = Localization::GetTable("Map");
  EXPECT_EQ(fr.TableName(), "Map");
  EXPECT_EQ(fr.LocaleCode(), "fr");
  EXPECT_EQ(fr.GetLocalizedString("Classic"), "Classique");
  EXPECT_EQ(fr.GetLocalizedString("SortMoves", {"12"}), "Triez en 12 coups");
  EXPECT_EQ(fr.GetLocalizedString("OnlyGerman"), "Nur Deutsch");

  // An index given here overrides the selected language, which is still French. German has no
  // "SortMoves", so the English sentence is used, and its placeholder is filled as usual.
  const StringTable de = Localization::GetTable("Map", Localization::LocaleIndex("de"));
  EXPECT_EQ(de.GetLocalizedString("SortMoves", {"7"}), "Sort in 7 moves");
  // A language the table does not carry at all reads the source language.
  const StringTable ar = Localization::GetTable("Map", 0);
  EXPECT_EQ(ar.GetLocalizedString("Classic"), "Classic");
  EXPECT_EQ(Localization::GetEntry("Map", "Classic"), "Classique");
  EXPECT_EQ(Localization::GetEntry("Map", "Nope"), std::nullopt);
  // Falling back is normal and must not be logged, and GetEntry on an unknown key is silent too.
  EXPECT_TRUE(Debug::Captured().empty());
}

TEST_F(Tables, AnUnknownKeyShowsTheKeyAndIsReportedOnce) {
  Resources::AddText("strings/Map", R"({"locales": ["en"], "entries": {"a": {"en": "A"}}})");
  const StringTable table = Localization::GetTable("Map");
  EXPECT_FALSE(table.Contains("UnlockAfter"));
  EXPECT_EQ(table.GetEntry("UnlockAfter"), std::nullopt);
  EXPECT_EQ(table.GetLocalizedString("UnlockAfter"), "UnlockAfter");
  // Fetches the table again and passes an argument, yet no second warning follows. The report is
  // therefore made once for the key, not once for each StringTable.
  EXPECT_EQ(Localization::GetTable("Map").GetLocalizedString("UnlockAfter", {"30"}), "UnlockAfter");
  EXPECT_EQ(CountLines(LogLevel::Warning), 1);
}

struct BrokenCase {
  const char* name;
  const char* json;
};

// GoogleTest finds this by its name and the type's namespace, and prints the case's name instead
// of the raw bytes of the struct.
void PrintTo(const BrokenCase& c, std::ostream* os) {
  *os << c.name;
}

class BrokenTable : public Tables, public ::testing::WithParamInterface<BrokenCase> {};

// A table that cannot be read acts like one without entries, so labels show their keys. The single
// log line covers the load, the lookup of a key in the empty table and the second GetTable.
TEST_P(BrokenTable, ReadsAsEmptyWithOneLine) {
  Resources::AddText("strings/Map", GetParam().json);
  const StringTable table = Localization::GetTable("Map");
  EXPECT_TRUE(table.IsEmpty());
  EXPECT_EQ(table.GetLocalizedString("Classic"), "Classic");
  Localization::GetTable("Map");  // loaded once, reported once
  // Must be an ASSERT, because the next check reads element 0.
  ASSERT_EQ(Debug::Captured().size(), 1u);
  EXPECT_NE(Debug::Captured()[0].text.find("\"Map\""), std::string::npos) << Debug::Captured()[0].text;
}

// Each text breaks a different condition: valid JSON, an object at the top, a non-empty list of
// locales that are all text, an object of entries, and valid UTF-8. The last one is an ordinary
// string because a raw string would not turn \xff into a byte.
INSTANTIATE_TEST_SUITE_P(
    Files, BrokenTable,
    ::testing::Values(BrokenCase{"NotJson", R"({"locales": ["en"], "entries": {)"},
                      BrokenCase{"NotAnObject", R"(["en"])"},
                      BrokenCase{"NoLocales", R"({"entries": {"Classic": {"en": "Classic"}}})"},
                      BrokenCase{"EmptyLocales", R"({"locales": [], "entries": {}})"},
                      BrokenCase{"LocaleNotText", R"({"locales": ["en", 3], "entries": {}})"},
                      BrokenCase{"EntriesNotObject", R"({"locales": ["en"], "entries": []})"},
                      BrokenCase{"InvalidUtf8",
                                 "{\"locales\": [\"en\"], \"entries\": {\"a\": {\"en\": \"\xff\"}}}"}),
    [](const auto& info) { return std::string(info.param.name); });

// Faults inside single entries do not make the table unreadable. "number" has a value that is not
// text, "list" is no object, and "typo" uses the locale "fx", which the table does not list.
TEST_F(Tables, ABadEntryIsSkippedAndTheRestOfTheTableWorks) {
  Resources::AddText("strings/Map", R"({
    "locales": ["en", "fr"],
    "entries": {
      "good": { "en": "Good", "fr": "Bon" },
      "number": { "en": 5 },
      "list": ["x"],
      "typo": { "en": "Typo", "fx": "Faute" }
    }
  })");
  Localization::SetSelectedLocale("fr");
  const StringTable table = Localization::GetTable("Map");
  EXPECT_EQ(table.GetLocalizedString("good"), "Bon");
  // The French text sits under the unknown "fx", so the lookup finds no "fr" and takes the English
  // text.
  EXPECT_EQ(table.GetLocalizedString("typo"), "Typo");
  EXPECT_FALSE(table.Contains("list"));
  EXPECT_EQ(CountLines(LogLevel::Warning), 2);  // the bad entries together, the unknown locale
}

// Failed loads are cached as well, so a label that asks again in each frame does not fill the log.
TEST_F(Tables, AMissingTableIsReportedOnceUntilReloaded) {
  EXPECT_TRUE(Localization::GetTable("Map").IsEmpty());
  EXPECT_TRUE(Localization::GetTable("Map").IsEmpty());
  EXPECT_EQ(Debug::Captured().size(), 1u);
  Resources::AddText("strings/Map", R"({"locales": ["en"], "entries": {"a": {"en": "A"}}})");
  EXPECT_TRUE(Localization::GetTable("Map").IsEmpty());  // still the cached miss
  Localization::Reload();
  EXPECT_EQ(Localization::GetTable("Map").GetLocalizedString("a"), "A");
}

// Anything that is not a number in braces with a matching argument stays in the text as it is, so
// a bad translation shows its placeholder instead of failing.
TEST(StringTableFormat, ReplacesNumberedPlaceholdersAndNothingElse) {
  struct Case {
    const char* pattern;
    std::vector<std::string> args;
    const char* expected;
  };
  // Some edges: "{{0}}" gives a literal "{0}", "{10}" is read as the number ten and not as 1
  // followed by 0, and an index too large for an integer is left alone rather than wrapped to a
  // valid one.
  const Case cases[] = {
      {"Sort in {0} moves", {"25"}, "Sort in 25 moves"},
      {"{0}{0}-{1}", {"a", "b"}, "aa-b"},
      {"{1} before {0}", {"x", "y"}, "y before x"},
      {"{{0}} is literal", {"x"}, "{0} is literal"},
      {"{1} has no argument", {"x"}, "{1} has no argument"},
      {"no args {0}", {}, "no args {0}"},
      {"{x} {} {-1} {0 }", {"a"}, "{x} {} {-1} {0 }"},
      {"unterminated {0", {"a"}, "unterminated {0"},
      {"{", {}, "{"},
      {"}", {}, "}"},
      {"{10}", {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "ten"}, "ten"},
      {"{99999999999999999999}", {"a"}, "{99999999999999999999}"},
      {"args with {0}", {"{1}"}, "args with {1}"},  // arguments are not formatted again
  };
  for (const Case& c : cases) EXPECT_EQ(StringTable::Format(c.pattern, c.args), c.expected) << c.pattern;
}

// Works on the real assets, first through the tables as the game reads them and then on the raw
// JSON.
TEST(ShippedTables, TheMapTableHasEveryEntryInEveryLanguageWithItsPlaceholders) {
  Resources::SetRoot(std::filesystem::path(BALLSORT_SOURCE_DIR) / "assets");
  // Needed after the change of root, or a table or a miss cached earlier would be used.
  Localization::Reload();
  Debug::SetEcho(false);
  Debug::ClearCaptured();
  // The flag tells whether the text takes a number. "{0}" must then be present, and for the other
  // keys it must be absent.
  const std::map<std::string, bool> keys = {
      {"SelectBalls", false}, {"MoveBalls", false}, {"SortMoves", true}, {"SortMins", true},
      {"UnlockAfter", true},  {"Challenge", false}, {"Classic", false},  {"Casual", false},
      {"Epic", false},        {"Basic", false}};
  for (int i = 0; i < int(Localization::AvailableLocales().size()); ++i) {
    const StringTable table = Localization::GetTable("Map", i);
    for (const auto& [key, takesNumber] : keys) {
      const auto text = table.GetEntry(key);
      ASSERT_TRUE(text.has_value()) << key;
      EXPECT_FALSE(text->empty()) << key << " in " << table.LocaleCode();
      EXPECT_EQ(text->find("{0}") != std::string::npos, takesNumber) << key << " in " << table.LocaleCode();
    }
  }
  // Every language has its own text, not the English fallback, for the sentences.
  auto raw = Resources::LoadText("strings/Map");
  ASSERT_TRUE(raw.has_value());
  // The raw document is needed because a table would hide a missing translation behind its
  // fallback.
  const auto doc = nlohmann::json::parse(*raw);
  // ... and keeps the placeholders of the English text, each of them.
  auto placeholders = [](const std::string& text) {
    // A multiset ignores the order but keeps the count: a translation may put {1} before {0}, but
    // using {0} twice where English has it once is a difference.
    std::multiset<std::string> found;
    for (size_t at = text.find('{'); at != std::string::npos; at = text.find('{', at + 1))
      if (const size_t end = text.find('}', at); end != std::string::npos)
        found.insert(text.substr(at, end - at + 1));
    return found;
  };
  for (const auto& [key, texts] : doc["entries"].items())
    for (const auto& locale : Localization::AvailableLocales()) {
      EXPECT_TRUE(texts.contains(locale.code)) << key << " has no " << locale.code;
      // doc is const, and reading a missing key of a const json object with [] is undefined, so
      // both keys are tested first.
      if (texts.contains(locale.code) && texts.contains("en")) {
        EXPECT_EQ(placeholders(texts[locale.code].get<std::string>()),
                  placeholders(texts["en"].get<std::string>()))
            << key << " in " << locale.code;
      }
    }
  EXPECT_TRUE(Debug::Captured().empty());
  Resources::SetRoot("assets");
  Localization::Reload();
}

// One device locale with both results: language is the engine's own name for it, and culture is
// the English name with the region in brackets.
struct DeviceCase {
  const char* locale;
  const char* language;
  const char* culture;
};

// An encoding such as ".UTF-8" and a variant such as "@latin" do not appear in the names. The two
// results can differ: for Chinese the region decides between Simplified and Traditional, while the
// culture keeps "Chinese" and adds the region. A code nobody knows, such as "tlh", is "Unknown" as
// a language and is shown as it stands as a culture.
TEST(DeviceLanguage, NamesTheLanguageAsTheEngineSpellsIt) {
  const DeviceCase cases[] = {
      {"fr_FR.UTF-8", "French", "French (FR)"},
      {"de_AT", "German", "German (AT)"},
      {"pt_BR.utf8", "Portuguese", "Portuguese (BR)"},
      {"zh_CN.UTF-8", "ChineseSimplified", "Chinese (CN)"},
      {"zh_TW.UTF-8", "ChineseTraditional", "Chinese (TW)"},
      {"zh_HK", "ChineseTraditional", "Chinese (HK)"},
      {"nl_NL.UTF-8", "Dutch", "Dutch (NL)"},
      {"ms_MY.UTF-8", "Unknown", "Malay (MY)"},  // the engine has no name for Malay
      {"id_ID", "Indonesian", "Indonesian (ID)"},
      {"en", "English", "English"},
      {"sr_RS@latin", "SerboCroatian", "Serbian (RS)"},
      {"tlh", "Unknown", "tlh"},
      {"C", "Unknown", "Invariant Language (Invariant Country)"},
      {"POSIX", "Unknown", "Invariant Language (Invariant Country)"},
  };
  for (const DeviceCase& c : cases) {
    Localization::SetSystemLocale(c.locale);
    EXPECT_EQ(Localization::SystemLocale(), c.locale);
    EXPECT_EQ(Localization::SystemLanguage(), c.language) << c.locale;
    EXPECT_EQ(Localization::CurrentCultureEnglishName(), c.culture) << c.locale;
  }
  // This test does not use the Tables fixture, so it has to put the system locale back itself.
  Localization::SetSystemLocale("");
}

}  // namespace
