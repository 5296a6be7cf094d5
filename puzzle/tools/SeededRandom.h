#pragma once

// A random source that gives the same numbers on every platform and standard library, so that the
// level files come out byte for byte the same from the same seed.
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

class SeededRandom {
 public:
  explicit SeededRandom(std::uint64_t seed) : engine_(Mix(seed)) {}

  // Numbers folded into one well-spread seed.
  static std::uint64_t Mix(std::uint64_t x);
  static std::uint64_t Mix(std::uint64_t a, std::uint64_t b);

  // Uniform in [0, count); count must be above 0.
  std::size_t Index(std::size_t count);
  // Uniform in [lo, hi].
  int Between(int lo, int hi);

  template <class T>
  void Shuffle(std::vector<T>& v) {
    for (std::size_t i = v.size(); i > 1; --i) std::swap(v[i - 1], v[Index(i)]);
  }

 private:
  std::mt19937_64 engine_;
};
