/*
 * Mirrors the state of the house ad models onto three pieces of UI: a banner strip, a full-screen
 * card and an audio logo. Build makes them once, all hidden, under one root canvas, and hands the
 * overlay references to the parts that change later. From then on LateUpdate asks the current
 * platform services what is showing, fills in texts and sprites through PromotionFor, and switches
 * the pieces on or off. Control runs the other way in one place: the close button calls OnClose,
 * which tells the model, and the card disappears when the model stops reporting an ad.
 */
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

// Where the card's line sits over the countdown, and alone between the picture and the frame's foot.
constexpr float kLineY = -395;
constexpr float kLineAloneY = -445;

// Makes a white, untinted image that keeps its proportions and lets taps through to what lies
// behind it. The sprite is left for SetSprite to fill in.
engine::Image* Picture(const std::string& name, engine::Transform* parent, engine::Vector2 position,
                       engine::Vector2 size) {
  engine::Image* image = Panel(Rect(name, parent, position, size), Color::white());
  image->preserveAspect = true;
  image->raycastTarget = false;
  return image;
}

// A name that finds no sprite turns the image fully transparent, so no plain white box is left in
// its place. White is put back as soon as a sprite is found, which means any other tint given to
// the image is lost here.
void SetSprite(engine::Image* image, const std::string& sprite) {
  if (!image) return;
  image->sprite = engine::Sprites::Find(sprite);
  image->color = image->sprite ? Color::white() : Color::clear();
}

}  // namespace

// Accepts any number, since the creative is wrapped into the table, so a model can simply count
// upwards. Adding a row changes which promotion a given number stands for.
HouseAdsOverlay::Promotion HouseAdsOverlay::PromotionFor(unsigned creative) {
  // The texts are "Map" entries: the key is the creative's name followed by "Title" or "Line".
  struct Creative {
    const char* key;
    const char* title;
    const char* text;
    const char* background;
    const char* picture;
    // Just the start of a sprite name: LateUpdate appends a colour, so "ball_set2" becomes
    // "ball_set2_orange" on the banner and "ball_set2_green" on the card. A new set needs the
    // orange, green, magenta and yellow sprites.
    const char* ball;
  };
  static const Creative kCreatives[] = {
      {"AdNewBalls", "New balls!", "Shiny marbles for every level.", "bg_2", "tube_set2_light", "ball_set2"},
      {"AdGlassTubes", "Glass tubes", "Pour into crystal-clear tubes.", "bg_3", "tube_set3_light",
       "ball_set1"},
      {"AdEpic", "Epic path", "Harder puzzles for sorting masters.", "bg_5", "tube_set4_light", "ball_set3"},
      {"AdNightSky", "Night sky", "A calm new background to sort by.", "bg_6", "tube_set1_light",
       "ball_set2"},
      {"AdChallenge", "Challenge path", "Beat the clock and the move limit.", "bg_4", "tube_set2_light",
       "ball_set1"},
  };
  // With five rows, creative 7 gives 7 % 5 = 2, the "AdEpic" row, whose texts have the keys
  // "AdEpicTitle" and "AdEpicLine".
  const Creative& c = kCreatives[creative % (sizeof kCreatives / sizeof kCreatives[0])];
  const std::string key = c.key;
  return {Tr(key + "Title", c.title), Tr(key + "Line", c.text), c.background, c.picture, c.ball};
}

