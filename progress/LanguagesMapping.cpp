/*
 * Maps language ids to names and back through one table indexed by id, and settles the device's
 * language by looking its name up there.
 */
#include "progress/LanguagesMapping.h"

#include "engine/Localization.h"

namespace languages {

const std::array<std::string_view, kCount>& Names() {
  // Position is the only link to the enum: Malay = 9 must stay the tenth name. A missing name
  // would still compile and leave an empty one at the end.
  static constexpr std::array<std::string_view, kCount> names = {
      "Arabic",   "Czech",      "English", "French",     "German",     "Hungarian", "Italian",
      "Japanese", "Korean",     "Malay",   "Polish",     "Portuguese", "Russian",   "Spanish",
      "Thai",     "Vietnamese", "Chinese", "Indonesian", "Turkish",
  };
  return names;
}

std::string_view NameOf(LanguagesMapping language) {
  const int id = int(language);
  return IsValidId(id) ? Names()[size_t(id)] : std::string_view();
}

std::optional<LanguagesMapping> FromName(std::string_view name) {
  for (int id = 0; id < kCount; ++id)
    if (Names()[size_t(id)] == name) return LanguagesMapping(id);
  return std::nullopt;
}

bool IsValidId(int id) {
  return id >= 0 && id < kCount;
}

LanguagesMapping GuessFromDevice() {
  const std::string system = engine::Localization::SystemLanguage();
  // Neither spelling is in the table, so without this line both would fall through to English
  // below.
  if (system == "ChineseSimplified" || system == "ChineseTraditional") return LanguagesMapping::Chinese;
  if (system == "Unknown") {
    const bool malay = engine::Localization::CurrentCultureEnglishName().find(
                           NameOf(LanguagesMapping::Malay)) != std::string::npos;
    return malay ? LanguagesMapping::Malay : LanguagesMapping::English;
  }
  return FromName(system).value_or(LanguagesMapping::English);
}

}  // namespace languages
