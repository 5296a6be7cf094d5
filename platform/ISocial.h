#pragma once
// The social service: started once, it reports app activations; while its own screen covers the
// game it says so through the visibility callback, so the game can stand still underneath.
#include <functional>
#include <string_view>

class ISocial {
 public:
  virtual ~ISocial() = default;
  virtual bool IsInitialized() const = 0;
  // `onInitialized` runs from a later Update, whether or not the start worked (IsInitialized says).
  virtual void Init(std::function<void()> onInitialized,
                    std::function<void(bool isGameShown)> onVisibility) = 0;
  virtual void ActivateApp() = 0;
  virtual void Update(double seconds) = 0;
  virtual std::string_view ServiceName() const = 0;
};
