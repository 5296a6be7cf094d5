/*
 * Mixes seeds and draws unbiased whole numbers from the 64-bit engine.
 */
#include "puzzle/tools/SeededRandom.h"

std::uint64_t SeededRandom::Mix(std::uint64_t x) {
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

// Mixing a before b joins in makes the order of the arguments matter.
std::uint64_t SeededRandom::Mix(std::uint64_t a, std::uint64_t b) {
  return Mix(Mix(a) ^ (b * 0x2545f4914f6cdd1dULL));
}

// Rejection keeps it exactly uniform without the standard library's distributions, whose output
// differs between implementations.
std::size_t SeededRandom::Index(std::size_t count) {
  const std::uint64_t n = count;
  // The limit is a multiple of n, so each remainder is equally likely below it.
  const std::uint64_t limit = UINT64_MAX - UINT64_MAX % n;
  std::uint64_t x;
  do x = engine_();
  while (x >= limit);
  return static_cast<std::size_t>(x % n);
}

// Needs lo <= hi; Between(3, 5) adds 0, 1 or 2 to 3.
int SeededRandom::Between(int lo, int hi) {
  return lo + static_cast<int>(Index(static_cast<std::size_t>(hi - lo + 1)));
}
