#pragma once
// Draws the house ads over everything: the banner strip at the bottom, the interstitial card (its
// close button comes after a few seconds), the rewarded clip with its countdown (closing it early
// forfeits the reward), and the audio logo with its jingle while an audio ad plays. The pictures are
// the game's own art: a card promotes a ball, tube or background skin, or another path.
//
// It only follows the house models (HouseAds, HouseAudioAd) of the run's services and presses their
// buttons; with another provider it shows nothing.
#include <string>

#include "engine/Component.h"
#include "engine/InstanceSlot.h"
#include "engine/Object.h"

namespace engine {
class AudioSource;
class Button;
class GameObject;
class Image;
class RectTransform;
class Text;
class Transform;
}  // namespace engine

class HouseAdsOverlay : public engine::ComponentT<HouseAdsOverlay> {
 public:
  static inline engine::InstanceSlot<HouseAdsOverlay> instance;
  static constexpr const char* kName = "HouseAdsOverlay";
  static constexpr const char* kCloseButtonName = "HouseAdClose";
  static constexpr const char* kCardName = "HouseAdCard";
  static constexpr const char* kBannerName = "HouseAdBanner";
  static constexpr const char* kAudioLogoName = "AudioAdLogo";
  static constexpr int kSortingOrder = 50;  // over every screen and dialog
  // The jingle of the audio logo ad.
  static constexpr const char* kJingleClip = "win";

  engine::Ref<engine::GameObject> banner, card, audioLogo, timer;
  engine::Ref<engine::Image> bannerPicture, cardBackground, cardPicture, cardBall1, cardBall2, cardBall3,
      countdownBadge;
  engine::Ref<engine::Text> bannerTitle, bannerText, cardTitle, cardText, countdownText;
  engine::Ref<engine::Button> closeButton;
  engine::Ref<engine::RectTransform> audioLogoRect;
  engine::Ref<engine::AudioSource> jingle;

  static HouseAdsOverlay* Build();

  void Awake() override;
  void OnDestroy() override;
  void LateUpdate() override;
  void OnClose();
  std::string TypeName() const override { return "HouseAdsOverlay"; }
  void DumpSummary(nlohmann::json& out) const override;

  // What a card with this creative promotes: title, line, and the sprites it shows.
  struct Promotion {
    std::string title, text, background, picture, ball;
  };
  static Promotion PromotionFor(unsigned creative);

 private:
  std::string shownFormat_ = "none";
  int audioPlaying_ = 0;
};
