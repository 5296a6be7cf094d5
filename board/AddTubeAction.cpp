/*
 * Adds up frame time in LateUpdate and fires the Shake trigger whenever the sum reaches
 * timeBetweenShake; showing or hiding the object restarts the sum.
 */
#include "board/AddTubeAction.h"

#include <nlohmann/json.hpp>

#include "engine/Animator.h"
#include "engine/GameObject.h"
#include "engine/Time.h"

void AddTubeAction::Start() {
  animator = GetComponent<engine::Animator>();
  elapsedTime = 0;
}

void AddTubeAction::LateUpdate() {
  elapsedTime += engine::Time::deltaTime;
  if (elapsedTime >= timeBetweenShake) {
    Shake();
    // Starts again from zero, so any overshoot is dropped: at 3.01 with a period of 3, the 0.01 is
    // lost.
    elapsedTime = 0;
  }
}

void AddTubeAction::Shake() {
  if (engine::Animator* a = animator.get()) a->SetTrigger("Shake");
}

void AddTubeAction::StartMoving() {
  if (engine::Animator* a = animator.get()) a->SetTrigger("Move");
}

void AddTubeAction::OnTubeEnabled() {
  gameObject()->SetActive(true);
  elapsedTime = 0;
}

void AddTubeAction::OnTubeDisable() {
  gameObject()->SetActive(false);
  elapsedTime = 0;
}

void AddTubeAction::RemapReferences(const engine::CloneMap& map) {
  animator.Remap(map);
}

void AddTubeAction::DumpSummary(nlohmann::json& out) const {
  out["elapsedTime"] = elapsedTime;
  out["timeBetweenShake"] = timeBetweenShake;
}
