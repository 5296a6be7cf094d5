#pragma once
// An on/off switch. A tap flips `isOn` and runs `onValueChanged` with the new value; the check
// graphic is drawn only while on. In a toggle group, switching one on switches the others off, and a
// group that does not allow switching off keeps its one toggle on when it is tapped again.
#include "engine/Object.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UIEvent.h"

namespace engine {

class ToggleGroup;

class Toggle : public ComponentT<Toggle, Selectable> {
 public:
  UIEvent<bool> onValueChanged;
  Ref<Graphic> graphic;  // the check mark

  bool isOn() const { return isOn_; }
  void set_isOn(bool value) { Set(value, true); }
  void SetIsOnWithoutNotify(bool value) { Set(value, false); }

  ToggleGroup* group() const { return group_.get(); }
  void set_group(ToggleGroup* group);

  unsigned handledPointerEvents() const override {
    return Selectable::handledPointerEvents() | kPointerClick;
  }
  void OnPointerClick(PointerEventData& data) override;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void RemapReferences(const CloneMap& map) override;
  std::string TypeName() const override { return "Toggle"; }
  void DumpSummary(nlohmann::json& out) const override;

 private:
  friend class ToggleGroup;
  void Set(bool value, bool notify);
  void ShowCheck();

  bool isOn_ = true;
  Ref<ToggleGroup> group_;
};

}  // namespace engine
