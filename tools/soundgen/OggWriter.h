#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/soundgen/AudioBuffer.h"

namespace soundgen {

// Encodes a buffer as Ogg Vorbis (quality-based VBR). The stream serial number is derived from the
// title instead of a random value, so the same samples always give the same file.
class OggWriter {
 public:
  struct Settings {
    float quality = 0.4f;  // Vorbis quality, -0.1 .. 1.0
    std::string title;
    std::vector<std::pair<std::string, std::string>> comments;
  };

  // Encoded bytes of the whole file, or an empty vector (and `error` set) when encoding fails.
  static std::vector<std::uint8_t> Encode(const AudioBuffer& buffer, const Settings& settings,
                                          std::string& error);

  // Writes bytes to `path` atomically enough for a tool: a temporary file renamed over the target.
  static bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string& error);
};

}  // namespace soundgen
