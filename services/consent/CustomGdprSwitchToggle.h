#pragma once
// The do-not-sell switch: a toggle whose knob sits at its laid-out position when off and mirrored
// through the switch's centre when on, on a background that changes colour with it.
#include "engine/Color.h"
#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Vector2.h"

namespace engine {
class Image;
class RectTransform;
class Toggle;
}  // namespace engine

class CustomGdprSwitchToggle : public engine::ComponentT<CustomGdprSwitchToggle> {
 public:
  engine::Ref<engine::RectTransform> handle;
  engine::Ref<engine::Image> backgroundImage;
  engine::Color onBackground = engine::Color::FromBytes(0xE5, 0x4C, 0x5D);
  engine::Color offBackground = engine::Color::FromBytes(0x8A, 0x8F, 0xA8);

  void Awake() override;
  void OnSwitch(bool isOn);
  bool isOn() const;
  engine::Toggle* toggle() const { return _toggle.get(); }
  std::string TypeName() const override { return "CustomGdprSwitchToggle"; }
  void DumpSummary(nlohmann::json& out) const override;

 private:
  engine::Ref<engine::Toggle> _toggle;
  engine::Vector2 _handlePosition;
};
