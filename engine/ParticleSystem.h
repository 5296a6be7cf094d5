#pragma once
// A small particle simulation: particles are emitted over time and in bursts from a point, a circle
// or a box, live for their lifetime under gravity, and change colour and size as they age. Runs in
// Update with the frame's scaled time (or the real time when `useUnscaledTime`), so it freezes at time
// scale 0 like the rest of the game's motion. Every random draw comes from the system's own generator,
// seeded from engine::Random each time the system starts playing (or from `randomSeed`), so a run
// repeats exactly without the effect disturbing the game's own random numbers.
//
// Playing: Play starts a cycle of `duration` seconds (after `startDelay`); a looping system starts the
// next cycle at once, a non-looping one stops emitting at the end of its cycle and stops playing once
// its last particle has died. Stop ends emission and lets the live particles run out; StopAndClear also
// removes them. Play, Stop and Clear act on the child systems too unless told otherwise.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/AnimationCurve.h"
#include "engine/Color.h"
#include "engine/Component.h"
#include "engine/Sprite.h"
#include "engine/Vector2.h"
#include "engine/Vector3.h"

namespace engine {

// A value that is either a constant or drawn between two ends for each particle.
struct MinMaxFloat {
  float min = 0, max = 0;
  bool random = false;
  MinMaxFloat() = default;
  MinMaxFloat(float constant) : min(constant), max(constant) {}
  MinMaxFloat(float a, float b) : min(a), max(b), random(true) {}
};

struct MinMaxColor {
  Color min = Color::white(), max = Color::white();
  bool random = false;
  MinMaxColor() = default;
  MinMaxColor(Color constant) : min(constant), max(constant) {}
  MinMaxColor(Color a, Color b) : min(a), max(b), random(true) {}
};

struct ParticleBurst {
  float time = 0;  // seconds into the cycle
  int count = 1;
  int cycles = 1;  // how many times it fires
  float interval = 0.01f;
  float probability = 1;
};

enum class ParticleShape { Point, Circle, Box };
enum class ParticleSpace { Local, World };

struct Particle {
  Vector3 position;  // in the system's simulation space
  Vector3 velocity;
  float rotation = 0;         // degrees
  float angularVelocity = 0;  // degrees per second
  float startSize = 1, size = 1;
  Color startColor, color;
  float startLifetime = 1, remainingLifetime = 1;
  float age01() const { return startLifetime > 0 ? 1 - remainingLifetime / startLifetime : 1; }
};

class ParticleSystem : public ComponentT<ParticleSystem> {
 public:
  // --- main ----------------------------------------------------------------------------------------
  float duration = 5;
  bool looping = true;
  bool playOnAwake = true;
  float startDelay = 0;
  MinMaxFloat startLifetime{5};
  MinMaxFloat startSpeed{5};
  MinMaxFloat startSize{1};
  MinMaxFloat startRotation{0};    // degrees
  MinMaxFloat angularVelocity{0};  // degrees per second over the whole life
  MinMaxColor startColor;
  float gravityModifier = 0;  // times 9.81 world units per second squared, downwards
  ParticleSpace simulationSpace = ParticleSpace::Local;
  int maxParticles = 1000;
  bool useUnscaledTime = false;
  bool useAutoRandomSeed = true;
  uint32_t randomSeed = 0;

  // --- emission ------------------------------------------------------------------------------------
  bool emissionEnabled = true;
  float rateOverTime = 10;  // particles per second
  std::vector<ParticleBurst> bursts;

  // --- shape: where particles start and which way they go ------------------------------------------
  // Point: at the origin, in a random direction within `arc`. Circle: anywhere within `radius` (or
  // within the outer `radiusThickness` share of it), moving outwards. Box: anywhere in `boxSize`,
  // moving along the local up axis. Directions of Point and Circle start at the local x axis and go
  // counter-clockwise over `arc` degrees.
  ParticleShape shape = ParticleShape::Point;
  float radius = 1;
  float radiusThickness = 1;
  float arc = 360;
  Vector2 boxSize{1, 1};

  // --- over lifetime -------------------------------------------------------------------------------
  bool colorOverLifetimeEnabled = false;
  Color colorOverLifetimeStart = Color::white();  // multiplied with the start colour
  Color colorOverLifetimeEnd = Color::white();
  bool sizeOverLifetimeEnabled = false;
  AnimationCurve sizeOverLifetime;  // multiplier of the start size over the life, 0..1

  // --- drawing -------------------------------------------------------------------------------------
  std::shared_ptr<const Sprite> sprite;
  int sortingOrder = 0;

  // --- control -------------------------------------------------------------------------------------
  void Play(bool withChildren = true);
  void Stop(bool withChildren = true);
  void StopAndClear(bool withChildren = true);
  void Pause(bool withChildren = true);
  void Clear(bool withChildren = true);
  // Emits `count` particles now, playing or not (up to maxParticles).
  void Emit(int count);
  // Advances the simulation by `seconds` at once, as frames would.
  void Simulate(float seconds);

  bool isPlaying() const { return playing_; }
  bool isEmitting() const { return emitting_; }
  bool isPaused() const { return paused_; }
  bool isStopped() const { return !playing_ && !paused_ && particles_.empty(); }
  bool IsAlive() const { return emitting_ || !particles_.empty(); }
  int particleCount() const { return int(particles_.size()); }
  float time() const { return time_; }  // seconds into the current cycle, after the start delay

  // The live particles, oldest first, in simulation space.
  const std::vector<Particle>& particles() const { return particles_; }
  // A particle's position in the world.
  Vector3 WorldPosition(const Particle& p) const;

  void OnEnable() override;
  void Update() override;
  std::string TypeName() const override { return "ParticleSystem"; }
  void DumpSummary(nlohmann::json& out) const override;

 private:
  void Step(float dt);
  void EmitOne();
  void Integrate(float dt);
  void RunEmission(float dt);
  float Draw01();
  float Draw(const MinMaxFloat& v);
  Color Draw(const MinMaxColor& v);
  void Seed();
  template <class F>
  void ForSelfAndChildren(bool withChildren, F f);

  std::vector<Particle> particles_;
  float time_ = 0;
  float delayLeft_ = 0;
  float emitAccumulator_ = 0;
  bool seeded_ = false;
  std::vector<int> burstFired_;  // per burst: cycles fired in the current cycle
  bool playing_ = false, emitting_ = false, paused_ = false;
  uint64_t rng_ = 0x9e3779b97f4a7c15ull;
};

}  // namespace engine
