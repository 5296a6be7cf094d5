#pragma once

#include <cstddef>
#include <vector>

namespace soundgen {

// Every file the generator writes uses this rate.
inline constexpr int kSampleRate = 44100;

// A stereo block of float samples at kSampleRate, the unit every stage of the generator passes on.
class AudioBuffer {
 public:
  AudioBuffer() = default;
  explicit AudioBuffer(std::size_t frames) : left_(frames, 0.0f), right_(frames, 0.0f) {}

  static AudioBuffer OfSeconds(double seconds);

  std::size_t Frames() const { return left_.size(); }
  double Seconds() const { return static_cast<double>(Frames()) / kSampleRate; }
  bool Empty() const { return left_.empty(); }

  std::vector<float>& Left() { return left_; }
  std::vector<float>& Right() { return right_; }
  const std::vector<float>& Left() const { return left_; }
  const std::vector<float>& Right() const { return right_; }
  std::vector<float>& Channel(int c) { return c == 0 ? left_ : right_; }
  const std::vector<float>& Channel(int c) const { return c == 0 ? left_ : right_; }

  // Grows (with silence) or cuts the buffer to the given number of frames.
  void Resize(std::size_t frames);

  // Adds a mono signal starting at `frame`, spread by an equal-power pan (-1 left .. 1 right).
  // Samples that would fall past the end grow the buffer.
  void MixMono(const std::vector<float>& mono, std::size_t frame, float gain, float pan);

  // Adds another stereo buffer starting at `frame`, growing this one when needed.
  void Mix(const AudioBuffer& other, std::size_t frame, float gain);

  void Scale(float gain);

  // Wraps everything past `frames` back onto the start and cuts the buffer to `frames`: a loop
  // then sounds as it does when it repeats, the tails of its last notes ringing into its first.
  void FoldInto(std::size_t frames);

  // Short raised-cosine fades at the edges, so a one-shot starts and stops without a click.
  void FadeEdges(double fadeInSeconds, double fadeOutSeconds);

  // Drops the quiet end: everything after the last sample louder than `threshold`, plus `keepSeconds`.
  void TrimTail(float threshold, double keepSeconds);

 private:
  std::vector<float> left_;
  std::vector<float> right_;
};

}  // namespace soundgen
