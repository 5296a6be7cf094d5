#pragma once
// The social service of the desktop game: there is no social screen to show, so the game is never
// hidden; the start works unless the settings say it fails (social.init_fails), and activations go
// into the analytics queue, tagged "social".
#include "platform/DelayedCalls.h"
#include "platform/ISocial.h"

class AnalyticsQueue;
class ServiceRecorder;

class LocalSocial : public ISocial {
 public:
  LocalSocial(bool initFails, AnalyticsQueue* queue, ServiceRecorder* recorder)
      : initFails_(initFails), queue_(queue), recorder_(recorder) {}

  bool IsInitialized() const override { return initialized_; }
  void Init(std::function<void()> onInitialized, std::function<void(bool)> onVisibility) override;
  void ActivateApp() override;
  void Update(double seconds) override { later_.Update(seconds); }
  std::string_view ServiceName() const override { return "local"; }

 private:
  bool initFails_;
  AnalyticsQueue* queue_;
  ServiceRecorder* recorder_;
  DelayedCalls later_;
  bool initialized_ = false;
};
