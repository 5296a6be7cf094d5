/*
 * Shows the price of a category's next unlock and passes a press on to the shop. Awake subscribes
 * BtnAction to the click, SetCategory stores what is on offer and refreshes the label, the
 * visibility and the interactable state, and BtnAction hands the stored category and price to
 * ShopHandler::Unlock.
 */
#include "ui/ShopUnlockButton.h"

#include <nlohmann/json.hpp>

#include "engine/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "progress/GemsManager.h"
#include "ui/ShopHandler.h"
#include "ui/themes/ThemesManager.h"

void ShopUnlockButton::Awake() {
  if (!btn) btn = GetComponent<engine::Button>();
  // wired_ keeps a second Awake from adding the listener again, which would make one click call
  // Unlock twice.
  if (engine::Button* b = btn.get(); b && !wired_) {
    b->onClick.AddListener(this, &ShopUnlockButton::BtnAction);
    wired_ = true;
  }
}

std::string ShopUnlockButton::FormatPrice(int value) {
  return value > 0 ? std::to_string(value) : std::string();
}

void ShopUnlockButton::SetCategory(Category unlockCategory, int unlockPrice) {
  category = unlockCategory;
  price = unlockPrice;
  if (engine::Text* label = priceText.get()) label->set_text(FormatPrice(price));
  gameObject()->SetActive(price > 0);
  // The price is tested first, so at 0 the gem balance is not asked about.
  BtnInteractiveStatus(price > 0 && GemsManager::CanSubtractGems(price));
}

void ShopUnlockButton::BtnAction() {
  ShopHandler* target = shop ? shop.get() : ShopHandler::instance.get();
  if (target) target->Unlock(category, price);
}

void ShopUnlockButton::BtnInteractiveStatus(bool isInteractive) {
  if (engine::Button* b = btn.get()) b->set_interactable(isInteractive);
  // The grey face says "not now" more plainly than a tint of the green one.
  if (engine::Image* picture = face.get()) {
    const auto& wanted = isInteractive ? usableFace : unusableFace;
    // A state with no sprite assigned keeps the picture already showing.
    if (wanted) picture->sprite = wanted;
  }
}

bool ShopUnlockButton::interactable() const {
  const engine::Button* b = btn.get();
  return b && b->interactable();
}

void ShopUnlockButton::RemapReferences(const engine::CloneMap& map) {
  priceText.Remap(map);
  btn.Remap(map);
  shop.Remap(map);
  face.Remap(map);
}

void ShopUnlockButton::DumpSummary(nlohmann::json& out) const {
  out["category"] = ThemesManager::CategoryName(category);
  out["price"] = price;
  out["interactable"] = interactable();
}
