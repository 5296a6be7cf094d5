#pragma once
// The rate-the-game popup: five stars and a button that confirms the rating. Four or five stars open
// the game's store page (an https: address, the setting store.page_url, through the platform's
// address opener) and mark the game as rated for good; fewer only close the popup. When the popup is
// due is the board's CheckShowingRateUs (remote-configured levels rate_us_shown_1..3).
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Object.h"

namespace engine {
class Text;
class GameObject;
class Transform;
}  // namespace engine

class RateUs : public engine::ComponentT<RateUs> {
 public:
  static constexpr const char* kTemplateName = "RateUs";
  static constexpr const char* kPanelName = "RateUsPanel";
  // Star buttons are "RateUsStar1".."RateUsStar5"; the automation presses them by name.
  static constexpr const char* kStarButtonPrefix = "RateUsStar";
  static constexpr const char* kRateButtonName = "RateUsRate";
  static constexpr const char* kCloseButtonName = "RateUsClose";
  static constexpr int kStarCount = 5;
  // Over the win screen (26), the flying gems (27) and the game's popups (30); under the consent
  // dialogs (40, 45) and the house ads (50).
  static constexpr int kSortingOrder = 32;
  static constexpr const char* kDefaultStorePage =
      "https://play.google.com/store/apps/details?id=com.tovik.ballsort";

  std::vector<engine::Ref<engine::GameObject>> stars;  // the filled-star pictures, first star first
  engine::Ref<engine::GameObject> rateButton;
  engine::Ref<engine::GameObject> hint;  // "tap a star", in the rate button's place until a star is chosen
  int rate = 0;
  // The popup's texts, set in the player's language each time it opens.
  engine::Ref<engine::Text> titleText, lineText, hintText, rateText;

  // The popup, closed, under `parent` (a canvas of its own when there is none). The component sits on
  // the panel, so it hears OnEnable each time the popup opens.
  static RateUs* Build(engine::Transform* parent = nullptr);
  static void RegisterTemplate();
  static std::string StorePage();

  void Open();
  void SetStars(int num);
  void Rate();
  void OpenStore();
  void Close();
  bool isOpen() const;

  void Localize();
  void OnEnable() override;
  void RemapReferences(const engine::CloneMap& map) override;
  std::string TypeName() const override { return "RateUs"; }
  void DumpSummary(nlohmann::json& out) const override;
};
