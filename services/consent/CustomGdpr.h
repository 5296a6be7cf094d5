#pragma once
// The game's own privacy dialog for players in California or Virginia: a welcome text with links to
// the terms of use and the privacy policy, the do-not-sell switch, and an accept button that closes
// it. It is opened from the privacy-settings button and starts closed.
#include <string>

#include "engine/Component.h"
#include "engine/Object.h"

namespace engine {
class Button;
class GameObject;
class Text;
class Transform;
}  // namespace engine
class CustomGdprSwitchToggle;

class CustomGdpr : public engine::ComponentT<CustomGdpr> {
 public:
  static constexpr const char* kName = "CustomGdpr";
  static constexpr const char* kAcceptButtonName = "CustomGdprAccept";
  static constexpr const char* kSwitchName = "CustomGdprDoNotSell";
  static constexpr const char* kLinkColor = "#E54C5D";
  static constexpr int kSortingOrder = 40;

  engine::Ref<engine::Text> headerText;
  engine::Ref<engine::Text> descriptionText;
  engine::Ref<engine::Text> acceptText;
  engine::Ref<engine::Text> consentText;
  engine::Ref<engine::Button> acceptButton;
  engine::Ref<engine::GameObject> panel;
  engine::Ref<CustomGdprSwitchToggle> doNotSellSwitch;

  // The dialog on a canvas of its own, closed.
  static CustomGdpr* Build(engine::Transform* parent = nullptr);
  // The description with its two links, as rich text, in a language (by locale index).
  static std::string DescriptionText(int locale);

  void Awake() override;
  void Open();
  void Close();
  bool isOpen() const;
  std::string TypeName() const override { return "CustomGdpr"; }
  void DumpSummary(nlohmann::json& out) const override;
};
