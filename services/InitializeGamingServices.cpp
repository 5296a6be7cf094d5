/*
 * Asks the product analytics to start from Awake and turns whichever answer comes back into an
 * entry in the service recorder.
 */
#include "services/InitializeGamingServices.h"

#include <nlohmann/json.hpp>

#include "platform/PlatformServices.h"

void InitializeGamingServices::Awake() {
  // The answer may come after this object is destroyed, so the callbacks hold a checked reference
  // instead of a bare this.
  engine::Ref<InitializeGamingServices> self(this);
  Initialize(
      [self] {
        if (auto* me = self.get()) me->OnSuccess();
      },
      [self](const std::string& message) {
        if (auto* me = self.get()) me->OnError(message);
      });
}

void InitializeGamingServices::Initialize(std::function<void()> onSuccess,
                                          std::function<void(const std::string&)> onError) {
  PlatformServices* services = PlatformServices::Current();
  // Without services neither callback is called.
  if (!services) return;
  // Recorded before the start, so the request precedes its outcome even if the answer comes at
  // once.
  services->recorder().Record("gaming-services", "Initialize", {{"environment", kEnvironment}});
  services->productAnalytics().Initialize(kEnvironment, std::move(onSuccess), std::move(onError));
}

void InitializeGamingServices::OnSuccess() {
  if (PlatformServices* services = PlatformServices::Current())
    services->recorder().Record("gaming-services", "initialized");
}

void InitializeGamingServices::OnError(const std::string& message) {
  if (PlatformServices* services = PlatformServices::Current())
    services->recorder().Record("gaming-services", "failed", {{"error", message}});
}
