/*
 * Maps MIDI numbers to hertz: 81 gives 880, 57 gives 220.
 */
#include "tools/soundgen/Note.h"

#include <cmath>

namespace soundgen {

double Note::FrequencyOf(double midi) {
  return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0);
}

}  // namespace soundgen
