#pragma once
// Makes its toggles a choice of one: at most one is on, and, unless `allowSwitchOff`, exactly one once
// the group has started.
#include <vector>

#include "engine/Object.h"

#include "engine/Component.h"

namespace engine {

class Toggle;

class ToggleGroup : public ComponentT<ToggleGroup> {
 public:
  ToggleGroup() = default;
  // A copy starts without toggles: the copied toggles join it as they are enabled.
  ToggleGroup(const ToggleGroup& o) : ComponentT<ToggleGroup>(o), allowSwitchOff(o.allowSwitchOff) {}

  bool allowSwitchOff = false;

  bool AnyTogglesOn() const;
  std::vector<Toggle*> ActiveToggles() const;  // the toggles that are on
  void SetAllTogglesOff(bool sendCallback = true);
  // Switches every other toggle of the group off.
  void NotifyToggleOn(Toggle* toggle, bool sendCallback = true);
  // With switching off not allowed and none on, switches the first one on.
  void EnsureValidState();

  void RegisterToggle(Toggle* toggle);
  void UnregisterToggle(Toggle* toggle);
  std::vector<Toggle*> toggles() const;

  void Start() override { EnsureValidState(); }
  std::string TypeName() const override { return "ToggleGroup"; }

 private:
  std::vector<Ref<Toggle>> toggles_;
};

}  // namespace engine
