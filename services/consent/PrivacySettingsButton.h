#pragma once
// The button that lets a player reopen the privacy choice that applies to them: the consent layer's
// privacy-options form where consent was obtained, the game's do-not-sell dialog in California and
// Virginia, and nothing elsewhere (there the button hides itself once consent is settled). Its caption
// follows the device's language.
#include <string>
#include <string_view>

#include "engine/Component.h"
#include "engine/Object.h"

namespace engine {
class Button;
class Text;
class Transform;
}  // namespace engine

class PrivacySettingsButton : public engine::ComponentT<PrivacySettingsButton> {
 public:
  static constexpr const char* kName = "PrivacySettingsButton";
  static constexpr const char* kCaptionName = "Caption";
  // Over the board and its HUD, under the services' dialogs (the do-not-sell dialog is 40).
  static constexpr int kSortingOrder = 15;

  bool autoLocalization = true;  // scene data
  engine::Ref<engine::Button> _showConsentButton;
  engine::Ref<engine::Text> _buttonText;

  // A small pill (settings glyph and caption) in the top right corner of a canvas of its own, or
  // laid out in `parent` when one is given.
  static PrivacySettingsButton* Build(engine::Transform* parent = nullptr);
  // The caption in the device's language (the "Map" entry kCaptionKey); English for a language the
  // game does not speak.
  static std::string Caption();
  static constexpr const char* kCaptionKey = "PrivacySettings";

  void Awake() override;
  void OnClick();
  // Sets the caption from the device's language (when autoLocalization is on).
  void Localize();
  std::string TypeName() const override { return "PrivacySettingsButton"; }
  void DumpSummary(nlohmann::json& out) const override;

 private:
  void OnConsentSettled();
  void HideUnlessOffered();
  int clicks_ = 0;
};
