/*
 * Fades a star in and out with one endless coroutine, Flash, which Start launches and OnEnable
 * launches again later. Each pass reads the alpha back from the drawn component, so the picture
 * itself holds the fade's progress and target_ only its direction.
 */
#include "ui/StarsBehaviour.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/GameObject.h"
#include "engine/Mathf.h"
#include "engine/SpriteRenderer.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/ui/Graphic.h"

using engine::Mathf;

engine::SpriteRenderer* StarsBehaviour::Sprite() const {
  return GetComponent<engine::SpriteRenderer>();
}

engine::Graphic* StarsBehaviour::Graphic() const {
  return GetComponent<engine::Graphic>();
}

float StarsBehaviour::alpha() const {
  if (const engine::SpriteRenderer* sprite = Sprite()) return sprite->color().a;
  if (const engine::Graphic* graphic = Graphic()) return graphic->color.a;
  return 1;
}

void StarsBehaviour::SetAlpha(float a) {
  if (engine::SpriteRenderer* sprite = Sprite()) {
    engine::Color c = sprite->color();
    c.a = a;
    sprite->set_color(c);
  } else if (engine::Graphic* graphic = Graphic()) {
    graphic->color.a = a;
  }
}

void StarsBehaviour::Start() {
  started_ = true;
  StartCoroutine(Flash());
}

void StarsBehaviour::OnEnable() {
  // Before Start has run this does nothing, so an earlier enable cannot put a second Flash beside
  // Start's.
  if (started_) StartCoroutine(Flash());
}

engine::Routine StarsBehaviour::Flash() {
  // A star stopped mid-fade, say at 0.4, first fades up to 1; only a fully opaque one begins by
  // fading out.
  target_ = alpha() != 1 ? 1.0f : 0.0f;
  for (;;) {
    while (alpha() != target_) {
      // MoveTowards stops exactly on the target, which makes the float equality tests here
      // dependable.
      const float a =
          Mathf::MoveTowards(Mathf::Clamp01(alpha()), target_, FlashSpeed * engine::Time::deltaTime);
      SetAlpha(a);
      if (a == target_) break;
      co_await engine::NextFrame{};
    }
    if (target_ == 1) {
      target_ = 0;  // fully shown: fade out again at once
      continue;
    }
    target_ = 1;
    co_await engine::WaitForSeconds{kHiddenSeconds};
    // The remainder keeps the angle bounded: 315 + 45 becomes 0.
    transform()->set_localRotation(std::fmod(transform()->localRotation() + RotationAmount, 360.0f));
  }
}

void StarsBehaviour::DumpSummary(nlohmann::json& out) const {
  out["alpha"] = alpha();
  out["target"] = target_;
  out["rotation"] = transform()->localRotation();
}
