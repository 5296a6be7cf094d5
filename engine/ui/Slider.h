#pragma once
// A value between minValue and maxValue picked by pressing or dragging along the slider's rect. The
// fill rect and the handle rect (children laid out by anchors) follow the value.
#include "engine/Object.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UIEvent.h"

namespace engine {

class Slider : public ComponentT<Slider, Selectable> {
 public:
  enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

  Ref<RectTransform> fillRect;
  Ref<RectTransform> handleRect;
  Direction direction = Direction::LeftToRight;
  float minValue = 0;
  float maxValue = 1;
  bool wholeNumbers = false;
  UIEvent<float> onValueChanged;

  float value() const { return value_; }
  void set_value(float v) { Set(v, true); }
  void SetValueWithoutNotify(float v) { Set(v, false); }
  float normalizedValue() const;
  void set_normalizedValue(float n);

  unsigned handledPointerEvents() const override {
    return Selectable::handledPointerEvents() | kInitializePotentialDrag | kDrag;
  }
  void OnPointerDown(PointerEventData& data) override;
  void OnDrag(PointerEventData& data) override;

  void OnEnable() override;
  void RemapReferences(const CloneMap& map) override;
  std::string TypeName() const override { return "Slider"; }
  void DumpSummary(nlohmann::json& out) const override;

 private:
  void Set(float v, bool notify);
  float ClampValue(float v) const;
  void UpdateVisuals();
  void FollowPointer(Vector2 screen);

  float value_ = 0;
};

}  // namespace engine
