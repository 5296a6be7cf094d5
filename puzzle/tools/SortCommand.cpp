/*
 * Feeds the master list and the band definitions to the GenerateLevels sorter. Run loads the bands
 * through LoadBands first, then reads the whole master list into memory, and starts the sorter
 * only when both are there. Unusable input returns 2, and a sorter that reports failure returns 1.
 */
#include "puzzle/tools/SortCommand.h"

#include <CLI/CLI.hpp>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "puzzle/GenerateLevels.h"

CLI::App* SortCommand::Register(CLI::App& app) {
  auto* cmd = app.add_subcommand(
      "sort", "Append the master list's levels, sorted by difficulty bands, to a level file");
  cmd->add_option("--input", input_, "The master list, one level a line (default AllLevels.txt)")
      ->check(CLI::ExistingFile);
  cmd->add_option("--bands", bands_, "Band definitions (JSON array of bands)")
      ->required()
      ->check(CLI::ExistingFile);
  cmd->add_option("--output", output_,
                  "File the levels are appended to (default Assets/Resources/LevelsTest.txt)");
  cmd->add_option("--seed", seed_, "Seed of the random draws");
  return cmd;
}

// All or nothing: the first faulty band ends the loading, and the bands read before it are
// dropped. Messages count bands from 1, so index 0 is reported as band 1. An empty array is
// accepted and gives an empty list.
std::optional<std::vector<Hardness>> SortCommand::LoadBands(const std::filesystem::path& file,
                                                            std::string& error) {
  std::ifstream in(file);
  // A file that cannot be opened also parses to a discarded value, so it gets the same message as
  // broken JSON.
  const nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
  if (j.is_discarded() || !j.is_array()) {
    error = file.string() + ": expected a JSON array of bands";
    return std::nullopt;
  }
  std::vector<Hardness> bands;
  for (std::size_t i = 0; i < j.size(); ++i) {
    const auto& b = j[i];
    // The order of the tests matters: b is const, and indexing a const json value by key is only
    // valid on an object that has the key.
    auto isInt = [&](const char* key) {
      return b.is_object() && b.contains(key) && b[key].is_number_integer();
    };
    if (!isInt("HardnessLevel") || !isInt("LevelsStartIndex") || !isInt("LevelsCount") ||
        !isInt("LevelsShouldGenerated")) {
      error = file.string() + ": band " + std::to_string(i + 1) +
              " needs whole numbers HardnessLevel, LevelsStartIndex, LevelsCount and LevelsShouldGenerated";
      return std::nullopt;
    }
    Hardness h;
    h.HardnessLevel = b["HardnessLevel"].get<int>();
    h.LevelsStartIndex = b["LevelsStartIndex"].get<int>();
    h.LevelsCount = b["LevelsCount"].get<int>();
    h.LevelsShouldGenerated = b["LevelsShouldGenerated"].get<int>();
    // The two optional fields keep the defaults of Hardness when their key is absent, but a key
    // that is present must have the right type. An empty BreakLevels list passes.
    if (b.contains("BreakLevels")) {
      const auto& breaks = b["BreakLevels"];
      if (!breaks.is_array() ||
          !std::all_of(breaks.begin(), breaks.end(), [](const auto& x) { return x.is_number_integer(); })) {
        error =
            file.string() + ": band " + std::to_string(i + 1) + ": BreakLevels must be a list of band keys";
        return std::nullopt;
      }
      for (const auto& x : breaks) h.BreakLevels.push_back(x.template get<int>());
    }
    if (b.contains("IsRandomGeneration")) {
      if (!b["IsRandomGeneration"].is_boolean()) {
        error =
            file.string() + ": band " + std::to_string(i + 1) + ": IsRandomGeneration must be true or false";
        return std::nullopt;
      }
      h.IsRandomGeneration = b["IsRandomGeneration"].get<bool>();
    }
    bands.push_back(std::move(h));
  }
  return bands;
}

int SortCommand::Run() const {
  std::string error;
  auto bands = LoadBands(bands_, error);
  if (!bands) {
    std::cerr << "sort: " << error << "\n";
    return 2;
  }
  std::ifstream in(input_, std::ios::binary);
  if (!in) {
    std::cerr << "sort: cannot read " << input_.string() << "\n";
    return 2;
  }
  std::stringstream text;
  text << in.rdbuf();
  GenerateLevels sorter;
  sorter.hardnesses = std::move(*bands);
  sorter.seed = seed_;
  // The output path is a static member shared by all Hardness objects, not a setting of the
  // sorter, so it is set before Start runs.
  Hardness::outputPath = output_.string();
  if (!sorter.Start(text.str())) {
    std::cerr << "sort: nothing more was written to " << output_.string() << " (see the lines above)\n";
    return 1;
  }
  return 0;
}
