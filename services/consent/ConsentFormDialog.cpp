/*
 * Builds a hidden modal form, registers it as the consent layer's form presenter, and turns a
 * button press into one call of the callback that came with the form. Present stores that callback
 * and shows the panel; the three buttons all lead to Answer, which hides the panel and passes the
 * result back. A non-empty answer_ marks a form still owed a reply, so replacing the form or
 * destroying the dialog settles it as a dismissal.
 */
#include "services/consent/ConsentFormDialog.h"

#include <nlohmann/json.hpp>

#include "engine/Engine.h"
#include "engine/ui/Canvas.h"
#include "platform/PlatformServices.h"
#include "services/ServicesUi.h"

using engine::Color;
using namespace services_ui;

ConsentFormDialog* ConsentFormDialog::Build(engine::Transform* parent) {
  engine::ConstructionScope scope;
  engine::RectTransform* rootRect = services_ui::DialogRoot(kName, parent, kSortingOrder);
  auto* dialog = rootRect->gameObject()->AddComponent<ConsentFormDialog>();
  engine::RectTransform* shade = Rect("ConsentPanel", rootRect, {0, 0}, {1080, 1920});
  Panel(shade, Color::FromBytes(0, 0, 0, 0xB0));
  const Popup popup = PopupFrame("Card", shade, {0, 0}, {920, 900}, "Your privacy");
  engine::RectTransform* card = popup.frame;
  dialog->title = popup.title;
  dialog->body = FittedLabel(Rect("Body", card, {0, 150}, {760, 300}), "", 42, PopupInk(), false);
  auto* accept = ArtButton(kAcceptButtonName, card, {0, -120}, {700, 150}, "AGREE", Green(), 60);
  auto* reject = ArtButton(kRejectButtonName, card, {0, -280}, {700, 144}, "DO NOT AGREE", Blue(), 52);
  dialog->acceptText = accept->transform()->Find("Label")->gameObject()->GetComponent<engine::Text>();
  dialog->rejectText = reject->transform()->Find("Label")->gameObject()->GetComponent<engine::Text>();
  // Gives the body its first text; kind_ still has its default here, so the closed dialog carries
  // the consent title.
  dialog->Localize(DeviceLocale());
  // The card's right edge is at x 460, so this button, spanning 390 to 510, hangs 50 units over
  // it. Its top at y 320 stays just under the title ribbon, whose lower edge is at 330.
  auto* close = RoundButton(kCloseButtonName, card, {450, 260}, 120, Red(), "icon_close", 0.56f);
  accept->onClick.AddListener(dialog, [dialog] { dialog->Answer(ConsentAnswer::Accept); });
  reject->onClick.AddListener(dialog, [dialog] { dialog->Answer(ConsentAnswer::Reject); });
  close->onClick.AddListener(dialog, [dialog] { dialog->Answer(ConsentAnswer::Dismiss); });
  dialog->panel = shade->gameObject();
  shade->gameObject()->SetActive(false);
  return dialog;
}

void ConsentFormDialog::Start() {
  PlatformServices* services = PlatformServices::Current();
  if (!services) return;
  presentingFor_ = &services->consent();
  engine::Ref<ConsentFormDialog> self(this);
  presentingFor_->SetFormPresenter([self](ConsentFormKind kind, std::function<void(ConsentAnswer)> answer) {
    if (ConsentFormDialog* dialog = self.get())
      dialog->Present(kind, std::move(answer));
    else if (answer)
      answer(ConsentAnswer::Dismiss);  // the dialog is gone: the form closes unanswered
  });
}

void ConsentFormDialog::OnDestroy() {
  PlatformServices* services = PlatformServices::Current();
  // The remembered pointer is compared before it is used: when the current services hold another
  // consent object, there is no presenter of this dialog to clear there, and the old object may be
  // gone.
  if (services && presentingFor_ == &services->consent()) presentingFor_->SetFormPresenter(nullptr);
  if (answer_) Answer(ConsentAnswer::Dismiss);
}

void ConsentFormDialog::Present(ConsentFormKind kind, std::function<void(ConsentAnswer)> answer) {
  // A form already open is closed unanswered first: each form gets its one answer.
  if (answer_) Answer(ConsentAnswer::Dismiss);
  // Set before Localize, which picks the title by kind_.
  kind_ = kind;
  answer_ = std::move(answer);
  Localize(DeviceLocale());
  if (engine::GameObject* p = panel.get()) p->SetActive(true);
  if (PlatformServices* services = PlatformServices::Current())
    services->recorder().Record("consent-dialog", "Shown",
                                {{"form", kind == ConsentFormKind::Consent ? "consent" : "privacy-options"}});
}

void ConsentFormDialog::Answer(ConsentAnswer answer) {
  if (engine::GameObject* p = panel.get()) p->SetActive(false);
  // The callback is taken out and answer_ emptied before the call, so a callback that presents
  // another form at once does not find this one still pending. The explicit null matters because a
  // moved-from std::function has an unspecified state. A second press finds no callback and
  // returns without a record.
  std::function<void(ConsentAnswer)> done = std::move(answer_);
  answer_ = nullptr;
  if (!done) return;
  // Indexed by the enum's value, so the names must stay in the order of ConsentAnswer.
  static constexpr const char* kNames[] = {"accept", "reject", "dismiss"};
  if (PlatformServices* services = PlatformServices::Current())
    services->recorder().Record("consent-dialog", "Answered", {{"answer", kNames[int(answer)]}});
  done(answer);
}

// Only the title depends on kind_; both forms share the body and button texts. Trailing spaces are
// cut from the settings caption because the sentence puts a full stop right after {0}.
void ConsentFormDialog::Localize(int locale) {
  // The form stands for the platform's own, which speaks the device's language.
  if (engine::Text* t = title.get())
    t->set_text(kind_ == ConsentFormKind::Consent ? Tr("ConsentTitle", "Your privacy", locale)
                                                  : Tr("PrivacyOptionsTitle", "Privacy options", locale));
  // The body points to the privacy-settings button by its caption in the same language.
  std::string settings = Tr("PrivacySettings", "Privacy Settings", locale);
  while (!settings.empty() && settings.back() == ' ') settings.pop_back();
  if (engine::Text* t = body.get())
    t->set_text(
        Tr("ConsentBody",
           "Ball Sort shows ads to stay free. May our ad partners use data from this device to choose "
           "the ads you see? You can change your answer at any time under {0}.",
           locale, {settings}));
  if (engine::Text* t = acceptText.get()) t->set_text(Tr("ConsentAgree", "AGREE", locale));
  if (engine::Text* t = rejectText.get()) t->set_text(Tr("ConsentDisagree", "DO NOT AGREE", locale));
}

bool ConsentFormDialog::isOpen() const {
  engine::GameObject* p = panel.get();
  return p && p->activeSelf();
}

void ConsentFormDialog::DumpSummary(nlohmann::json& out) const {
  out["open"] = isOpen();
  // Names the form presented last, even after it has closed, and "consent" before the first one.
  out["form"] = kind_ == ConsentFormKind::Consent ? "consent" : "privacy-options";
}
