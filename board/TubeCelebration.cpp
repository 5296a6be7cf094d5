/*
 * Plays a tube's two-second celebration and puts the tube back afterwards. Start stops whatever is
 * running and sets the countdown and beat count; Step then drains the countdown on each fixed step
 * and lets the tube's kind decide whether it copies the rig, swings by formula or launches beat
 * effects. A beat effect is just a set of curves and timers that RunBeatEffects plays down to
 * zero. The functions keep nothing themselves: the state is on the StackObject. Stop, and the last
 * step of a dance, flip or shake, return the tube to baseScale and basePosition, so those must be
 * recorded before Start.
 */
#include "board/TubeCelebration.h"

#include <algorithm>
#include <cmath>

#include "board/BallBehaviour.h"
#include "board/StackObject.h"
#include "engine/Animator.h"
#include "engine/GameObject.h"
#include "engine/Mathf.h"
#include "engine/ParticleSystem.h"
#include "engine/Random.h"
#include "engine/SpriteRenderer.h"
#include "engine/Transform.h"
#include "ui/themes/AssetsManager.h"

using engine::AnimationCurve;
using engine::Keyframe;
using engine::Vector3;

namespace {

// A curve through the keys (time left, value) with flat tangents, so every key is eased into and out of.
AnimationCurve Keys(std::initializer_list<std::pair<float, float>> keys) {
  // Callers list the keys in play order, with the time left falling; the AnimationCurve
  // constructor sorts them by time, so the order given here does not matter.
  std::vector<Keyframe> frames;
  for (auto [time, value] : keys) frames.push_back({time, value, 0, 0});
  return AnimationCurve(std::move(frames));
}

bool Dances(TubeAnimation kind) {
  return kind == TubeAnimation::Dancing || kind == TubeAnimation::Flipping;
}

// The rig's object, unless it is the tube's own (hiding that would hide the whole tube).
engine::GameObject* RigObject(const StackObject& tube) {
  engine::Animator* animator = tube.danceAnimation.get();
  if (!animator || animator->gameObject() == tube.gameObject()) return nullptr;
  return animator->gameObject();
}

void SetMainPicture(StackObject& tube, bool shown) {
  if (engine::SpriteRenderer* main = tube.mainSpriteRenderer.get()) main->set_enabled(shown);
}

// Restarts the rig's clip at a normalised time.
void PlayDance(StackObject& tube, float normalizedTime) {
  engine::Animator* animator = tube.danceAnimation.get();
  // The HasState check keeps a rig without the clip quiet, because Animator::Play would log a
  // warning for the missing state.
  if (animator && animator->HasState(TubeCelebration::kDanceClip, 0))
    animator->Play(TubeCelebration::kDanceClip, 0, normalizedTime);
}

// The dancing rig draws the tube with its own pictures; they take the main picture's look as it is now,
// since the tube's height follows the level's capacity.
void DressRigBody(StackObject& tube) {
  engine::GameObject* rig = RigObject(tube);
  engine::SpriteRenderer* main = tube.mainSpriteRenderer.get();
  if (!rig || !main) return;
  for (engine::SpriteRenderer* body : rig->GetComponentsInChildren<engine::SpriteRenderer>(true)) {
    body->set_sprite(main->sprite());
    body->set_drawMode(main->drawMode());
    body->set_size(main->size());
    body->set_color(main->color());
    body->set_sortingOrder(main->sortingOrder());
  }
}

}  // namespace

void TubeCelebration::ShowRig(StackObject& tube, bool show) {
  if (engine::GameObject* rig = RigObject(tube)) rig->SetActive(show);
}

