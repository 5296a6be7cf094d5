#pragma once
// One pour, as the undo history keeps it: which tube the balls left, which tube took them and how
// many went. Built once and never changed; the tubes are weak handles, so a record that outlives its
// board reads as empty tubes rather than dangling ones.
#include <cstdint>

#include "engine/Object.h"

class StackObject;

struct LevelMovementActionMapping {
  LevelMovementActionMapping(engine::Ref<StackObject> from, engine::Ref<StackObject> to, int32_t ballsCount)
      : MoveFrom(std::move(from)), MoveTo(std::move(to)), BallsCount(ballsCount) {}

  engine::Ref<StackObject> MoveFrom;
  engine::Ref<StackObject> MoveTo;
  int32_t BallsCount = 0;
};
