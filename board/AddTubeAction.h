#pragma once
// The attention animation of the add-a-tube placeholder: every `timeBetweenShake` seconds its animator
// is told to "Shake", so the offer catches the eye without ever getting in the way of play.
#include "engine/Component.h"
#include "engine/Object.h"

namespace engine {
class Animator;
}

class AddTubeAction : public engine::ComponentT<AddTubeAction> {
 public:
  engine::Ref<engine::Animator> animator;
  float elapsedTime = 0;
  float timeBetweenShake = 3;  // scene data

  // Fires the animator's "Shake" trigger.
  void Shake();
  // Fires the animator's "Move" trigger (scene events call this).
  void StartMoving();
  // Show or hide the placeholder and start counting again (scene events call these).
  void OnTubeEnabled();
  void OnTubeDisable();

  void Start() override;
  void LateUpdate() override;
  void RemapReferences(const engine::CloneMap& map) override;
  std::string TypeName() const override { return "AddTubeAction"; }
  void DumpSummary(nlohmann::json& out) const override;
};
