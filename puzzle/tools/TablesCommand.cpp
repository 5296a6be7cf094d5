/*
 * Solves the levels of each path and writes their move limits as constexpr arrays. For each table
 * Run loads the profile, reads the level file it names, finds the shortest solutions in parallel
 * and turns them into entries in level order. The header grows in memory and reaches the disk only
 * after all tables have passed, so a failed check leaves an existing header as it was.
 */
#include "puzzle/tools/TablesCommand.h"

#include <CLI/CLI.hpp>
#include <atomic>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "puzzle/CatalogueValidator.h"
#include "puzzle/Level.h"
#include "puzzle/tools/PathProfile.h"

namespace {

// The size is both the number of levels the file must hold and the length of the generated
// std::array.
struct TableInfo {
  const char* profile;
  const char* name;
  int size;
};

// The tables the settings code reads, in path order, and the size each must have.
constexpr TableInfo kTables[] = {
    {"challenge.json", "movesLimitChallange", 1001}, {"classic.json", "movesLimitClassic", 1001},
    {"casual.json", "movesLimitCasual", 1001},       {"epic.json", "movesLimitEpic", 1001},
    {"basic.json", "movesLimitBasic", 521},
};

}  // namespace

CLI::App* TablesCommand::Register(CLI::App& app) {
  auto* cmd = app.add_subcommand("tables", "Write the move-limit tables of the five paths as a C++ header");
  cmd->add_option("--levels", levels_, "Folder of the level files (default assets/levels)");
  cmd->add_option("--profiles", profiles_, "Folder of the path profiles (default puzzle/tools/profiles)");
  cmd->add_option("--output", output_, "Header to write (default puzzle/MovesLimitTables.h)");
  cmd->add_option("--threads", threads_, "Worker threads (0: one per core)");
  return cmd;
}

int TablesCommand::Run() const {
  std::ostringstream header;
  header << "#pragma once\n\n"
         << "// Move limits of every level of each path, in level order: the level's shortest solution plus\n"
         << "// some room, within the path's range. Made with the level files by `ballsort-levels tables`\n"
         << "// (puzzle/tools/make_catalogue.sh); edit the profiles, not this file.\n"
         << "#include <array>\n";
  bool ok = true;
  for (const auto& table : kTables) {
    std::string error;
    const auto profile = PathProfile::Load(profiles_ / table.profile, error);
    if (!profile) {
      std::cerr << "tables: " << error << "\n";
      return 2;
    }
    const auto file = levels_ / (profile->resource + ".txt");
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      std::cerr << "tables: cannot read " << file.string() << "\n";
      return 2;
    }
    std::stringstream text;
    text << in.rdbuf();
    const auto lines = Level::SplitLevelLines(text.str());
    // Has to match exactly: too many entries would not compile, and too few would leave the rest
    // of the std::array at 0 without an error.
    if (static_cast<int>(lines.size()) != table.size) {
      std::cerr << "tables: " << file.string() << " holds " << lines.size() << " levels; its table needs "
                << table.size << "\n";
      return 1;
    }
    // -1 marks a level that is illegal or was not solved. 0 cannot serve as the mark, because it
    // is the length of a solution for a board that is already sorted.
    std::vector<int> pours(lines.size(), -1);
    std::atomic<std::size_t> next{0};
    auto work = [&] {
      // Each index goes to one thread, which writes only that element of pours, so no lock is
      // needed. The results are read after the joins.
      for (std::size_t i; (i = next.fetch_add(1)) < lines.size();) {
        const Level level(lines[i]);
        if (CatalogueValidator::CheckBoard(level)) continue;
        const auto r = ExactSolver().Solve(CatalogueValidator::ToTubes(level));
        if (r.Solved()) pours[i] = static_cast<int>(r.pours.size());
      }
    };
    const int workers =
        threads_ > 0 ? threads_ : std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    std::vector<std::thread> pool;
    for (int t = 1; t < workers; ++t) pool.emplace_back(work);
    work();
    for (auto& t : pool) t.join();

    std::vector<int> entries;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (pours[i] < 0) {
        std::cerr << "tables: " << file.string() << " level " << i + 1 << " is not a solvable legal board\n";
        // The loop goes on so that one run reports all the bad levels of the file. The skipped
        // entry shifts those after it, which does no harm because ok is now false and the header
        // is not written.
        ok = false;
        continue;
      }
      int entry = profile->MoveLimitFor(pours[i]);
      if (i < profile->firstEntries.size()) entry = profile->firstEntries[i];
      // This can happen in two ways: a fixed first entry is too small, such as 8 for a level that
      // takes 10 pours, or MoveLimitFor cut the limit down to movesMax.
      if (entry < pours[i]) {
        std::cerr << "tables: " << file.string() << " level " << i + 1 << " needs " << pours[i]
                  << " pours, more than its limit " << entry << "\n";
        ok = false;
      }
      entries.push_back(entry);
    }
    header << "\ninline constexpr std::array<int, " << table.size << "> " << table.name << "{";
    for (std::size_t i = 0; i < entries.size(); ++i) header << (i ? ", " : "") << entries[i];
    header << "};\n";
  }
  if (!ok) return 1;
  std::ofstream out(output_, std::ios::binary);
  out << header.str();
  // Closing flushes the buffer, so a write that fails only at that point still shows in the test
  // below.
  out.close();
  if (!out) {
    std::cerr << "tables: cannot write " << output_.string() << "\n";
    return 1;
  }
  std::cout << "tables: wrote " << output_.string() << "\n";
  return 0;
}
