#pragma once
// The rays behind the win screen's star: they turn slowly, at a steady speed, while the screen is open.
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/Component.h"

class WinScreenBehaviour : public engine::ComponentT<WinScreenBehaviour> {
 public:
  // Degrees per second about the axis into the screen (positive turns counter-clockwise).
  float RotationSpeed = 12;

  void FixedUpdate() override;

  std::string TypeName() const override { return "WinScreenBehaviour"; }
  void DumpSummary(nlohmann::json& out) const override;
};
