#pragma once
// The social service of tests: the start works or not as scripted, and the test can cover and
// uncover the game as the service's own screen would.
#include <functional>

#include "platform/ISocial.h"

class ScriptedSocial : public ISocial {
 public:
  bool initWorks = true;
  bool startInitialized = false;  // as if an earlier start had already initialised it

  bool IsInitialized() const override { return initialized_ || startInitialized; }
  void Init(std::function<void()> onInitialized, std::function<void(bool)> onVisibility) override {
    ++inits_;
    pending_ = std::move(onInitialized);
    visibility_ = std::move(onVisibility);
  }
  void ActivateApp() override { ++activations_; }
  void Update(double) override {
    if (!pending_) return;
    auto run = std::move(pending_);
    pending_ = nullptr;
    initialized_ = initWorks;
    run();
  }
  std::string_view ServiceName() const override { return "scripted"; }

  // What the service's own screen does: false when it covers the game, true when it goes.
  void SetGameShown(bool shown) {
    if (visibility_) visibility_(shown);
  }
  int inits() const { return inits_; }
  int activations() const { return activations_; }

 private:
  std::function<void()> pending_;
  std::function<void(bool)> visibility_;
  bool initialized_ = false;
  int inits_ = 0;
  int activations_ = 0;
};
