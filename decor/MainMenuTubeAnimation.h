#pragma once
// The start screen's pouring tube: the tube dips, its balls leave it one after another for a point
// above it, change colour as they pass that point and fall back in reversed order; every other cycle
// they all take the first ball's colour (a sorted tube), in the cycles between they take shuffled
// colours. Each cycle lasts animationTime + resetTime seconds of frame time and starts after `delay`
// seconds the first time.
//
// Positions are read and written in this component's own object's space, so the animation keeps its
// shape wherever the screen puts it and whatever size the window has.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Vector3.h"

namespace engine {
class Image;
class Sprite;
class Transform;
}  // namespace engine

class MainMenuTubeAnimation : public engine::ComponentT<MainMenuTubeAnimation> {
 public:
  enum class Phase { StartDelay, Bob, Rise, Pour, Rest };

  engine::Ref<engine::Transform> tube;
  std::vector<engine::Ref<engine::Image>> balls;                   // index 0 first to leave the tube
  std::vector<std::shared_ptr<const engine::Sprite>> ballSprites;  // at least 5
  engine::Ref<engine::Transform> bottomPosition;                   // the low point of the tube's dip
  engine::Ref<engine::Transform> topPosition;                      // where the balls pour over
  float animationTime = 3;
  float resetTime = 1;
  float delay = 0;
  float ballDelayFraction = 0.1f;  // the lag between consecutive balls, as a share of a phase
  bool randomize = false;

  engine::Vector3 originalTubePosition;
  std::vector<engine::Vector3> originalBallsPositions;
  float timer = 0;
  std::vector<int> randomList;
  bool state1Flag = false;
  bool state3Flag = false;
  int lastChangedIndex = 0;

  // The phase the last frame was in.
  Phase phase() const { return phase_; }

  void Awake() override;
  void Update() override;
  void RemapReferences(const engine::CloneMap& map) override;
  std::string TypeName() const override { return "MainMenuTubeAnimation"; }
  void DumpSummary(nlohmann::json& out) const override;

  // The tube and balls back where they were recorded, the cycle at its start.
  void ResetCycle();
  // Grows randomList to one entry per ball sprite and puts it in a random order.
  void Shuffle();

 private:
  engine::Vector3 Get(const engine::Transform* t) const;
  void Set(engine::Transform* t, engine::Vector3 p) const;
  engine::Transform* BallTransform(size_t i) const;
  Phase phase_ = Phase::StartDelay;
};

const char* MainMenuTubeAnimationPhaseName(MainMenuTubeAnimation::Phase phase);
