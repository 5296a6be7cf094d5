#pragma once

// The celebration a tube plays when it is filled or the level is won; chosen by the tube skin.
enum class TubeAnimation : int {
  None = 0,
  Shaking = 1,
  Glowing = 2,
  Dancing = 3,
  Flipping = 4,
};
