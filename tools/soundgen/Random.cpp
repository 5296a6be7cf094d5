/*
 * Advances a 64-bit counter and scrambles it into repeatable random numbers and seeds.
 */
#include "tools/soundgen/Random.h"

namespace soundgen {

std::uint64_t Random::NextBits() {
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

double Random::Next() {
  // Keeps 53 bits, a double's full precision, so the largest result stays below 1.
  return static_cast<double>(NextBits() >> 11) * 0x1.0p-53;
}

std::uint64_t Random::Hash(std::uint64_t a, std::uint64_t b) {
  Random r(a * 0xD6E8FEB86659FD93ULL ^ (b + 0x632BE59BD9B4E019ULL));
  return r.NextBits();
}

}  // namespace soundgen
