// ballsort-levels: the level authoring tools. Run from the repository root:
//   ballsort-levels generate --profile puzzle/tools/profiles/challenge.json --seed 1 --out /tmp/challenge
//   ballsort-levels sort --input /tmp/challenge/AllLevels.txt --bands /tmp/challenge/bands.json --output
//   x.txt ballsort-levels tables | validate | stats ballsort-levels hint "[[1,2,1,2],[2,1,2,1],[],[]]"
// puzzle/tools/make_catalogue.sh makes the whole catalogue.
#include <CLI/CLI.hpp>

#include "puzzle/tools/GenerateCommand.h"
#include "puzzle/tools/HintCommand.h"
#include "puzzle/tools/SortCommand.h"
#include "puzzle/tools/StatsCommand.h"
#include "puzzle/tools/TablesCommand.h"
#include "puzzle/tools/ValidateCommand.h"

int main(int argc, char** argv) {
  CLI::App app{"Ball-sort level tools: generate, sort, tables, validate, hint, stats"};
  app.require_subcommand(1);
  GenerateCommand generate;
  SortCommand sort;
  TablesCommand tables;
  ValidateCommand validate;
  HintCommand hint;
  StatsCommand stats;
  auto* generateCmd = generate.Register(app);
  auto* sortCmd = sort.Register(app);
  auto* tablesCmd = tables.Register(app);
  auto* validateCmd = validate.Register(app);
  auto* hintCmd = hint.Register(app);
  auto* statsCmd = stats.Register(app);
  // CLI11 reports a bad command line by exception; it prints the reason and the usage.
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e);
  }
  if (*generateCmd) return generate.Run();
  if (*sortCmd) return sort.Run();
  if (*tablesCmd) return tables.Run();
  if (*validateCmd) return validate.Run();
  if (*hintCmd) return hint.Run();
  if (*statsCmd) return stats.Run();
  return 2;
}
