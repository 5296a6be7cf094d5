#include "services/consent/CustomGdpr.h"

#include <nlohmann/json.hpp>

#include "engine/Engine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Toggle.h"
#include "services/ServicesUi.h"
#include "services/consent/CustomGdprSwitchToggle.h"
#include "services/consent/CustomGdprTermsAndPrivacyTMP.h"
#include "services/consent/TovikGdprManager.h"

using engine::Color;
using namespace services_ui;

std::string CustomGdpr::DescriptionText() {
  auto link = [](const std::string& url, const char* caption) {
    return "<link=\"" + url + "\"><color=" + kLinkColor + ">" + caption + "</color></link>";
  };
  return "By tapping Accept and Continue, you are confirming that you reviewed and accepted our " +
         link(TovikGdprManager::TermsOfUseUrl(), "Terms of Use") + " and " +
         link(TovikGdprManager::PrivacyPolicyUrl(), "Privacy Policy");
}

CustomGdpr* CustomGdpr::Build(engine::Transform* parent) {
  engine::ConstructionScope scope;
  engine::RectTransform* rootRect = services_ui::DialogRoot(kName, parent, kSortingOrder);
  auto* dialog = rootRect->gameObject()->AddComponent<CustomGdpr>();

  // A dimmed screen that takes every tap, and the card on it.
  engine::RectTransform* shade = Rect("CustomGdprPanel", rootRect, {0, 0}, {1080, 1920});
  Panel(shade, Color::FromBytes(0, 0, 0, 0xB0));
  engine::RectTransform* card = Rect("Card", shade, {0, 0}, {920, 1100});
  Panel(card, Color::FromBytes(0xFF, 0xFF, 0xFF));

  const Color ink = Color::FromBytes(0x22, 0x26, 0x3A);
  dialog->headerText = Label(Rect("Header", card, {0, 430}, {820, 120}), "Welcome!", 72, ink);
  engine::RectTransform* description = Rect("Description", card, {0, 180}, {800, 320});
  dialog->descriptionText =
      Label(description, DescriptionText(), 40, ink, false, engine::TextAnchor::MiddleCenter);
  dialog->descriptionText->raycastTarget = true;  // the links take taps
  description->gameObject()->AddComponent<CustomGdprTermsAndPrivacyTMP>();

  // The switch: a rounded track, its knob laid out at the off position (left), and its caption.
  engine::RectTransform* switchRect = Rect(kSwitchName, card, {-300, -90}, {160, 80});
  engine::Image* track = Panel(switchRect, Color::FromBytes(0x8A, 0x8F, 0xA8));
  engine::RectTransform* knob = Rect("Handle", switchRect, {-40, 0}, {70, 70});
  Panel(knob, Color::white())->raycastTarget = false;
  auto* toggle = switchRect->gameObject()->AddComponent<engine::Toggle>();
  toggle->targetGraphic = track;
  auto* switcher = switchRect->gameObject()->AddComponent<CustomGdprSwitchToggle>();
  switcher->handle = knob;
  switcher->backgroundImage = track;
  dialog->doNotSellSwitch = switcher;
  dialog->consentText = Label(Rect("ConsentText", card, {90, -90}, {580, 140}),
                              "Do not sell/share/target my personal information", 36, ink, false,
                              engine::TextAnchor::MiddleLeft);

  engine::Button* accept = Button(kAcceptButtonName, card, {0, -400}, {760, 150}, "ACCEPT AND CONTINUE",
                                  Color::FromBytes(0xE5, 0x4C, 0x5D));
  dialog->acceptButton = accept;
  dialog->acceptText =
      accept->gameObject()->transform()->GetChild(0)->gameObject()->GetComponent<engine::Text>();
  dialog->panel = shade->gameObject();
  shade->gameObject()->SetActive(false);
  return dialog;
}

void CustomGdpr::Awake() {
  if (engine::Button* accept = acceptButton.get()) accept->onClick.AddListener(this, &CustomGdpr::Close);
}

void CustomGdpr::Open() {
  // English until the dialog's string table comes; the links follow the configured site.
  if (engine::Text* t = headerText.get()) t->set_text("Welcome!");
  if (engine::Text* t = acceptText.get()) t->set_text("ACCEPT AND CONTINUE");
  if (engine::Text* t = consentText.get()) t->set_text("Do not sell/share/target my personal information");
  if (engine::Text* t = descriptionText.get()) t->set_text(DescriptionText());
  if (engine::GameObject* p = panel.get()) p->SetActive(true);
}

void CustomGdpr::Close() {
  if (engine::GameObject* p = panel.get()) p->SetActive(false);
}

bool CustomGdpr::isOpen() const {
  engine::GameObject* p = panel.get();
  return p && p->activeSelf();
}

void CustomGdpr::DumpSummary(nlohmann::json& out) const {
  out["open"] = isOpen();
  if (const CustomGdprSwitchToggle* s = doNotSellSwitch.get()) out["doNotSell"] = s->isOn();
}
