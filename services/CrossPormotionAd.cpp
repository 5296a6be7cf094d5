/*
 * Runs the promotion button from app list to tap. The list is fetched once and kept in static
 * state shared by the buttons, while each button draws its own app and keeps its own download. The
 * path is CallWebService, Continue, SelectApp, ShowApp, then DownloadImg and OnPicture if the
 * picture is not there yet, and back to ShowApp. The button stays disabled and the badge hidden
 * until ShowApp finds a picture or a recorded picture failure.
 */
#include "services/CrossPormotionAd.h"

#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Profile.h"
#include "engine/Random.h"
#include "engine/Sprites.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "platform/PlatformServices.h"
#include "services/PictureDecoder.h"
#include "services/WebServicesURLs.h"

using nlohmann::json;

namespace {

constexpr const char* kRetryMethod = "CallWebService";
constexpr const char* kBadgeName = "Image";

void Record(std::string_view what, json details = nullptr) {
  if (PlatformServices* services = PlatformServices::Current())
    services->recorder().Record("promotions", what, std::move(details));
}

// An explicit imageFolder wins over the profile. An empty result means there is nowhere to write,
// and OnPicture then skips the file.
std::filesystem::path PictureFolder() {
  if (!CrossPormotionAd::imageFolder.empty()) return CrossPormotionAd::imageFolder;
  if (!engine::Profile::IsWritable()) return {};
  return engine::Profile::Folder() / "promotions";
}

}  // namespace

