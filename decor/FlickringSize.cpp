/*
 * Accumulates fixed-step time and, past one flicker interval, changes scale and sprite together.
 * The step counter drives both: its parity picks the scale, its remainder the sprite.
 */
#include "decor/FlickringSize.h"

#include <nlohmann/json.hpp>

#include "engine/GameObject.h"
#include "engine/Random.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/ui/Image.h"

void FlickringSize::Awake() {
  if (!image) image = GetComponent<engine::Image>();
}

void FlickringSize::FixedUpdate() {
  timer += engine::Time::deltaTime;
  // At 0 frames a second the step never comes (1 / 0 is infinite).
  if (!(timer > 1.0f / framesPerSec)) return;
  timer = 0;
  const bool even = count % 2 == 0;
  ++count;
  // Odd steps return to exactly 1, so the random sizes never build up.
  const float s = even ? engine::Random::Range(0.985f, 1.02f) : 1.0f;
  transform()->set_localScale({s, s, s});
  // The count is already raised here, so with three sprites the first step shows sprite 1.
  if (!sprites.empty())
    if (engine::Image* i = image.get()) i->sprite = sprites[size_t(count % int(sprites.size()))];
}

void FlickringSize::RemapReferences(const engine::CloneMap& map) {
  image.Remap(map);
}

void FlickringSize::DumpSummary(nlohmann::json& out) const {
  out["count"] = count;
}
