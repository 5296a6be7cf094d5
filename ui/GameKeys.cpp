/*
 * Turns key presses into button presses, from Update. A key names a button; PressReachable
 * searches the engine's objects for that name and presses the first match that a raycast at its
 * centre really hits. The outcome stays in lastPressed, which DumpSummary reports.
 */
#include "ui/GameKeys.h"

#include <nlohmann/json.hpp>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "services/RateUs.h"
#include "ui/ShopHandler.h"
#include "ui/UIManager.h"

using engine::GameObject;
using engine::Input;
using engine::KeyCode;

namespace {

bool IsUnder(const engine::Transform* t, const engine::Transform* ancestor) {
  // The walk starts at t itself, so a hit on the button's own object counts as much as one on a
  // child inside it. A null t gives false.
  for (; t; t = t->parent())
    if (t == ancestor) return true;
  return false;
}

}  // namespace

const std::vector<std::string>& GameKeys::EscapeButtons() {
  static const std::vector<std::string> names = {
      RateUs::kCloseButtonName,   "NoVideoPopupClose",    "ExtraHintsPopupClose",   "HintsPopupClose",
      "UndoPopupClose",           "RestartPopupClose",    "BackToMenuPopupClose",   "ExtraTubePopupClose",
      "LivesPopupClose",          ShopHandler::kCloseButtonName, UIManager::kLevelsCloseButton,
      UIManager::kHomeButton};
  return names;
}

GameKeys* GameKeys::Build() {
  return GameObject::Create(kName)->AddComponent<GameKeys>();
}

bool GameKeys::PressReachable(const std::string& buttonName) {
  if (!engine::Engine::Exists()) return false;
  for (const auto& owned : engine::Engine::Current().objects()) {
    GameObject* go = owned.get();
    // Several objects may share a name. A match that fails a test is skipped, not final, so a
    // hidden copy does not block a visible one.
    if (go->name != buttonName || go->destroyPending() || !go->activeInHierarchy()) continue;
    auto* button = go->GetComponent<engine::Button>();
    auto* rect = dynamic_cast<engine::RectTransform*>(go->transform());
    if (!button || !button->enabled() || !button->IsInteractable() || !rect) continue;
    // Whatever lies over the button's middle takes the tap instead.
    GameObject* top = engine::EventSystem::RaycastTop(rect->GetScreenRect().center());
    if (!top || !IsUnder(top->transform(), go->transform())) continue;
    // The search ends with the press, so one call presses at most one button.
    button->Press();
    return true;
  }
  return false;
}

void GameKeys::Press(const std::string& buttonName) {
  lastPressed = PressReachable(buttonName) ? buttonName : std::string();
}

void GameKeys::Update() {
  if (Input::GetKeyDown(KeyCode::Escape)) {
    lastPressed.clear();
    // Stopping at the first success matters: closing one popup may uncover another listed button,
    // which would otherwise be pressed by the same keystroke.
    for (const std::string& name : EscapeButtons())
      if (PressReachable(name)) {
        lastPressed = name;
        break;
      }
    return;
  }
  // Returns even without Z, so Ctrl+H and Ctrl+R do nothing.
  if (Input::controlHeld()) {
    if (Input::GetKeyDown(KeyCode::Z)) Press(UIManager::kUndoButton);
    return;
  }
  if (Input::GetKeyDown(KeyCode::H)) {
    Press(UIManager::kHintButton);
  } else if (Input::GetKeyDown(KeyCode::R)) {
    Press(UIManager::kRestartButton);
  }
}

void GameKeys::DumpSummary(nlohmann::json& out) const {
  out["lastPressed"] = lastPressed;
}