// Builds the whole tree in code and returns the overlay with its references set. Texts and
// pictures that depend on the creative start out empty, because LateUpdate fills them before it
// shows their parent.
HouseAdsOverlay* HouseAdsOverlay::Build() {
  engine::ConstructionScope scope;
  engine::GameObject* root = engine::GameObject::CreateWith<engine::RectTransform>(kName);
  auto* rootRect = static_cast<engine::RectTransform*>(root->transform());
  auto* canvas = root->AddComponent<engine::Canvas>();
  canvas->sortingOrder = kSortingOrder;
  // The sizes and offsets below are in units of this 1080 by 1920 layout, which is why the strip
  // and the shade are 1080 wide.
  canvas->referenceResolution = {1080, 1920};
  auto* overlay = root->AddComponent<HouseAdsOverlay>();
  overlay->jingle = root->AddComponent<engine::AudioSource>();
  // The banner: a dark indigo strip along the bottom edge with a light rim on top, the promoted ball
  // on the left, the title over its line, and the AD mark on the right.
  engine::RectTransform* strip = Rect(kBannerName, rootRect, {0, 80}, {1080, 160}, {0.5f, 0});
  // The strip's own panel stays a raycast target, so a tap on the banner does not fall through to
  // the game screen. The rim and the well placed on it opt out.
  Panel(strip, Color::FromBytes(0x1A, 0x1F, 0x52));
  // The strip is 160 high, so its top edge is at 80 from its centre; a rim 6 high at 77 covers 74
  // to 80, flush with that edge.
  Panel(Rect("Rim", strip, {0, 77}, {1080, 6}), Color::FromBytes(0x6C, 0x7B, 0xE8))->raycastTarget = false;
  engine::Image* well = ArtImage(Rect("Well", strip, {-440, 0}, {136, 136}), "panel_inset", true);
  well->raycastTarget = false;
  overlay->bannerPicture = Picture("Picture", well->rectTransform(), {0, 0}, {108, 108});
  overlay->bannerTitle = FittedLabel(Rect("Title", strip, {20, 30}, {740, 64}), "", 48, Color::white(), true,
                                     engine::TextAnchor::MiddleLeft);
  overlay->bannerText =
      FittedLabel(Rect("Text", strip, {20, -32}, {740, 52}), "", 36, Color::FromBytes(0xC9, 0xD0, 0xF5),
                  false, engine::TextAnchor::MiddleLeft);
  overlay->bannerTitle->wrap = false;
  overlay->bannerText->wrap = false;
  engine::RectTransform* mark = Rect("AdMark", strip, {470, 40}, {92, 52});
  ArtImage(mark, "panel_pill", true, Color::FromBytes(0x0B, 0x0E, 0x24))->raycastTarget = false;
  FittedLabel(Rect("Text", mark, {0, 0}, {92, 52}), Tr("AdMark", "AD"), 30,
              Color::FromBytes(0xFF, 0xD5, 0x4A))
      ->wrap = false;
  overlay->banner = strip->gameObject();

  // The full-screen card: a shade that takes every tap, and the popup on it: the title ribbon, the
  // promoted art in a sunken well, its line, and the countdown (with the video badge on a reward).
  engine::RectTransform* shade = Rect(kCardName, rootRect, {0, 0}, {1080, 1920});
  Panel(shade, Color::FromBytes(0x0B, 0x0E, 0x24, 0xF2));
  // The title is empty here because it belongs to the creative; LateUpdate writes it through
  // cardTitle.
  const Popup popup = PopupFrame("Frame", shade, {0, -10}, {920, 1200}, "");
  engine::RectTransform* frame = popup.frame;
  overlay->cardTitle = popup.title;
  engine::RectTransform* art = Rect("Art", frame, {0, 60}, {800, 800});
  ArtImage(art, "panel_inset", true, Color::FromBytes(0x1A, 0x1F, 0x52))->raycastTarget = false;
  overlay->cardBackground = Picture("Background", art, {0, 0}, {760, 760});
  // The background has to fill its square completely, so it gives up the proportions that Picture
  // keeps by default.
  overlay->cardBackground->preserveAspect = false;
  overlay->cardPicture = Picture("Tube", art, {0, 0}, {240, 640});
  overlay->cardBall1 = Picture("Ball1", art, {-250, -130}, {130, 130});
  overlay->cardBall2 = Picture("Ball2", art, {250, 50}, {130, 130});
  overlay->cardBall3 = Picture("Ball3", art, {250, -140}, {130, 130});
  overlay->cardText = FittedLabel(Rect("Text", frame, {0, kLineY}, {780, 90}), "", 46, PopupInk());
  engine::RectTransform* timer = Rect("Timer", frame, {0, -500}, {700, 110});
  ArtImage(timer, "panel_dark", true, Color::FromBytes(0x1A, 0x1F, 0x52))->raycastTarget = false;
  overlay->countdownBadge = ArtImage(Rect("VideoBadge", timer, {-290, 0}, {96, 96}), "badge_video");
  overlay->countdownBadge->raycastTarget = false;
  overlay->countdownText =
      FittedLabel(Rect("Countdown", timer, {40, 0}, {560, 80}), "", 44, Color::FromBytes(0xFF, 0xD5, 0x4A));
  overlay->countdownText->wrap = false;
  overlay->timer = timer->gameObject();
  // Anchored to the shade's top right corner and not to the popup. At 150 across and 110 in from
  // both sides, it leaves a margin of 110 - 75 = 35.
  engine::Button* close =
      RoundButton(kCloseButtonName, shade, {-110, -110}, 150, Red(), "icon_close", 0.56f, {1, 1});
  close->onClick.AddListener(overlay, &HouseAdsOverlay::OnClose);
  overlay->closeButton = close;
  engine::RectTransform* adMark = Rect("AdMark", shade, {110, -110}, {120, 72}, {0, 1});
  ArtImage(adMark, "panel_pill", true, Color::FromBytes(0x1A, 0x1F, 0x52))->raycastTarget = false;
  FittedLabel(Rect("Text", adMark, {0, 0}, {120, 72}), Tr("AdMark", "AD"), 40,
              Color::FromBytes(0xFF, 0xD5, 0x4A))
      ->wrap = false;
  overlay->card = shade->gameObject();

  // Where the audio logo is drawn: a small dark panel in the right corner just above the game
  // screen's bottom buttons, clear of the pause button and of the banner.
  engine::RectTransform* logo = Rect(kAudioLogoName, rootRect, {-110, 460}, {180, 180}, {1, 0});
  // Measured from the bottom right corner, the panel reaches from 460 - 90 = 370 to 550 in height,
  // well above the banner's 160.
  ArtImage(logo, "panel_dark", true, Color::black())->raycastTarget = false;
  overlay->audioLogoRect = logo;
  Picture("Logo", logo, {0, 20}, {104, 104});
  // The picture made just above is found again as child 0, so nothing may be added to the logo
  // before it. This sprite does not depend on a creative and is set once.
  SetSprite(logo->GetChild(0)->gameObject()->GetComponent<engine::Image>(), "ball_set1_blue");
  Label(Rect("Caption", logo, {0, -62}, {168, 40}), "Ball Sort", 28, Color::white());
  overlay->audioLogo = logo->gameObject();

  // The pieces are hidden one by one while the root stays active, because the overlay component
  // sits on the root and needs its LateUpdate to bring them back.
  strip->gameObject()->SetActive(false);
  shade->gameObject()->SetActive(false);
  logo->gameObject()->SetActive(false);
  return overlay;
}

