#pragma once

// The three kinds of skin the player can change: the ball set, the tube set and the background.
enum class Category : int {
  Balls = 0,
  Tubes = 1,
  Bgs = 2,
};