void TubeCelebration::Start(StackObject& tube, bool finishedLevel) {
  // Stopping comes first because a running flip has its balls off their places; without it the
  // positions stored below would be the displaced ones, and the tube would later rest there.
  tube.StopAnimation();
  // Both counters must be set before SetRandomGlowColor below, which reads them to time its next
  // call.
  tube.animationTimer = kDuration;
  tube.beat = kBeats;

  switch (tube.tubeAnimation) {
    case TubeAnimation::Glowing:
      tube.glowColor = tube.balls.empty() || !tube.balls.front()
                           ? engine::Color::clear()
                           : AssetsManager::GetColorForBall(tube.balls.front()->BallColor);
      break;
    case TubeAnimation::Flipping:
      ShowRig(tube, true);
      PlayDance(tube, 0);
      tube.basePositions.clear();
      // An empty slot still gets an entry, so index k means the same ball in basePositions and in
      // balls.
      for (const auto& ball : tube.balls)
        tube.basePositions.push_back(ball ? ball->transform()->localPosition() : Vector3{});
      break;
    case TubeAnimation::Dancing:
      DressRigBody(tube);
      ShowRig(tube, true);
      PlayDance(tube, 0);
      SetMainPicture(tube, false);
      break;
    case TubeAnimation::Shaking:
    case TubeAnimation::None:
      break;
  }

  // At the level end the start time and the colour chosen above are replaced: a dance restarts at
  // a random point and a glow takes a random colour.
  if (finishedLevel) {
    if (Dances(tube.tubeAnimation))
      PlayDance(tube, engine::Random::Range(0.0f, kMaxDanceStart));
    else if (tube.tubeAnimation == TubeAnimation::Glowing)
      tube.SetRandomGlowColor();
  }
}

void TubeCelebration::SetRandomGlowColor(StackObject& tube) {
  tube.glowColor = AssetsManager::GetColorForBall(static_cast<BallColor>(engine::Random::Range(0, 12)));
  // The time left divided by the beats left gives the beat interval: 2 s over 8 beats is 0.25 s. A
  // call that arrives after a stop finds the timer negative, so it changes the colour once more
  // and schedules nothing further.
  if (tube.animationTimer > 0 && tube.beat > 0) {
    StackObject* self = &tube;
    // The call dies with the tube; a stop or restart of the celebration leaves it scheduled.
    tube.Invoke("SetRandomGlowColor", tube.animationTimer / float(tube.beat),
                [self] { self->SetRandomGlowColor(); });
  }
}

engine::Color TubeCelebration::GetGlowColor(const StackObject& tube, float alpha) {
  if (tube.balls.empty()) return engine::Color::clear();
  return {tube.glowColor.r, tube.glowColor.g, tube.glowColor.b, alpha};
}

// The countdown, the choice of a beat and the kind's own motion run only while time is left, but
// the beat effects are advanced on every call.
void TubeCelebration::Step(StackObject& tube, float stepTime) {
  if (tube.animationTimer > 0) {
    if (engine::ParticleSystem* particle = tube.particle.get();
        particle && !particle->isPlaying() && !tube.balls.empty())
      particle->Play();

    tube.animationTimer -= stepTime;
    // Zero means that no beat falls in this step, which differs from a rest, given as a space.
    char beat = 0;
    // Beats are a quarter of a second apart, counted on the time left. With beat at 8 the first
    // fires once the timer is below 2 s, so on the first step, and reads rhythm index 0; with beat
    // at 7 the next waits for 1.75 s and reads index 1. One step fires at most one beat, and a
    // rhythm shorter than eight is filled up with rests.
    if (tube.beat >= 1 && 4 * tube.animationTimer < float(tube.beat)) {
      const size_t index = size_t(kBeats - tube.beat);
      beat = index < tube.rhythm.size() ? tube.rhythm[index] : ' ';
      tube.beat -= 1;
    }
    // The clamp gives the exact zero that the cases below test for. Their restoring branch runs
    // once, because the next call skips this whole block.
    if (tube.animationTimer < 0) tube.animationTimer = 0;

    switch (tube.tubeAnimation) {
      case TubeAnimation::Dancing:
      case TubeAnimation::Flipping:
        if (tube.animationTimer != 0) {
          FollowRig(tube);
          if (tube.tubeAnimation == TubeAnimation::Flipping) PlaceFlipBalls(tube);
        } else {
          RestorePose(tube);
          ShowRig(tube, false);
          SetMainPicture(tube, true);
          // The clip ends at rest, but the balls must not be left wherever its last sample put them.
          if (tube.tubeAnimation == TubeAnimation::Flipping) {
            const size_t n = std::min(tube.balls.size(), tube.basePositions.size());
            for (size_t k = 0; k < n; ++k)
              if (tube.balls[k]) tube.balls[k]->transform()->set_localPosition(tube.basePositions[k]);
          }
        }
        break;
      case TubeAnimation::Shaking:
        if (tube.animationTimer != 0)
          Shake(tube);
        else
          RestorePose(tube);
        break;
      case TubeAnimation::Glowing:
        if (beat == 'T')
          StartTilt(tube);
        else if (beat == 'D')
          StartBounce(tube);
        break;
      case TubeAnimation::None:
        break;
    }
  }
  // This stays outside the countdown check because the last beat fires with just under 0.25 s left
  // while its glow lasts 0.35 s, so the flash fades out after the celebration itself has ended.
  RunBeatEffects(tube, stepTime);
}

