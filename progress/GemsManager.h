#pragma once
// The gem balance: earned with new stars, spent in the skin shop. Kept in the protected store and never
// cached, so every reading is the stored one. Every change is announced (changed), so the gem counters
// on screen and anything else that shows the balance can refresh.
#include <string>

#include "engine/Event.h"

class GemsManager {
 public:
  static inline const std::string key = "GemsKey";

  static int Gems();
  // The balance grows by `amount` (it stops at the largest 32-bit number rather than wrapping round).
  static void AddGems(int amount);
  // Throws std::logic_error("No Balance") and changes nothing when the balance is below `amount`:
  // callers check CanSubtractGems first, so this only fires on a mistake in the calling code.
  static void SubtractGems(int amount);
  static bool CanSubtractGems(int amount);

  // After every change of the balance, with the new balance.
  static inline engine::Event<int> changed;

 private:
  static void Gems(int value);
};
