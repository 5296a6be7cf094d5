#pragma once

#include <cstdint>

namespace soundgen {

// A small seeded generator (SplitMix64). Every sound is made from fixed seeds, never from the clock,
// so running the generator twice writes the same bytes.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}

  std::uint64_t NextBits();
  // Uniform in [0, 1).
  double Next();
  // Uniform in [lo, hi).
  double Range(double lo, double hi) { return lo + (hi - lo) * Next(); }
  // White noise in [-1, 1).
  float Noise() { return static_cast<float>(2.0 * Next() - 1.0); }

  // Mixes several values into one seed, so each note can have its own stream that does not depend on
  // the order in which notes are rendered.
  static std::uint64_t Hash(std::uint64_t a, std::uint64_t b);

 private:
  std::uint64_t state_;
};

}  // namespace soundgen
