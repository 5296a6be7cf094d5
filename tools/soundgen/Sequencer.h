#pragma once

#include "tools/soundgen/AudioBuffer.h"
#include "tools/soundgen/Song.h"

namespace soundgen {

// Renders a song: every note through its instrument, panned onto a dry bus and the two effect
// sends, then the echo and the hall added. A loop comes out exactly loopSeconds long with its tails
// wrapped onto its start; a one-shot keeps its full tail for the mastering stage to trim.
class Sequencer {
 public:
  static AudioBuffer Render(const Song& song);
};

}  // namespace soundgen