// An overlay that fails to claim the slot stops here and is not marked to survive scene loads.
void HouseAdsOverlay::Awake() {
  if (!instance.Claim(this)) return;
  engine::DontDestroyOnLoad(gameObject());
}

void HouseAdsOverlay::OnDestroy() {
  instance.Release(this);
}

// Asks the model to close and leaves the card alone; LateUpdate hides it once showing() returns
// null. Hiding it here as well would give the card a second owner.
void HouseAdsOverlay::OnClose() {
  PlatformServices* services = PlatformServices::Current();
  if (HouseAds* ads = services ? services->houseAds() : nullptr) ads->Close();
}

// Reads the models afresh on every call and keeps no pointer to them, so a change of services
// needs no notice. Without services, or without a house model, the pointers are null and the
// matching pieces are hidden.
void HouseAdsOverlay::LateUpdate() {
  PlatformServices* services = PlatformServices::Current();
  HouseAds* ads = services ? services->houseAds() : nullptr;
  HouseAudioAd* audio = services ? services->houseAudioAd() : nullptr;

  const HouseAds::Banner* strip = ads ? ads->visibleBanner() : nullptr;
  if (engine::GameObject* b = banner.get()) {
    if (strip) {
      const Promotion promo = PromotionFor(strip->creative);
      SetSprite(bannerPicture.get(), promo.ball + "_orange");
      if (engine::Text* t = bannerTitle.get()) t->set_text(promo.title);
      if (engine::Text* t = bannerText.get()) t->set_text(promo.text);
    }
    // Comes after the contents are set, so the strip never appears with the previous promotion.
    // SetActive is called just when the state differs; the card and the logo follow the same
    // pattern.
    if (b->activeSelf() != bool(strip)) b->SetActive(bool(strip));
  }

  const HouseAds::Showing* showing = ads ? ads->showing() : nullptr;
  // Kept as text for DumpSummary, which has no access to the showing ad itself.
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
      // Rounds up, so 4.2 seconds left reads 5 and the number reaches 0 only at the end. The small
      // subtraction absorbs floating-point noise: 5.0000001 would otherwise read 6.
      const int seconds = int(std::ceil(showing->countdown() - 1e-6));
      std::string countdown;
      if (showing->format == AdFormat::Rewarded)
        countdown = Tr("AdRewardIn", "Reward in {0} s", -1, {std::to_string(seconds)});
      else if (!showing->canClose())
        countdown = Tr("AdCloseIn", "You can close this in {0} s", -1, {std::to_string(seconds)});
      // The text is empty in one case: an ad that is not rewarded and can already be closed. A
      // rewarded clip has text throughout, so its pill stays up even at 0.
      if (engine::Text* t = countdownText.get()) t->set_text(countdown);
      // The timer's pill shows only while it counts; the film badge marks a clip that pays a reward.
      // Without it the line moves down into its place, so no empty band is left.
      if (engine::GameObject* pill = timer.get(); pill && pill->activeSelf() == countdown.empty())
        pill->SetActive(!countdown.empty());
      if (engine::Text* t = cardText.get())
        t->rectTransform()->set_anchoredPosition({0, countdown.empty() ? kLineAloneY : kLineY});
      if (engine::Image* badge = countdownBadge.get())
        if (engine::GameObject* go = badge->gameObject();
            go->activeSelf() != (showing->format == AdFormat::Rewarded))
          go->SetActive(showing->format == AdFormat::Rewarded);
      // The text makes room for the badge only when there is one.
      if (engine::Text* t = countdownText.get())
        t->rectTransform()->set_anchoredPosition({showing->format == AdFormat::Rewarded ? 40.0f : 0.0f, 0});
      if (engine::Button* close = closeButton.get()) {
        // Visibility and interactability both follow canClose(), so while the model refuses to
        // close there is no button to press.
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

// Reports what is drawn, not what the models say.
void HouseAdsOverlay::DumpSummary(nlohmann::json& out) const {
  engine::GameObject* b = banner.get();
  engine::GameObject* c = card.get();
  engine::GameObject* l = audioLogo.get();
  out["banner"] = b && b->activeSelf();
  out["card"] = c && c->activeSelf() ? shownFormat_ : "none";
  out["audioLogo"] = l && l->activeSelf();
  // The button and the countdown are updated only while an ad is showing. After the card has gone
  // they still hold the last ad's values, so read them together with "card".
  if (const engine::Button* close = closeButton.get()) out["closeButton"] = close->gameObject()->activeSelf();
  if (const engine::Text* t = countdownText.get()) out["countdown"] = t->text();
}