void TubeCelebration::RunBeatEffects(StackObject& tube, float stepTime) {
  engine::Transform* t = tube.transform();
  // Each timer is clamped at zero and its curve is still evaluated there, so an effect lands
  // exactly on its last key: alpha 0, the rest scale, no rotation and the full sideways step.
  if (tube.glowFadeTimer > 0) {
    tube.glowFadeTimer = std::max(0.0f, tube.glowFadeTimer - stepTime);
    if (engine::SpriteRenderer* glow = tube.animationSpriteRenderer.get())
      glow->set_color(tube.GetGlowColor(tube.glowFadeCurve.Evaluate(tube.glowFadeTimer)));
  }
  if (tube.scaleTimer > 0) {
    tube.scaleTimer = std::max(0.0f, tube.scaleTimer - stepTime);
    t->set_localScale(tube.baseScale + tube.extraScale * tube.scaleCurve.Evaluate(tube.scaleTimer));
  }
  if (tube.rotationTimer > 0) {
    tube.rotationTimer = std::max(0.0f, tube.rotationTimer - stepTime);
    t->set_localRotation(tube.rotationCurve.Evaluate(tube.rotationTimer));
  }
  if (tube.moveTimer > 0) {
    tube.moveTimer = tube.moveTimer < stepTime ? 0.0f : tube.moveTimer - stepTime;
    t->set_position({tube.xMoveCurve.Evaluate(tube.moveTimer), tube.yMoveCurve.Evaluate(tube.moveTimer), 0});
  }
}

// The tube leans to -10 degrees in the first 0.05 s and swings back over the remaining 0.15 s,
// sliding left during the way back. The x curve has no key before 0.15, so until then it holds the
// starting x.
void TubeCelebration::StartTilt(StackObject& tube) {
  // Sideways steps build on the current position. In kRhythm three bounces of +0.25 and three
  // tilts of -0.25 cancel out, which brings the tube back to its starting x. Moves last 0.2 s and
  // beats are 0.25 s apart, so one move is finished before the next reads the position.
  const Vector3 at = tube.transform()->position();
  tube.rotationTimer = kTiltTime;
  tube.rotationCurve = Keys({{0.2f, 0}, {0.15f, kTiltDegrees}, {0, 0}});
  tube.moveTimer = kTiltTime;
  tube.xMoveCurve = Keys({{0.15f, at.x}, {0, at.x - kStepDistance}});
  tube.yMoveCurve = Keys({{0.2f, at.y}, {0, at.y}});
  tube.glowFadeTimer = kGlowTime;
  tube.glowFadeCurve = Keys({{0.15f, 1}, {0, 0}});
}

void TubeCelebration::StartBounce(StackObject& tube) {
  const Vector3 at = tube.transform()->position();
  // The height is taken from the rest pose and not from the current position, so repeated bounces
  // cannot make the tube drift up or down.
  const Vector3 base = tube.basePosition;
  tube.scaleTimer = kBounceTime;
  // The opposite signs make the tube wider as it gets lower. A curve value of 1 gives 1.1 times
  // the width and 0.9 times the height, and -1 gives the reverse.
  tube.extraScale = {kSquash * tube.baseScale.x, -kSquash * tube.baseScale.y, 0};
  tube.scaleCurve = Keys({{0.2f, 0}, {0.18f, -1}, {0.16f, 0}, {0.1f, 1}, {0.04f, 0}, {0.02f, -1}, {0, 0}});
  tube.moveTimer = kBounceTime;
  tube.xMoveCurve = Keys({{0.2f, at.x}, {0, at.x + kStepDistance}});
  tube.yMoveCurve = Keys({{0.2f, base.y}, {0.1f, base.y + kBounceHeight}, {0, base.y}});
  tube.glowFadeTimer = kGlowTime;
  tube.glowFadeCurve = Keys({{0.15f, 1}, {0, 0}});
}

// Entry 0 of dancerObjects holds the pose to copy. Its scale multiplies the rest scale, and its
// offset is multiplied by baseScale.x on both axes, so a small tube makes a small dance: an offset
// of 0.5 at scale 0.8 moves the tube by 0.4.
void TubeCelebration::FollowRig(StackObject& tube) {
  if (tube.dancerObjects.empty()) return;
  engine::Transform* rig = tube.dancerObjects.front().get();
  if (!rig) return;
  engine::Transform* t = tube.transform();
  const Vector3 s = rig->localScale();
  t->set_localScale({s.x * tube.baseScale.x, s.y * tube.baseScale.y, 1});
  t->set_position(tube.basePosition + rig->localPosition() * tube.baseScale.x);
  t->set_localRotation(rig->localRotation());
}

