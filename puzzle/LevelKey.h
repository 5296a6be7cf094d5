#pragma once

// Which level a hint search belongs to. The solver keeps its black list and its remembered winning
// paths while the key stays the same and forgets them when it changes (new level, other path, the
// extra tube granted).
struct LevelKey {
  int currentLevel = 0;       // level number within the path, from 1
  int selectedPathIndex = 0;  // 0..4
  bool didAddExtraTube = false;

  int Value() const { return currentLevel + 1000 * selectedPathIndex + 10000 * (didAddExtraTube ? 1 : 0); }
};
