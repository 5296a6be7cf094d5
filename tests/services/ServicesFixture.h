#pragma once
// A fresh install on a headless engine with every outside service a scripted double, pumped once a
// frame, and the run's services objects (ad manager, consent manager, dispatcher) made on request.
#include <gtest/gtest.h>

#include <memory>

#include "../progress/ProgressFixture.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Time.h"
#include "platform/PlatformServices.h"
#include "platform/ScriptedAdMediation.h"
#include "platform/ScriptedAudioAd.h"
#include "platform/ScriptedConsent.h"
#include "platform/ScriptedWebRequests.h"
#include "services/MaxManager.h"
#include "services/consent/ThreadDispatcher.h"
#include "services/consent/TovikGdprManager.h"
#include "services/consent/TovikGdprUtilities.h"

class ServicesFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetToFreshInstall();
    TovikGdprManager::ResetForTests();
    TovikGdprUtilities::ResetForTests();
    services_ = std::shared_ptr<PlatformServices>(PlatformServices::Scripted());
    PlatformServices::SetCurrent(services_);
    ads = services_->As<ScriptedAdMediation>();
    audio = services_->As<ScriptedAudioAd>();
    consent = services_->As<ScriptedConsent>();
    web = services_->As<ScriptedWebRequests>();
    engine.AddFrameHook(engine::FramePhase::EndOfFrame, [this] { services_->Update(1.0 / 60.0); });
  }
  void TearDown() override {
    PlatformServices::SetCurrent(nullptr);
    TovikGdprManager::ResetForTests();
    TovikGdprUtilities::ResetForTests();
    PlatformConfig::Clear();
    engine::PlayerPrefs::OpenInMemory();
  }

  // The ad manager with the dispatcher, as the game makes them; it starts through the consent flow.
  MaxManager* MakeAdManager() {
    ThreadDispatcher::Init();
    return engine::GameObject::Create("MaxManager")->AddComponent<MaxManager>();
  }
  // Runs until the ad manager's start and the ad layer's initialisation have both happened.
  MaxManager* StartedAdManager() {
    MaxManager* manager = MakeAdManager();
    Frames(6);
    EXPECT_TRUE(manager->initialized());
    EXPECT_TRUE(ads->IsInitialized());
    return manager;
  }
  void Frame() { engine.Frame(1.0 / 60.0); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  // Game-time seconds, in frames of a sixtieth.
  void Seconds(double s) { Frames(int(s * 60 + 0.5)); }
  ServiceRecorder& recorder() { return services_->recorder(); }

  engine::Engine engine;
  std::shared_ptr<PlatformServices> services_;
  ScriptedAdMediation* ads = nullptr;
  ScriptedAudioAd* audio = nullptr;
  ScriptedConsent* consent = nullptr;
  ScriptedWebRequests* web = nullptr;
};
