#pragma once
// Product analytics: started once with an environment name, then the standard level-start and
// level-complete events.
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

class IProductAnalytics {
 public:
  virtual ~IProductAnalytics() = default;
  // Exactly one of the callbacks runs, from a later Update.
  virtual void Initialize(std::string environment, std::function<void()> onSuccess,
                          std::function<void(const std::string& error)> onError) = 0;
  virtual bool IsInitialized() const = 0;
  virtual void LevelStart(std::string_view levelName, int levelIndex) = 0;
  // `params`: an object of numbers, texts and booleans ("moves", "total-tries", "playTime").
  virtual void LevelComplete(std::string_view levelName, int levelIndex, const nlohmann::json& params) = 0;
  virtual void Update(double seconds) = 0;
  virtual std::string_view ServiceName() const = 0;
};
