/*
 * Runs a tube's life on the board: lifting its top run, receiving a pour ball by ball, and
 * checking for completion. Pop moves balls into SelectedBalls; PushBallsInStack on the target
 * queues them in BallsToMove and marks both tubes busy. FixedUpdate then sends them through
 * SendBalls, which waits until the queue is empty and lockers is back to 0 before it frees the
 * tubes, tells the gameplay manager and runs CheckFullTube. CancelPour and Clear cut this short
 * when a board goes away.
 */
#include "board/StackObject.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>

#include "board/BallBehaviour.h"
#include "board/GameplayManager.h"
#include "board/TubeCelebration.h"
#include "engine/Animator.h"
#include "engine/BoxCollider2D.h"
#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/ParticleSystem.h"
#include "engine/SpriteRenderer.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "progress/SoundManager.h"

using engine::Vector3;

namespace {

void PlayEffect(SoundEffectName name) {
  if (SoundManager* sound = SoundManager::Instance()) sound->PlaySoundEffect(name);
}

}  // namespace

// --- set-up ---------------------------------------------------------------------------------------

void StackObject::Awake() {
  TubeObjDynamicHeight::Awake();
  collider = GetComponent<engine::BoxCollider2D>();
  rhythm = TubeCelebration::kRhythm;
  const engine::SpriteRenderer* glow = animationSpriteRenderer.get();
  const engine::SpriteRenderer* main = mainSpriteRenderer.get();
  // Kept as a difference so the glow can follow later height changes: a glow of 6.5 over a picture
  // of 6 gives 0.5, and a tube of height 8 then gets a glow of 8.5. It stays 0 if either picture
  // is absent.
  if (glow && main) animationSpriteHeightDiffrence = glow->size().y - main->size().y;
}

void StackObject::UpdateTubeHeight(int32_t capacity) {
  TubeObjDynamicHeight::UpdateTubeHeight(capacity);
  if (engine::SpriteRenderer* glow = animationSpriteRenderer.get(); glow && HasTubeHeight(capacity)) {
    engine::Vector2 size = glow->size();
    size.y = GetTubeHeight(capacity) + animationSpriteHeightDiffrence;
    glow->set_size(size);
  }
  if (tubeAnimation == TubeAnimation::Dancing || tubeAnimation == TubeAnimation::Flipping) {
    if (engine::SpriteRenderer* main = mainSpriteRenderer.get()) main->set_enabled(true);
    if (engine::Animator* rig = danceAnimation.get()) rig->gameObject()->SetActive(false);
  }
}

bool StackObject::GetColliderStatus() const {
  const engine::BoxCollider2D* hitArea = collider.get();
  return hitArea && hitArea->enabled();
}

Vector3 StackObject::LiftPoint() const {
  if (const engine::Transform* point = SelectedBallPosition.get()) return point->position();
  return transform()->position();
}

// --- balls ----------------------------------------------------------------------------------------

bool StackObject::CanAdd(::BallColor ballColor) const {
  if (balls.empty()) return true;
  const BallBehaviour* top = balls.back().get();
  // Room is checked for one ball, not for a whole run: with a limit of 4 and 3 balls inside, a run
  // of two still gets true.
  return top && top->BallColor == ballColor && int32_t(balls.size()) < limit;
}

bool StackObject::IsFullOfOneColor(int32_t capacity) const {
  // The empty test matters for a capacity of 0, which would otherwise count as full.
  if (int32_t(balls.size()) != capacity || balls.empty()) return false;
  const BallBehaviour* bottom = balls.front().get();
  if (!bottom) return false;
  for (const auto& ball : balls)
    if (!ball || ball->BallColor != bottom->BallColor) return false;
  return true;
}

bool StackObject::Select() {
  // Nothing lifts while balls are still landing; the caller then selects nothing.
  if (balls.empty() || lockers > 0) return false;
  for (const auto& ball : balls)
    if (ball) ball->StopHovering();
  // Zero sets no upper count, so the whole run lifts: red, blue, blue from the bottom leaves red
  // in balls and puts both blues in SelectedBalls. Only the topmost gets OnPop.
  Pop(0);
  if (SelectedBalls.empty()) return false;
  if (BallBehaviour* top = SelectedBalls.front().get()) top->OnPop();
  return true;
}

std::vector<engine::Ref<BallBehaviour>>& StackObject::Pop(int32_t ballsCount) {
  // The old selection is dropped even when nothing can lift. Callers get a reference to this same
  // vector, so the next Pop changes what they hold.
  SelectedBalls.clear();
  StopAnimation();
  if (balls.empty() || lockers > 0) return SelectedBalls;
  const BallBehaviour* top = balls.back().get();
  if (!top) return SelectedBalls;
  const ::BallColor color = top->BallColor;
  while (!balls.empty()) {
    BallBehaviour* ball = balls.back().get();
    if (!ball || ball->BallColor != color) break;
    // SendBalls reads this flag as permission to move on to the next ball. Left true from an
    // earlier flight, it would make the sender drop this ball from the queue without ever adding
    // it to the target.
    ball->canMoveNext = false;
    SelectedBalls.push_back(balls.back());
    balls.pop_back();
    if (ballsCount > 0 && int32_t(SelectedBalls.size()) >= ballsCount) break;
  }
  return SelectedBalls;
}

