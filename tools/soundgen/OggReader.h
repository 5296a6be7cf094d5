#pragma once

#include <string>

#include "tools/soundgen/AudioBuffer.h"

namespace soundgen {

// Decodes an Ogg Vorbis file back to samples, to check what a player will actually hear (the
// encoder can push peaks a little higher than the samples it was given).
class OggReader {
 public:
  // False with `error` set when the file is missing, not Vorbis, or not 44.1 kHz mono or stereo.
  static bool Read(const std::string& path, AudioBuffer& out, std::string& error);
};

}  // namespace soundgen
