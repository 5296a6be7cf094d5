#include "services/ServicesSetup.h"

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Script.h"
#include "services/AdjustEvents.h"
#include "services/HouseAdsOverlay.h"
#include "services/MaxManager.h"
#include "services/RateUs.h"
#include "services/consent/ConsentFormDialog.h"
#include "services/consent/CustomGdpr.h"
#include "services/consent/PrivacySettingsButton.h"
#include "services/consent/ThreadDispatcher.h"
#include "services/consent/TovikGdprManager.h"

void ServicesSetup::CreateManagers() {
  ThreadDispatcher::Init();
  if (!HouseAdsOverlay::instance) HouseAdsOverlay::Build();
  if (!engine::GameObject::Find(ConsentFormDialog::kName))
    engine::DontDestroyOnLoad(ConsentFormDialog::Build()->gameObject());
  TovikGdprManager* consent = TovikGdprManager::Instance();
  if (!consent->customGdpr) {
    CustomGdpr* dialog = CustomGdpr::Build();
    engine::DontDestroyOnLoad(dialog->gameObject());
    consent->customGdpr = dialog;
  }
  // On the start screen when the game screen has built it first; otherwise in a corner of its own.
  if (!engine::GameObject::Find(PrivacySettingsButton::kName)) {
    PrivacySettingsButton* privacy = PrivacySettingsButton::Build();
    engine::DontDestroyOnLoad(privacy->transform()->root()->gameObject());
  }
  if (!MaxManager::instance) {
    engine::GameObject* go = engine::GameObject::Create("MaxManager");
    auto* ads = go->AddComponent<MaxManager>();
    if (HouseAdsOverlay* overlay = HouseAdsOverlay::instance.get())
      ads->audioAdTransform = overlay->audioLogoRect;
    // Every interstitial that was shown and closed is reported to attribution, never a refused one.
    ads->interstitialClosed.AddListener(ads, [](int) { AdjustEvents::SendInterstitialEvent(); });
  }
}

void ServicesSetup::RegisterScriptCommands() {
  MaxManager::RegisterScriptCommands();
  // Opens a dialog the game otherwise opens only at its moment (a region's privacy options, the
  // rate prompt after a given level), to try it or to take its picture.
  engine::ScriptCommands::Register(
      "open",
      {"open privacy-options|rate-us  (opens the do-not-sell privacy dialog or the rate prompt)", 1, 1,
       [](const std::vector<std::string>& args) -> std::optional<std::string> {
         if (args[0] != "privacy-options" && args[0] != "rate-us")
           return "open: privacy-options or rate-us, got '" + args[0] + "'";
         return std::nullopt;
       },
       [](const std::vector<std::string>& args, engine::ScriptContext&) {
         if (args[0] == "privacy-options") {
           TovikGdprManager::OpenCustomGdpr();
           return;
         }
         // The popup's own root stays active while the popup is closed; the popup is its panel.
         engine::GameObject* root = engine::GameObject::Find(RateUs::kTemplateName);
         engine::Transform* panel = root ? root->transform()->Find(RateUs::kPanelName) : nullptr;
         RateUs* popup = panel ? panel->gameObject()->GetComponent<RateUs>() : nullptr;
         if (!popup) {
           popup = RateUs::Build();
           engine::DontDestroyOnLoad(popup->gameObject()->transform()->parent()->gameObject());
         }
         popup->Open();
       }});
}
