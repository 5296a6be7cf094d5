#include "ui/UpdateLocalizedText.h"

#include <nlohmann/json.hpp>

#include "engine/GameObject.h"
#include "engine/Localization.h"
#include "engine/ui/Text.h"

void UpdateLocalizedText::Awake() {
  // Bound to this component: a destroyed label is never called, a copied one calls its copy.
  engine::Localization::selectedLocaleChanged.AddListener(this, &UpdateLocalizedText::OnLocaleChanged);
}

void UpdateLocalizedText::OnEnable() {
  Refresh();
}

void UpdateLocalizedText::OnLocaleChanged(int) {
  // A hidden label is set when it is shown again.
  if (isActiveAndEnabled()) Refresh();
}

void UpdateLocalizedText::Refresh() {
  if (Key.empty()) return;
  engine::Text* label = GetComponent<engine::Text>();
  if (!label) return;
  label->set_text(engine::Localization::GetTable(table).GetLocalizedString(Key));
}

void UpdateLocalizedText::DumpSummary(nlohmann::json& out) const {
  out["key"] = Key;
  if (table != "Map") out["table"] = table;
}
