/*
 * Moves one particle through a repeating life: placed at random in its cell, it rises, fades out
 * and starts again in the same cell. Awake takes a cell number from the shared sectionsCounter and
 * clones the object until particalsCount is reached; OnDestroy gives the number back. Refresh
 * raises a shared event that sends every listening particle through ChangeParent, which picks the
 * container and measures the cell again.
 */
#include "decor/MenuParticle.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Mathf.h"
#include "engine/Random.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/ui/Image.h"

using engine::Mathf;
using engine::Random;
using engine::Vector3;

void MenuParticle::Refresh() {
  changeParent.Invoke();
}

void MenuParticle::TakeSection() {
  const int k = sectionsCounter++;
  counted_ = true;
  // At least 1, so that the remainder below never divides by zero. With 16 cells the 18th particle
  // (k = 17) shares cell 1.
  const int cells = Mathf::Max(1, sectionCountPerAxis * sectionCountPerAxis);
  section = k % cells;
  UpdateArea();
}

// Without both boundaries the last area stays. Cells count along x first: with corners (-540,
// -760) and (540, 960) and 4 per axis, section 6 is column 2, row 1, so its cell starts at (0,
// -330).
void MenuParticle::UpdateArea() {
  engine::Transform* parent = transform()->parent();
  if (!minBoundary || !maxBoundary) return;
  auto local = [parent](const engine::Transform* t) {
    return parent ? parent->InverseTransformPoint(t->position()) : t->position();
  };
  const Vector3 lo = local(minBoundary.get()), hi = local(maxBoundary.get());
  const int n = Mathf::Max(1, sectionCountPerAxis);
  const float w = (hi.x - lo.x) / float(n), h = (hi.y - lo.y) / float(n);
  const int column = section % n, row = section / n;
  area = {lo.x + w * float(column), lo.y + h * float(row), w, h};
}

void MenuParticle::Awake() {
  // Comes first because ReInitParticle places the particle inside `area`.
  TakeSection();
  particleImage = GetComponent<engine::Image>();
  resetTimer = Random::Range(5.0f, 15.0f);
  xDir = Random::Range(-0.5f, 0.5f);
  timer = 0;
  ReInitParticle(false);
  if (sectionsCounter < particalsCount) {
    // The clone does the same when it wakes, so the first particle grows into particalsCount.
    const std::string name = "Particle " + std::to_string(sectionsCounter);
    // The name is made up beforehand, as the clone's own Awake raises sectionsCounter.
    if (engine::GameObject* clone = engine::Instantiate(gameObject(), transform()->parent()))
      clone->name = name;
  }
  changeParent.AddListener(this, &MenuParticle::ChangeParent);
}

// counted_ makes sure a particle gives back only a section it took, and only once.
void MenuParticle::OnDestroy() {
  if (counted_ && sectionsCounter > 0) --sectionsCounter;
  counted_ = false;
}

void MenuParticle::ReInitParticle(bool startWithFading) {
  speed = Random::Range(minSpeed, maxSpeed);
  transform()->set_localPosition({Random::Range(area.x, area.xMax()), Random::Range(area.y, area.yMax()), 0});
  timer = 0;
  if (!particleSprites.empty()) {
    spriteIndex = Random::Range(0, int(particleSprites.size()));
    if (engine::Image* image = particleImage.get()) image->sprite = particleSprites[size_t(spriteIndex)];
  }
  // Whole numbers from 1 to 10, so probWhiteParticle = 4 gives white 4 times in 10.
  const int c = Random::Range(1, 11);
  if (c <= probWhiteParticle || particleColors.empty()) {
    baseColor_ = engine::Color::white();
  } else {
    const int count = int(particleColors.size());
    const float r = Random::Range(0.0f, float(count));
    // r may come out at the list's length itself (both ends are possible): that is entry 0 again.
    const int i = Mathf::FloorToInt(r) % count;
    // Blends neighbouring colours, the last with the first: with 4 colours, r = 2.25 is a quarter
    // of the way from entry 2 to entry 3, and r = 3.5 is halfway from entry 3 to entry 0.
    baseColor_ = engine::Color::Lerp(particleColors[size_t(i)], particleColors[size_t((i + 1) % count)],
                                     r - std::floor(r));
  }
  particleAlpha = startWithFading ? 0 : 1;
  fadeIn = true;
  ApplyAlpha();
}

void MenuParticle::ApplyAlpha() {
  if (engine::Image* image = particleImage.get()) {
    engine::Color c = baseColor_;
    c.a = particleAlpha;
    image->color = c;
  }
}

void MenuParticle::FixedUpdate() {
  const float dt = engine::Time::deltaTime;
  Vector3 p = transform()->localPosition();
  p.x += speed * xDir * dt;
  p.y += speed * dt;
  transform()->set_localPosition(p);
  // Changes a little each step and stays within half of the rising speed, so the path wanders
  // without sharp turns.
  xDir = Mathf::Clamp(xDir + Random::Range(-0.1f, 0.1f), -0.5f, 0.5f);
  timer += dt;
  // Once cleared, fadeIn stays false until ReInitParticle sets it, so a fade-out always runs to
  // its end.
  if (timer >= resetTimer || p.y > area.yMax()) fadeIn = false;
  if (fadeIn) {
    particleAlpha = Mathf::Min(1.0f, particleAlpha + fadeSpeed * dt);
  } else {
    particleAlpha = Mathf::Max(0.0f, particleAlpha - fadeSpeed * dt);
    if (particleAlpha <= 0) {
      // The particle is invisible now, so the jump to a new place and picture doesn't show.
      ReInitParticle(true);
      resetTimer = Random::Range(5.0f, 15.0f);
      xDir = Random::Range(-0.5f, 0.5f);
      timer = 0;
      return;
    }
  }
  ApplyAlpha();
}

// Uses the win screen's container while it is active, else the start screen's; with neither the
// particle stays where it is.
void MenuParticle::ChangeParent() {
  engine::Transform* win = winScreenPosition.get();
  engine::Transform* target = win && win->gameObject()->activeInHierarchy() ? win : startScreenPosition.get();
  if (!target) return;
  transform()->SetParent(target, true);
  const float sx = target->localScale().x;
  // Cancels the container's own scale: in one scaled by 2 the particle gets 0.25 and still shows
  // at 0.5. A zero scale can't be divided by, so it gets plain 0.5.
  const float s = sx != 0 ? 0.5f / sx : 0.5f;
  transform()->set_localScale({s, s, s});
  // `area` is in the parent's space, so it must be measured again after the move; the section
  // stays the same.
  UpdateArea();
}

void MenuParticle::RemapReferences(const engine::CloneMap& map) {
  startScreenPosition.Remap(map);
  winScreenPosition.Remap(map);
  mapScreenPosition.Remap(map);
  minBoundary.Remap(map);
  maxBoundary.Remap(map);
  particleImage.Remap(map);
}

void MenuParticle::DumpSummary(nlohmann::json& out) const {
  out["section"] = section;
  out["alpha"] = particleAlpha;
  out["fadeIn"] = fadeIn;
}
