#include "services/HouseAdsOverlay.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/AudioSource.h"
#include "engine/Engine.h"
#include "engine/Sprites.h"
#include "engine/ui/Canvas.h"
#include "platform/HouseAds.h"
#include "platform/HouseAudioAd.h"
#include "platform/PlatformServices.h"
#include "services/ServicesUi.h"

using engine::Color;
using namespace services_ui;

namespace {

engine::Image* Picture(const std::string& name, engine::Transform* parent, engine::Vector2 position,
                       engine::Vector2 size) {
  engine::Image* image = Panel(Rect(name, parent, position, size), Color::white());
  image->preserveAspect = true;
  image->raycastTarget = false;
  return image;
}

void SetSprite(engine::Image* image, const std::string& sprite) {
  if (!image) return;
  image->sprite = engine::Sprites::Find(sprite);
  image->color = image->sprite ? Color::white() : Color::clear();
}

}  // namespace

HouseAdsOverlay::Promotion HouseAdsOverlay::PromotionFor(unsigned creative) {
  static const Promotion kPromotions[] = {
      {"New balls!", "Shiny marbles for every level.", "bg_2", "tube_set2_light", "ball_set2"},
      {"Glass tubes", "Pour into crystal-clear tubes.", "bg_3", "tube_set3_light", "ball_set1"},
      {"Epic path", "Harder puzzles for sorting masters.", "bg_5", "tube_set4_light", "ball_set3"},
      {"Night sky", "A calm new background to sort by.", "bg_6", "tube_set1_light", "ball_set2"},
      {"Challenge path", "Beat the clock and the move limit.", "bg_4", "tube_set2_light", "ball_set1"},
  };
  return kPromotions[creative % (sizeof kPromotions / sizeof kPromotions[0])];
}

HouseAdsOverlay* HouseAdsOverlay::Build() {
  engine::ConstructionScope scope;
  engine::GameObject* root = engine::GameObject::CreateWith<engine::RectTransform>(kName);
  auto* rootRect = static_cast<engine::RectTransform*>(root->transform());
  auto* canvas = root->AddComponent<engine::Canvas>();
  canvas->sortingOrder = kSortingOrder;
  canvas->referenceResolution = {1080, 1920};
  auto* overlay = root->AddComponent<HouseAdsOverlay>();
  overlay->jingle = root->AddComponent<engine::AudioSource>();
  const Color ink = Color::FromBytes(0x22, 0x26, 0x3A);

  // The banner: a white strip along the bottom edge.
  engine::RectTransform* strip = Rect(kBannerName, rootRect, {0, 80}, {1080, 160}, {0.5f, 0});
  Panel(strip, Color::white());
  overlay->bannerPicture = Picture("Picture", strip, {-420, 0}, {140, 140});
  overlay->bannerText = Label(Rect("Text", strip, {90, 0}, {820, 140}), "", 44, ink);
  overlay->banner = strip->gameObject();

  // The full-screen card: a shade that takes every tap, the promoted art, texts and the close button.
  engine::RectTransform* shade = Rect(kCardName, rootRect, {0, 0}, {1080, 1920});
  Panel(shade, Color::FromBytes(0x0B, 0x0E, 0x24, 0xF2));
  engine::RectTransform* frame = Rect("Frame", shade, {0, 60}, {900, 1380});
  Panel(frame, Color::FromBytes(0x1A, 0x1F, 0x52));
  overlay->cardBackground = Picture("Background", frame, {0, 130}, {860, 860});
  overlay->cardBackground->preserveAspect = false;
  overlay->cardPicture = Picture("Tube", frame, {0, 130}, {240, 640});
  overlay->cardBall1 = Picture("Ball1", frame, {-250, 0}, {130, 130});
  overlay->cardBall2 = Picture("Ball2", frame, {250, 180}, {130, 130});
  overlay->cardBall3 = Picture("Ball3", frame, {250, -10}, {130, 130});
  overlay->cardTitle = Label(Rect("Title", frame, {0, -390}, {840, 110}), "", 72, Color::white());
  overlay->cardText = Label(Rect("Text", frame, {0, -480}, {840, 80}), "", 42, Color::white(), false);
  overlay->countdownText =
      Label(Rect("Countdown", frame, {0, -590}, {840, 90}), "", 46, Color::FromBytes(0xFF, 0xD5, 0x4A));
  engine::Button* close = Button(kCloseButtonName, shade, {-90, -90}, {130, 130}, "X",
                                 Color::FromBytes(0xE5, 0x4C, 0x5D), 60, {1, 1});
  close->onClick.AddListener(overlay, &HouseAdsOverlay::OnClose);
  overlay->closeButton = close;
  overlay->closeCaption =
      close->gameObject()->transform()->GetChild(0)->gameObject()->GetComponent<engine::Text>();
  Label(Rect("AdMark", shade, {90, -90}, {140, 70}, {0, 1}), "AD", 40, Color::FromBytes(0xFF, 0xD5, 0x4A));
  overlay->card = shade->gameObject();

  // Where the audio logo is drawn: a dark rounded square above the banner, right side.
  engine::RectTransform* logo = Rect(kAudioLogoName, rootRect, {-170, 380}, {260, 260}, {1, 0});
  Panel(logo, Color::black())->raycastTarget = false;
  overlay->audioLogoRect = logo;
  Picture("Logo", logo, {0, 30}, {150, 150});
  SetSprite(logo->GetChild(0)->gameObject()->GetComponent<engine::Image>(), "ball_set1_blue");
  Label(Rect("Caption", logo, {0, -90}, {240, 60}), "Ball Sort", 36, Color::white());
  overlay->audioLogo = logo->gameObject();

  strip->gameObject()->SetActive(false);
  shade->gameObject()->SetActive(false);
  logo->gameObject()->SetActive(false);
  return overlay;
}

