#pragma once
// The gem balance: earned with new stars, spent in the skin shop. Kept in the protected store and never
// cached, so every reading is the stored one. Every change is followed by a refresh of the gem counters
// on screen through the handler the game screen registers.
#include <functional>
#include <string>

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

  static void SetGemsChangedHandler(std::function<void()> handler);

 private:
  static void Gems(int value);
  static void Changed();

  static inline std::function<void()> gemsChangedHandler;
};
