/*
 * Simulates particles in steps: Update and Simulate both feed Step, which first ages and moves the
 * live particles, then runs emission for the same slice of time. Emission turns the rate and the
 * bursts into Emit calls, and each new particle takes its starting values from the system's own
 * random generator. The control methods mostly flip the playing, emitting and paused flags that
 * Step reads. Because a seeded run depends on the sequence of draws, adding, removing or
 * reordering a draw changes the effects it produces.
 */
#include "engine/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/GameObject.h"
#include "engine/Mathf.h"
#include "engine/Random.h"
#include "engine/Time.h"
#include "engine/Transform.h"

namespace engine {

namespace {
constexpr float kGravity = 9.81f;
// A long stall, or a zero-length looping cycle, must not spin: this many cycles per step at most.
constexpr int kMaxCyclesPerStep = 1000;

// Spreads the seed over all 64 bits, so neighbouring seeds such as 1 and 2 start from very
// different states.
uint64_t SplitMix(uint64_t x) {
  x += 0x9e3779b97f4a7c15ull;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
  return x ^ (x >> 31);
}

Vector2 Rotate(Vector2 v, float degrees) {
  float r = degrees * Mathf::Deg2Rad, c = std::cos(r), s = std::sin(r);
  return {v.x * c - v.y * s, v.x * s + v.y * c};
}
}  // namespace

// A system without a game object has no children to look up, so the action falls back to the
// system itself.
template <class F>
void ParticleSystem::ForSelfAndChildren(bool withChildren, F f) {
  if (!withChildren || !gameObject()) {
    f(*this);
    return;
  }
  for (ParticleSystem* ps : gameObject()->GetComponentsInChildren<ParticleSystem>(true)) f(*ps);
}

void ParticleSystem::Seed() {
  uint64_t seed = useAutoRandomSeed ? uint64_t(Random::NextUInt()) : uint64_t(randomSeed);
  // The low bit is forced on because an xorshift state of zero would stay zero forever.
  rng_ = SplitMix(seed) | 1;
  seeded_ = true;
}

float ParticleSystem::Draw01() {
  // Covers particles emitted before the first Play.
  if (!seeded_) Seed();
  // xorshift64*: small, fast and good enough for effects.
  rng_ ^= rng_ >> 12;
  rng_ ^= rng_ << 25;
  rng_ ^= rng_ >> 27;
  uint64_t x = rng_ * 0x2545f4914f6cdd1dull;
  // The top 24 bits fit a float exactly; dividing by 2^24 - 1 makes both 0 and 1 possible results.
  return float(x >> 40) / float((1u << 24) - 1);
}

float ParticleSystem::Draw(const MinMaxFloat& v) {
  return v.random ? Mathf::LerpUnclamped(v.min, v.max, Draw01()) : v.min;
}

Color ParticleSystem::Draw(const MinMaxColor& v) {
  return v.random ? Color::Lerp(v.min, v.max, Draw01()) : v.min;
}

void ParticleSystem::Play(bool withChildren) {
  ForSelfAndChildren(withChildren, [](ParticleSystem& ps) {
    // Resuming keeps the clock, the generator and the emission state; only a fresh start below
    // resets them. Particles still alive from an earlier run are kept either way.
    if (ps.paused_) {
      ps.paused_ = false;
      ps.playing_ = true;
      return;
    }
    if (ps.playing_) return;
    ps.Seed();
    ps.playing_ = ps.emitting_ = true;
    ps.time_ = 0;
    ps.delayLeft_ = std::max(0.0f, ps.startDelay);
    ps.emitAccumulator_ = 0;
    ps.burstFired_.assign(ps.bursts.size(), 0);
  });
}

void ParticleSystem::Stop(bool withChildren) {
  ForSelfAndChildren(withChildren,
                     [](ParticleSystem& ps) { ps.playing_ = ps.emitting_ = ps.paused_ = false; });
}

void ParticleSystem::StopAndClear(bool withChildren) {
  ForSelfAndChildren(withChildren, [](ParticleSystem& ps) {
    ps.playing_ = ps.emitting_ = ps.paused_ = false;
    ps.particles_.clear();
  });
}

void ParticleSystem::Pause(bool withChildren) {
  ForSelfAndChildren(withChildren, [](ParticleSystem& ps) {
    // A stopped system whose particles are still running out can be frozen too.
    if (ps.playing_ || !ps.particles_.empty()) ps.paused_ = true;
  });
}

void ParticleSystem::Clear(bool withChildren) {
  ForSelfAndChildren(withChildren, [](ParticleSystem& ps) { ps.particles_.clear(); });
}

void ParticleSystem::Emit(int count) {
  for (int i = 0; i < count; ++i) EmitOne();
}

void ParticleSystem::EmitOne() {
  // Particles over the limit are dropped, not queued, and use no random draws.
  if (int(particles_.size()) >= maxParticles) return;
  Particle p;
  // Box draws this angle as well, though it replaces the direction below; skipping it there would
  // shift the later draws of a seeded run.
  float angle = Draw01() * arc;
  Vector2 dir{std::cos(angle * Mathf::Deg2Rad), std::sin(angle * Mathf::Deg2Rad)};
  Vector2 pos{};
  switch (shape) {
    case ParticleShape::Point:
      break;
    case ParticleShape::Circle: {
      // Uniform over the ring between the inner edge and the radius.
      float inner = 1 - Mathf::Clamp01(radiusThickness);
      // The square root offsets area growing with the square of the radius. With radius 2 and
      // thickness 0.5, draws of 0, 0.5 and 1 give distances of 1, about 1.58 and 2.
      float r = radius * std::sqrt(Mathf::LerpUnclamped(inner * inner, 1, Draw01()));
      pos = dir * r;
      break;
    }
    case ParticleShape::Box: {
      float u = Draw01(), v = Draw01();
      pos = {(u - 0.5f) * boxSize.x, (v - 0.5f) * boxSize.y};
      dir = {0, 1};
      break;
    }
  }
  float speed = Draw(startSpeed);
  // World particles fix their position and direction at birth, so later movement of the object
  // does not carry them along. The direction is only rotated, which leaves the speed unscaled.
  if (simulationSpace == ParticleSpace::World && transform()) {
    p.position = transform()->TransformPoint({pos.x, pos.y, 0});
    Vector2 d = Rotate(dir, transform()->rotation());
    p.velocity = {d.x * speed, d.y * speed, 0};
  } else {
    p.position = {pos.x, pos.y, 0};
    p.velocity = {dir.x * speed, dir.y * speed, 0};
  }
  p.startLifetime = p.remainingLifetime = Draw(startLifetime);
  p.startSize = Draw(startSize);
  p.rotation = Draw(startRotation);
  p.angularVelocity = Draw(angularVelocity);
  p.startColor = Draw(startColor);
  p.size = p.startSize *
           (sizeOverLifetimeEnabled && sizeOverLifetime.length() > 0 ? sizeOverLifetime.Evaluate(0) : 1);
  p.color = colorOverLifetimeEnabled ? p.startColor * colorOverLifetimeStart : p.startColor;
  particles_.push_back(p);
}

void ParticleSystem::Integrate(float dt) {
  for (Particle& p : particles_) {
    p.remainingLifetime -= dt;
    if (p.remainingLifetime <= 0) continue;
    // Velocity changes before position, so this step's gravity already affects this step's
    // movement.
    p.velocity.y -= kGravity * gravityModifier * dt;
    p.position += p.velocity * dt;
    p.rotation += p.angularVelocity * dt;
    float t = p.age01();
    p.size = p.startSize *
             (sizeOverLifetimeEnabled && sizeOverLifetime.length() > 0 ? sizeOverLifetime.Evaluate(t) : 1.0f);
    p.color = colorOverLifetimeEnabled
                  ? p.startColor * Color::Lerp(colorOverLifetimeStart, colorOverLifetimeEnd, t)
                  : p.startColor;
  }
  // remove_if keeps the survivors in order, which particles() relies on for oldest first.
  particles_.erase(std::remove_if(particles_.begin(), particles_.end(),
                                  [](const Particle& p) { return p.remainingLifetime <= 0; }),
                   particles_.end());
}

void ParticleSystem::RunEmission(float dt) {
  if (delayLeft_ > 0) {
    // The delay uses up only its share of the step: 0.01 left in a step of 0.016 leaves 0.006 for
    // emission.
    float d = std::min(delayLeft_, dt);
    delayLeft_ -= d;
    dt -= d;
    if (dt <= 0) return;
  }
  // The burst list is public and may change size during play; counters already present keep their
  // values.
  if (burstFired_.size() != bursts.size()) burstFired_.resize(bursts.size(), 0);
  float cycle = std::max(duration, 1e-3f);
  // Leftovers below a microsecond are rounding, not time: they must not start a new cycle.
  for (int cycles = 0; dt > 1e-6f && emitting_ && cycles < kMaxCyclesPerStep; ++cycles) {
    // A step is cut at the end of the cycle: at time 4.9 of 5, a step of 0.3 spends 0.1 here and
    // 0.2 in the next cycle when looping.
    float span = std::min(dt, cycle - time_);
    float end = time_ + span;
    if (emissionEnabled) {
      // Fractions carry over between steps: 10 per second at 1/60 s adds about 0.167, so one
      // particle appears every sixth step.
      emitAccumulator_ += std::max(0.0f, rateOverTime) * span;
      // A hair of slack so that float time steps summing to just under a whole particle still emit it.
      int n = int(emitAccumulator_ + 1e-4f);
      emitAccumulator_ -= float(n);
      Emit(n);
      for (size_t i = 0; i < bursts.size(); ++i) {
        const ParticleBurst& b = bursts[i];
        // A burst at time 1 with 3 cycles and interval 0.5 fires at 1, 1.5 and 2; a long step
        // catches up on several at once.
        while (burstFired_[i] < std::max(1, b.cycles) &&
               b.time + float(burstFired_[i]) * b.interval <= end + 1e-6f) {
          // Counted before the probability roll, so a failed roll uses up the firing and is not
          // retried.
          ++burstFired_[i];
          // A probability of 1 skips the roll, since a draw of exactly 1 would fail the strict
          // comparison.
          if (b.probability >= 1 || Draw01() < b.probability) Emit(b.count);
        }
      }
    }
    time_ = end;
    dt -= span;
    if (time_ >= cycle - 1e-6f) {
      if (looping) {
        time_ = 0;
        std::fill(burstFired_.begin(), burstFired_.end(), 0);
      } else {
        time_ = cycle;
        emitting_ = false;
      }
    }
  }
}

void ParticleSystem::Step(float dt) {
  // The negated comparison also rejects a NaN step.
  if (paused_ || !(dt > 0) || !std::isfinite(dt)) return;
  // Ageing comes before emission, so new particles are not aged in the step that creates them.
  Integrate(dt);
  if (playing_ && emitting_) RunEmission(dt);
  // A finished system stops playing once its last particle has died.
  if (playing_ && !emitting_ && particles_.empty()) playing_ = false;
}

void ParticleSystem::Simulate(float seconds) {
  // In frame-sized pieces, so a long jump ages and emits as frames would.
  constexpr float kPiece = 1.0f / 60.0f;
  // A paused system does not advance here, because Step returns at once.
  while (seconds > 0) {
    float d = std::min(seconds, kPiece);
    Step(d);
    seconds -= d;
  }
}

Vector3 ParticleSystem::WorldPosition(const Particle& p) const {
  if (simulationSpace == ParticleSpace::World || !transform()) return p.position;
  return transform()->TransformPoint(p.position);
}

void ParticleSystem::OnEnable() {
  if (playOnAwake && !playing_) Play(false);
}

void ParticleSystem::Update() {
  Step(useUnscaledTime ? Time::unscaledDeltaTime : Time::deltaTime);
}

void ParticleSystem::DumpSummary(nlohmann::json& out) const {
  out["particleCount"] = particleCount();
  out["isPlaying"] = playing_;
  // The key is left out when the system is not emitting.
  if (emitting_) out["isEmitting"] = true;
}

}  // namespace engine
