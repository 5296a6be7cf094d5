#pragma once

// One difficulty band of the level sorter and the level pools of every band.
//   Hardness band;  band.HardnessLevel = 2;  band.LevelsStartIndex = 40;  band.LevelsCount = 30;
//   band.LevelsShouldGenerated = 20;  band.BreakLevels = {1};
//   Hardness::FillLevelsMapping(masterList, band);   // pools the band's 30 levels under key 2
//   Hardness::WriteLevelsInFile(band);               // appends 10 band levels with 10 breaks between
// The pools are shared by all bands of a run: a break level drawn once is gone from its pool.
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

class Hardness {
 public:
  int HardnessLevel = 0;            // key of the band
  int LevelsStartIndex = 0;         // index of the band's first level in the master list
  int LevelsCount = 0;              // number of levels in the band
  int LevelsShouldGenerated = 0;    // number of levels to produce for the band
  std::vector<int> BreakLevels;     // keys of the bands that supply break levels
  bool IsRandomGeneration = false;  // draw only from the break bands, at random

  // The level pool of each band.
  static std::map<int, std::vector<std::string>> Levels;
  // The file the bands are appended to.
  static std::string outputPath;

  // Pools the band's levels of the master list under its key. Refuses (false, with a log line) a key
  // that is already pooled and a range outside the master list.
  static bool FillLevelsMapping(const std::vector<std::string>& levels, const Hardness& hardness);
  // Removes and returns a random level of the pool; "" with "No levels exist in this layer" in the
  // log when the pool is empty.
  static std::string GetRandomLevel(std::vector<std::string>& levels);
  // Produces the band's sequence and appends it to `outputPath`. False (with a log line) when the
  // file cannot be written.
  static bool WriteLevelsInFile(const Hardness& hardness);
  // The band's sequence without writing it.
  static std::vector<std::string> BuildSequence(const Hardness& hardness);

  // Starts the random draws again from `seed`; the same seed and bands give the same files.
  static void SeedRandom(std::uint64_t seed);
  // Forgets every pool (a new run).
  static void ClearLevels();

 private:
  static std::mt19937_64 random;
  static std::size_t RandomIndex(std::size_t count);
};