int TubeCelebration::FlipRigEntry(int k, int n) {
  // With four balls, 0 to 3 follow entries 1 to 4. With five, balls 0, 1, 3 and 4 follow entries
  // 1, 2, 3 and 4; ball 2 also gets 3, which PlaceFlipBalls then replaces by its blend.
  return (n == 5 && k >= 3) ? k : k + 1;
}

void TubeCelebration::PlaceFlipBalls(StackObject& tube) {
  const int rigCount = int(tube.dancerObjects.size());
  // Entry 0 moves the tube, so a rig needs at least one further entry before there is a point for
  // a ball to ride on.
  if (rigCount < 2) return;
  const int n = int(tube.balls.size());
  const int placed = std::min(n, int(tube.basePositions.size()));
  auto point = [&](int j) -> Vector3 {
    // Tubes deeper than the rig's four ball points ride on the last one.
    engine::Transform* r = tube.dancerObjects[size_t(std::min(j, rigCount - 1))].get();
    return r ? r->localPosition() : Vector3{};
  };
  for (int k = 0; k < placed; ++k)
    if (BallBehaviour* ball = tube.balls[size_t(k)].get())
      ball->transform()->set_localPosition(tube.basePositions[size_t(k)] + point(FlipRigEntry(k, n)));
  // The middle ball's weights, -0.25, 0.75, 0.75 and -0.25, add up to 1, so an offset shared by
  // all four points passes through unchanged. Heights of 0, 1, 1 and 0 give 1.5, which carries the
  // middle ball beyond its neighbours.
  if (n == 5 && placed == 5) {
    if (BallBehaviour* middle = tube.balls[2].get())
      middle->transform()->set_localPosition(tube.basePositions[2] + point(1) * -0.25f + point(2) * 0.75f +
                                             point(3) * 0.75f + point(4) * -0.25f);
  }
}

void TubeCelebration::Shake(StackObject& tube) {
  const float t = tube.animationTimer;
  const float pi = engine::Mathf::PI;
  engine::Transform* tr = tube.transform();
  // The tilt swings five times a second, while breathing and sway take one second per cycle. At
  // 0.05 s left the sine is 1 and the tilt is 7 degrees. At zero the sway would still be 0.4,
  // which is why Step restores the pose there and does not call this.
  tr->set_localRotation(kShakeDegrees * std::sin(10 * pi * t));
  tr->set_localScale(tube.baseScale * (1 + kShakeBreath * std::sin(2 * pi * t)));
  tr->set_position(tube.basePosition + Vector3{kShakeSway * std::cos(2 * pi * t), 0, 0});
}

void TubeCelebration::RestorePose(StackObject& tube) {
  engine::Transform* t = tube.transform();
  t->set_localRotation(0);
  t->set_localScale(tube.baseScale);
  t->set_position(tube.basePosition);
}

void TubeCelebration::Stop(StackObject& tube) {
  // A timer of zero or less means nothing is running, so repeated calls do no harm and leave the
  // tube's transform alone.
  if (tube.animationTimer <= 0) return;
  tube.animationTimer = -1;
  tube.glowFadeTimer = -1;
  tube.scaleTimer = -1;
  tube.rotationTimer = -1;
  tube.moveTimer = -1;
  RestorePose(tube);
  // The clean-up follows the kind the tube has now, so a running celebration has to be stopped
  // before tubeAnimation is changed; otherwise the rig could stay visible or the main picture
  // hidden.
  if (Dances(tube.tubeAnimation)) {
    SetMainPicture(tube, true);
    ShowRig(tube, false);
  } else if (tube.tubeAnimation == TubeAnimation::Glowing) {
    if (engine::SpriteRenderer* glow = tube.animationSpriteRenderer.get())
      glow->set_color(engine::Color::clear());
  }
  if (tube.tubeAnimation == TubeAnimation::Flipping) {
    const size_t n = std::min(tube.balls.size(), tube.basePositions.size());
    for (size_t k = 0; k < n; ++k)
      if (tube.balls[k]) tube.balls[k]->transform()->set_localPosition(tube.basePositions[k]);
  }
  // The particle effect is left to run out by itself.
}
