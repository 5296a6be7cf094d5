#pragma once
// Product analytics of tests: the start succeeds or fails as scripted, every event is kept.
#include <string>
#include <vector>

#include "platform/IProductAnalytics.h"

class ScriptedProductAnalytics : public IProductAnalytics {
 public:
  struct Event {
    std::string kind;  // "LevelStart" or "LevelComplete"
    std::string levelName;
    int levelIndex = 0;
    nlohmann::json params;
  };
  // Empty: the start succeeds; otherwise it fails with this message.
  std::string failWith;
  int updatesToStart = 1;  // -1: never answers

  void Initialize(std::string environment, std::function<void()> onSuccess,
                  std::function<void(const std::string&)> onError) override;
  bool IsInitialized() const override { return initialized_; }
  void LevelStart(std::string_view levelName, int levelIndex) override;
  void LevelComplete(std::string_view levelName, int levelIndex, const nlohmann::json& params) override;
  void Update(double seconds) override;
  std::string_view ServiceName() const override { return "scripted"; }

  const std::vector<Event>& events() const { return events_; }
  const std::vector<std::string>& environments() const { return environments_; }

 private:
  std::vector<Event> events_;
  std::vector<std::string> environments_;
  std::function<void()> pending_;
  int countdown_ = 0;
  bool initialized_ = false;
};