void StackObject::Push(BallBehaviour* ballBehaviour, ::BallColor ballColor) {
  if (!ballBehaviour) return;
  if (int32_t(balls.size()) >= limit) {
    engine::Debug::LogError("Cant Exceed the balls limit=" + std::to_string(balls.size()));
    return;
  }
  // The ball joins the tube before it is placed, so its slot in balls exists by then.
  SetBallInStack(ballBehaviour, ballColor);
  ballBehaviour->gameObject()->SetActive(true);
  ballBehaviour->SetBallInIndexPosition();
}

// No limit is checked here, unlike in Push, so the caller must know there is room.
void StackObject::SetBallInStack(BallBehaviour* ballBehaviour, ::BallColor ballColor) {
  if (!ballBehaviour) return;
  ballBehaviour->Init(ballColor, this, false);
  ballBehaviour->transform()->SetParent(transform(), true);
  balls.emplace_back(ballBehaviour);
}

void StackObject::PushBallsInStack(const std::vector<engine::Ref<BallBehaviour>>& ballBehaviours,
                                   const std::function<void(bool)>& /*stacksColliderStatus*/) {
  if (ballBehaviours.empty()) return;
  const BallBehaviour* first = ballBehaviours.front().get();
  // Pop leaves a ball's Stack alone, so before sending it still names the tube the ball came from.
  // The first ball speaks for the whole group.
  StackObject* source = first ? first->Stack.get() : nullptr;
  if (CanMoveBalls) {
    // A second pour while one is running would lose track of its source; the input and undo wait
    // for busy tubes, so this only happens through a mistake, which is said and then made harmless.
    engine::Debug::LogWarning("A pour into " + gameObject()->name + " started while another was running");
    if (source && source != otherStack.get()) extraSources_.emplace_back(source);
  } else {
    otherStack = source;
  }
  if (source) source->isBusy = true;
  isBusy = true;
  // Appending keeps the unsent balls of a pour already running. The handles are copied, so the
  // caller's vector may be cleared afterwards.
  BallsToMove.insert(BallsToMove.end(), ballBehaviours.begin(), ballBehaviours.end());
  CanMoveBalls = true;
}

void StackObject::FixedUpdate() {
  // Sending comes first, so a celebration started by a finished pour gets its first step at once.
  SendBalls();
  TubeCelebration::Step(*this, engine::Time::deltaTime);
}

void StackObject::SendBalls() {
  if (!CanMoveBalls) return;
  if (!BallsToMove.empty()) {
    BallBehaviour* ball = BallsToMove.front().get();
    if (!ball) {
      // Destroyed on its way; nothing is left to send.
      BallsToMove.erase(BallsToMove.begin());
      return;
    }
    // A sent ball stays at the front until it raises this flag, which is tested before the Moving
    // state because it may still be flying then. For balls A and B: one step sends A, later steps
    // wait, the step that sees the flag removes A, and the next step can send B.
    if (ball->canMoveNext) {
      BallsToMove.erase(BallsToMove.begin());
      return;
    }
    if (ball->BallState == ::BallState::Moving) return;
    if (std::any_of(balls.begin(), balls.end(), [ball](const auto& b) { return b.get() == ball; })) {
      // Already sent and landed (or stopped) without ever being far enough along to let the next one
      // go, as a flight too short to count does: it is in, so it must not be added a second time.
      BallsToMove.erase(BallsToMove.begin());
      return;
    }
    SetBallInStack(ball, ball->BallColor);
    ball->OnPush();
    PlayEffect(SoundEffectName::Move);
    return;
  }
  // The last ball may leave the queue while still in the air, so the pour ends only once nothing
  // is left to land.
  if (lockers > 0) return;

  CanMoveBalls = false;
  isBusy = false;
  if (StackObject* source = otherStack.get()) source->isBusy = false;
  for (const auto& extra : extraSources_)
    if (StackObject* source = extra.get()) source->isBusy = false;
  extraSources_.clear();
  // The source is copied before the reset because the manager still needs it. All pour state is
  // cleared before that call, so code reacting to it finds both tubes free and can start another
  // pour.
  const engine::Ref<StackObject> from = otherStack;
  otherStack.reset();
  SelectedBalls.clear();
  BallsToMove.clear();
  if (GameplayManager* manager = GameplayManager::Instance.get()) {
    // Remembered beforehand so that only a tube removed during the call skips the check; one that
    // was never on the board still gets it.
    const bool onBoard = manager->IndexOfStack(this) >= 0;
    manager->OnPourLanded(*this, from.get(), IsFullOfOneColor(manager->LevelCapacity()));
    // A listener may have cleared the board; a tube back in the pool has nothing to check.
    if (onBoard && manager->IndexOfStack(this) < 0) return;
  }
  CheckFullTube();
}

