/*
 * Switches one shop card between its locked, idle, selected and lottery-highlighted looks and
 * passes presses on to the shop. Init resets the card to the idle look and wires the button; a
 * press then runs OnSelectItem, which changes this card and calls the shop back. The card knows
 * nothing of its neighbours, so the shop's callback has to unselect them. Selection lives in the
 * caption and frame, the highlight in the lock image, so neither disturbs the other.
 */
#include "ui/OnSelectShopItem.h"

#include <nlohmann/json.hpp>

#include "engine/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "ui/themes/ThemesManager.h"

void OnSelectShopItem::Init(int index, Category category, bool locked,
                            std::function<void(int, Category)> selected,
                            std::shared_ptr<const engine::Sprite> selectedFrameSprite,
                            std::shared_ptr<const engine::Sprite> idleFrameSprite) {
  itemIndex = index;
  itemCategory = category;
  isLocked = locked;
  onItemSelected = std::move(selected);
  selectedItemSprite = std::move(selectedFrameSprite);
  unSelectedItemSprite = std::move(idleFrameSprite);
  // Init clears the selected look and the highlight, so a caller that re-initialises the item in
  // use has to mark it selected again afterwards.
  highlighted_ = false;
  if (engine::Image* lock = lockedImage.get()) {
    lock->sprite = unSelectedItemSprite;
    lock->gameObject()->SetActive(locked);
  }
  if (engine::GameObject* caption = selectedTxt.get()) caption->SetActive(false);
  if (!button) button = GetComponent<engine::Button>();
  if (!Image) Image = GetComponent<engine::Image>();
  if (engine::Image* frame = Image.get()) frame->sprite = unSelectedItemSprite;
  if (engine::Button* b = button.get()) {
    // Init runs again after every unlock; a second registration would select the item twice a tap.
    if (listenedButton_ != b) {
      if (listenedButton_ && clickListener_) listenedButton_->onClick.RemoveListener(clickListener_);
      clickListener_ = b->onClick.AddListener(this, &OnSelectShopItem::OnSelectItem);
      listenedButton_ = b;
    }
    b->set_interactable(!locked);
  }
}

void OnSelectShopItem::OnSelectItem() {
  // The look changes before the callback, which may be empty, as it is in a fresh copy; then the
  // press changes the card alone.
  MarkSelected();
  if (onItemSelected) onItemSelected(itemIndex, itemCategory);
}

void OnSelectShopItem::MarkSelected() {
  if (engine::GameObject* caption = selectedTxt.get()) caption->SetActive(true);
  if (engine::Image* frame = Image.get()) frame->sprite = selectedItemSprite;
}

void OnSelectShopItem::OnUnSelectItem() {
  if (engine::GameObject* caption = selectedTxt.get()) caption->SetActive(false);
  if (engine::Image* frame = Image.get()) frame->sprite = unSelectedItemSprite;
}

void OnSelectShopItem::OnRandomSelectItem() {
  highlighted_ = true;
  // Shows only on a locked item, because Init deactivates the lock's object on an unlocked one.
  if (engine::Image* lock = lockedImage.get()) lock->sprite = selectedItemSprite;
}

void OnSelectShopItem::OnRandomUnSelectItem() {
  highlighted_ = false;
  if (engine::Image* lock = lockedImage.get()) lock->sprite = unSelectedItemSprite;
}

bool OnSelectShopItem::isSelected() const {
  const engine::GameObject* caption = selectedTxt.get();
  // Reads the caption's own flag, so the selected item still reports true while its category's
  // grid or the whole shop is hidden. Without a caption the answer is false.
  return caption && caption->activeSelf();
}

void OnSelectShopItem::RemapReferences(const engine::CloneMap& map) {
  selectedTxt.Remap(map);
  lockedImage.Remap(map);
  // This must precede the listenedButton_ update below. If that pointer stayed on the source's
  // button, the copy's next Init would remove a listener there and register a second one on its
  // own button.
  button.Remap(map);
  Image.Remap(map);
  // The copy's button carries the handler over, pointed at the copy; the callback into the shop is the
  // copy's shop's to give when it initialises its items.
  if (listenedButton_) listenedButton_ = button.get();
  onItemSelected = nullptr;
}

void OnSelectShopItem::DumpSummary(nlohmann::json& out) const {
  out["category"] = ThemesManager::CategoryName(itemCategory);
  out["index"] = itemIndex;
  out["locked"] = isLocked;
  out["selected"] = isSelected();
  out["highlighted"] = highlighted_;
}
