#pragma once
// One item button of the skin shop: a card showing a skin, with a lock over it while the item is
// locked and a "Selected" caption on the item in use. An unlocked item selects itself when pressed
// (onItemSelected tells the shop); a locked one cannot be pressed. The lock doubles as the lottery's
// highlight: while the lottery's highlight stands on the item, the lock shows the selected frame.
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Sprite.h"
#include "ui/themes/Category.h"

namespace engine {
class Button;
class GameObject;
class Image;
}  // namespace engine

class OnSelectShopItem : public engine::ComponentT<OnSelectShopItem> {
 public:
  int itemIndex = 0;
  ::Category itemCategory = ::Category::Balls;
  // The caption that marks the selected item.
  engine::Ref<engine::GameObject> selectedTxt;
  // The lock over a locked item, and the lottery's highlight.
  engine::Ref<engine::Image> lockedImage;
  bool isLocked = false;
  std::function<void(int, ::Category)> onItemSelected;
  // The item's own button and the image that shows its frame.
  engine::Ref<engine::Button> button;
  engine::Ref<engine::Image> Image;
  std::shared_ptr<const engine::Sprite> selectedItemSprite;
  std::shared_ptr<const engine::Sprite> unSelectedItemSprite;

  // Takes the item's place in the shop. Called again whenever the item's lock changes; the button's
  // click handler is registered once however often.
  void Init(int index, ::Category category, bool locked, std::function<void(int, ::Category)> selected,
            std::shared_ptr<const engine::Sprite> selectedFrameSprite,
            std::shared_ptr<const engine::Sprite> idleFrameSprite);
  // The button's click: marks the item selected and tells the shop.
  void OnSelectItem();
  void OnUnSelectItem();
  // The selected look alone (caption and frame), for a selection made elsewhere.
  void MarkSelected();
  // The lottery's highlight on and off.
  void OnRandomSelectItem();
  void OnRandomUnSelectItem();

  bool isSelected() const;
  bool isHighlighted() const { return highlighted_; }

  void RemapReferences(const engine::CloneMap& map) override;
  std::string TypeName() const override { return "OnSelectShopItem"; }
  void DumpSummary(nlohmann::json& out) const override;

 private:
  int clickListener_ = 0;
  engine::Button* listenedButton_ = nullptr;
  bool highlighted_ = false;
};
