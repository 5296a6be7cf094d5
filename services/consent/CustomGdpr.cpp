/*
 * Builds a closed privacy dialog and shows or hides it by switching its panel on and off. Build
 * lays out the card and stores references to the parts that change; Awake ties the accept button
 * to Close, and Open rewrites the texts before showing the panel. Accepting reports nothing from
 * here: the do-not-sell state stays with the switch component, which this code reads only for the
 * summary.
 */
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

// Each link is rich text with the address as its target and the translated caption in kLinkColor.
// The terms go in as {0} and the privacy policy as {1}; a translation may place them in either
// order, but the order of the arguments must stay.
std::string CustomGdpr::DescriptionText(int locale) {
  auto link = [](const std::string& url, const std::string& caption) {
    return "<link=\"" + url + "\"><color=" + kLinkColor + ">" + caption + "</color></link>";
  };
  // The link captions are translated with the sentence; the links and their colour stay.
  return Tr(
      "GdprDescription",
      "By tapping Accept and Continue, you are confirming that you reviewed and accepted our {0} and {1}",
      locale,
      {link(TovikGdprManager::TermsOfUseUrl(), Tr("GdprTermsOfUse", "Terms of Use", locale)),
       link(TovikGdprManager::PrivacyPolicyUrl(), Tr("GdprPrivacyPolicy", "Privacy Policy", locale))});
}

CustomGdpr* CustomGdpr::Build(engine::Transform* parent) {
  engine::ConstructionScope scope;
  // With no parent the canvas sorts at 40, below the consent form's 45, so that form covers this
  // one if both are open.
  engine::RectTransform* rootRect = services_ui::DialogRoot(kName, parent, kSortingOrder);
  auto* dialog = rootRect->gameObject()->AddComponent<CustomGdpr>();

  // A dimmed screen that takes every tap, and the card on it.
  engine::RectTransform* shade = Rect("CustomGdprPanel", rootRect, {0, 0}, {1080, 1920});
  Panel(shade, Color::FromBytes(0, 0, 0, 0xB0));
  const Popup popup = PopupFrame("Card", shade, {0, 0}, {920, 1000}, "Welcome!");
  engine::RectTransform* card = popup.frame;
  dialog->headerText = popup.title;

  const Color ink = PopupInk();
  engine::RectTransform* description = Rect("Description", card, {0, 210}, {780, 300});
  // The description is in the device's language from the start; the other texts stay English until
  // Open sets them.
  dialog->descriptionText = FittedLabel(description, DescriptionText(DeviceLocale()), 42, ink, false);
  // Label turns raycasts off for the texts it makes, so this has to come after FittedLabel.
  dialog->descriptionText->raycastTarget = true;  // the links take taps
  description->gameObject()->AddComponent<CustomGdprTermsAndPrivacyTMP>();

  // The switch: a rounded track, its knob laid out at the off position (left), and its caption.
  ArtImage(Rect("SwitchRow", card, {0, -80}, {800, 180}), "panel_inset", true)->raycastTarget = false;
  // The art's faces are drawn at twice the switch's size and scaled down, so their rims stay whole.
  engine::RectTransform* switchRect = Rect(kSwitchName, card, {-280, -80}, {320, 160});
  // The 320 by 160 switch appears as 160 by 80, spanning x -360 to -200 on the card, which leaves
  // 20 units before the caption's box at -180. The knob is a child and is halved too: its offset
  // of -80 shows as -40.
  switchRect->set_localScale({0.5f, 0.5f, 1});
  engine::Image* track = ArtImage(switchRect, "btn_disabled", true, Color::FromBytes(0x8A, 0x8F, 0xA8));
  engine::RectTransform* knob = Rect("Handle", switchRect, {-80, 4}, {150, 150});
  ArtImage(knob, "btn_round_disabled", false, Color::white())->raycastTarget = false;
  auto* toggle = switchRect->gameObject()->AddComponent<engine::Toggle>();
  toggle->targetGraphic = track;
  auto* switcher = switchRect->gameObject()->AddComponent<CustomGdprSwitchToggle>();
  switcher->handle = knob;
  switcher->backgroundImage = track;
  dialog->doNotSellSwitch = switcher;
  dialog->consentText = FittedLabel(Rect("ConsentText", card, {90, -80}, {540, 140}),
                                    "Do not sell/share/target my personal information", 38, ink, false,
                                    engine::TextAnchor::MiddleLeft);

  engine::Button* accept =
      ArtButton(kAcceptButtonName, card, {0, -330}, {740, 160}, "ACCEPT AND CONTINUE", Green(), 56);
  dialog->acceptButton = accept;
  // ArtButton names its caption object "Label"; the lookup is unchecked, so the two names must
  // stay the same.
  dialog->acceptText =
      accept->gameObject()->transform()->Find("Label")->gameObject()->GetComponent<engine::Text>();
  dialog->panel = shade->gameObject();
  shade->gameObject()->SetActive(false);
  return dialog;
}

// Build assigns acceptButton after adding the component, so this must run after that assignment;
// with the reference still empty no listener is added and a tap would not close the dialog.
void CustomGdpr::Awake() {
  if (engine::Button* accept = acceptButton.get()) accept->onClick.AddListener(this, &CustomGdpr::Close);
}

void CustomGdpr::Open() {
  // In the device's language, as the platform's own consent forms are; the links follow the
  // configured site.
  const int locale = DeviceLocale();
  // Texts are set while the panel is still hidden, so it never appears with old wording. Opening
  // it again just refreshes them.
  if (engine::Text* t = headerText.get()) t->set_text(Tr("GdprWelcome", "Welcome!", locale));
  if (engine::Text* t = acceptText.get()) t->set_text(Tr("GdprAccept", "ACCEPT AND CONTINUE", locale));
  if (engine::Text* t = consentText.get())
    t->set_text(Tr("GdprDoNotSell", "Do not sell/share/target my personal information", locale));
  if (engine::Text* t = descriptionText.get()) t->set_text(DescriptionText(locale));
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
  // The entry is left out, not written as false, when the switch no longer exists.
  if (const CustomGdprSwitchToggle* s = doNotSellSwitch.get()) out["doNotSell"] = s->isOn();
}
