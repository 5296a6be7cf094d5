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

namespace {

engine::Button* MakeButton(const std::string& name, RectTransform* parent, Vector2 position, Vector2 size,
                           Color color, const std::string& text) {
  RectTransform* rt = services_ui::Rect(name, parent, position, size);
  services_ui::Panel(rt, color);
  auto* button = rt->gameObject()->AddComponent<engine::Button>();
  if (!text.empty())
    services_ui::Label(services_ui::Rect("Label", rt, {0, 0}, size), text, 56, Color::white());
  return button;
}

void Record(std::string_view what, nlohmann::json details = nullptr) {
  if (PlatformServices* services = PlatformServices::Current())
    services->recorder().Record("rate-us", what, std::move(details));
}

}  // namespace

RateUs* RateUs::Build(engine::Transform* parent) {
  engine::ConstructionScope scope;
  engine::RectTransform* rootRect = services_ui::DialogRoot(kTemplateName, parent, kSortingOrder);
  RectTransform* panel = services_ui::Rect(kPanelName, rootRect, {0, 0}, {900, 720});
  panel->gameObject()->AddComponent<engine::Image>()->color = Color::FromBytes(0x1A, 0x1F, 0x52, 0xF4);
  services_ui::Label(services_ui::Rect("RateUsTitle", panel, {0, 240}, {820, 120}), "Enjoying the game?", 64,
                     Color::white());
  auto* popup = panel->gameObject()->AddComponent<RateUs>();

  // Each star is a dim button with the filled star over it; the filled one shows up to the rating.
  const float spacing = 150;
  for (int k = 1; k <= kStarCount; ++k) {
    const Vector2 at{(k - 3) * spacing, 40};
    engine::Button* star = MakeButton(kStarButtonPrefix + std::to_string(k), panel, at, {130, 130},
                                      Color::FromBytes(0x3A, 0x40, 0x78), "");
    RectTransform* filled = services_ui::Rect(
        "Filled", static_cast<RectTransform*>(star->gameObject()->transform()), {0, 0}, {110, 110});
    auto* picture = filled->gameObject()->AddComponent<engine::Image>();
    picture->color = Color::FromBytes(0xFF, 0xC8, 0x2E);
    picture->raycastTarget = false;
    popup->stars.emplace_back(filled->gameObject());
    engine::Ref<RateUs> self(popup);
    star->onClick.AddListener(popup, [self, k] {
      if (RateUs* me = self.get()) me->SetStars(k);
    });
  }
  engine::Button* rate =
      MakeButton(kRateButtonName, panel, {0, -170}, {420, 140}, Color::FromBytes(0x2F, 0x6B, 0xE8), "RATE");
  rate->onClick.AddListener(popup, &RateUs::Rate);
  popup->rateButton = rate->gameObject();
  engine::Button* close =
      MakeButton(kCloseButtonName, panel, {380, 290}, {100, 100}, Color::FromBytes(0x55, 0x5B, 0x8A), "X");
  close->onClick.AddListener(popup, &RateUs::Close);
  panel->gameObject()->SetActive(false);
  return popup;
}

void RateUs::RegisterTemplate() {
  engine::Templates::Register(kTemplateName, [](engine::Transform* parent) {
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

void RateUs::OnEnable() {
  SetStars(0);
  if (GameObject* b = rateButton.get()) b->SetActive(false);
}

void RateUs::SetStars(int num) {
  for (size_t i = 0; i < stars.size(); ++i)
    if (GameObject* s = stars[i].get()) s->SetActive(int(i) < num);
  rate = num;
  if (GameObject* b = rateButton.get()) b->SetActive(true);
}

void RateUs::Rate() {
  Record("Rate", {{"stars", rate}});
  if (rate > 3) OpenStore();
  Close();
}

void RateUs::OpenStore() {
  PlatformServices* services = PlatformServices::Current();
  const bool opened = services && services->opener().Open(StorePage());
  Record("OpenStore", {{"opened", opened}});
  GameSettings::PlayerRatedGame(true);
}

void RateUs::Close() {
  if (!isOpen()) return;
  gameObject()->SetActive(false);
  Record("Close");
}

bool RateUs::isOpen() const {
  return gameObject()->activeSelf();
}

void RateUs::RemapReferences(const engine::CloneMap& map) {
  for (auto& s : stars) s.Remap(map);
  rateButton.Remap(map);
}

void RateUs::DumpSummary(nlohmann::json& out) const {
  out["open"] = isOpen();
  out["rate"] = rate;
  out["rateButton"] = rateButton && rateButton->activeSelf();
}
