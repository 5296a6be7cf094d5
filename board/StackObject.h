#pragma once
// One tube on the board: its balls bottom first, its capacity, the run lifted from its top, and the
// pour that fills it one ball per fixed step. It notices when a pour has made it a full tube of one
// colour, uncovers hidden balls, and celebrates (TubeAnimation). Which tube is selected and where the
// balls go is decided by the gameplay manager; the balls fly by themselves (BallBehaviour).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "board/TubeAnimation.h"
#include "board/TubeObjDynamicHeight.h"
#include "engine/AnimationCurve.h"
#include "engine/Color.h"
#include "engine/Object.h"
#include "engine/Vector3.h"
#include "puzzle/BallColor.h"

namespace engine {
class Animator;
class BoxCollider2D;
class ParticleSystem;
class SpriteRenderer;
class Transform;
}  // namespace engine

class BallBehaviour;

class StackObject : public engine::ComponentT<StackObject, TubeObjDynamicHeight> {
 public:
  // The balls in the tube, bottom ball first; ball k sits in slot k.
  std::vector<engine::Ref<BallBehaviour>> balls;
  // The lifted run, top ball first.
  std::vector<engine::Ref<BallBehaviour>> SelectedBalls;
  // The lift point above the tube (template): a lifted ball waits there, a poured ball flies to it.
  engine::Ref<engine::Transform> SelectedBallPosition;
  // Balls flying into this tube that have not landed yet.
  int32_t lockers = 0;
  // The tube takes part in a pour in progress, as source or as target.
  bool isBusy = false;
  // During a pour into this tube: where the balls come from, the balls still to send (in sending
  // order), and whether the sender runs.
  engine::Ref<StackObject> otherStack;
  std::vector<engine::Ref<BallBehaviour>> BallsToMove;
  bool CanMoveBalls = false;
  // The hit area, taken from the tube's own object on Awake.
  engine::Ref<engine::BoxCollider2D> collider;
  // Glow picture height minus main picture height, as the template draws them (measured on Awake).
  float animationSpriteHeightDiffrence = 0;

  // Celebration (template values and running state).
  TubeAnimation tubeAnimation = TubeAnimation::None;
  engine::Ref<engine::ParticleSystem> particle;
  engine::Ref<engine::SpriteRenderer> animationSpriteRenderer;
  // The dance rig: entry 0 drives the tube, entries 1 onwards the balls.
  std::vector<engine::Ref<engine::Transform>> dancerObjects;
  engine::Ref<engine::Animator> danceAnimation;
  float animationTimer = -1;
  int32_t beat = 0;
  std::string rhythm;
  engine::Color glowColor = engine::Color::clear();
  float glowFadeTimer = -1;
  float scaleTimer = -1;
  float rotationTimer = -1;
  float moveTimer = -1;
  engine::AnimationCurve glowFadeCurve;
  engine::AnimationCurve scaleCurve;
  engine::AnimationCurve rotationCurve;
  engine::AnimationCurve xMoveCurve;
  engine::AnimationCurve yMoveCurve;

  // True when the tube is empty (whatever its capacity), or its top ball has this colour and it has room.
  bool CanAdd(::BallColor ballColor) const;
  // Lifts the top run; false when the tube is empty (or balls are still landing, so nothing lifts).
  bool Select();
  // Moves the top run of one colour from balls to SelectedBalls, at most ballsCount balls when it is
  // above 0. Nothing moves while balls are landing.
  std::vector<engine::Ref<BallBehaviour>>& Pop(int32_t ballsCount);
  // Puts a ball on top at once, in its slot. A full tube logs "Cant Exceed the balls limit=" and the
  // count, and takes nothing.
  void Push(BallBehaviour* ballBehaviour, ::BallColor ballColor);
  // Makes the ball belong to this tube (appended to balls, a child of the tube, uncovered); its
  // position is not changed.
  void SetBallInStack(BallBehaviour* ballBehaviour, ::BallColor ballColor);
  // Starts pouring these balls into this tube, one per fixed step as each flight gets far enough.
  // The callback is kept for the callers' sake and never called.
  void PushBallsInStack(const std::vector<engine::Ref<BallBehaviour>>& ballBehaviours,
                        const std::function<void(bool)>& stacksColliderStatus);
  // Destroys the objects of the balls in the tube and empties it, ready for a new board. A pour left
  // unfinished (the board cleared while balls flew) is dropped, and so are stray balls still parented
  // to the tube, so nothing of the old board can come back.
  void Clear();
  // Ends a pour in progress into this tube at once, for a board being cleared: the sender stops, the
  // tubes are no longer busy, and the balls not yet sent are handed back (they belong to no tube).
  std::vector<BallBehaviour*> CancelPour();
  // Uncovers the run of one colour now on top.
  void UnHideLastBall();
  bool GetColliderStatus() const;
  // Also stretches the glow picture, and shows the main picture instead of the dance rig.
  void UpdateTubeHeight(int32_t limit) override;

  // Whether the tube holds exactly `capacity` balls, all of one colour.
  bool IsFullOfOneColor(int32_t capacity) const;
  // The number of balls in the tube.
  int32_t BallsCount() const { return int32_t(balls.size()); }
  // The world position of the lift point (the tube's own position when the template has none).
  engine::Vector3 LiftPoint() const;

  // The celebration (TubeCelebration drives it through the fields above).
  void StartAnimation(bool finishedLevel);
  void StopAnimation() override;
  void SetRandomGlowColor();
  engine::Color GetGlowColor(float alpha) const;

  void Awake() override;
  void FixedUpdate() override;
  void RemapReferences(const engine::CloneMap& map) override;
  std::string TypeName() const override { return "StackObject"; }
  void DumpSummary(nlohmann::json& out) const override;

 private:
  // The per-step sender of a pour into this tube, and the check run when the pour is over.
  void SendBalls();
  void CheckFullTube();
  // Sources of pours started while another was running into this tube (only by mistake).
  std::vector<engine::Ref<StackObject>> extraSources_;
};
