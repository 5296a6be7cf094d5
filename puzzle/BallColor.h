#pragma once

// The colour of one ball. Level lines write colours as these numbers and the solver packs them into
// 4-bit digits, so the values are fixed. Values 12 and 13 can come out of a level line (13 is where
// the parser clamps) and have no colour name of their own.
enum class BallColor : int {
  None = 0,
  Green = 1,
  Blue = 2,
  Yellow = 3,
  Magenta = 4,
  Orange = 5,
  Gray = 6,
  LightBlue = 7,
  LightPink = 8,
  Black = 9,
  White = 10,
  LightYellow = 11,
  Count = 12,
};
