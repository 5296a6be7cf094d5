#pragma once

// Checks level files the way the game will read them: every level line parses to a legal board, the
// exact solver solves it within its move-limit table entry (so the third star can be won), and no
// path holds more levels than its table.
//   CatalogueValidator validator;
//   auto reports = validator.Validate("assets/levels", CatalogueValidator::GamePaths(tables));
//   for (auto& r : reports) std::cout << r.Summary() << "\n";
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "puzzle/ExactSolver.h"
#include "puzzle/Level.h"

class CatalogueValidator {
 public:
  // One path: its level resource (file `resource` + ".txt"), its title and its move-limit table.
  struct PathInput {
    std::string resource;
    std::string title;
    std::span<const int> movesLimit;
  };

  struct LevelResult {
    int number = 0;  // level number within the path, from 1
    int line = 0;    // line number in the file, from 1
    int pours = -1;  // length of the solution found, -1 when none
    int limit = -1;  // the table entry, -1 when the table has none
    std::string problem;
  };

  struct PathReport {
    PathInput path;
    std::filesystem::path file;
    bool readable = false;
    std::vector<LevelResult> levels;
    std::vector<std::string> problems;  // "file:line: reason", in line order
    bool ok() const { return readable && problems.empty(); }
    std::string Summary() const;
  };

  // Threads used for the solving; 0 picks the machine's core count.
  int threads = 0;
  ExactSolver::Limits limits;

  std::vector<PathReport> Validate(const std::filesystem::path& levelsDir,
                                   const std::vector<PathInput>& paths) const;
  PathReport ValidateText(std::string_view text, const PathInput& path, const std::string& fileName) const;

  // Why the line is not a well-formed level line, if it is not: the game's parser skips what it does
  // not know, so a typo would otherwise change the board silently.
  static std::optional<std::string> CheckSyntax(std::string_view line);
  // Why the parsed board cannot be a level, if it cannot: no tubes, a tube above 7 balls or above its
  // capacity, a capacity above 7, a ball that is not a colour 1 to 11, a colour that does not appear
  // exactly the level capacity times, or more tubes than three rows of seven leave room for.
  static std::optional<std::string> CheckBoard(const Level& level);
  // The board of a parsed level in the exact solver's terms.
  static std::vector<ExactSolver::Tube> ToTubes(const Level& level);
};
