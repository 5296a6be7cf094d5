/*
 * Starts the social service and activates the app once it is ready. Awake activates directly if
 * the service is already initialised; otherwise it calls Init, and InitCallback activates later.
 * The second callback stops and resumes game time as the game is hidden and shown.
 */
#include "services/FBInit.h"

#include <nlohmann/json.hpp>

#include "engine/Debug.h"
#include "engine/Time.h"
#include "platform/PlatformServices.h"

void FBInit::Awake() {
  PlatformServices* services = PlatformServices::Current();
  if (!services) return;
  ISocial& social = services->social();
  if (social.IsInitialized()) {
    services->recorder().Record("social-start", "ActivateApp");
    social.ActivateApp();
    return;
  }
  services->recorder().Record("social-start", "Init");
  // The callbacks can outlive this component, so they reach it through a reference that is tested
  // first.
  engine::Ref<FBInit> self(this);
  social.Init(
      [self] {
        if (FBInit* me = self.get()) me->InitCallback();
      },
      [self](bool shown) {
        if (FBInit* me = self.get()) me->OnHideUnity(shown);
      });
}

void FBInit::InitCallback() {
  PlatformServices* services = PlatformServices::Current();
  if (!services) return;
  // Init calling back does not prove success, so the state is asked again before activating.
  if (services->social().IsInitialized()) {
    services->recorder().Record("social-start", "ActivateApp");
    services->social().ActivateApp();
  } else {
    engine::Debug::Log("Failed to initialise the social service");
    services->recorder().Record("social-start", "failed");
  }
}

void FBInit::OnHideUnity(bool isGameShown) {
  // Showing the game sets the scale to 1 whatever it was before hiding: a scale of 0.5 comes back
  // as 1.
  engine::Time::timeScale = isGameShown ? 1.0f : 0.0f;
  if (PlatformServices* services = PlatformServices::Current())
    services->recorder().Record("social-start", "visibility", {{"gameShown", isGameShown}});
}
