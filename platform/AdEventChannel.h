#pragma once
// The event side of an ad provider: subscribers, and the events waiting for the next delivery. Events
// raised during a delivery wait for the following one, so a handler that loads the next ad in answer
// to a closed one never re-enters the provider's own delivery.
#include <map>
#include <string>
#include <vector>

#include "platform/IAdMediation.h"

class ServiceRecorder;

class AdEventChannel {
 public:
  AdEventChannel(std::string service, ServiceRecorder* recorder)
      : service_(std::move(service)), recorder_(recorder) {}

  int Subscribe(IAdMediation::Listener listener);
  void Unsubscribe(int id);
  void Raise(AdEvent event);
  // Hands every waiting event to every subscriber.
  void Deliver();
  size_t waiting() const { return waiting_.size(); }
  // Writes a call into the recorder, if there is one.
  void RecordCall(std::string_view what, nlohmann::json details = nullptr) const;

 private:
  std::string service_;
  ServiceRecorder* recorder_;
  std::map<int, IAdMediation::Listener> listeners_;
  std::vector<AdEvent> waiting_;
  int nextId_ = 1;
};
