#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tools/soundgen/Delay.h"
#include "tools/soundgen/Instrument.h"
#include "tools/soundgen/Note.h"
#include "tools/soundgen/Reverb.h"

namespace soundgen {

// One instrument's line in a piece: its notes and how it sits in the mix.
struct Part {
  std::string name;
  std::shared_ptr<const Instrument> instrument;
  std::vector<Note> notes;
  float gain = 1.0f;
  float pan = 0.0f;  // added to each note's own pan
  float reverbSend = 0.2f;
  float delaySend = 0.0f;
};

// A whole piece or effect as the sequencer renders it.
struct Song {
  std::string title;
  std::vector<Part> parts;
  // For music: the loop length. The rendered file is exactly this long and everything that rings
  // past its end is wrapped onto its start. Zero for a one-shot that simply ends when it is silent.
  double loopSeconds = 0.0;
  double tailSeconds = 6.0;  // room left for release and reverb tails before wrapping or trimming
  Reverb::Settings reverb;
  Delay::Settings delay;
  float delayToReverb = 0.3f;  // echoes bloom a little in the hall too
};

}  // namespace soundgen
