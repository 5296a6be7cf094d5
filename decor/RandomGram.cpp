/*
 * Lets a faint picture rise through a view centred on its parent's origin. ResetGram gives it a
 * new look and puts it at the bottom edge; Awake calls that once and then spreads the starting
 * heights, and FixedUpdate calls it again whenever the top is passed.
 */
#include "decor/RandomGram.h"

#include <nlohmann/json.hpp>

#include "engine/GameObject.h"
#include "engine/Random.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/ui/Image.h"

using engine::Random;

namespace {
constexpr float kTop = 7;  // half the view's height
}

void RandomGram::ResetGram() {
  auto* image = GetComponent<engine::Image>();
  if (image && !sprites.empty()) image->sprite = sprites[size_t(Random::Range(0, int(sprites.size())))];
  const float s = Random::Range(0.2f, 0.4f);
  transform()->set_localScale({s, s, s});
  speed = Random::Range(0.2f, 0.6f);
  // x falls between -4 and 4, the view's full width.
  transform()->set_localPosition({Random::value() * 8 - 4, -kTop, 0});
  if (image) image->color = {1, 1, 1, Random::Range(0.15f, 0.3f)};
}

void RandomGram::Awake() {
  // Must come before the line below, since it also sets a position, at the bottom edge.
  ResetGram();
  // Anywhere on the screen at first, on a whole unit of height.
  transform()->set_localPosition({Random::value() * 8 - 4, float(Random::Range(-7, 7)), 0});
}

void RandomGram::FixedUpdate() {
  const float dt = engine::Time::deltaTime;
  engine::Vector3 p = transform()->localPosition();
  // A new random push each step, at most half the rising speed to either side.
  p.x += speed * (Random::value() - 0.5f) * dt;
  p.y += speed * dt;
  transform()->set_localPosition(p);
  if (p.y > kTop) ResetGram();
}

void RandomGram::DumpSummary(nlohmann::json& out) const {
  out["speed"] = speed;
}
