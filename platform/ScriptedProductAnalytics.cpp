/*
 * Simulates an analytics start that answers after a countdown of Update calls, and keeps level
 * events whether or not the start has succeeded. Initialize stores the answer as a closure and
 * Update runs it once.
 */
#include "platform/ScriptedProductAnalytics.h"

void ScriptedProductAnalytics::Initialize(std::string environment, std::function<void()> onSuccess,
                                          std::function<void(const std::string&)> onError) {
  environments_.push_back(std::move(environment));
  countdown_ = updatesToStart;
  // A second Initialize before the answer replaces this closure, so the first caller's callbacks
  // never run. failWith is read when the closure runs, so it can still be changed until then.
  pending_ = [this, onSuccess = std::move(onSuccess), onError = std::move(onError)] {
    if (failWith.empty()) {
      initialized_ = true;
      if (onSuccess) onSuccess();
    } else if (onError) {
      onError(failWith);
    }
  };
}

void ScriptedProductAnalytics::LevelStart(std::string_view levelName, int levelIndex) {
  events_.push_back(Event{"LevelStart", std::string(levelName), levelIndex, nullptr});
}

void ScriptedProductAnalytics::LevelComplete(std::string_view levelName, int levelIndex,
                                             const nlohmann::json& params) {
  events_.push_back(Event{"LevelComplete", std::string(levelName), levelIndex, params});
}

void ScriptedProductAnalytics::Update(double) {
  // With updatesToStart at 3, two Updates return here and the third runs the answer.
  if (!pending_ || countdown_ < 0 || --countdown_ > 0) return;
  auto run = std::move(pending_);
  // Cleared before the run, so a callback that calls Initialize again keeps its new pending start.
  pending_ = nullptr;
  run();
}
