#include "ui/WinScreenBehaviour.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/Time.h"
#include "engine/Transform.h"

void WinScreenBehaviour::FixedUpdate() {
  // Kept within one turn, so an open screen left for hours turns as smoothly as at the start.
  const float turned = transform()->localRotation() + RotationSpeed * engine::Time::fixedDeltaTime;
  transform()->set_localRotation(std::fmod(turned, 360.0f));
}

void WinScreenBehaviour::DumpSummary(nlohmann::json& out) const {
  out["rotationSpeed"] = RotationSpeed;
  out["rotation"] = transform()->localRotation();
}
