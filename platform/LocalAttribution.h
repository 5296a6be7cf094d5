#pragma once
// Attribution of the desktop game: each tracked event goes into the analytics queue, tagged
// "attribution", carrying its token to the upload address (the one place a token goes).
#include "platform/IAttribution.h"

class AnalyticsQueue;
class ServiceRecorder;

class LocalAttribution : public IAttribution {
 public:
  LocalAttribution(AnalyticsQueue* queue, ServiceRecorder* recorder) : queue_(queue), recorder_(recorder) {}
  void TrackEvent(std::string_view token) override;
  std::string_view ServiceName() const override { return "local"; }

 private:
  AnalyticsQueue* queue_;
  ServiceRecorder* recorder_;
};
