#include "services/consent/PrivacySettingsButton.h"

#include <nlohmann/json.hpp>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Localization.h"
#include "platform/IConsentInformation.h"
#include "platform/PlatformServices.h"
#include "services/ServicesUi.h"
#include "services/consent/ThreadDispatcher.h"
#include "services/consent/TovikGdprManager.h"
#include "services/consent/TovikGdprUtilities.h"

using namespace services_ui;

namespace {

// The pill is laid out at the art's size (the face's round ends want 144 units) and scaled down.
constexpr engine::Vector2 kPillSize{600, 144};
constexpr float kPillScale = 0.6f;
constexpr float kMargin = 24;

void Record(std::string_view what, nlohmann::json details = nullptr) {
  if (PlatformServices* services = PlatformServices::Current())
    services->recorder().Record("privacy-settings-button", what, std::move(details));
}

bool ConsentNotRequired() {
  PlatformServices* services = PlatformServices::Current();
  return services && services->consent().Status() == ConsentStatus::NotRequired;
}

}  // namespace

std::string PrivacySettingsButton::Caption() {
  return Tr(kCaptionKey, "Privacy Settings", DeviceLocale());
}

PrivacySettingsButton* PrivacySettingsButton::Build(engine::Transform* parent) {
  engine::ConstructionScope scope;
  engine::Transform* holder = parent;
  if (!parent) holder = DialogRoot(std::string(kName) + "Canvas", nullptr, kSortingOrder);
  // Top right, clear of the board; drawn at the art's size and scaled down as a whole.
  const engine::Vector2 shown{kPillSize.x * kPillScale, kPillSize.y * kPillScale};
  engine::RectTransform* rt =
      Rect(kName, holder, {-shown.x / 2 - kMargin, -shown.y / 2 - kMargin}, kPillSize, {1, 1});
  rt->set_localScale({kPillScale, kPillScale, 1});
  engine::Image* face = ArtImage(rt, "btn_blue", true, Blue().outline);
  auto* button = rt->gameObject()->AddComponent<engine::Button>();
  button->targetGraphic = face;
  ArtTints(button);
  // The glyph on the left of the face's label box, the caption in the rest of it.
  const float left = -kPillSize.x / 2 + 40;
  ArtImage(Rect("Icon", rt, {left + 36, 8}, {72, 72}), "icon_settings")->raycastTarget = false;
  const float captionLeft = left + 72 + 16;
  const float captionRight = kPillSize.x / 2 - 40;
  engine::RectTransform* captionRect = Rect(kCaptionName, rt, {(captionLeft + captionRight) / 2, 8},
                                            {captionRight - captionLeft, kPillSize.y - 56});
  engine::Text* caption = FittedLabel(captionRect, "Privacy Settings", 48, engine::Color::white());
  caption->wrap = false;
  auto* component = rt->gameObject()->AddComponent<PrivacySettingsButton>();
  component->_showConsentButton = button;
  component->_buttonText = caption;
  return component;
}

void PrivacySettingsButton::Awake() {
  if (!_showConsentButton) _showConsentButton = GetComponent<engine::Button>();
  if (!_buttonText) _buttonText = gameObject()->GetComponentInChildren<engine::Text>(true);
  if (engine::Button* button = _showConsentButton.get())
    button->onClick.AddListener(this, &PrivacySettingsButton::OnClick);
  TovikGdprManager::Instance();
  // Consent may be settled on the consent layer's thread; the button is touched on the main thread.
  engine::Ref<PrivacySettingsButton> self(this);
  TovikGdprManager::SubscribeOnInitialize([self] {
    ThreadDispatcher::AddAction([self] {
      if (PrivacySettingsButton* button = self.get()) button->OnConsentSettled();
    });
  });
  Localize();
}

void PrivacySettingsButton::Localize() {
  if (!autoLocalization) return;
  engine::Text* text = _buttonText.get();
  if (!text) return;
  text->set_text(Caption());
  if (auto* fit = text->gameObject()->GetComponent<engine::TextFit>()) fit->Fit();
}

void PrivacySettingsButton::OnConsentSettled() {
  // Where consent is not required, whether the dialog is offered hangs on the region lookup, which
  // may still be under way: its answer decides (a stored answer comes at once).
  if (ConsentNotRequired()) {
    engine::Ref<PrivacySettingsButton> self(this);
    TovikGdprUtilities::WhenCustomGdprRegionKnown([self](bool) {
      if (PrivacySettingsButton* button = self.get()) button->HideUnlessOffered();
    });
    return;
  }
  HideUnlessOffered();
}

void PrivacySettingsButton::HideUnlessOffered() {
  const TovikGdprType type = TovikGdprManager::GdprType();
  Record("ConsentSettled", {{"type", TovikGdprManager::TypeName(type)}});
  if (type == TovikGdprType::None) gameObject()->SetActive(false);
}

void PrivacySettingsButton::OnClick() {
  ++clicks_;
  const TovikGdprType type = TovikGdprManager::GdprType();
  const bool settled = TovikGdprManager::isInitialized();
  if (type == TovikGdprType::None && ConsentNotRequired() && !TovikGdprUtilities::_isCustomGdprRegion) {
    // The region lookup has only started: the tap is answered when it ends, with the dialog for
    // the two states and nothing elsewhere.
    Record("Click", {{"type", "RegionPending"}, {"settled", settled}});
    TovikGdprUtilities::WhenCustomGdprRegionKnown([](bool custom) {
      if (custom) TovikGdprManager::OpenCustomGdpr();
    });
    return;
  }
  Record("Click", {{"type", TovikGdprManager::TypeName(type)}, {"settled", settled}});
  switch (type) {
    case TovikGdprType::Default:
      TovikGdprManager::ShowPrivacyOptionsForm();
      return;
    case TovikGdprType::Custom:
      TovikGdprManager::OpenCustomGdpr();
      return;
    case TovikGdprType::None:
      return;
  }
}

void PrivacySettingsButton::DumpSummary(nlohmann::json& out) const {
  out["autoLocalization"] = autoLocalization;
  out["caption"] = _buttonText ? nlohmann::json(_buttonText->text()) : nlohmann::json(nullptr);
  out["clicks"] = clicks_;
}
