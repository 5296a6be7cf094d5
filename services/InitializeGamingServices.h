#pragma once
// Starts the product-analytics services when the game scene is created, in the "production"
// environment. Whatever the start's outcome the game goes on; the outcome is recorded.
#include <functional>
#include <string>

#include "engine/Component.h"

class InitializeGamingServices : public engine::ComponentT<InitializeGamingServices> {
 public:
  static constexpr const char* kEnvironment = "production";

  void Initialize(std::function<void()> onSuccess, std::function<void(const std::string&)> onError);
  void OnSuccess();
  void OnError(const std::string& message);

  void Awake() override;
  std::string TypeName() const override { return "InitializeGamingServices"; }
};
