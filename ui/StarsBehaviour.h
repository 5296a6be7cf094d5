#pragma once
// A twinkle on the win screen: the star fades out, rests unseen for a second, turns a little and
// fades in again, over and over. It drives the alpha of its object's sprite renderer, or of its UI
// graphic when it stands on a canvas (the win screen's twinkles do).
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Routine.h"

namespace engine {
class Graphic;
class SpriteRenderer;
}  // namespace engine

class StarsBehaviour : public engine::ComponentT<StarsBehaviour> {
 public:
  // Degrees the star turns while it is unseen, about the axis into the screen.
  float RotationAmount = 45;
  // Alpha units per second.
  float FlashSpeed = 1.5f;
  // How long the star stays unseen before it turns and comes back.
  static constexpr float kHiddenSeconds = 1;

  void Start() override;
  // The twinkle starts again when the object comes back after being hidden (a hidden object's
  // routines stop, and Start does not run twice).
  void OnEnable() override;

  // The alpha now, and the alpha the star is fading toward.
  float alpha() const;
  float target() const { return target_; }

  std::string TypeName() const override { return "StarsBehaviour"; }
  void DumpSummary(nlohmann::json& out) const override;

 private:
  engine::Routine Flash();
  void SetAlpha(float a);
  engine::SpriteRenderer* Sprite() const;
  engine::Graphic* Graphic() const;

  bool started_ = false;
  float target_ = 0;
};
