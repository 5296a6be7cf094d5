// The particle simulation: how many particles are emitted and live, how they move and age, and
// that a run with the same seed repeats.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/GameObject.h"
#include "engine/ParticleSystem.h"
#include "engine/Random.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "tests/engine/SceneFixture.h"

using namespace engine;

namespace {

// One simulated frame lasts a tenth of a second, so ten frames make up a system duration of 1.
constexpr double kFrame = 0.1;

struct ParticleTest : SceneFixture {
  // A system that waits for Play, as an effect template sets it up before it wakes.
  ParticleSystem* Make(const char* name = "sparks") {
    // The scope lasts until the function returns, so playOnAwake is already false when the system
    // wakes. Zero start speed keeps particles in place unless a test sets a speed.
    ConstructionScope scope;
    GameObject* go = GameObject::Create(name);
    auto* ps = go->AddComponent<ParticleSystem>();
    ps->playOnAwake = false;
    ps->startSpeed = 0;
    return ps;
  }
};

TEST_F(ParticleTest, RateOverTimeEmitsAndLifetimeRetires) {
  ParticleSystem* ps = Make();
  ps->duration = 1;
  ps->looping = false;
  ps->rateOverTime = 10;
  // The value lies halfway between four and five steps, so float rounding cannot move a particle's
  // death to another frame.
  ps->startLifetime = 0.45f;  // five frames of a tenth of a second
  EXPECT_FALSE(ps->isPlaying());
  ps->Play();
  std::vector<int> counts;
  for (int i = 0; i < 16; ++i) {
    Frame(kFrame);
    counts.push_back(ps->particleCount());
  }
  // Ten per second at 0.1 s is one new particle a frame. Each is counted in five frames, so the
  // count levels off at 5. Emission ends after ten frames, and the remaining particles then go one
  // at a time.
  EXPECT_EQ(counts, (std::vector<int>{1, 2, 3, 4, 5, 5, 5, 5, 5, 5, 4, 3, 2, 1, 0, 0}));
  EXPECT_FALSE(ps->isEmitting());
  EXPECT_FALSE(ps->isPlaying()) << "a finished system stops once its last particle is gone";
  EXPECT_TRUE(ps->isStopped());
}

TEST_F(ParticleTest, BurstsFirePerCycleAndMaxParticlesCaps) {
  ParticleSystem* ps = Make();
  ps->duration = 1;
  ps->rateOverTime = 0;
  ps->startLifetime = 100;
  // A burst is a time and a count, optionally followed by cycles and an interval. The second one
  // emits 5 at 0.5 s and 5 more at 0.6 s. With a lifetime of 100 nothing dies, so the counts below
  // can only grow.
  ps->bursts = {{0, 20}, {0.5f, 5, 2, 0.1f}};
  ps->maxParticles = 40;
  ps->Play();
  Frame(kFrame);
  EXPECT_EQ(ps->particleCount(), 20);
  Frames(4, kFrame);  // 0.5 s
  EXPECT_EQ(ps->particleCount(), 25);
  Frame(kFrame);
  EXPECT_EQ(ps->particleCount(), 30) << "the second cycle of the burst, 0.1 s later";
  Frames(4, kFrame);  // the end of the first cycle
  EXPECT_EQ(ps->particleCount(), 30);
  Frame(kFrame);
  // The new cycle starts with the burst of 20 again. That would make 30 + 20 = 50 particles, and
  // maxParticles cuts it to 40.
  EXPECT_EQ(ps->particleCount(), 40) << "a looping system bursts again, up to its maximum";
  EXPECT_TRUE(ps->isPlaying());
}

TEST_F(ParticleTest, StopLetsParticlesRunOutStopAndClearRemovesThem) {
  ParticleSystem* ps = Make();
  ps->rateOverTime = 0;
  ps->bursts = {{0, 8}};
  // A particle does not age in the frame that emits it. After two more frames 0.15 s is left, and
  // after four the lifetime is used up, which gives the 8 and the 0 below.
  ps->startLifetime = 0.35f;
  ps->Play();
  Frame(kFrame);
  ps->Stop();
  EXPECT_FALSE(ps->isPlaying());
  EXPECT_FALSE(ps->isEmitting());
  EXPECT_TRUE(ps->IsAlive());
  Frames(2, kFrame);
  EXPECT_EQ(ps->particleCount(), 8) << "stopped, the particles still live out their lives";
  Frames(2, kFrame);
  EXPECT_EQ(ps->particleCount(), 0);

  ps->Play();
  Frame(kFrame);
  ASSERT_EQ(ps->particleCount(), 8);
  ps->StopAndClear();
  EXPECT_EQ(ps->particleCount(), 0);
  // Emit adds its particles at once, with no frame in between and without starting the system.
  ps->Emit(3);
  EXPECT_EQ(ps->particleCount(), 3) << "Emit works on a stopped system";
  ps->Clear();
  EXPECT_EQ(ps->particleCount(), 0);
}

TEST_F(ParticleTest, PlayAndStopReachChildSystems) {
  ParticleSystem* parent = Make("effect");
  GameObject* child = GameObject::Create("glitter", parent->transform());
  auto* inner = child->AddComponent<ParticleSystem>();
  inner->playOnAwake = false;
  parent->Play();
  EXPECT_TRUE(inner->isPlaying());
  // With false the call stays on the parent, so the child goes on playing.
  parent->Stop(false);
  EXPECT_TRUE(inner->isPlaying());
  // The parent has already stopped, yet the call must still reach the child. Returning early for a
  // stopped system would break this.
  parent->Stop();
  EXPECT_FALSE(inner->isPlaying());
}

TEST_F(ParticleTest, ColourAndSizeFollowTheLifetime) {
  ParticleSystem* ps = Make();
  ps->startLifetime = 1;
  ps->startSize = 2;
  ps->startColor = Color(1, 0.5f, 0, 1);
  ps->sizeOverLifetimeEnabled = true;
  ps->sizeOverLifetime = AnimationCurve::Linear(0, 1, 1, 0);
  ps->colorOverLifetimeEnabled = true;
  ps->colorOverLifetimeStart = Color::white();
  ps->colorOverLifetimeEnd = Color(1, 1, 1, 0);
  ps->Emit(1);
  // Moves the system to half of the one-second lifetime without running a frame. The size is then
  // 2 * 0.5 = 1, and the alpha is halfway from 1 to 0.
  ps->Simulate(0.5f);
  ASSERT_EQ(ps->particleCount(), 1);
  const Particle& p = ps->particles()[0];
  EXPECT_NEAR(p.size, 1, 1e-3);
  EXPECT_NEAR(p.color.a, 0.5f, 1e-3);
  // Green is 0.5 from the start colour times 1 from the gradient. If the gradient replaced the
  // colour, it would be 1.
  EXPECT_NEAR(p.color.g, 0.5f, 1e-3) << "the gradient tints the start colour";
}

TEST_F(ParticleTest, GravityPullsDownAndTimeScaleZeroFreezes) {
  ParticleSystem* ps = Make();
  ps->startLifetime = 10;
  ps->gravityModifier = 1;
  ps->Emit(1);
  Frames(5, kFrame);
  const Particle& p = ps->particles()[0];
  // Five frames are 0.5 s, so the speed is 9.81 * 0.5 = 4.905 downwards. The exact fall would be
  // about 1.23, which the looser check on y below allows for.
  EXPECT_NEAR(p.velocity.y, -9.81f * 0.5f, 1e-3);
  EXPECT_LT(p.position.y, -1);
  EXPECT_FLOAT_EQ(p.position.x, 0);
  float y = p.position.y;
  Time::timeScale = 0;
  Frames(5, kFrame);
  EXPECT_FLOAT_EQ(ps->particles()[0].position.y, y);
  // A zero time scale also stops ageing: 10 minus the 0.5 s before the freeze leaves 9.5.
  EXPECT_FLOAT_EQ(ps->particles()[0].remainingLifetime, 9.5f);
  ps->useUnscaledTime = true;
  Frame(kFrame);
  EXPECT_LT(ps->particles()[0].position.y, y) << "an unscaled effect keeps moving";
}

TEST_F(ParticleTest, WorldSpaceParticlesStayWhereTheyWereBorn) {
  ParticleSystem* world = Make("world");
  world->simulationSpace = ParticleSpace::World;
  ParticleSystem* local = Make("local");
  for (ParticleSystem* ps : {world, local}) {
    ps->startLifetime = 10;
    // The system moves between the emission and the check, with no frame run. The world particle
    // keeps its birthplace (5, 1, 0), while the local one has no offset from its system and so
    // ends at the origin.
    ps->transform()->set_position({5, 1, 0});
    ps->Emit(1);
    ps->transform()->set_position({0, 0, 0});
  }
  EXPECT_EQ(world->WorldPosition(world->particles()[0]), Vector3(5, 1, 0));
  EXPECT_EQ(local->WorldPosition(local->particles()[0]), Vector3(0, 0, 0))
      << "local particles move with the system";
}

TEST_F(ParticleTest, ShapesPlaceAndAimParticles) {
  ParticleSystem* ring = Make("ring");
  ring->shape = ParticleShape::Circle;
  ring->radius = 2;
  // Zero thickness leaves just the rim of the circle, so each particle starts at distance 2 from
  // the centre.
  ring->radiusThickness = 0;
  ring->startSpeed = 1;
  ring->Emit(50);
  for (const Particle& p : ring->particles()) {
    EXPECT_NEAR(Vector3(p.position).magnitude(), 2, 1e-4);
    // The speed is 1, so the product of the outward unit vector and the velocity reaches 1 only
    // when the two point the same way.
    EXPECT_NEAR(Vector3::Dot(p.position.normalized(), p.velocity), 1, 1e-4) << "moving outwards";
  }
  ParticleSystem* box = Make("box");
  box->shape = ParticleShape::Box;
  box->boxSize = {4, 2};
  box->startSpeed = 3;
  // The quarter turn swaps the extents of the 4 by 2 box: y now reaches 2 and x reaches 1. World
  // space makes the stored positions and velocities show the turn.
  box->transform()->set_rotation(90);
  box->simulationSpace = ParticleSpace::World;
  box->Emit(50);
  for (const Particle& p : box->particles()) {
    EXPECT_LE(std::fabs(p.position.y), 2.0001f) << "the box turned with its object";
    EXPECT_LE(std::fabs(p.position.x), 1.0001f);
    EXPECT_NEAR(p.velocity.x, -3, 1e-4) << "local up turned a quarter to the left";
  }
  ParticleSystem* fan = Make("fan");
  // A quarter arc keeps directions between right and up, so neither velocity component may be
  // negative beyond rounding.
  fan->arc = 90;
  fan->startSpeed = 1;
  fan->startLifetime = MinMaxFloat(1, 2);
  fan->Emit(50);
  for (const Particle& p : fan->particles()) {
    EXPECT_GE(p.velocity.x, -1e-4);
    EXPECT_GE(p.velocity.y, -1e-4);
    EXPECT_GE(p.startLifetime, 1);
    EXPECT_LE(p.startLifetime, 2);
  }
}

// The seed is set before the system exists, because the system takes its randomness from the
// shared generator. Unlike Make, this leaves playOnAwake alone, so emission begins without a Play
// call. Positions are copied out before the object is destroyed, and the last frame lets the
// destruction take effect before the next run.
std::vector<Vector3> RunWithSeed(SceneFixture& f, uint64_t seed) {
  Random::InitState(seed);
  GameObject* go = GameObject::Create("seeded");
  auto* ps = go->AddComponent<ParticleSystem>();
  ps->shape = ParticleShape::Circle;
  ps->startSpeed = MinMaxFloat(1, 3);
  ps->rateOverTime = 30;
  f.Frames(10, kFrame);
  std::vector<Vector3> out;
  for (const Particle& p : ps->particles()) out.push_back(p.position);
  Destroy(go);
  f.Frame();
  return out;
}

TEST_F(ParticleTest, TheSameSeedGivesTheSameParticles) {
  auto a = RunWithSeed(*this, 42);
  auto b = RunWithSeed(*this, 42);
  auto c = RunWithSeed(*this, 43);
  // Two empty runs would compare equal and prove nothing.
  ASSERT_FALSE(a.empty());
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);

  // A fixed seed ignores the game's generator.
  ParticleSystem* ps = Make();
  ps->useAutoRandomSeed = false;
  ps->randomSeed = 7;
  ps->shape = ParticleShape::Circle;
  ps->Play();
  ps->Emit(5);
  std::vector<Vector3> first;
  for (const Particle& p : ps->particles()) first.push_back(p.position);
  ps->StopAndClear();
  // Reseeding the shared generator between the runs would change the second one if the system
  // still drew from it. Clearing and playing again restarts the system's own sequence from seed 7.
  Random::InitState(999);
  ps->Play();
  ps->Emit(5);
  for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(ps->particles()[i].position, first[i]);
}

}  // namespace
