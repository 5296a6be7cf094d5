/*
 * Builds the player's text for a pour; the stored indices stay 0-based.
 */
#include "puzzle/Move.h"

std::string Move::ToString() const {
  return "move from " + std::to_string(fromIndex + 1) + " to -> " + std::to_string(toIndex + 1);
}
