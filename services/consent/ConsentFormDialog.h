#pragma once
// The consent layer's forms, drawn by the game: the consent form (agree or decline the use of data
// for ads) and the privacy-options form (change that answer later). The dialog is the consent
// layer's presenter; the player's button is the answer the layer stores.
#include <functional>

#include "engine/Component.h"
#include "engine/Object.h"
#include "platform/IConsentInformation.h"

namespace engine {
class GameObject;
class Text;
class Transform;
}  // namespace engine

class ConsentFormDialog : public engine::ComponentT<ConsentFormDialog> {
 public:
  static constexpr const char* kName = "ConsentForm";
  static constexpr const char* kAcceptButtonName = "ConsentAccept";
  static constexpr const char* kRejectButtonName = "ConsentReject";
  static constexpr const char* kCloseButtonName = "ConsentClose";
  static constexpr int kSortingOrder = 45;

  engine::Ref<engine::GameObject> panel;
  engine::Ref<engine::Text> title;
  engine::Ref<engine::Text> body;
  engine::Ref<engine::Text> acceptText;
  engine::Ref<engine::Text> rejectText;

  static ConsentFormDialog* Build(engine::Transform* parent = nullptr);
  // Makes this dialog the consent layer's presenter (the services of this run).
  void Start() override;
  void OnDestroy() override;

  void Present(ConsentFormKind kind, std::function<void(ConsentAnswer)> answer);
  void Answer(ConsentAnswer answer);
  bool isOpen() const;
  // Sets the texts of the form now shown in a language (by locale index).
  void Localize(int locale);
  std::string TypeName() const override { return "ConsentFormDialog"; }
  void DumpSummary(nlohmann::json& out) const override;

 private:
  std::function<void(ConsentAnswer)> answer_;
  ConsentFormKind kind_ = ConsentFormKind::Consent;
  IConsentInformation* presentingFor_ = nullptr;
};
