#pragma once
// The shop's unlock button: one for the category shown, with the price of the next unlock. It is
// shown only while something is left to unlock, and can be pressed only when the gem balance covers
// the price. A press starts the shop's lottery (ShopHandler::Unlock).
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Sprite.h"
#include "ui/themes/Category.h"

namespace engine {
class Button;
class Image;
class Text;
}  // namespace engine

class ShopHandler;

class ShopUnlockButton : public engine::ComponentT<ShopUnlockButton> {
 public:
  engine::Ref<engine::Text> priceText;
  engine::Ref<engine::Button> btn;
  ::Category category = ::Category::Balls;
  int price = 0;
  // The shop the press goes to (the shop's instance when left empty).
  engine::Ref<ShopHandler> shop;
  // The button's face, and the pictures it shows when it can and cannot be pressed.
  engine::Ref<engine::Image> face;
  std::shared_ptr<const engine::Sprite> usableFace;
  std::shared_ptr<const engine::Sprite> unusableFace;

  // Shows the price of the category's next unlock: hidden when it is 0 (nothing left), pressable when
  // the balance covers it.
  void SetCategory(::Category unlockCategory, int unlockPrice);
  // The button's click.
  void BtnAction();
  void BtnInteractiveStatus(bool isInteractive);
  bool interactable() const;
  // The price as the label writes it: digits only, nothing for 0.
  static std::string FormatPrice(int price);

  void Awake() override;
  void RemapReferences(const engine::CloneMap& map) override;
  std::string TypeName() const override { return "ShopUnlockButton"; }
  void DumpSummary(nlohmann::json& out) const override;

 private:
  bool wired_ = false;
};
