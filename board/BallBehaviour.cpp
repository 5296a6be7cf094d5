/*
 * Moves a ball by a state machine that the fixed step advances: OnPop parks it at the lift point,
 * OnPush gives MoveToTargetPos a destination and a landing callback, and the flight steps plan a
 * path of three legs and follow it until progress reaches 1. The callback then seats the ball in
 * its slot, restarts the bob and takes back the lock counted on the tube. Init has to run before
 * OnPush, because it sets the tube the flight leaves and the one it enters. An empty `percentages`
 * makes the next step plan afresh.
 */
#include "board/BallBehaviour.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <utility>

#include "board/StackObject.h"
#include "engine/GameObject.h"
#include "engine/Mathf.h"
#include "engine/SpriteRenderer.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "ui/themes/AssetsManager.h"

using engine::Vector2;
using engine::Vector3;

namespace {
// Compared with squared lengths, so it stands for a distance of 1e-5 units.
constexpr float kSamePoint = 1e-10f;
}  // namespace

engine::SpriteRenderer* BallBehaviour::Renderer() {
  if (!myRenderer) myRenderer = GetComponent<engine::SpriteRenderer>();
  return myRenderer.get();
}

void BallBehaviour::Init(::BallColor ballColor, StackObject* stack, bool /*isHiddenBall*/) {
  // Saved before Stack changes, since a flight starts from the old tube. After ResetProperties it
  // saves an empty reference, and MoveToTargetPos then falls back to the new tube.
  oldStack = Stack;
  Stack = stack;
  BallColor = ballColor;
  // The colour's picture comes from the current ball skin; without a catalogue the ball keeps its own.
  if (engine::SpriteRenderer* picture = Renderer(); picture && AssetsManager::instance) {
    if (auto sprite = AssetsManager::instance->GetBallSprite(ballColor))
      picture->set_sprite(std::move(sprite));
  }
  if (unHideRoutine_) {
    // A fade left running would go on thinning the overlay of a reused ball, and a handle left set
    // would make UnHideBall refuse to start.
    StopCoroutine(unHideRoutine_);
    unHideRoutine_ = {};
  }
  if (engine::SpriteRenderer* overlay = hideSprite.get()) overlay->set_enabled(false);
  percentages.reset();
}

void BallBehaviour::IsHiddenBall() {
  if (unHideRoutine_) {
    StopCoroutine(unHideRoutine_);
    unHideRoutine_ = {};
  }
  if (engine::SpriteRenderer* overlay = hideSprite.get()) {
    // White also brings back full opacity, which an earlier fade took down to zero.
    overlay->set_color(engine::Color::white());
    overlay->set_enabled(true);
  }
}

bool BallBehaviour::IsCovered() const {
  const engine::SpriteRenderer* overlay = hideSprite.get();
  return overlay && overlay->enabled();
}

void BallBehaviour::UnHideBall() {
  // One fade at a time; a ball that shows its colour already has nothing to fade.
  if (!IsCovered() || unHideRoutine_) return;
  unHideRoutine_ = StartCoroutine(UnHideRoutine());
}

engine::Routine BallBehaviour::UnHideRoutine() {
  // At 2 per second an opaque overlay is gone in about half a second. The frame after opacity
  // reaches zero switches the overlay off, so IsCovered holds until then.
  while (true) {
    engine::SpriteRenderer* overlay = hideSprite.get();
    if (!overlay) break;
    engine::Color c = overlay->color();
    if (c.a <= 0) {
      overlay->set_enabled(false);
      break;
    }
    c.a = engine::Mathf::Clamp01(c.a - engine::Time::deltaTime * unHideSpeed);
    overlay->set_color(c);
    co_await engine::NextFrame{};
  }
  unHideRoutine_ = {};
}

void BallBehaviour::PlayHoverAction() {
  BallState = ::BallState::Hover;
  // The present position becomes the centre of the bob: at y 1 with Amplt 0.04 the ball swings
  // between 1.04 and 0.96.
  StartPos = transform()->localPosition();
  HoverStartPos = StartPos + Vector3(0, Amplt, 0);
  HoverEndPos = StartPos - Vector3(0, Amplt, 0);
  TargetPos = HoverStartPos;
  CurrentHoverSpeed = HoverSpeed;
}

void BallBehaviour::ResumeHover() {
  if (BallState == ::BallState::Moving) {
    // It lands into its bob anyway; only forget a stop asked for during the flight.
    shouldStopHover = false;
    return;
  }
  BallState = ::BallState::Hover;
  CurrentHoverSpeed = HoverSpeed;
}

void BallBehaviour::StopHovering() {
  if (BallState == ::BallState::Moving) {
    // Leaving Moving here would stop the flight steps, and the landing callback that lowers the
    // tube's lockers would not run.
    shouldStopHover = true;
    return;
  }
  CurrentHoverSpeed = 0;
  BallState = ::BallState::None;
}

Vector3 BallBehaviour::SlotLocalPosition(const StackObject& stack, int k) {
  // With a picture height of 4, slot 0 lies at -3.3 and slot 2 at -1.3.
  return {0, 0.7f - stack.MainPictureHeight() + float(k), 0};
}

