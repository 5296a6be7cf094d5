/*
 * Runs two circular delay lines that feed each other, so an echo alternates between left and
 * right. An input sample is heard on the left after dl frames, on the right after dl + dr, then on
 * the left again, scaled by the feedback at each crossing and filtered on each write.
 */
#include "tools/soundgen/Delay.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "tools/soundgen/Biquad.h"

namespace soundgen {

AudioBuffer Delay::Process(const AudioBuffer& send) const {
  const std::size_t n = send.Frames();
  AudioBuffer wet(n);
  // At least one frame, so that the line has a slot to read even for a zero time.
  const auto dl = std::max<std::size_t>(1, static_cast<std::size_t>(settings_.leftSeconds * kSampleRate));
  const auto dr = std::max<std::size_t>(1, static_cast<std::size_t>(settings_.rightSeconds * kSampleRate));
  std::vector<double> lineL(dl, 0.0), lineR(dr, 0.0);
  std::size_t pl = 0, pr = 0;
  Biquad toneL = Biquad::LowPass(settings_.toneCutoff, 0.6);
  Biquad toneR = Biquad::LowPass(settings_.toneCutoff, 0.6);
  Biquad cutL = Biquad::HighPass(250.0, 0.6);
  Biquad cutR = Biquad::HighPass(250.0, 0.6);
  for (std::size_t i = 0; i < n; ++i) {
    // Read before the slot is overwritten below: it holds what was written one full line length
    // ago.
    const double outL = lineL[pl];
    const double outR = lineR[pr];
    const double mono = 0.5 * (send.Left()[i] + send.Right()[i]);
    // The input enters on the left; the right line is fed only by the left's repeats.
    lineL[pl] = toneL.Process(cutL.Process(mono + outR * settings_.feedback));
    lineR[pr] = toneR.Process(cutR.Process(outL * settings_.feedback));
    wet.Left()[i] = static_cast<float>(outL);
    wet.Right()[i] = static_cast<float>(outR);
    if (++pl == dl) pl = 0;
    if (++pr == dr) pr = 0;
  }
  return wet;
}

}  // namespace soundgen