CrossPormotionAd* CrossPormotionAd::Build(engine::Transform* parent) {
  engine::ConstructionScope scope;
  engine::GameObject* go = engine::GameObject::CreateWith<engine::RectTransform>(kTemplateName, parent);
  static_cast<engine::RectTransform*>(go->transform())
      ->SetLayout({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {260, 260});
  go->AddComponent<engine::Image>()->preserveAspect = true;
  go->AddComponent<engine::Button>();
  engine::GameObject* badge =
      engine::GameObject::CreateWith<engine::RectTransform>(kBadgeName, go->transform());
  static_cast<engine::RectTransform*>(badge->transform())
      ->SetLayout({1, 1}, {1, 1}, {0.5f, 0.5f}, {-20, -20}, {64, 64});
  auto* dot = badge->AddComponent<engine::Image>();
  dot->color = engine::Color::FromBytes(0xE8, 0x3A, 0x3A);
  // Keeps the badge from taking taps meant for the button beneath it.
  dot->raycastTarget = false;
  // Added after the button, image and badge, which FetchRefs looks up by type and by child name.
  auto* ad = go->AddComponent<CrossPormotionAd>();
  go->GetComponent<engine::Button>()->onClick.AddListener(ad, &CrossPormotionAd::OnClick);
  return ad;
}

void CrossPormotionAd::Awake() {
  // The name must match the one given to Invoke after a failed request.
  RegisterMethod(kRetryMethod, [this] { CallWebService(); });
}

// Fills only the references that are still unset, so it is cheap to call from each entry point. A
// missing part stays null, which is why the callers test every reference before using it.
void CrossPormotionAd::FetchRefs() {
  if (!_button) _button = GetComponent<engine::Button>();
  if (!_image) _image = GetComponent<engine::Image>();
  if (!_badge)
    for (engine::Transform* child : gameObject()->transform()->children())
      if (child->gameObject()->name == kBadgeName) _badge = child->gameObject();
}

void CrossPormotionAd::OnEnable() {
  FetchRefs();
  if (_button) _button->set_interactable(false);
  if (_badge) _badge->SetActive(false);
  // With a list already fetched, each enabling makes a new draw without a request, so the button
  // can show another app each time.
  if (appsObject && !appsObject->apps.empty()) {
    SelectApp();
    ShowApp();
  } else {
    CallWebService();
  }
}

void CrossPormotionAd::OnDestroy() {
  // The picture request belongs to this button, unlike the shared list request, so it ends with
  // it.
  if (download_)
    if (PlatformServices* services = PlatformServices::Current()) services->web().Cancel(download_);
  download_ = 0;
}

// Takes up the work when the list arrives after OnEnable has finished. The button is disabled
// again first, so a tap cannot open an app while the draw is being made.
void CrossPormotionAd::Continue() {
  FetchRefs();
  if (_button) _button->set_interactable(false);
  if (_badge) _badge->SetActive(false);
  SelectApp();
  ShowApp();
}

void CrossPormotionAd::CallWebService() {
  // A retry may fire after another button has fetched the list; that list is then used without a
  // new request.
  if (appsObject && !appsObject->apps.empty()) {
    Continue();
    return;
  }
  const std::string url = WebServicesURLs::CROSS_ADS_URL();
  if (!PlatformServices::Current() || url.empty()) return;
  if (!apiCaller) apiCaller = ApiCaller::Create(url, "cross-promotion");
  engine::Ref<CrossPormotionAd> self(this);
  apiCaller->CallApiWithResultType<CrossPormotionApps>(
      {{"platform", "android"}, {"app_id", AppSignture}},
      [self](bool succes, const CrossPormotionApps* result) {
        // The button may be gone when the answer comes; the list is then not stored.
        CrossPormotionAd* me = self.get();
        if (!me) return;
        if (!succes) {
          me->Invoke(kRetryMethod, kRetrySeconds);
          return;
        }
        appsObject = *result;
        if (appsObject->apps.empty()) {
          Record("cross-promotion: no apps");
          me->CallWebService();  // straight away, as the answer says there is nothing yet
          return;
        }
        me->Continue();
      });
}

// Lays the weights end to end from 0 and returns the index of the band that holds the roll. With
// weights 30 and 50 the bands are 0-29 and 30-79: roll 29 gives 0, roll 30 gives 1, and roll 85
// lies past both and falls back to 0. A weight of 0 has an empty band, so such an app is chosen
// only through that fallback. An empty list gives -1.
int CrossPormotionAd::PickByWeight(const std::vector<CrossPormotionItemWebServiceResult>& apps, int roll) {
  int sum = 0;
  for (size_t i = 0; i < apps.size(); ++i) {
    if (sum <= roll && roll < sum + apps[i].probability) return int(i);
    sum += apps[i].probability;
  }
  return apps.empty() ? -1 : 0;
}

void CrossPormotionAd::SelectApp() {
  if (!appsObject || appsObject->apps.empty()) {
    // -1 makes ShowApp, DownloadImg and OnClick return early, so nothing indexes the list.
    selectedApp = -1;
    return;
  }
  // The upper bound is exclusive, which gives the 0-99 that PickByWeight expects.
  const int roll = engine::Random::Range(0, 100);
  selectedApp = PickByWeight(appsObject->apps, roll);
  Record("cross-promotion: chosen", {{"roll", roll}, {"app", selectedApp}});
}

void CrossPormotionAd::ShowApp() {
  FetchRefs();
  if (_button) _button->set_interactable(false);
  if (_badge) _badge->SetActive(false);
  if (selectedApp < 0) return;
  const CrossPormotionItemWebServiceResult& app = appsObject->apps[size_t(selectedApp)];
  // SetImageSprite goes first because it also puts the picture on the button. The imageFailed test
  // enables the button without one and ends the cycle: otherwise OnPicture would call ShowApp,
  // which would download the same broken picture again.
  if (SetImageSprite() || app.imageFailed) {
    if (_button) _button->set_interactable(true);
    if (_badge) _badge->SetActive(true);
    return;
  }
  DownloadImg();
}

bool CrossPormotionAd::SetImageSprite() {
  // False means there is no picture yet, which sends ShowApp on to the download.
  if (selectedApp < 0 || !appsObject) return false;
  const auto& sprite = appsObject->apps[size_t(selectedApp)].sprite;
  if (!sprite) return false;
  if (_image) _image->sprite = sprite;
  return true;
}

void CrossPormotionAd::DownloadImg() {
  PlatformServices* services = PlatformServices::Current();
  // One download at a time per button; a nonzero download_ means one is still on its way.
  if (!services || selectedApp < 0 || download_) return;
  // Captured by value, since selectedApp may have changed by the time the picture arrives and the
  // result must go to the app it was requested for.
  const int app = selectedApp;
  engine::Ref<CrossPormotionAd> self(this);
  Record("cross-promotion: picture requested", {{"app", app}});
  download_ = services->web().Get(
      appsObject->apps[size_t(app)].imageUrl, WebBodyKind::Image,
      [self, app](const WebResponse& response) {
        if (CrossPormotionAd* me = self.get()) me->OnPicture(app, response);
      },
      "promotion-image");
}

void CrossPormotionAd::OnPicture(int app, const WebResponse& response) {
  // Cleared first, because ShowApp below may need to start another download.
  download_ = 0;
  // The list can be reset or replaced during the download, so the captured index is checked again.
  if (!appsObject || app >= int(appsObject->apps.size())) return;
  CrossPormotionItemWebServiceResult& item = appsObject->apps[size_t(app)];
  PictureDecoder::Size size;
  std::string why;
  if (!response.ok()) {
    why = response.message.empty() ? IWebRequests::ErrorName(response.error) : response.message;
  } else if (PictureDecoder::Decode(response.body, size, why)) {
    engine::Sprite sprite;
    // Named after the picture's address, so the same address gives the same name within a run and
    // its file is overwritten, not duplicated.
    sprite.name = "promotion-" + std::to_string(std::hash<std::string>{}(item.imageUrl));
    sprite.pixelSize = {float(size.width), float(size.height)};
    sprite.pivot = {0.5f, 0.5f};
    if (const std::filesystem::path folder = PictureFolder(); !folder.empty()) {
      std::error_code ec;
      std::filesystem::create_directories(folder, ec);
      // The extension comes from the downloaded bytes, not from the ending of the address.
      const auto file = folder / (sprite.name + "." + PictureDecoder::Extension(response.body));
      std::ofstream out(file, std::ios::binary | std::ios::trunc);
      out.write(response.body.data(), std::streamsize(response.body.size()));
      if (out) sprite.path = file;
    }
    // Stays empty when no file was written, as sprite.path is then empty too.
    sprite.file = sprite.path.filename().string();
    item.sprite = engine::Sprites::Register(std::move(sprite));
  }
  // Failed downloads and failed decodes meet here: both leave the item without a sprite, with the
  // reason in why.
  if (!item.sprite) {
    // The button still works without its picture.
    item.imageFailed = true;
    engine::Debug::Log("WWW Error: cross-promotion picture: " + (why.empty() ? std::string("refused") : why));
    Record("cross-promotion: picture failed", {{"app", app}, {"why", why}});
  } else {
    Record("cross-promotion: picture shown", {{"app", app}});
  }
  if (app == selectedApp) ShowApp();
}

void CrossPormotionAd::OnClick() {
  PlatformServices* services = PlatformServices::Current();
  if (!services || selectedApp < 0 || !appsObject) return;
  // The result is only recorded; a page that did not open changes nothing on the button.
  const bool opened = services->opener().Open(appsObject->apps[size_t(selectedApp)].downloadUrl);
  Record("cross-promotion: opened", {{"app", selectedApp}, {"opened", opened}});
}

// Clears the shared state, so the next CallWebService fetches a fresh list instead of reusing the
// last run's.
void CrossPormotionAd::ResetRunState() {
  appsObject.reset();
  apiCaller.reset();
}

void CrossPormotionAd::DumpSummary(json& out) const {
  out["selectedApp"] = selectedApp;
  out["interactable"] = _button && _button->interactable();
  out["badge"] = _badge && _badge->activeSelf();
  out["apps"] = appsObject ? int(appsObject->apps.size()) : 0;
}
