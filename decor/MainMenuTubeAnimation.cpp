/*
 * Plays a looping scene in which a tube dips, its balls rise one after another to a top point, and
 * they fall back in reverse order with new pictures. Update derives the phase from the timer's
 * share of the whole cycle and computes positions from the rest pose saved in Awake, so errors do
 * not build up. Flags make the one-off work of a phase run once per cycle, and ResetCycle rearms
 * them. Cycles alternate between one shared colour and shuffled colours.
 */
#include "decor/MainMenuTubeAnimation.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <utility>

#include "engine/Mathf.h"
#include "engine/Random.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/ui/Image.h"

using engine::Mathf;
using engine::Vector3;

const char* MainMenuTubeAnimationPhaseName(MainMenuTubeAnimation::Phase phase) {
  switch (phase) {
    case MainMenuTubeAnimation::Phase::StartDelay:
      return "delay";
    case MainMenuTubeAnimation::Phase::Bob:
      return "bob";
    case MainMenuTubeAnimation::Phase::Rise:
      return "rise";
    case MainMenuTubeAnimation::Phase::Pour:
      return "pour";
    case MainMenuTubeAnimation::Phase::Rest:
      return "rest";
  }
  return "delay";
}

// Positions are kept in this component's local space, so the animation follows the object when it
// moves or scales.
Vector3 MainMenuTubeAnimation::Get(const engine::Transform* t) const {
  return t ? transform()->InverseTransformPoint(t->position()) : Vector3{};
}

void MainMenuTubeAnimation::Set(engine::Transform* t, Vector3 p) const {
  if (t) t->set_position(transform()->TransformPoint(p));
}

engine::Transform* MainMenuTubeAnimation::BallTransform(size_t i) const {
  engine::Image* image = balls[i].get();
  return image ? image->transform() : nullptr;
}

void MainMenuTubeAnimation::Awake() {
  originalTubePosition = Get(tube.get());
  originalBallsPositions.clear();
  for (size_t i = 0; i < balls.size(); ++i) originalBallsPositions.push_back(Get(BallTransform(i)));
  // The rest pose must be saved before this call, which writes it back to the tube and balls.
  ResetCycle();
  // A negative timer holds the scene in the start delay until it climbs to 0.
  timer -= delay;
}

void MainMenuTubeAnimation::ResetCycle() {
  Set(tube.get(), originalTubePosition);
  for (size_t i = 0; i < balls.size() && i < originalBallsPositions.size(); ++i)
    Set(BallTransform(i), originalBallsPositions[i]);
  timer = 0;
  state1Flag = state3Flag = false;
  // Ball 0 leads the recolouring and keeps its own picture, so counting starts after it.
  lastChangedIndex = 0;
}

void MainMenuTubeAnimation::Shuffle() {
  while (randomList.size() < ballSprites.size()) randomList.push_back(int(randomList.size()));
  // Entry 4 coloured ball 4 in the last shuffled pour. With five balls, that colour passes to ball
  // 0 and then to all in the shared-colour cycle.
  const bool remembers = randomList.size() > 4;
  const int remembered = remembers ? randomList[4] : 0;
  std::vector<std::pair<float, int>> keyed;
  for (int entry : randomList) keyed.push_back({engine::Random::value(), entry});
  // Sorting by random keys shuffles the entries: keys 0.7, 0.2, 0.5 on 0, 1, 2 give 1, 2, 0.
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (size_t i = 0; i < keyed.size(); ++i) randomList[i] = keyed[i].second;
  if (!remembers) return;
  // Moves the remembered entry to place 0, which the pour never reads, so balls 1 to 4 get other
  // colours. With 4 remembered, 3 1 4 0 2 becomes 4 1 3 0 2.
  for (size_t i = 1; i <= 4; ++i)
    if (randomList[i] == remembered) {
      std::swap(randomList[i], randomList[0]);
      break;
    }
}

