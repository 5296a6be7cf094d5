/*
 * Keeps the toggle's value, the stored do-not-sell choice and the switch's look in step. Awake
 * notes the knob's off position, subscribes to the toggle and applies the stored choice; after
 * that each change of the toggle runs OnSwitch, which stores the value and then repaints.
 */
#include "services/consent/CustomGdprSwitchToggle.h"

#include <nlohmann/json.hpp>

#include "engine/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Toggle.h"
#include "services/consent/TovikGdprManager.h"

void CustomGdprSwitchToggle::Awake() {
  _toggle = GetComponent<engine::Toggle>();
  engine::Toggle* toggle = _toggle.get();
  // Read before OnSwitch can move the knob, or a stored "on" would make the mirrored place count
  // as off. With (-80, 4) noted here, on puts the knob at (80, -4).
  if (engine::RectTransform* knob = handle.get()) _handlePosition = knob->anchoredPosition();
  if (!toggle) return;
  toggle->onValueChanged.AddListener(this, &CustomGdprSwitchToggle::OnSwitch);
  const bool stored = TovikGdprManager::IsDoNotSell();
  if (toggle->isOn() != stored)
    toggle->set_isOn(stored);  // raises OnSwitch
  else
    OnSwitch(stored);  // the look follows the stored choice from the start
}

void CustomGdprSwitchToggle::OnSwitch(bool on) {
  TovikGdprManager::IsDoNotSell(on);
  if (engine::Image* background = backgroundImage.get())
    background->color = on ? onBackground : offBackground;
  if (engine::RectTransform* knob = handle.get())
    knob->set_anchoredPosition(on ? engine::Vector2{-_handlePosition.x, -_handlePosition.y}
                                  : _handlePosition);
}

bool CustomGdprSwitchToggle::isOn() const {
  engine::Toggle* toggle = _toggle.get();
  return toggle && toggle->isOn();
}

void CustomGdprSwitchToggle::DumpSummary(nlohmann::json& out) const {
  out["on"] = isOn();
  if (const engine::RectTransform* knob = handle.get())
    out["knob"] = {knob->anchoredPosition().x, knob->anchoredPosition().y};
}
