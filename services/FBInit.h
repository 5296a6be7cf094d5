#pragma once
// Starts the social service when the game scene is created and reports an app activation once it
// is up. While the service's own screen covers the game, the game stands still (time scale 0).
#include <string>

#include "engine/Component.h"

class FBInit : public engine::ComponentT<FBInit> {
 public:
  void InitCallback();
  void OnHideUnity(bool isGameShown);

  void Awake() override;
  std::string TypeName() const override { return "FBInit"; }
};
