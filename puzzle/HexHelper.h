#pragma once

// Operations on a packed tube: one 32-bit integer, one 4-bit digit per ball holding its BallColor,
// the top ball in the lowest digit, 0 for an empty tube. A packed tube holds at most 7 balls.
//   int32_t t = HexHelper::PushDigit(HexHelper::PushDigit(0, 2), 3);  // Blue at the bottom, Yellow on top
//   HexHelper::GetLastDigit(t) == 3; HexHelper::GetLength(t) == 2; HexHelper::GetDigit(t, 0) == 2
// Everything is constexpr and inline because the solver calls these in its innermost loops.
#include <bit>
#include <cstdint>

class HexHelper {
 public:
  HexHelper() = delete;

  // The tube with a ball of colour `digit` put on top.
  static constexpr int32_t PushDigit(int32_t tube, int32_t digit) {
    // Shifted as unsigned so an over-full tube wraps instead of overflowing a signed value.
    return static_cast<int32_t>((static_cast<uint32_t>(tube) << 4) | static_cast<uint32_t>(digit));
  }

  // The tube without its top ball (arithmetic shift).
  static constexpr int32_t PopDigit(int32_t tube) { return tube >> 4; }

  // The colour of the top ball, 0 for an empty tube.
  static constexpr int32_t GetLastDigit(int32_t tube) { return tube & 15; }

  // The number of balls: the smallest n >= 1 with 16^n >= tube, and 0 for an empty tube. This is
  // the probe loop of the original tool written with a bit count; the probe is wide enough that a
  // value of eight digits ends the count instead of looping.
  static constexpr int32_t GetLength(int32_t tube) {
    if (tube == 0) return 0;
    if (tube < 16) return 1;  // also the answer for a negative value: the probe never runs
    const uint32_t u = static_cast<uint32_t>(tube);
    const int32_t digits = (std::bit_width(u) + 3) / 4;
    // An exact power of 16 stops the probe one digit early.
    const bool powerOf16 = (u & (u - 1)) == 0 && (std::countr_zero(u) % 4 == 0);
    return powerOf16 ? digits - 1 : digits;
  }

  // The colour of the ball at `index` counted from the bottom (0 is the bottom ball). `index` must
  // be below the length.
  static constexpr int32_t GetDigit(int32_t tube, int32_t index) {
    return (tube >> (4 * (GetLength(tube) - index - 1))) & 15;
  }

  // The number of balls in the top run of one colour: the first digit above the top that differs
  // from it, found with one XOR against the top colour repeated, and never more than the length.
  static constexpr int32_t GetSameColorLength(int32_t tube) {
    return GetSameColorLength(tube, GetLength(tube));
  }
  // The same for a tube whose length (0 to 8) is known, without measuring it.
  static constexpr int32_t GetSameColorLength(int32_t tube, int32_t length) {
    const uint32_t top = static_cast<uint32_t>(tube) & 15u;
    const uint64_t differences = static_cast<uint32_t>(tube) ^ (top * 0x11111111u);
    return std::countr_zero(differences | (uint64_t{1} << (4 * length))) / 4;
  }

  // `count` balls of colour `digit` as a packed block (eight at most).
  static constexpr int32_t Block(int32_t digit, int32_t count) {
    if (count <= 0) return 0;
    if (count >= 8) return static_cast<int32_t>(static_cast<uint32_t>(digit) * 0x11111111u);
    return static_cast<int32_t>(static_cast<uint32_t>(digit) * (0x11111111u >> (32 - 4 * count)));
  }

  // A pour of the top run of `source` (`run` balls) onto `destination`, which has room for `room`
  // more: as many balls move as both allow, one colour, so the pour is two shifts.
  struct Poured {
    int32_t source;
    int32_t destination;
    int32_t moved;
  };
  static constexpr Poured Pour(int32_t source, int32_t destination, int32_t run, int32_t room) {
    const int32_t moved = run < room ? run : room;
    // Widened so that even a tube of eight balls shifts without overflowing.
    return {static_cast<int32_t>(static_cast<int64_t>(source) >> (4 * moved)),
            static_cast<int32_t>((static_cast<uint64_t>(static_cast<uint32_t>(destination)) << (4 * moved)) |
                                 static_cast<uint32_t>(Block(GetLastDigit(source), moved))),
            moved};
  }

  // True when every ball has the same colour; true for an empty tube.
  static constexpr bool CheckTubeElementsTheSameDigits(int32_t tube) {
    return GetLength(tube) == GetSameColorLength(tube);
  }
};
