/*
 * Keeps a toggle's state, its check graphic and its group in step. Taps and both public setters
 * end in Set, which applies the group's rule first, then stores the value, updates the check, lets
 * the group switch the others off and last runs this toggle's handlers.
 */
#include "engine/ui/Toggle.h"

#include <nlohmann/json.hpp>

#include "engine/ui/ToggleGroup.h"

namespace engine {

void Toggle::Set(bool value, bool notify) {
  // Setting the value it already has runs no handler.
  if (value == isOn_) return;
  ToggleGroup* g = group_.get();
  // The last toggle on in a group that must keep one on stays on.
  if (!value && g && g->isActiveAndEnabled() && !g->allowSwitchOff) {
    bool anotherOn = false;
    for (Toggle* t : g->toggles())
      if (t != this && t->isOn()) anotherOn = true;
    if (!anotherOn) return;
  }
  // Stored before the group is told: in a group that must keep one on, the others may go off only
  // because this one already counts as on.
  isOn_ = value;
  ShowCheck();
  if (value && g && g->isActiveAndEnabled()) g->NotifyToggleOn(this, notify);
  if (notify) onValueChanged.Invoke(isOn_);
}

void Toggle::ShowCheck() {
  if (Graphic* g = graphic.get()) g->set_enabled(isOn_);
}

void Toggle::set_group(ToggleGroup* group) {
  if (ToggleGroup* old = group_.get()) old->UnregisterToggle(this);
  group_ = group;
  // An inactive toggle only remembers the group; OnEnable registers it later.
  if (group && isActiveAndEnabled()) {
    group->RegisterToggle(this);
    if (isOn_ && group->isActiveAndEnabled()) group->NotifyToggleOn(this);
  }
}

void Toggle::OnPointerClick(PointerEventData&) {
  if (!IsInteractable()) return;
  set_isOn(!isOn_);
}

void Toggle::Awake() {
  Selectable::Awake();
  ShowCheck();
}

void Toggle::OnEnable() {
  Selectable::OnEnable();
  if (ToggleGroup* g = group_.get()) g->RegisterToggle(this);
  ShowCheck();
}

void Toggle::OnDisable() {
  if (ToggleGroup* g = group_.get()) g->UnregisterToggle(this);
  Selectable::OnDisable();
}

void Toggle::RemapReferences(const CloneMap& map) {
  Selectable::RemapReferences(map);
  graphic.Remap(map);
  group_.Remap(map);
  onValueChanged.Remap(map);
}

void Toggle::DumpSummary(nlohmann::json& out) const {
  Selectable::DumpSummary(out);
  out["isOn"] = isOn_;
}

}  // namespace engine
