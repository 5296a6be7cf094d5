/*
 * Takes one level line, from the argument or from a numbered place in a file, and puts two solvers
 * on it. The line must pass a syntax check, become a Level and pass a board check; a failure on
 * the way returns 2 before a solver starts. The board then goes to the hint search as packed
 * integers and to ExactSolver as tubes, and both answers are printed.
 */
#include "puzzle/tools/HintCommand.h"

#include <CLI/CLI.hpp>
#include <fstream>
#include <iostream>
#include <sstream>

#include "puzzle/CatalogueValidator.h"
#include "puzzle/ExactSolver.h"
#include "puzzle/HexHelper.h"
#include "puzzle/Level.h"
#include "puzzle/Solver.h"

CLI::App* HintCommand::Register(CLI::App& app) {
  auto* cmd = app.add_subcommand("hint", "Show the in-game hint and the exact solution of a level");
  cmd->add_option("line", line_, "A level line, e.g. \"[[1,2,1,2],[2,1,2,1],[],[]]\"");
  cmd->add_option("--file", file_, "Take the level from this level file instead")->check(CLI::ExistingFile);
  cmd->add_option("--level", level_, "Level number within --file, from 1");
  return cmd;
}

int HintCommand::Run() const {
  std::string line = line_;
  if (!file_.empty()) {
    std::ifstream in(file_, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const auto lines = Level::SplitLevelLines(text.str());
    // level_ starts at 0, so --file without --level ends here instead of falling back to level 1.
    if (level_ < 1 || level_ > static_cast<int>(lines.size())) {
      std::cerr << "hint: " << file_.string() << " has levels 1 to " << lines.size() << ", not " << level_
                << "\n";
      return 2;
    }
    line = lines[static_cast<std::size_t>(level_ - 1)];
  }
  if (line.empty()) {
    std::cerr << "hint: give a level line or --file with --level\n";
    return 2;
  }
  if (auto bad = CatalogueValidator::CheckSyntax(line)) {
    std::cerr << "hint: malformed level line: " << *bad << "\n";
    return 2;
  }
  const Level level(line);
  if (auto illegal = CatalogueValidator::CheckBoard(level)) {
    std::cerr << "hint: not a legal board: " << *illegal << "\n";
    return 2;
  }
  std::cout << "board: " << line << "\n";

  // The hint search takes each tube as one integer, its colours pushed as digits in ballsMap
  // order, with the tube's limit at the same index of sizes. An empty tube stays 0.
  std::vector<int32_t> tubes, sizes;
  for (const auto& t : level.stackBalls) {
    int32_t packed = 0;
    for (BallColor b : t.ballsMap) packed = HexHelper::PushDigit(packed, static_cast<int32_t>(b));
    tubes.push_back(packed);
    sizes.push_back(t.stackLimit);
  }
  // A fresh level key, so nothing remembered from another board answers for this one.
  Solver::ClearBlackList();
  Solver hint(tubes, sizes, Solver::levelNumber() == 1 ? 2 : 1, Solver::Mode::Inline);
  const auto move = hint.firstMove();
  std::cout << "hint: " << (move ? move->ToString() : "none") << "\n";
  std::cout << "positions visited: " << hint.statesVisited() << "\n";

  const auto exact = ExactSolver().Solve(CatalogueValidator::ToTubes(level));
  std::cout << "exact: " << ExactSolver::OutcomeName(exact.outcome);
  if (exact.Solved()) {
    std::cout << ", " << exact.pours.size() << " pours:";
    // Pours hold tube indexes from 0 but print from 1, so a pour from 0 to 2 shows as 1->3.
    for (const auto& p : exact.pours) std::cout << " " << p.from + 1 << "->" << p.to + 1;
  }
  std::cout << " (" << exact.statesExpanded << " positions expanded)\n";
  return 0;
}
