#pragma once
// A label that shows an entry of a string table: whenever it is enabled, and whenever the player
// picks another language while it is, its Text (on the same object) is set to the entry `Key` of the
// table (the "Map" table unless told otherwise) in the selected language. A label that fits its box
// (TextFit) fits the new text by itself.
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/Component.h"

class UpdateLocalizedText : public engine::ComponentT<UpdateLocalizedText> {
 public:
  std::string Key;
  std::string table = "Map";

  // Sets the label now (nothing when there is no key or no Text on the object).
  void Refresh();

  void Awake() override;
  void OnEnable() override;
  std::string TypeName() const override { return "UpdateLocalizedText"; }
  void DumpSummary(nlohmann::json& out) const override;

 private:
  void OnLocaleChanged(int);
};