void BallBehaviour::SetBallInIndexPosition() {
  StackObject* stack = Stack.get();
  if (!stack) return;
  int k = 0;
  // A ball missing from the list ends with k at the list's size, the slot above the top ball.
  for (; k < int(stack->balls.size()); ++k)
    if (stack->balls[k].get() == this) break;
  const Vector3 slot = SlotLocalPosition(*stack, k);
  transform()->set_localPosition(slot);
  StartPos = slot;
}

void BallBehaviour::OnPop() {
  if (BallState == ::BallState::Moving) return;
  StackObject* stack = Stack.get();
  if (!stack) return;
  for (const auto& ball : stack->balls)
    if (ball) ball->StopHovering();
  transform()->set_position(stack->LiftPoint());
  // Set after the loop, which puts this ball to None too while the tube still lists it.
  BallState = ::BallState::Pop;
}

void BallBehaviour::OnPush() {
  if (BallState == ::BallState::Moving) return;
  StackObject* stack = Stack.get();
  if (!stack) return;
  if (engine::SpriteRenderer* picture = Renderer()) picture->set_sortingOrder(kFlyingSortingOrder);
  // Counted before the move, because a ball already at the lift point lands inside MoveToTargetPos
  // and lowers the count at once.
  stack->lockers += 1;
  // The landing is counted on the tube the flight was counted on, even if the ball were handed to
  // another tube meanwhile.
  engine::Ref<StackObject> target(stack);
  MoveToTargetPos(Vector2(stack->LiftPoint()), [this, target] { Land(target.get()); });
}

void BallBehaviour::Land(StackObject* countedOn) {
  SetBallInIndexPosition();
  StartPos = transform()->localPosition();
  HoverStartPos = StartPos + Vector3(0, Amplt, 0);
  HoverEndPos = StartPos - Vector3(0, Amplt, 0);
  TargetPos = HoverStartPos;
  CurrentHoverSpeed = HoverSpeed;
  oldStack = Stack;
  if (countedOn) countedOn->lockers -= 1;
  BallState = ::BallState::Hover;
  if (engine::SpriteRenderer* picture = Renderer()) picture->set_sortingOrder(kRestSortingOrder);
}

void BallBehaviour::MoveToTargetPos(Vector2 targetPos, std::function<void()> onFinishMovement) {
  if (Vector2(transform()->position()) == targetPos) {
    if (onFinishMovement) onFinishMovement();
    BallState = ::BallState::Hover;
    return;
  }
  if (!oldStack) oldStack = Stack;
  MovingTargetPos = targetPos;
  OnFinishMoving = std::move(onFinishMovement);
  BallState = ::BallState::Moving;
}

void BallBehaviour::ResetProperties() {
  CurrentHoverSpeed = 0;
  BallState = ::BallState::None;
  StartPos = HoverStartPos = HoverEndPos = TargetPos = Vector3::zero();
  Stack.reset();
  canMoveNext = false;
  if (engine::SpriteRenderer* picture = Renderer()) picture->set_sortingOrder(kRestSortingOrder);
  // A flight cut short (the board cleared under it) must not resume or land on the next board.
  percentages.reset();
  DeltaTimeToReachTarget = 0;
  OnFinishMoving = nullptr;
  shouldStopHover = false;
}

void BallBehaviour::FixedUpdate() {
  const float step = engine::Time::deltaTime;
  if (BallState == ::BallState::Moving)
    FlightStep(step);
  else if (BallState == ::BallState::Hover)
    HoverStep(step);
}

void BallBehaviour::HoverStep(float stepTime) {
  const Vector3 next =
      Vector3::MoveTowards(transform()->localPosition(), TargetPos, stepTime * CurrentHoverSpeed);
  transform()->set_localPosition(next);
  if ((next - TargetPos).sqrMagnitude() < kSamePoint)
    TargetPos = TargetPos == HoverStartPos ? HoverEndPos : HoverStartPos;
}

