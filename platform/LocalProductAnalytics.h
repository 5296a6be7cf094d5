#pragma once
// Product analytics of the desktop game: its events go into the analytics queue, tagged
// "product-analytics". The start always works (there is nothing to reach).
#include <string>

#include "platform/DelayedCalls.h"
#include "platform/IProductAnalytics.h"

class AnalyticsQueue;
class ServiceRecorder;

class LocalProductAnalytics : public IProductAnalytics {
 public:
  // Either may be null; both must outlive the service.
  LocalProductAnalytics(AnalyticsQueue* queue, ServiceRecorder* recorder)
      : queue_(queue), recorder_(recorder) {}

  void Initialize(std::string environment, std::function<void()> onSuccess,
                  std::function<void(const std::string&)> onError) override;
  bool IsInitialized() const override { return initialized_; }
  void LevelStart(std::string_view levelName, int levelIndex) override;
  void LevelComplete(std::string_view levelName, int levelIndex, const nlohmann::json& params) override;
  void Update(double seconds) override { later_.Update(seconds); }
  std::string_view ServiceName() const override { return "local"; }

 private:
  AnalyticsQueue* queue_;
  ServiceRecorder* recorder_;
  DelayedCalls later_;
  std::string environment_;
  bool initialized_ = false;
};
