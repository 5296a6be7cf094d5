#pragma once
// Opens the link of the description text that was tapped, in the browser (https: addresses only).
#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/ui/PointerHandler.h"

namespace engine {
class Text;
}

class CustomGdprTermsAndPrivacyTMP : public engine::ComponentT<CustomGdprTermsAndPrivacyTMP>,
                                     public engine::PointerHandler {
 public:
  unsigned handledPointerEvents() const override { return engine::kPointerClick; }
  void Awake() override;
  void OnPointerClick(engine::PointerEventData& data) override;
  std::string TypeName() const override { return "CustomGdprTermsAndPrivacyTMP"; }

 private:
  engine::Ref<engine::Text> _tmp;
};
