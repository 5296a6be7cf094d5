/*
 * Plays the part of an audio-ad provider with one ad at a time. ShowAd and Finish change the
 * playing state at once but only queue their events; Update delivers these to the subscribers.
 * Initialize must be followed by an Update before an ad can be available or shown.
 */
#include "platform/ScriptedAudioAd.h"

#include <algorithm>

void ScriptedAudioAd::SetLogLevel(int level) {
  calls_.push_back("SetLogLevel(" + std::to_string(level) + ")");
  logLevel_ = level;
}

void ScriptedAudioAd::Initialize(std::string apiKey, std::string storeId) {
  calls_.push_back("Initialize");
  apiKey_ = std::move(apiKey);
  storeId_ = std::move(storeId);
  // With initializes false this also withdraws a start still pending from an earlier call.
  initPending_ = initializes;
}

int ScriptedAudioAd::CreateAudioLogoAd() {
  calls_.push_back("CreateAudioLogoAd");
  // Units count from 1, which leaves 0 free to mean that nothing plays in playing_.
  return nextUnit_++;
}

void ScriptedAudioAd::LinkLogoToRect(int, AudioAdRect, AudioLogoPosition position, AudioLogoSizing sizing) {
  calls_.push_back("LinkLogoToRect");
  position_ = position;
  sizing_ = sizing;
}

void ScriptedAudioAd::SetColors(int, AdColor logo, AdColor background) {
  calls_.push_back("SetColors");
  logo_ = logo;
  background_ = background;
}

bool ScriptedAudioAd::IsAdAvailable(int) const {
  // Kept apart from calls_ so the method stays const for the caller; Count() reads both.
  queries_.push_back("IsAdAvailable");
  return initialized_ && available && playing_ == 0;
}

void ScriptedAudioAd::ShowAd(int unit) {
  calls_.push_back("ShowAd");
  // The same conditions as IsAdAvailable, repeated here so that asking isn't recorded as a query.
  // A refused show leaves the current ad playing and reports the failure through the queue.
  if (!initialized_ || !available || playing_ != 0) {
    waiting_.push_back(AudioAdEvent{AudioAdEventType::ShowFailed, unit});
    return;
  }
  playing_ = unit;
  waiting_.push_back(AudioAdEvent{AudioAdEventType::Shown, unit});
}

void ScriptedAudioAd::OnApplicationPause(bool paused) {
  calls_.push_back(paused ? "OnApplicationPause(true)" : "OnApplicationPause(false)");
}

int ScriptedAudioAd::Subscribe(Listener listener) {
  const int id = nextListener_++;
  listeners_.emplace(id, std::move(listener));
  return id;
}

bool ScriptedAudioAd::Finish() {
  if (playing_ == 0) return false;
  // The event is queued before playing_ is cleared because it carries the unit. Another ad may be
  // shown before listeners hear of this end; the queue keeps the events in order.
  waiting_.push_back(AudioAdEvent{AudioAdEventType::Finished, playing_});
  playing_ = 0;
  return true;
}

void ScriptedAudioAd::Update(double) {
  if (initPending_) {
    initPending_ = false;
    initialized_ = true;
  }
  std::vector<AudioAdEvent> events;
  // Events raised by listeners land in the emptied queue and go out at the next Update.
  events.swap(waiting_);
  for (const AudioAdEvent& e : events) {
    // Listeners may subscribe or unsubscribe while being called, so the loop walks a copy. The
    // count check skips one removed by an earlier listener during the same event; one added
    // meanwhile starts with the next event.
    const auto listeners = listeners_;
    for (const auto& [id, listener] : listeners)
      if (listeners_.count(id) && listener) listener(e);
  }
}

size_t ScriptedAudioAd::Count(const std::string& call) const {
  // Names must match in full, with any recorded argument, as in "SetLogLevel(2)".
  return size_t(std::count(calls_.begin(), calls_.end(), call) +
                std::count(queries_.begin(), queries_.end(), call));
}

nlohmann::json ScriptedAudioAd::DumpState() const {
  return {{"provider", "scripted"},
          {"initialized", initialized_},
          {"available", available},
          {"playing", playing_ != 0}};
}
