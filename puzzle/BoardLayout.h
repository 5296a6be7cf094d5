#pragma once

// What every position of one hint search shares: the tube capacities and what follows from them
// (which tubes count as standard, where the other tubes sit in the canonical sequence), and the
// arithmetic that State and the look-ahead's compact positions must agree on to the bit: the hash
// code of a tube, the heuristic value of a set of run lengths, and equality of two positions.
//   BoardLayout layout({4, 4, 5});
//   uint64_t code = layout.StartCode(); for (t : tubes) code += BoardLayout::TubeCode(t);
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class BoardLayout {
 public:
  // Top-run lengths a packed tube can have: 0 to 8 (eight digits is the most a tube can show).
  static constexpr size_t kRuns = 9;

  explicit BoardLayout(std::vector<int32_t> tubeSizes);

  size_t Count() const { return sizes.size(); }

  // A 64-bit mix of one packed tube: a multiply by the golden ratio, whose high bits are folded onto
  // the low ones so that table slots (taken from the low bits) see all of it. One-to-one, so single
  // tubes never collide. A position's code is StartCode() plus the mixes of its tubes, so it
  // ignores tube order and a pour changes it by the mixes of two tubes; codes only sort positions
  // into slots, equal codes are always confirmed on the tubes.
  static uint64_t TubeCode(int32_t tube) {
    const uint64_t x = (static_cast<uint32_t>(tube) + 1) * 0x9E3779B97F4A7C15ull;
    return x ^ (x >> 29);
  }
  uint64_t StartCode() const;

  // The value of a position from how many standard tubes have each top-run length
  // (`countOf(length)`, for lengths up to `topRun`: no standard tube has a longer run) and the top
  // run of each tube (`runOf(i)`, read only for tubes of another capacity): the decimal number of
  // the standard runs longest first, then the other tubes' runs in tube order, wrapping in 64 bits.
  template <class CountOf, class RunOf>
  [[gnu::always_inline]] inline int64_t ValueOfRuns(CountOf countOf, RunOf runOf,
                                                    size_t topRun = kRuns - 1) const;

  // The canonical tube sequence of `tubes`: standard tubes sorted ascending, then the others from
  // the last index down. `out` has room for Count() values.
  void Canonical(const int32_t* tubes, int32_t* out) const;
  // Same canonical sequence, without building it.
  bool SamePosition(const int32_t* a, const int32_t* b) const;

  std::vector<int32_t> sizes;
  int32_t standard = 0;            // tube 0's capacity
  uint32_t standardCount = 0;      // tubes of that capacity
  std::vector<int32_t> otherSlot;  // canonical slot of each other tube, -1 for standard ones
  std::vector<int32_t> others;     // the tubes of another capacity, in tube order
  std::vector<uint64_t> sameSize;  // per tube (up to 64): the tubes of its capacity as bits
  bool uniform = true;             // every tube has the standard capacity

 private:
  // 10^k and the repunit 11...1 (k ones), modulo 2^64: appending k equal digits d to a number v
  // gives v * 10^k + d * repunit(k), wrapping exactly as appending them one at a time would.
  struct Decimal {
    std::array<uint64_t, 65> power{};
    std::array<uint64_t, 65> repunit{};
    Decimal();
  };
  static const Decimal kDecimal;
  static uint64_t AppendDigits(uint64_t value, uint64_t digit, size_t count);
  // Appends the runs from `Digit` down to 0 that are at most `topRun` (counts below the table's end).
  template <size_t Digit, class CountOf>
  [[gnu::always_inline]] static uint64_t AppendRuns(uint64_t value, CountOf& countOf, size_t topRun) {
    if (Digit <= topRun) {
      const auto times = static_cast<size_t>(countOf(Digit));
      value = value * kDecimal.power[times] + Digit * kDecimal.repunit[times];
    }
    if constexpr (Digit > 0) {
      return AppendRuns<Digit - 1>(value, countOf, topRun);
    } else {
      return value;
    }
  }
};

template <class CountOf, class RunOf>
inline int64_t BoardLayout::ValueOfRuns(CountOf countOf, RunOf runOf, size_t topRun) const {
  // Unsigned, so that more than 19 tubes wrap instead of overflowing.
  uint64_t value = 0;
  if (standardCount < kDecimal.power.size()) {
    // No count can reach the table's end, and appending no digits is the identity (10^0 = 1 and an
    // empty repunit), so every digit is appended without a branch of its own; the digits are
    // unrolled, each a constant, and only the board's top run decides where to begin.
    value = AppendRuns<kRuns - 1>(value, countOf, topRun);
  } else {
    for (size_t digit = topRun + 1; digit-- > 0;) {
      const auto times = static_cast<size_t>(countOf(digit));
      if (times != 0) value = AppendDigits(value, digit, times);
    }
  }
  for (const int32_t i : others) value = value * 10 + static_cast<uint64_t>(runOf(static_cast<size_t>(i)));
  return static_cast<int64_t>(value);
}
