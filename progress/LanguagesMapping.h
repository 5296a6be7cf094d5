#pragma once
// The interface languages by id, in the order of the locales the string tables are configured with
// (engine::Localization::DefaultLocales) and of the entries of the language selector. The id is what
// "LanguageID" stores. Names are spelled as the engine spells its language names, Malay aside.
#include <array>
#include <optional>
#include <string>
#include <string_view>

enum class LanguagesMapping {
  Arabic = 0,
  Czech = 1,
  English = 2,
  French = 3,
  German = 4,
  Hungarian = 5,
  Italian = 6,
  Japanese = 7,
  Korean = 8,
  Malay = 9,
  Polish = 10,
  Portuguese = 11,
  Russian = 12,
  Spanish = 13,
  Thai = 14,
  Vietnamese = 15,
  Chinese = 16,
  Indonesian = 17,
  Turkish = 18,
};

namespace languages {

inline constexpr int kCount = 19;

// The member names, by id.
const std::array<std::string_view, kCount>& Names();
std::string_view NameOf(LanguagesMapping language);
// The member of exactly that name (case and spelling as above), if there is one.
std::optional<LanguagesMapping> FromName(std::string_view name);
bool IsValidId(int id);

// The language the device asks for, from the engine's name of its system language: simplified and
// traditional Chinese are Chinese; a language the engine does not know is Malay when the English name
// of the current culture says Malay, else English; a known language without a member of its name is
// English.
LanguagesMapping GuessFromDevice();

}  // namespace languages
