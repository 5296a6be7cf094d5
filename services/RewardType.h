#pragma once
// What a rewarded video grants; the game screen reads MaxManager::lastReward to hand it out.
enum class RewardType { restart = 0, undo = 1, extratube = 2, hints = 3 };

inline const char* RewardTypeName(RewardType type) {
  switch (type) {
    case RewardType::restart:
      return "restart";
    case RewardType::undo:
      return "undo";
    case RewardType::extratube:
      return "extratube";
    case RewardType::hints:
      return "hints";
  }
  return "?";
}
