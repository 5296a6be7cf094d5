/*
 * Holds the sample arithmetic for a stereo pair of float vectors that are resized together, so
 * both sides keep one length. Mixing adds to what is already there and grows the buffer first, so
 * sounds can be layered in any order. Folding, fading and trimming work in place on whatever
 * length the buffer has by then.
 */
#include "tools/soundgen/AudioBuffer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace soundgen {

AudioBuffer AudioBuffer::OfSeconds(double seconds) {
  return AudioBuffer(static_cast<std::size_t>(std::llround(std::max(0.0, seconds) * kSampleRate)));
}

void AudioBuffer::Resize(std::size_t frames) {
  left_.resize(frames, 0.0f);
  right_.resize(frames, 0.0f);
}

void AudioBuffer::MixMono(const std::vector<float>& mono, std::size_t frame, float gain, float pan) {
  if (mono.empty()) return;
  if (frame + mono.size() > Frames()) Resize(frame + mono.size());
  // Pan -1 to 1 becomes an angle from 0 to a quarter turn; the squares of cosine and sine add to
  // 1, which keeps the power even. At pan 0 each side gets about 0.707 of the gain.
  const double angle = (std::clamp(pan, -1.0f, 1.0f) + 1.0) * std::numbers::pi / 4.0;
  const float gl = gain * static_cast<float>(std::cos(angle));
  const float gr = gain * static_cast<float>(std::sin(angle));
  for (std::size_t i = 0; i < mono.size(); ++i) {
    left_[frame + i] += mono[i] * gl;
    right_[frame + i] += mono[i] * gr;
  }
}

void AudioBuffer::Mix(const AudioBuffer& other, std::size_t frame, float gain) {
  if (other.Empty()) return;
  if (frame + other.Frames() > Frames()) Resize(frame + other.Frames());
  for (std::size_t i = 0; i < other.Frames(); ++i) {
    left_[frame + i] += other.left_[i] * gain;
    right_[frame + i] += other.right_[i] * gain;
  }
}

void AudioBuffer::Scale(float gain) {
  for (float& s : left_) s *= gain;
  for (float& s : right_) s *= gain;
}

void AudioBuffer::FoldInto(std::size_t frames) {
  if (frames == 0) {
    Resize(0);
    return;
  }
  // A tail longer than the loop wraps more than once: with 100 frames, samples 100, 200 and 205
  // land on 0, 0 and 5. A shorter buffer skips this and is padded with silence.
  for (std::size_t i = frames; i < Frames(); ++i) {
    left_[i % frames] += left_[i];
    right_[i % frames] += right_[i];
  }
  Resize(frames);
}

void AudioBuffer::FadeEdges(double fadeInSeconds, double fadeOutSeconds) {
  const std::size_t n = Frames();
  const auto fadeIn = std::min(n, static_cast<std::size_t>(fadeInSeconds * kSampleRate));
  const auto fadeOut = std::min(n, static_cast<std::size_t>(fadeOutSeconds * kSampleRate));
  for (std::size_t i = 0; i < fadeIn; ++i) {
    const float g = static_cast<float>(0.5 - 0.5 * std::cos(std::numbers::pi * i / fadeIn));
    left_[i] *= g;
    right_[i] *= g;
  }
  for (std::size_t i = 0; i < fadeOut; ++i) {
    // The very last sample reaches zero exactly.
    const float g = static_cast<float>(0.5 - 0.5 * std::cos(std::numbers::pi * i / fadeOut));
    left_[n - 1 - i] *= g;
    right_[n - 1 - i] *= g;
  }
}

void AudioBuffer::TrimTail(float threshold, double keepSeconds) {
  // Stays 0 when nothing passes the threshold, so a silent buffer still keeps its first frame plus
  // the kept time. The minimum below stops the buffer from growing.
  std::size_t last = 0;
  for (std::size_t i = 0; i < Frames(); ++i) {
    if (std::fabs(left_[i]) > threshold || std::fabs(right_[i]) > threshold) last = i;
  }
  const auto keep = static_cast<std::size_t>(keepSeconds * kSampleRate);
  Resize(std::min(Frames(), last + 1 + keep));
}

}  // namespace soundgen
