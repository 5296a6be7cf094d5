/*
 * Runs CatalogueValidator over the level files and turns its reports into printed summaries and an
 * exit code.
 */
#include "puzzle/tools/ValidateCommand.h"

#include <CLI/CLI.hpp>
#include <iostream>

#include "puzzle/MovesLimitTables.h"

// The tables are compiled in from the header that the tables command writes, so a new header
// counts only after a rebuild.
std::vector<CatalogueValidator::PathInput> ValidateCommand::GamePaths() {
  return {
      {"Levels", "Challenge", movesLimitChallange}, {"classic", "Classic", movesLimitClassic},
      {"casual", "Casual", movesLimitCasual},       {"epic", "Epic", movesLimitEpic},
      {"basic", "Basic", movesLimitBasic},
  };
}

CLI::App* ValidateCommand::Register(CLI::App& app) {
  auto* cmd =
      app.add_subcommand("validate", "Check every level of the five level files and their move limits");
  cmd->add_option("--levels", levels_, "Folder of the level files (default assets/levels)");
  cmd->add_option("--threads", threads_, "Worker threads (0: one per core)");
  cmd->add_option("--budget", budget_, "Positions the exact solver may keep per level");
  return cmd;
}

int ValidateCommand::Run() const {
  CatalogueValidator validator;
  validator.threads = threads_;
  validator.limits.maxStates = budget_;
  bool ok = true;
  for (const auto& report : validator.Validate(levels_, GamePaths())) {
    std::cout << report.Summary() << "\n";
    // A failed path does not end the loop, so the summaries of the later paths are printed as
    // well.
    ok = ok && report.ok();
  }
  std::cout << (ok ? "validate: every path passed\n" : "validate: FAILED\n");
  return ok ? 0 : 1;
}
