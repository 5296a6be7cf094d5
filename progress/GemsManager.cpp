#include "progress/GemsManager.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <stdexcept>

#include "progress/PlayerPrefsG.h"

namespace {

// Sums in 64 bits and keeps the result a valid balance; a 32-bit overflow would be undefined.
int ClampedBalance(int64_t value) {
  return int(std::clamp<int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace

int GemsManager::Gems() {
  return PlayerPrefsG::GetInt(key, 0);
}

void GemsManager::Gems(int value) {
  PlayerPrefsG::SetInt(key, value);
}

void GemsManager::AddGems(int amount) {
  const int64_t balance = int64_t(Gems()) + amount;
  // A negative amount is a subtraction, and the balance must not go below zero through this class.
  if (balance < 0) throw std::logic_error("No Balance");
  Gems(ClampedBalance(balance));
  changed.Invoke(Gems());
}

void GemsManager::SubtractGems(int amount) {
  const int balance = Gems();
  if (balance < amount) throw std::logic_error("No Balance");
  Gems(ClampedBalance(int64_t(balance) - amount));
  changed.Invoke(Gems());
}

bool GemsManager::CanSubtractGems(int amount) {
  return Gems() >= amount;
}
