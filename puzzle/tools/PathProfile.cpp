/*
 * Turns a JSON profile into a checked PathProfile and works out move limits from it. Load opens
 * and parses the file, Read fills the fields, and ReadBoard with ReadRange handles the boards of
 * the intro and the tiers. The helpers return false with a short reason, to which Read adds the
 * file and section. Missing required keys and wrong types travel as json exceptions to the catch
 * in Load.
 */
#include "puzzle/tools/PathProfile.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

// A missing key is no error and leaves the defaults in lo and hi. A single 5 gives 5 to 5, [4, 7]
// gives 4 to 7, and [7, 4] is refused, so callers can rely on lo <= hi after success.
bool ReadRange(const json& j, const char* key, int& lo, int& hi, std::string& error) {
  if (!j.contains(key)) return true;
  const auto& v = j.at(key);
  if (v.is_number_integer()) {
    lo = hi = v.get<int>();
    return true;
  }
  if (v.is_array() && v.size() == 2 && v[0].is_number_integer() && v[1].is_number_integer()) {
    lo = v[0].get<int>();
    hi = v[1].get<int>();
    if (lo <= hi) return true;
  }
  error = std::string("\"") + key + "\" must be a number or a [low, high] pair";
  return false;
}

bool ReadBoard(const json& j, BoardKind& kind, std::string& error) {
  if (!j.is_object()) {
    error = "a board kind must be an object";
    return false;
  }
  if (!ReadRange(j, "colors", kind.colorsMin, kind.colorsMax, error) ||
      !ReadRange(j, "empties", kind.emptiesMin, kind.emptiesMax, error) ||
      !ReadRange(j, "pours", kind.poursMin, kind.poursMax, error))
    return false;
  kind.capacity = j.value("capacity", 4);
  const std::string layout = j.value("layout", "full");
  if (layout != "full" && layout != "uneven") {
    error = "\"layout\" must be \"full\" or \"uneven\"";
    return false;
  }
  kind.uneven = layout == "uneven";
  // Testing the low end against the minimum and the high end against the maximum is enough,
  // because ReadRange has already put them in order.
  if (kind.colorsMin < 1 || kind.colorsMax > 11) {
    error = "colours run from 1 to 11";
    return false;
  }
  if (kind.capacity < 2 || kind.capacity > 5) {
    error = "the game gives tubes a capacity of 4 or 5 (2 to 5 through empty tubes)";
    return false;
  }
  // The worst case counts: 11 colours, 9 empties and the extra tube make 21 and pass, while 10
  // empties make 22 and fail.
  if (kind.emptiesMin < 0 || kind.colorsMax + kind.emptiesMax + 1 > 21) {
    error = "a board with its extra tube must fit three rows of seven tubes";
    return false;
  }
  return true;
}

}  // namespace

// Adding 99 before dividing rounds the percentage up. At 20 percent with a minimum of 2, 11 pours
// give 319 / 100 = 3 and a limit of 14, while 5 pours give 1, raised to 2, and a limit of 7. The
// clamp to movesMax comes last and can push the result below pours, so TablesCommand compares the
// two again.
int PathProfile::MoveLimitFor(int pours) const {
  const int slack = std::max(slackMin, (pours * slackPercent + 99) / 100);
  return std::clamp(pours + slack, movesMin, movesMax);
}

std::optional<PathProfile> PathProfile::Load(const std::filesystem::path& file, std::string& error) {
  std::ifstream in(file);
  if (!in) {
    error = file.string() + ": cannot be read";
    return std::nullopt;
  }
  // With exceptions switched off, bad JSON comes back as a discarded value, which the next test
  // catches.
  json j = json::parse(in, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    error = file.string() + ": not a JSON object";
    return std::nullopt;
  }
  // Wrong types inside the profile surface as json exceptions; they all mean the same to the user.
  try {
    return Read(j, file, error);
  } catch (const json::exception& e) {
    error = file.string() + ": " + e.what();
    return std::nullopt;
  }
}

std::optional<PathProfile> PathProfile::Read(const nlohmann::json& j, const std::filesystem::path& file,
                                             std::string& error) {
  PathProfile p;
  p.title = j.at("title").get<std::string>();
  p.resource = j.at("resource").get<std::string>();
  p.levels = j.at("levels").get<int>();
  p.firstEntries = j.value("firstEntries", std::vector<int>{});
  p.slackPercent = j.value("slackPercent", 20);
  p.slackMin = j.value("slackMin", 2);
  std::string why;
  if (!ReadRange(j, "moves", p.movesMin, p.movesMax, why)) {
    error = file.string() + ": " + why;
    return std::nullopt;
  }
  for (const auto& b : j.value("intro", json::array())) {
    BoardKind kind;
    if (!ReadBoard(b, kind, why)) {
      error = file.string() + ": intro: " + why;
      return std::nullopt;
    }
    p.intro.push_back(kind);
  }
  for (const auto& t : j.value("tiers", json::array())) {
    TierKind tier;
    if (!ReadBoard(t, tier.board, why)) {
      error = file.string() + ": tiers: " + why;
      return std::nullopt;
    }
    tier.levels = t.value("levels", 0);
    tier.harder = t.value("harder", false);
    p.tiers.push_back(tier);
  }
  if (p.levels <= 0 || p.tiers.empty() || p.intro.size() < p.firstEntries.size()) {
    error = file.string() + ": needs levels, tiers, and an intro board for every fixed first entry";
    return std::nullopt;
  }
  // Fixed entries are used as they are, without the clamp in MoveLimitFor, so their range has to
  // be checked here.
  for (int e : p.firstEntries) {
    if (e < p.movesMin || e > p.movesMax) {
      error = file.string() + ": a fixed first entry lies outside the move range";
      return std::nullopt;
    }
  }
  return p;
}