void BallBehaviour::PlanFlight() {
  startPoint = Vector2(transform()->position());
  const StackObject* from = oldStack.get();
  releasePoint = from ? Vector2(from->transform()->position()) : startPoint;
  float ex = releasePoint.x, ey = releasePoint.y;
  float tx = MovingTargetPos.x, ty = MovingTargetPos.y;
  sinMinY = ey;

  // The middle corner leans towards the lower tube and stands a unit above the higher one.
  float mx;
  if (std::fabs(ey - ty) < 1) {
    mx = (ex + tx) / 2;
  } else if (ey > ty) {
    mx = 0.6f * ex + 0.4f * tx;
  } else {
    mx = 0.4f * ex + 0.6f * tx;
    sinMinY = ty;
  }
  midPoint = {mx, std::max(ey, ty) + 1};

  const StackObject* to = Stack.get();
  bool midIsTarget = false;
  if (from && to &&
      (from->transform()->position() - to->transform()->position()).sqrMagnitude() < kSamePoint) {
    // Source and target stand on the same spot: the corner falls on the target, the last leg has
    // no length, and the flight is direct.
    midPoint = MovingTargetPos;
    midIsTarget = true;
  }

  const float d1 = (startPoint - releasePoint).magnitude();
  const float d2 = (releasePoint - midPoint).magnitude();
  const float d3 = (midPoint - MovingTargetPos).magnitude();
  const float L = d1 + d2 + d3;
  const float total = L > 0 ? L : 1;
  // Legs of 1, 2 and 2 units give p0 = 0.2 and p1 = 0.6.
  float p0 = d1 / total;
  float p1 = 1 - d3 / total;

  // Tubes in one column: go round the side towards the middle of the board instead of through the
  // tube in between.
  float side = 0;
  if (std::fabs(ey - ty) > 0.1f && std::fabs(ex - tx) < 0.1f) side = ex > 0 ? -0.5f : 0.5f;

  // For a higher target the corner moves a fifth of the way across, level with the target, and the
  // arch spans the rest: from x 0 to 5 it covers 1 to 5. The next branch mirrors this for a lower
  // target, with the arch over 0 to 4.
  if (ey - ty < -0.5f && !midIsTarget) {
    midPoint = {ex + (tx - ex) * 0.2f + side, ty};
    p1 = (d1 + 0.4f * d2) / total;
    ex = midPoint.x;
  } else if (ty - ey < -0.5f && !midIsTarget) {
    midPoint = {ex + (tx - ex) * 0.8f + side, ey};
    p1 = 1 - 0.4f * d3 / total;
    tx = midPoint.x;
  }
  percentages = std::array<float, 2>{p0, p1};

  sinMinX = std::min(ex, tx);
  sinMaxX = std::max(ex, tx);

  const float flightSpeed = speed > 0 ? speed : 1;
  timeToReachTarget = L / flightSpeed;
  if (!midIsTarget) timeToReachTarget = engine::Mathf::Clamp(timeToReachTarget, 0.25f, 0.7f);
  // Negated so that a NaN is caught as well as zero; FlightStep divides by this time.
  if (!(timeToReachTarget > 0)) timeToReachTarget = 0.25f;
}

void BallBehaviour::FlightStep(float stepTime) {
  if (!percentages) PlanFlight();
  const float u = DeltaTimeToReachTarget + stepTime / timeToReachTarget;
  DeltaTimeToReachTarget = u;
  const float p0 = (*percentages)[0];
  const float p1 = (*percentages)[1];

  Vector2 from, to;
  float a;
  // Later legs are tested first. With p0 = 0.2 and p1 = 0.6, progress 0.7 is a quarter of the way
  // along the last leg; the guards avoid dividing by an empty leg.
  if (u > p1) {
    from = midPoint;
    to = MovingTargetPos;
    a = p1 < 1 ? (u - p1) / (1 - p1) : 1;
  } else if (u > p0) {
    from = releasePoint;
    to = midPoint;
    a = p1 > p0 ? (u - p0) / (p1 - p0) : 1;
  } else {
    from = startPoint;
    to = releasePoint;
    a = p0 > 0 ? u / p0 : 1;
  }
  a = engine::Mathf::Clamp01(a);
  float x = from.x + (to.x - from.x) * a;
  float y = from.y + (to.y - from.y) * a;

  // A half sine wave one unit high over the horizontal span of the flight.
  if (sinMinX < x && x < sinMaxX && sinMinX != sinMaxX && y >= sinMinY)
    y = sinMinY + std::sin((x - sinMinX) * engine::Mathf::PI / (sinMaxX - sinMinX));

  const float flightSpeed = speed > 0 ? speed : 1;
  // Progress is turned back into units here: the next ball may go once this one has flown 0.1,
  // unless the target is within about 0.32 of the release point.
  if (u * timeToReachTarget * flightSpeed >= 0.1f && (releasePoint - MovingTargetPos).sqrMagnitude() > 0.1f)
    canMoveNext = true;

  transform()->set_position({x, y, 0});

  if (u >= 1) {
    transform()->set_position({MovingTargetPos.x, MovingTargetPos.y, 0});
    percentages.reset();
    DeltaTimeToReachTarget = 0;
    if (OnFinishMoving) {
      // Flight state is cleared and the callback moved out before the call, so the callback may
      // itself start another flight.
      std::function<void()> finish = std::move(OnFinishMoving);
      OnFinishMoving = nullptr;
      finish();
    }
    // Handled after the callback has left Moving; before that, StopHovering would just record the
    // request again.
    if (shouldStopHover) {
      shouldStopHover = false;
      StopHovering();
    }
  }
}

void BallBehaviour::RemapReferences(const engine::CloneMap& map) {
  Stack.Remap(map);
  oldStack.Remap(map);
  myRenderer.Remap(map);
  hideSprite.Remap(map);
}

void BallBehaviour::DumpSummary(nlohmann::json& out) const {
  out["color"] = int(BallColor);
  out["state"] = int(BallState);
  out["covered"] = IsCovered();
}
