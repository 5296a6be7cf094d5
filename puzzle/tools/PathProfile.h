#pragma once

// The character of one path of the catalogue, read from a JSON profile in puzzle/tools/profiles/:
// how many levels it has, its move-limit range and fixed first entries, and the kinds of boards its
// intro levels and its difficulty tiers are made of.
//   auto profile = PathProfile::Load("puzzle/tools/profiles/challenge.json", error);
#include <filesystem>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

struct BoardKind {
  int colorsMin = 2, colorsMax = 2;    // colours on the board
  int capacity = 4;                    // balls per tube, and of each colour
  int emptiesMin = 2, emptiesMax = 2;  // tubes beyond one per colour
  bool uneven = false;                 // balls dealt at random over all tubes instead of full tubes
  int poursMin = 1, poursMax = 99;     // accepted range of the shortest solution
};

struct TierKind {
  BoardKind board;
  int levels = 0;       // levels this tier should fill, breaks included (rounded by the sorter's rules)
  bool harder = false;  // draw twice the boards and keep the harder half
};

class PathProfile {
 public:
  std::string title;     // "Challenge"
  std::string resource;  // "Levels": the file is resource + ".txt"
  int levels = 0;
  int movesMin = 1, movesMax = 99;  // range of every move-limit entry
  std::vector<int> firstEntries;    // fixed move limits of the first levels
  int slackPercent = 20;            // the limit is the shortest solution plus this share of it...
  int slackMin = 2;                 // ...but at least this many pours more
  std::vector<BoardKind> intro;     // one kind per opening level
  std::vector<TierKind> tiers;      // climbing tiers after the intro

  // The move-limit entry for a level whose shortest solution is `pours`, within the path's range.
  int MoveLimitFor(int pours) const;

  // Reads and checks a profile; on failure returns nothing and says why in `error`.
  static std::optional<PathProfile> Load(const std::filesystem::path& file, std::string& error);

 private:
  static std::optional<PathProfile> Read(const nlohmann::json& j, const std::filesystem::path& file,
                                         std::string& error);
};
