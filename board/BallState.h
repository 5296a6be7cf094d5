#pragma once

// What a ball is doing: at rest, bobbing in its tube, lifted to the tube's lift point, or flying.
enum class BallState : int {
  None = 0,
  Hover = 1,
  Pop = 2,
  Moving = 3,
};
