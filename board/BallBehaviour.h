#pragma once
// One ball on the board. It bobs gently in its tube while idle, jumps to the tube's lift point when
// lifted, flies along an arched path into another tube when poured, snaps into its slot on landing,
// and fades away the overlay of a hidden ball when it is uncovered. Motion runs in the fixed step;
// only the overlay fade runs per frame.
#include <array>
#include <functional>
#include <optional>

#include "board/BallState.h"
#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "engine/Vector2.h"
#include "engine/Vector3.h"
#include "puzzle/BallColor.h"

namespace engine {
class SpriteRenderer;
}  // namespace engine

class StackObject;

class BallBehaviour : public engine::ComponentT<BallBehaviour> {
 public:
  // Sorting orders of the ball's picture at rest and while it flies over the others.
  static constexpr int kRestSortingOrder = 3;
  static constexpr int kFlyingSortingOrder = 5;

  ::BallColor BallColor = ::BallColor::None;
  ::BallState BallState = ::BallState::None;
  engine::Ref<StackObject> Stack;
  // The tube the ball belonged to before; a flight starts from it.
  engine::Ref<StackObject> oldStack;

  // Idle bob: speed in units per second and amplitude in units (template values).
  float HoverSpeed = 0.15f;
  float CurrentHoverSpeed = 0;
  float Amplt = 0.04f;
  // Bob anchors, local to the tube.
  engine::Vector3 StartPos;
  engine::Vector3 HoverStartPos;
  engine::Vector3 HoverEndPos;
  engine::Vector3 TargetPos;

  // Flight.
  float speed = 1;
  engine::Vector2 MovingTargetPos;
  std::function<void()> OnFinishMoving;
  float DeltaTimeToReachTarget = 0;
  float timeToReachTarget = 0;
  // Progress values at which the first and second legs end; none between flights.
  std::optional<std::array<float, 2>> percentages;
  engine::Vector2 startPoint;
  engine::Vector2 releasePoint;
  engine::Vector2 midPoint;
  float sinMinX = 0;
  float sinMaxX = 0;
  float sinMinY = 0;
  // Flown far enough for the next ball of the pour to start.
  bool canMoveNext = false;
  // A stop of the bob asked for during a flight, applied when it lands.
  bool shouldStopHover = false;

  // The ball's own picture (found on the ball's object on first use when the template leaves it
  // unset) and the hidden-ball overlay drawn over it (template).
  engine::Ref<engine::SpriteRenderer> myRenderer;
  engine::Ref<engine::SpriteRenderer> hideSprite;
  // Overlay fade speed in opacity per second (template value).
  float unHideSpeed = 2;

  // The ball now belongs to `stack` with this colour: remembers the previous tube, takes the
  // colour's picture from the current ball skin, switches the overlay off and drops any planned
  // flight path. The third argument is kept for the callers' sake and not used.
  void Init(::BallColor ballColor, StackObject* stack, bool isHiddenBall);
  // Covers the ball with the overlay, fully opaque.
  void IsHiddenBall();
  // Fades the overlay away, once per frame.
  void UnHideBall();
  // Whether the overlay is on (drawn, at any opacity).
  bool IsCovered() const;

  void PlayHoverAction();
  // Resumes the bob at HoverSpeed around the anchors it had.
  void ResumeHover();
  void StopHovering();
  // Snaps the ball into its slot in its tube, one unit per ball from the bottom.
  void SetBallInIndexPosition();
  // Lift: the ball waits at its tube's lift point.
  void OnPop();
  // Fly into the tube the ball now belongs to.
  void OnPush();
  void MoveToTargetPos(engine::Vector2 targetPos, std::function<void()> onFinishMovement);
  // Back to rest before going to the pool; any flight in progress is dropped.
  void ResetProperties();

  // The local position of slot k in tube `stack`: one unit per ball up from the bottom slot.
  static engine::Vector3 SlotLocalPosition(const StackObject& stack, int k);

  void FixedUpdate() override;
  void RemapReferences(const engine::CloneMap& map) override;
  std::string TypeName() const override { return "BallBehaviour"; }
  void DumpSummary(nlohmann::json& out) const override;

 private:
  void PlanFlight();
  void FlightStep(float stepTime);
  void HoverStep(float stepTime);
  // The end of a flight into a tube: into its slot, bobbing, and one landing counted on `countedOn`.
  void Land(StackObject* countedOn);
  engine::SpriteRenderer* Renderer();
  engine::Routine UnHideRoutine();
  engine::Coroutine unHideRoutine_;
};
