#include "services/ServicesSetup.h"

#include "engine/GameObject.h"
#include "services/AdjustEvents.h"
#include "services/HouseAdsOverlay.h"
#include "services/MaxManager.h"
#include "services/consent/ConsentFormDialog.h"
#include "services/consent/CustomGdpr.h"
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
}
