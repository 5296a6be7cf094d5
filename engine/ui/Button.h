#pragma once
// A pressable button: a press and a release on it (or PressByName) runs `onClick`, when it is
// interactable.
#include "engine/ui/Selectable.h"
#include "engine/ui/UIEvent.h"

namespace engine {

class Button : public ComponentT<Button, Selectable> {
 public:
  UIEvent<> onClick;

  // Runs onClick as a tap would; nothing when the button is not interactable.
  void Press();

  unsigned handledPointerEvents() const override {
    return Selectable::handledPointerEvents() | kPointerClick;
  }
  void OnPointerClick(PointerEventData& data) override { Press(); }
  void RemapReferences(const CloneMap& map) override;
  std::string TypeName() const override { return "Button"; }
};

}  // namespace engine
