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
  engine::RectTransform* card = Rect("Card", shade, {0, 0}, {920, 1000});
  Panel(card, Color::white());
  const Color ink = Color::FromBytes(0x22, 0x26, 0x3A);
  dialog->title = Label(Rect("Title", card, {0, 380}, {820, 120}), "Your privacy", 64, ink);
  Label(Rect("Body", card, {0, 110}, {800, 360}),
        "Ball Sort shows ads to stay free. May our ad partners use data from this device to choose the ads "
        "you see? You can change your answer at any time under Privacy Settings.",
        38, ink, false);
  auto* accept =
      Button(kAcceptButtonName, card, {0, -200}, {760, 140}, "AGREE", Color::FromBytes(0x2F, 0x6B, 0xE8));
  auto* reject = Button(kRejectButtonName, card, {0, -370}, {760, 120}, "DO NOT AGREE",
                        Color::FromBytes(0x8A, 0x8F, 0xA8), 42);
  auto* close =
      Button(kCloseButtonName, card, {400, 440}, {90, 90}, "X", Color::FromBytes(0x8A, 0x8F, 0xA8), 44);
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
  if (services && presentingFor_ == &services->consent()) presentingFor_->SetFormPresenter(nullptr);
  if (answer_) Answer(ConsentAnswer::Dismiss);
}

void ConsentFormDialog::Present(ConsentFormKind kind, std::function<void(ConsentAnswer)> answer) {
  // A form already open is closed unanswered first: each form gets its one answer.
  if (answer_) Answer(ConsentAnswer::Dismiss);
  kind_ = kind;
  answer_ = std::move(answer);
  if (engine::Text* t = title.get())
    t->set_text(kind == ConsentFormKind::Consent ? "Your privacy" : "Privacy options");
  if (engine::GameObject* p = panel.get()) p->SetActive(true);
  if (PlatformServices* services = PlatformServices::Current())
    services->recorder().Record("consent-dialog", "Shown",
                                {{"form", kind == ConsentFormKind::Consent ? "consent" : "privacy-options"}});
}

void ConsentFormDialog::Answer(ConsentAnswer answer) {
  if (engine::GameObject* p = panel.get()) p->SetActive(false);
  std::function<void(ConsentAnswer)> done = std::move(answer_);
  answer_ = nullptr;
  if (!done) return;
  static constexpr const char* kNames[] = {"accept", "reject", "dismiss"};
  if (PlatformServices* services = PlatformServices::Current())
    services->recorder().Record("consent-dialog", "Answered", {{"answer", kNames[int(answer)]}});
  done(answer);
}

bool ConsentFormDialog::isOpen() const {
  engine::GameObject* p = panel.get();
  return p && p->activeSelf();
}

void ConsentFormDialog::DumpSummary(nlohmann::json& out) const {
  out["open"] = isOpen();
  out["form"] = kind_ == ConsentFormKind::Consent ? "consent" : "privacy-options";
}