void StackObject::CheckFullTube() {
  GameplayManager* manager = GameplayManager::Instance.get();
  // Without a manager the tube's own limit stands in for the level's capacity.
  const int32_t capacity = manager ? manager->LevelCapacity() : limit;
  if (!IsFullOfOneColor(capacity)) return;
  PlayEffect(SoundEffectName::CompleteTube);
  for (const auto& ball : balls) {
    if (!ball) continue;
    ball->StopHovering();
    ball->SetBallInIndexPosition();
  }
  if (manager) manager->CheckWinState();
  StartAnimation(false);
}

std::vector<BallBehaviour*> StackObject::CancelPour() {
  std::vector<BallBehaviour*> unsent;
  for (const auto& ref : BallsToMove) {
    BallBehaviour* ball = ref.get();
    // A ball already sent can still be at the front of the queue, but it belongs to this tube and
    // stays in balls. With three balls poured and the first in flight, two are handed back.
    if (ball && ball->Stack.get() != this) unsent.push_back(ball);
  }
  BallsToMove.clear();
  if (StackObject* source = otherStack.get()) source->isBusy = false;
  for (const auto& extra : extraSources_)
    if (StackObject* source = extra.get()) source->isBusy = false;
  extraSources_.clear();
  otherStack.reset();
  CanMoveBalls = false;
  isBusy = false;
  // A count left above 0 would make Select and Pop refuse to lift anything on the next board.
  lockers = 0;
  return unsent;
}

void StackObject::Clear() {
  CancelPour();
  for (const auto& ball : balls)
    if (BallBehaviour* b = ball.get()) engine::Destroy(b->gameObject());
  balls.clear();
  // Clearing handles destroys nothing. Lifted balls are no longer in balls but remain children of
  // the tube, so the loop below finds them; it skips those already marked for destruction above.
  SelectedBalls.clear();
  // Balls of an old board still parented here (a pour that never finished) would come back with the
  // tube; pooled balls have no parent, so only such strays are met.
  for (engine::Transform* child : transform()->children())
    if (BallBehaviour* stray = child->gameObject()->GetComponent<BallBehaviour>();
        stray && !stray->gameObject()->destroyPending())
      engine::Destroy(stray->gameObject());
}

void StackObject::UnHideLastBall() {
  if (balls.empty()) return;
  const BallBehaviour* top = balls.back().get();
  if (!top) return;
  const ::BallColor color = top->BallColor;
  // Walks down from the top and stops at the first other colour, so balls covered beneath it stay
  // covered.
  for (auto it = balls.rbegin(); it != balls.rend(); ++it) {
    BallBehaviour* ball = it->get();
    if (!ball || ball->BallColor != color) break;
    ball->UnHideBall();
  }
}

// --- celebration ----------------------------------------------------------------------------------

void StackObject::StartAnimation(bool finishedLevel) {
  TubeCelebration::Start(*this, finishedLevel);
}

void StackObject::StopAnimation() {
  TubeCelebration::Stop(*this);
}

void StackObject::SetRandomGlowColor() {
  TubeCelebration::SetRandomGlowColor(*this);
}

engine::Color StackObject::GetGlowColor(float alpha) const {
  return TubeCelebration::GetGlowColor(*this, alpha);
}

// --- engine ---------------------------------------------------------------------------------------

void StackObject::RemapReferences(const engine::CloneMap& map) {
  TubeObjDynamicHeight::RemapReferences(map);
  // Handles copied with a cloned tube still name the original's objects, so they are passed
  // through the map to reach the copy's own.
  for (auto& ball : balls) ball.Remap(map);
  for (auto& ball : SelectedBalls) ball.Remap(map);
  for (auto& ball : BallsToMove) ball.Remap(map);
  for (auto& point : dancerObjects) point.Remap(map);
  SelectedBallPosition.Remap(map);
  otherStack.Remap(map);
  collider.Remap(map);
  particle.Remap(map);
  animationSpriteRenderer.Remap(map);
  danceAnimation.Remap(map);
}

void StackObject::DumpSummary(nlohmann::json& out) const {
  TubeObjDynamicHeight::DumpSummary(out);
  nlohmann::json list = nlohmann::json::array();
  // Destroyed balls are skipped, so this list can be shorter than balls, whereas the lifted and
  // toSend counts include dead handles.
  for (const auto& ball : balls)
    if (const BallBehaviour* b = ball.get())
      list.push_back({{"color", int(b->BallColor)}, {"covered", b->IsCovered()}});
  out["balls"] = list;
  out["lifted"] = int(SelectedBalls.size());
  out["isBusy"] = isBusy;
  out["lockers"] = lockers;
  out["toSend"] = int(BallsToMove.size());
  out["celebrating"] = animationTimer > 0;
}
