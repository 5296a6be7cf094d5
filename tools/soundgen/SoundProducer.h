#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "tools/soundgen/LoudnessMeter.h"
#include "tools/soundgen/SoundDesign.h"

namespace soundgen {

// Makes one asset from its design: render, master, encode, write, then decode the written file and
// measure what a player will hear, and list anything that fails the house checks.
class SoundProducer {
 public:
  struct Result {
    bool written = false;
    std::string error;  // why nothing was written
    std::string file;   // name inside the output folder
    std::size_t frames = 0;
    std::size_t bytes = 0;
    LoudnessMeter::Report measured;  // of the decoded file
    std::vector<std::string> problems;
  };

  static Result Produce(const SoundDesign& design, const std::string& folder);

  // The mastered samples of a design, before encoding.
  static AudioBuffer Master(const SoundDesign& design);

  // The encoded file's bytes for a design, exactly as Produce writes them.
  static std::vector<std::uint8_t> Encode(const SoundDesign& design, std::string& error);

  // Problems of a decoded sound against its design: clipping, DC, loudness off target, edges that
  // would click, a loop seam that jumps, a length out of range.
  static std::vector<std::string> Check(const SoundDesign& design, const LoudnessMeter::Report& r);

  // Decoded samples of a written file, measured; false when it cannot be read.
  static bool Inspect(const std::string& path, std::size_t& frames, LoudnessMeter::Report& r,
                      std::string& error);
};

}  // namespace soundgen
