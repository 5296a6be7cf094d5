/*
 * Moves a decorative bubble up a little each fixed step and rerolls its look whenever it passes
 * the end height. The start and end markers are read afresh through Local each time, so they may
 * sit under other parents and the bubble itself may change parent midway. Refresh raises a shared
 * event that Awake subscribes each bubble to, and ChangeParent then picks the container.
 */
#include "decor/Bubble.h"

#include <nlohmann/json.hpp>

#include "engine/GameObject.h"
#include "engine/Random.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/ui/Image.h"

using engine::Random;
using engine::Vector3;

void Bubble::Refresh() {
  changeParent.Invoke();
}

// Gives the marker's position in the space localPosition uses; a missing marker counts as the
// origin, and a bubble without a parent works in world space.
Vector3 Bubble::Local(const engine::Transform* t) const {
  if (!t) return {};
  engine::Transform* parent = transform()->parent();
  return parent ? parent->InverseTransformPoint(t->position()) : t->position();
}

void Bubble::Awake() {
  Restart();
  // Bubbles start anywhere up the rise, so they do not all come up from the bottom together.
  Vector3 p = transform()->localPosition();
  // Must follow Restart, which puts y back at the start height.
  p.y = Random::Range(Local(start.get()).y, Local(end.get()).y);
  transform()->set_localPosition(p);
  changeParent.AddListener(this, &Bubble::ChangeParent);
}

void Bubble::Restart() {
  const Vector3 s = Local(start.get()), e = Local(end.get());
  transform()->set_localPosition({Random::Range(s.x, e.x), s.y, s.z});
  const float scale = Random::Range(0.5f, 1.5f);
  transform()->set_localScale({scale, scale, scale});
  speed = (e.y - s.y) / Random::Range(10.0f, 30.0f);  // a rise of 10 to 30 seconds
  if (auto* image = GetComponent<engine::Image>()) {
    image->color = {1, 1, 1, Random::Range(0.1f, 0.3f)};
    if (!sprites.empty()) image->sprite = sprites[size_t(Random::Range(0, int(sprites.size()) - 1))];
  }
}

void Bubble::FixedUpdate() {
  const float dt = engine::Time::deltaTime;
  const int a = Random::Range(-1, 1);  // -1 or 0: the wobble only ever goes left
  Vector3 p = transform()->localPosition();
  // At speed 30 a step with a = -1 drifts left at 10 units a second.
  p.x += speed * float(a) / 3 * dt;
  p.y += speed * dt;
  transform()->set_localPosition(p);
  if (p.y > Local(end.get()).y) Restart();
}

void Bubble::ChangeParent() {
  auto active = [](const engine::Ref<engine::Transform>& t) {
    return t && t->gameObject()->activeInHierarchy();
  };
  // The win screen takes precedence over the tutorial; the start screen is the fallback and is
  // used even when inactive.
  engine::Transform* target = active(winScreenPosition)        ? winScreenPosition.get()
                              : active(tutorialScreenPosition) ? tutorialScreenPosition.get()
                                                               : startScreenPosition.get();
  if (target) transform()->SetParent(target, true);
}

void Bubble::RemapReferences(const engine::CloneMap& map) {
  start.Remap(map);
  end.Remap(map);
  startScreenPosition.Remap(map);
  winScreenPosition.Remap(map);
  tutorialScreenPosition.Remap(map);
}

void Bubble::DumpSummary(nlohmann::json& out) const {
  out["speed"] = speed;
}
