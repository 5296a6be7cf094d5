/*
 * Turns the consent layer's enums into text, and geography text back into its enum through the
 * same names, so the two directions cannot drift apart.
 */
#include "platform/IConsentInformation.h"

const char* IConsentInformation::StatusName(ConsentStatus status) {
  switch (status) {
    case ConsentStatus::NotRequired:
      return "NotRequired";
    case ConsentStatus::Required:
      return "Required";
    case ConsentStatus::Obtained:
      return "Obtained";
    case ConsentStatus::Unknown:
      break;
  }
  return "Unknown";
}

const char* IConsentInformation::GeographyName(DebugGeography geography) {
  switch (geography) {
    case DebugGeography::EEA:
      return "eea";
    case DebugGeography::NotEEA:
      return "not_eea";
    case DebugGeography::RegulatedUSState:
      return "regulated_us_state";
    case DebugGeography::Other:
      return "other";
    case DebugGeography::Disabled:
      break;
  }
  return "disabled";
}

// The match is exact, so "EEA" gives none. Disabled is not among the candidates, so "disabled"
// gives none as well, just like an unknown word.
std::optional<DebugGeography> IConsentInformation::ParseGeography(std::string_view text) {
  for (DebugGeography g :
       {DebugGeography::EEA, DebugGeography::NotEEA, DebugGeography::RegulatedUSState, DebugGeography::Other})
    if (text == GeographyName(g)) return g;
  return std::nullopt;
}
