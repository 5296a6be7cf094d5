/*
 * Queues ad events in Raise and hands them out in Deliver in the order raised, each first to the
 * recorder, if there is one, and then to the subscribers in the order of their ids.
 */
#include "platform/AdEventChannel.h"

#include "platform/ServiceRecorder.h"

int AdEventChannel::Subscribe(IAdMediation::Listener listener) {
  const int id = nextId_++;
  listeners_.emplace(id, std::move(listener));
  return id;
}

void AdEventChannel::Unsubscribe(int id) {
  listeners_.erase(id);
}

void AdEventChannel::Raise(AdEvent event) {
  waiting_.push_back(std::move(event));
}

void AdEventChannel::Deliver() {
  std::vector<AdEvent> events;
  // Swapped out first: a listener may call Raise, and growing the vector being walked would
  // invalidate the loop.
  events.swap(waiting_);
  for (const AdEvent& e : events) {
    if (recorder_) {
      nlohmann::json details = {{"format", IAdMediation::FormatName(e.format)},
                                {"unit", ServiceRecorder::Hidden(e.adUnitId)}};
      if (e.type == AdEventType::LoadFailed || e.type == AdEventType::DisplayFailed)
        details["error"] = {{"code", e.error.code}, {"message", e.error.message}};
      if (e.type == AdEventType::RewardReceived)
        details["reward"] = {{"label", e.reward.label}, {"amount", e.reward.amount}};
      recorder_->Record(service_, IAdMediation::EventName(e.type), std::move(details));
    }
    // A copy: a listener may unsubscribe itself or others while it runs.
    const auto listeners = listeners_;
    // The lookup in the live map skips a listener removed earlier in this round. Ids come from a
    // rising counter, so a match is the same listener.
    for (const auto& [id, listener] : listeners)
      if (listeners_.count(id) && listener) listener(e);
  }
}

void AdEventChannel::RecordCall(std::string_view what, nlohmann::json details) const {
  if (recorder_) recorder_->Record(service_, what, std::move(details));
}