void HouseAdsOverlay::Awake() {
  if (!instance.Claim(this)) return;
  engine::DontDestroyOnLoad(gameObject());
}

void HouseAdsOverlay::OnDestroy() {
  instance.Release(this);
}

void HouseAdsOverlay::OnClose() {
  PlatformServices* services = PlatformServices::Current();
  if (HouseAds* ads = services ? services->houseAds() : nullptr) ads->Close();
}

void HouseAdsOverlay::LateUpdate() {
  PlatformServices* services = PlatformServices::Current();
  HouseAds* ads = services ? services->houseAds() : nullptr;
  HouseAudioAd* audio = services ? services->houseAudioAd() : nullptr;

  const HouseAds::Banner* strip = ads ? ads->visibleBanner() : nullptr;
  if (engine::GameObject* b = banner.get()) {
    if (strip) {
      const Promotion promo = PromotionFor(strip->creative);
      SetSprite(bannerPicture.get(), promo.ball + "_orange");
      if (engine::Text* t = bannerText.get()) t->set_text(promo.title + " " + promo.text);
    }
    if (b->activeSelf() != bool(strip)) b->SetActive(bool(strip));
  }

  const HouseAds::Showing* showing = ads ? ads->showing() : nullptr;
  shownFormat_ = showing ? IAdMediation::FormatName(showing->format) : "none";
  if (engine::GameObject* c = card.get()) {
    if (showing) {
      const Promotion promo = PromotionFor(showing->creative);
      SetSprite(cardBackground.get(), promo.background);
      SetSprite(cardPicture.get(), promo.picture);
      SetSprite(cardBall1.get(), promo.ball + "_green");
      SetSprite(cardBall2.get(), promo.ball + "_magenta");
      SetSprite(cardBall3.get(), promo.ball + "_yellow");
      if (engine::Text* t = cardTitle.get()) t->set_text(promo.title);
      if (engine::Text* t = cardText.get()) t->set_text(promo.text);
      const int seconds = int(std::ceil(showing->countdown() - 1e-6));
      std::string countdown;
      if (showing->format == AdFormat::Rewarded)
        countdown = "Reward in " + std::to_string(seconds) + " s";
      else if (!showing->canClose())
        countdown = "You can close this in " + std::to_string(seconds) + " s";
      if (engine::Text* t = countdownText.get()) t->set_text(countdown);
      if (engine::Button* close = closeButton.get()) {
        close->set_interactable(showing->canClose());
        close->gameObject()->SetActive(showing->canClose());
      }
    }
    if (c->activeSelf() != bool(showing)) c->SetActive(bool(showing));
  }

  const HouseAudioAd::Playing* playing = audio ? audio->playing() : nullptr;
  if (engine::GameObject* logo = audioLogo.get())
    if (logo->activeSelf() != bool(playing)) logo->SetActive(bool(playing));
  // The jingle starts with each new audio ad.
  const int playingUnit = playing ? playing->unit : 0;
  if (playing && audioPlaying_ == 0)
    if (engine::AudioSource* source = jingle.get(); source && source->set_clip(kJingleClip)) source->Play();
  audioPlaying_ = playingUnit;
}

void HouseAdsOverlay::DumpSummary(nlohmann::json& out) const {
  engine::GameObject* b = banner.get();
  engine::GameObject* c = card.get();
  engine::GameObject* l = audioLogo.get();
  out["banner"] = b && b->activeSelf();
  out["card"] = c && c->activeSelf() ? shownFormat_ : "none";
  out["audioLogo"] = l && l->activeSelf();
  if (const engine::Button* close = closeButton.get()) out["closeButton"] = close->gameObject()->activeSelf();
  if (const engine::Text* t = countdownText.get()) out["countdown"] = t->text();
}
