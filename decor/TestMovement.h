#pragma once
// Moves its object right at `Speed` units a second of frame time (a tool for trying effects).
#include <string>

#include "engine/Component.h"

class TestMovement : public engine::ComponentT<TestMovement> {
 public:
  float Speed = 1;

  void Update() override;
  std::string TypeName() const override { return "TestMovement"; }
};