void MainMenuTubeAnimation::Update() {
  timer += engine::Time::deltaTime;
  const float cycle = animationTime + resetTime;
  if (!(cycle > 0) || originalBallsPositions.size() != balls.size()) return;
  const float u = timer / cycle;
  // With animationTime 6 and resetTime 2, a is 0.75 and each moving phase takes 0.25 of the cycle,
  // or 2 seconds.
  const float a = animationTime / cycle;
  const float third = a / 3;
  const size_t n = balls.size();
  const Vector3 top = Get(topPosition.get());

  if (u >= 1) {
    phase_ = Phase::Rest;
    ResetCycle();
  } else if (u >= a) {
    phase_ = Phase::Rest;
    if (!state3Flag) {
      state3Flag = true;
      // The balls fell back in reversed order: swapping the pictures end for end lets them go back
      // to their own places looking as they lie.
      for (size_t i = 0; i < n / 2; ++i) {
        engine::Image* x = balls[i].get();
        engine::Image* y = balls[n - 1 - i].get();
        if (x && y) std::swap(x->sprite, y->sprite);
      }
      for (size_t i = 0; i < n; ++i) Set(BallTransform(i), originalBallsPositions[i]);
      const bool was = randomize;
      randomize = !randomize;
      // Shuffles only as random colours switch on, ready for the next pour.
      if (!was) Shuffle();
    }
  } else if (u >= 2 * third) {
    phase_ = Phase::Pour;
    // The range is stretched so the last ball can land: with 4 balls and a delay of 0.2, g reaches
    // 1.8 and ball 3 still gets 1.2, capped at 1.
    float g = (u - 2 * third) / third * (ballDelayFraction * float(n) + 1);
    for (size_t i = 0; i < n; ++i, g -= ballDelayFraction) {
      engine::Transform* ball = BallTransform(i);
      if (!ball) continue;
      if (g < 0) {
        // Continues the rise without a jump: a ball 0.2 behind starts this phase at 0.8 of its way
        // up.
        Set(ball, Vector3::Lerp(originalBallsPositions[i], top, Mathf::Clamp(g + 1, 0.0f, 1.0f)));
        engine::Transform* first = BallTransform(0);
        if (lastChangedIndex < int(i) && first &&
            Vector3::Distance(Get(ball), top) <= Vector3::Distance(Get(first), top)) {
          // Every ball that has come up to the top since the last change takes its new colour.
          engine::Image* leader = balls[0].get();
          for (int k = lastChangedIndex + 1; k <= int(i); ++k) {
            engine::Image* image = balls[size_t(k)].get();
            if (!image) continue;
            if (!randomize) {
              image->sprite = leader->sprite;
            } else if (size_t(k) < randomList.size() && size_t(randomList[size_t(k)]) < ballSprites.size()) {
              image->sprite = ballSprites[size_t(randomList[size_t(k)])];
            }
          }
          lastChangedIndex = int(i);
        }
      } else {
        Set(ball, Vector3::Lerp(top, originalBallsPositions[n - 1 - i], Mathf::Min(g, 1.0f)));
      }
    }
  } else if (u >= third) {
    phase_ = Phase::Rise;
    // The last bob frame rarely ends exactly at rest, so everything is put home before the balls
    // leave.
    if (!state1Flag) {
      state1Flag = true;
      Set(tube.get(), originalTubePosition);
      for (size_t i = 0; i < n; ++i) Set(BallTransform(i), originalBallsPositions[i]);
    }
    float g = (u - third) / third;
    for (size_t i = 0; i < n; ++i, g -= ballDelayFraction)
      if (g >= 0)
        Set(BallTransform(i), Vector3::Lerp(originalBallsPositions[i], top, Mathf::Clamp(g, 0.0f, 1.0f)));
  } else if (u >= 0) {
    phase_ = Phase::Bob;
    // One dip down and back over the phase.
    const float p = Mathf::Clamp01(Mathf::PingPong(u * 2 / third, 1));
    const Vector3 tubeAt = Vector3::Lerp(originalTubePosition, Get(bottomPosition.get()), p);
    Set(tube.get(), tubeAt);
    // The balls take the tube's offset, which keeps their spacing inside it.
    const Vector3 offset = tubeAt - originalTubePosition;
    for (size_t i = 0; i < n; ++i) Set(BallTransform(i), originalBallsPositions[i] + offset);
  } else {
    phase_ = Phase::StartDelay;
  }
}

void MainMenuTubeAnimation::RemapReferences(const engine::CloneMap& map) {
  tube.Remap(map);
  for (auto& b : balls) b.Remap(map);
  bottomPosition.Remap(map);
  topPosition.Remap(map);
}

void MainMenuTubeAnimation::DumpSummary(nlohmann::json& out) const {
  out["phase"] = MainMenuTubeAnimationPhaseName(phase_);
  out["timer"] = timer;
  out["randomize"] = randomize;
  out["balls"] = balls.size();
}
