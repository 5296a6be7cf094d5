#pragma once
// Destroys its object once `timeToDestroy` seconds of frame time have passed.
#include <string>

#include "engine/Component.h"

class AutoDestroy : public engine::ComponentT<AutoDestroy> {
 public:
  float timeToDestroy = 1;

  void Update() override;
  std::string TypeName() const override { return "AutoDestroy"; }
};
