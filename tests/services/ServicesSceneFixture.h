#pragma once
// The game scene with outside services in place: scripted doubles by default (a test reaches them
// through As<T>()), moved along once a frame as the program does.
#include <memory>

#include "platform/PlatformServices.h"
#include "progress/GameSettings.h"
#include "services/AdsFlag.h"
#include "services/CrossPormotionAd.h"
#include "tests/board/StackSceneFixture.h"

class ServicesSceneFixture : public StackSceneFixture {
 protected:
  void SetUp() override {
    StackSceneFixture::SetUp();
    GameSettings::ApplyRemoteDefaults();
    Use(PlatformServices::Scripted());
    engine_->AddFrameHook(engine::FramePhase::EndOfFrame, [] {
      if (PlatformServices* s = PlatformServices::Current()) s->Update(1.0 / 60.0);
    });
  }
  void TearDown() override {
    StackSceneFixture::TearDown();
    PlatformServices::SetCurrent(nullptr);
    AdsFlag::ResetRunState();
    CrossPormotionAd::ResetRunState();
    GameSettings::ApplyRemoteDefaults();
  }
  void Use(std::unique_ptr<PlatformServices> s) {
    services = std::shared_ptr<PlatformServices>(std::move(s));
    PlatformServices::SetCurrent(services);
  }
  template <class T>
  T& Double() {
    T* part = services->As<T>();
    EXPECT_NE(part, nullptr);
    return *part;
  }

  std::shared_ptr<PlatformServices> services;
};
