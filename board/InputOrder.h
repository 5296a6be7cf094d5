#pragma once
#include <cstdint>

#include "engine/Object.h"

class StackObject;

// One press (isStart) or release of a finger, or of the mouse (touchId 0), over a tube.
struct InputOrder {
  InputOrder(StackObject* stack, bool _isStart, int32_t _touchId);

  bool isStart = false;
  engine::Ref<StackObject> stackObject;
  int32_t touchId = 0;
};
