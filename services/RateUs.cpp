/*
 * Builds and runs a popup that asks for a star rating and sends high ratings to the store page.
 * The component sits on the panel, and opening or closing means switching that panel on or off;
 * OnEnable then resets the rating for each opening. A star tap goes to SetStars, which swaps the
 * hint for the rate button, and that button leads through Rate to OpenStore, if the rating is high
 * enough, and then Close. Steps are noted in the services' recorder.
 */
#include "services/RateUs.h"

#include <nlohmann/json.hpp>

#include "engine/Color.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Templates.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "platform/PlatformConfig.h"
#include "platform/PlatformServices.h"
#include "progress/GameSettings.h"
#include "services/ServicesUi.h"

using engine::Color;
using engine::GameObject;
using engine::RectTransform;
using engine::Vector2;
using namespace services_ui;

namespace {

// Does nothing when no platform services are running, so callers need no check of their own.
void Record(std::string_view what, nlohmann::json details = nullptr) {
  if (PlatformServices* services = PlatformServices::Current())
    services->recorder().Record("rate-us", what, std::move(details));
}

}  // namespace

RateUs* RateUs::Build(engine::Transform* parent) {
  engine::ConstructionScope scope;
  RectTransform* rootRect = services_ui::DialogRoot(kTemplateName, parent, kSortingOrder);
  // A shade that takes every tap, and the popup on it.
  RectTransform* panel = Rect(kPanelName, rootRect, {0, 0}, {1080, 1920});
  Panel(panel, Color::FromBytes(0, 0, 0, 0xB0));
  const Popup frame = PopupFrame("RateUsFrame", panel, {0, 0}, {900, 760}, "Enjoying the game?");
  auto* popup = panel->gameObject()->AddComponent<RateUs>();
  popup->titleText = frame.title;
  popup->hintText =
      FittedLabel(Rect("RateUsHint", frame.frame, {0, -190}, {740, 120}), "", 48, PopupMuted(), false);
  popup->hint = popup->hintText->gameObject();
  popup->lineText = FittedLabel(Rect("RateUsLine", frame.frame, {0, 170}, {740, 90}), "", 46, PopupInk());

  // Each star is a button showing the empty star, with the filled star over it; the filled one shows
  // up to the rating.
  const float spacing = 150;
  for (int k = 1; k <= kStarCount; ++k) {
    // Centres the row on the third star: star 1 lands at (1 - 3) * 150 = -300, star 3 at 0 and
    // star 5 at 300.
    const Vector2 at{(k - 3) * spacing, 20};
    RectTransform* starRect = Rect(kStarButtonPrefix + std::to_string(k), frame.frame, at, {140, 140});
    engine::Image* empty = ArtImage(starRect, "star_empty", false, Color::FromBytes(0xC3, 0xC8, 0xD2));
    auto* star = starRect->gameObject()->AddComponent<engine::Button>();
    star->targetGraphic = empty;
    ArtTints(star);
    engine::Image* picture = ArtImage(Rect("Filled", starRect, {0, 0}, {140, 140}), "star_filled", false,
                                      Color::FromBytes(0xFF, 0xC2, 0x1A));
    picture->raycastTarget = false;
    // The order matters: SetStars lights pictures by index, so star k must be entry k - 1.
    popup->stars.emplace_back(picture->gameObject());
    engine::Ref<RateUs> self(popup);
    star->onClick.AddListener(popup, [self, k] {
      if (RateUs* me = self.get()) me->SetStars(k);
    });
  }
  // Shares its position with the hint made above, so the two must not be active together; SetStars
  // and OnEnable see to that.
  engine::Button* rate = ArtButton(kRateButtonName, frame.frame, {0, -190}, {440, 150}, "RATE", Green(), 60);
  rate->onClick.AddListener(popup, &RateUs::Rate);
  popup->rateText = rate->transform()->Find("Label")->gameObject()->GetComponent<engine::Text>();
  // Has to follow the lookup of rateText, since Localize skips a label whose reference is still
  // empty.
  popup->Localize();
  popup->rateButton = rate->gameObject();
  engine::Button* close =
      RoundButton(kCloseButtonName, frame.frame, {450, 190}, 120, Red(), "icon_close", 0.56f);
  close->onClick.AddListener(popup, &RateUs::Close);
  // Switches off the panel that carries the component, so that Open triggers OnEnable.
  panel->gameObject()->SetActive(false);
  return popup;
}

void RateUs::RegisterTemplate() {
  engine::Templates::Register(kTemplateName, [](engine::Transform* parent) {
    // Build returns the component on the panel, but a template must include the canvas root, so
    // this climbs one level to the parent.
    return Build(parent)->gameObject()->transform()->parent()->gameObject();
  });
}

std::string RateUs::StorePage() {
  return PlatformConfig::GetString("store.page_url", kDefaultStorePage);
}

void RateUs::Open() {
  gameObject()->SetActive(true);
  Record("Open");
}

void RateUs::Localize() {
  if (engine::Text* t = titleText.get()) t->set_text(Tr("RateTitle", "Enjoying the game?"));
  if (engine::Text* t = lineText.get()) t->set_text(Tr("RateLine", "How many stars would you give us?"));
  if (engine::Text* t = hintText.get()) t->set_text(Tr("RateHint", "Tap a star to rate Ball Sort"));
  if (engine::Text* t = rateText.get()) t->set_text(Tr("RateButton", "RATE"));
}

// SetStars(0) clears the stars and the rating but also shows the button and hides the hint, as it
// does for a tap. The two lines after it undo that, so they must stay after it.
void RateUs::OnEnable() {
  Localize();
  SetStars(0);
  if (GameObject* b = rateButton.get()) b->SetActive(false);
  if (GameObject* h = hint.get()) h->SetActive(true);
}

void RateUs::SetStars(int num) {
  // With num 3, entries 0, 1 and 2 light up and the rest go dark, so a lower second choice also
  // works.
  for (size_t i = 0; i < stars.size(); ++i)
    if (GameObject* s = stars[i].get()) s->SetActive(int(i) < num);
  rate = num;
  if (GameObject* b = rateButton.get()) b->SetActive(true);
  if (GameObject* h = hint.get()) h->SetActive(false);  // the button takes the hint's place
}

void RateUs::Rate() {
  Record("Rate", {{"stars", rate}});
  // A rating of 4 opens the store; a rating of 3 is recorded and the popup just closes.
  if (rate > 3) OpenStore();
  Close();
}

void RateUs::OpenStore() {
  PlatformServices* services = PlatformServices::Current();
  const bool opened = services && services->opener().Open(StorePage());
  Record("OpenStore", {{"opened", opened}});
  // Runs whatever the opener answered; whether the page opened is kept in the record above.
  GameSettings::PlayerRatedGame(true);
}

void RateUs::Close() {
  // A repeated call leaves no second "Close" entry in the record.
  if (!isOpen()) return;
  gameObject()->SetActive(false);
  Record("Close");
}

bool RateUs::isOpen() const {
  return gameObject()->activeSelf();
}

// A copy made from the template must point at its own children, or it would switch the template's
// stars and texts. Any new Ref field has to be added here.
void RateUs::RemapReferences(const engine::CloneMap& map) {
  for (auto& s : stars) s.Remap(map);
  rateButton.Remap(map);
  hint.Remap(map);
  titleText.Remap(map);
  lineText.Remap(map);
  hintText.Remap(map);
  rateText.Remap(map);
}

void RateUs::DumpSummary(nlohmann::json& out) const {
  out["open"] = isOpen();
  out["rate"] = rate;
  out["rateButton"] = rateButton && rateButton->activeSelf();
}
