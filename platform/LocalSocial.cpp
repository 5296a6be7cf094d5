/*
 * Settles the start in a call deferred through later_, which Update drives, and queues activations
 * only after a start that succeeded.
 */
#include "platform/LocalSocial.h"

#include "platform/AnalyticsQueue.h"
#include "platform/ServiceRecorder.h"

void LocalSocial::Init(std::function<void()> onInitialized, std::function<void(bool)>) {
  if (recorder_) recorder_->Record("social", "Init");
  later_.Add(0, [this, onInitialized = std::move(onInitialized)] {
    initialized_ = !initFails_;
    if (recorder_) recorder_->Record("social", "initialized", {{"ok", initialized_}});
    // Called after a failed start too, so the callback has to ask IsInitialized() for the outcome.
    if (onInitialized) onInitialized();
  });
}

void LocalSocial::ActivateApp() {
  if (recorder_) recorder_->Record("social", "ActivateApp", {{"initialized", initialized_}});
  if (!initialized_) return;  // the service takes activations only once started
  if (queue_) queue_->Append("social", "activate_app", nullptr);
}
