#pragma once
// The layout record of a board: how many tubes go in a row, how far apart they stand, where the
// first one goes and how much bigger than the template they are drawn. Built from the number of
// tubes (the placeholder included) and the level capacity; the numbers are fixed by design.
#include <cstdint>
#include <nlohmann/json_fwd.hpp>

#include "engine/Vector2.h"
#include "engine/Vector3.h"

class LevelTubesPositions {
 public:
  LevelTubesPositions() = default;
  LevelTubesPositions(int32_t _tubesCount, int32_t _ballsCount);

  int32_t tubesCount = 0;
  int32_t ballsCount = 0;
  int32_t numberOfTubesInRaw = 0;
  float tubeLayerDeltaWidth = 0;
  float tubeLayerDeltaHeight = 0;
  engine::Vector3 zeroPosition;
  engine::Vector3 offsetSize;

  // Where the tube at board position `index` (0 .. tubesCount-1) stands, in the gameplay manager's
  // local space. An unfilled last row is shifted half a cell so it stays centred. Level 2 of the
  // first path spreads its tubes 1.4 times wider.
  engine::Vector3 GetLocalPosition(int32_t index, int32_t pathIndex, int32_t levelNumber) const;
  // The drawn scale of a tube made from a template of scale `templateScale`. The first five levels of
  // the first path use fixed, smaller uniform scales so beginners see large, simple boards.
  engine::Vector3 GetLocalScale(engine::Vector3 templateScale, int32_t pathIndex, int32_t levelNumber) const;
  // The hit area that fills a tube's cell: a cell wide, and at least a row tall, in the tube's units.
  engine::Vector2 GetHitAreaSize(engine::Vector2 currentSize, engine::Vector3 localScale) const;

  nlohmann::json ToJson() const;
};
