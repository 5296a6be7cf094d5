#pragma once
// The cross-promotion button: asks the promotions service for the apps to advertise (once per run,
// again every second until an answer names at least one), draws one by its weight, downloads its
// picture and shows it on the button; a tap opens the app's https: page through the platform.
// A picture that cannot be decoded is one log line; the button then works without it.
#include <optional>
#include <string>

#include "engine/Component.h"
#include "engine/Object.h"
#include "platform/IWebRequests.h"
#include "services/ApiCaller.h"
#include "services/WebServiceResults.h"

namespace engine {
class Button;
class GameObject;
class Image;
class Transform;
}  // namespace engine

class CrossPormotionAd : public engine::ComponentT<CrossPormotionAd> {
 public:
  static constexpr const char* kTemplateName = "CrossPormotionAd";
  static constexpr float kRetrySeconds = 1;

  // Identifies this game to the service.
  std::string AppSignture = "GP";
  static inline engine::Ref<ApiCaller> apiCaller;
  static inline std::optional<CrossPormotionApps> appsObject;
  // Where downloaded pictures are written for the renderer; empty: the profile's "promotions" folder.
  static inline std::string imageFolder;

  engine::Ref<engine::Button> _button;
  engine::Ref<engine::Image> _image;
  engine::Ref<engine::GameObject> _badge;
  int selectedApp = -1;  // index into appsObject->apps

  // A button with its picture and the badge child "Image", under `parent`.
  static CrossPormotionAd* Build(engine::Transform* parent);

  void CallWebService();
  // Draws a whole number from 0 to 99 with the game's random generator and picks by weight.
  void SelectApp();
  void ShowApp();
  bool SetImageSprite();
  void DownloadImg();
  void OnClick();

  // The app a roll of 0-99 picks: the first whose weight band holds it, else the first app.
  static int PickByWeight(const std::vector<CrossPormotionItemWebServiceResult>& apps, int roll);
  static void ResetRunState();

  void Awake() override;
  void OnEnable() override;
  void OnDestroy() override;
  std::string TypeName() const override { return "CrossPormotionAd"; }
  void DumpSummary(nlohmann::json& out) const override;

 private:
  void FetchRefs();
  void Continue();
  void OnPicture(int app, const WebResponse& response);
  WebRequestId download_ = 0;
};
