/*
 * Converts a note's timing into a frame count, and a moment in time into a vibrato pitch factor.
 */
#include "tools/soundgen/Instrument.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "tools/soundgen/AudioBuffer.h"

namespace soundgen {

std::size_t Instrument::FramesFor(const Note& note, double release) {
  const double seconds = std::max(0.0, note.gate) + std::max(0.0, release);
  return std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil(seconds * kSampleRate)));
}

double Instrument::Vibrato(double t, double rate, double depthCents, double delay) {
  if (rate <= 0.0 || depthCents <= 0.0) return 1.0;
  // With a delay of 0.4 the depth stays zero until 0.2 s and is full from 0.6 s.
  const double fadeIn = delay > 0.0 ? std::clamp((t - delay * 0.5) / delay, 0.0, 1.0) : 1.0;
  const double cents = depthCents * fadeIn * std::sin(2.0 * std::numbers::pi * rate * t);
  return std::pow(2.0, cents / 1200.0);
}

}  // namespace soundgen
