// Animators: triggers and conditions move the state machine; the playing clip's curves are written
// onto the objects at known times.
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/AnimationClip.h"
#include "engine/Animator.h"
#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/SpriteRenderer.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "tests/engine/SceneFixture.h"

using namespace engine;

namespace {

constexpr double kFrame = 0.1;  // frames of a tenth of a second keep the expected values round

// A tube with a dance rig: "Idle" holds the rig still; "TubeDance" (1 s) slides the rig from x = 0 to
// x = 2, fades the tube's picture out and back, and hides the "Marker" for its second half.
struct AnimatorTest : SceneFixture {
  // Track paths are resolved from the animator's own object: an empty path is the tube itself,
  // "Rig/Marker" is the marker two levels down. The object names and the paths have to be changed
  // together.
  void SetUp() override {
    SceneFixture::SetUp();
    tube = GameObject::Create("tube");
    picture = tube->AddComponent<SpriteRenderer>();
    rig = GameObject::Create("Rig", tube->transform());
    marker = GameObject::Create("Marker", rig->transform());

    auto idle = std::make_shared<AnimationClip>("Idle", 0.5f, true);
    // The constant track is what puts the rig back at x = 0 when Idle takes over from the dance.
    idle->AddTrack("Rig", AnimatedProperty::LocalPositionX, AnimationCurve::Constant(0, 0.5f, 0));
    auto dance = std::make_shared<AnimationClip>("TubeDance", 1.0f, false);
    dance->AddTrack("Rig", AnimatedProperty::LocalPositionX, AnimationCurve::Linear(0, 0, 1, 2));
    // Each key is time, value, slope in, slope out. Slopes of -2 and 2 match the straight lines
    // between the keys, so alpha falls evenly: at 0.2 s it is 1 - 2 * 0.2 = 0.6.
    AnimationCurve fade({{0, 1, -2, -2}, {0.5f, 0, -2, 2}, {1, 1, 2, 2}});
    EXPECT_TRUE(dance->AddTrack("", "color.a", fade));
    // The infinite slopes make a step instead of a ramp: the value stays 1 until 0.5 s and is 0
    // from there on.
    AnimationCurve hide({{0, 1, 0, Mathf::Infinity}, {0.5f, 0, Mathf::Infinity, 0}, {1, 0, 0, 0}});
    dance->AddTrack("Rig/Marker", AnimatedProperty::Active, hide);

    animator = tube->AddComponent<Animator>();
    animator->AddState("Idle", idle);
    animator->AddState("TubeDance", dance);
    // "Dance" is never declared with AddParameter; naming it in this condition is enough for
    // SetTrigger to accept it.
    animator->AddAnyStateTransition("TubeDance")
        .conditions.push_back({AnimatorConditionMode::If, "Dance", 0});
    AnimatorTransition& back = animator->AddTransition("TubeDance", "Idle");
    // Exit time is in clip lengths, so 1 means the end of the dance. The transition has no
    // conditions and depends on the time alone.
    back.hasExitTime = true;
    back.exitTime = 1;
  }
  float RigX() const { return rig->transform()->localPosition().x; }

  GameObject *tube, *rig, *marker;
  SpriteRenderer* picture;
  Animator* animator;
};

TEST_F(AnimatorTest, TriggerStartsTheClipAndItsCurvesAreWrittenAtKnownTimes) {
  Frames(3, kFrame);
  EXPECT_EQ(animator->currentStateName(), "Idle") << "the first state is the default";
  EXPECT_FLOAT_EQ(RigX(), 0);

  animator->SetTrigger("Dance");
  EXPECT_TRUE(animator->IsTriggerSet("Dance"));
  // This frame only enters the state and writes time 0. The clip time starts to grow with the next
  // frame, so the frame counts below equal tenths of a second in the dance.
  Frame(kFrame);
  EXPECT_EQ(animator->currentStateName(), "TubeDance");
  EXPECT_FALSE(animator->IsTriggerSet("Dance")) << "the transition used the trigger";
  EXPECT_FLOAT_EQ(RigX(), 0) << "a state entered this frame starts at its beginning";
  EXPECT_FLOAT_EQ(picture->color().a, 1);

  Frames(2, kFrame);  // 0.2 s in
  EXPECT_NEAR(RigX(), 0.4f, 1e-4);
  EXPECT_NEAR(animator->normalizedTime(), 0.2f, 1e-4);
  EXPECT_NEAR(picture->color().a, 0.6f, 1e-4);
  EXPECT_TRUE(marker->activeSelf());

  Frames(4, kFrame);  // 0.6 s in
  EXPECT_NEAR(RigX(), 1.2f, 1e-4);
  EXPECT_FALSE(marker->activeSelf()) << "the active track hides the marker in the second half";

  // Ten frames after entry the clip reaches 1.0 s. The exit happens in that same frame and Idle's
  // curve is already written, so x reads 0 and not 2.
  Frames(4, kFrame);  // 1.0 s: the clip's end, and its exit transition
  EXPECT_EQ(animator->currentStateName(), "Idle");
  EXPECT_FLOAT_EQ(RigX(), 0);
  Frame(kFrame);
  EXPECT_EQ(animator->currentStateName(), "Idle") << "the trigger does not fire twice";
}

TEST_F(AnimatorTest, PlayJumpsToAStateAtANormalisedTime) {
  // Play switches state at once, before a frame runs. Unlike a state entered by a transition, the
  // next frame already advances it: 0.5 + 0.1 = 0.6 s, which gives x = 1.2.
  animator->Play("TubeDance", 0, 0.5f);
  EXPECT_EQ(animator->currentStateName(), "TubeDance");
  Frame(kFrame);
  EXPECT_NEAR(RigX(), 1.2f, 1e-4) << "0.5 of the clip plus one frame";
  // Layer -1 is accepted like layer 0. The time becomes 0.125 + 0.1 = 0.225 s, so x = 0.45.
  animator->Play("TubeDance", -1, 0.125f);
  Frame(kFrame);
  EXPECT_NEAR(RigX(), 0.45f, 1e-4);

  Debug::ClearCaptured();
  animator->Play("Missing");
  EXPECT_TRUE(Debug::Contains("has no state 'Missing'"));
  EXPECT_EQ(animator->currentStateName(), "TubeDance");
}

TEST_F(AnimatorTest, DisabledAnimatorIsFrozenAndResumesWhereItWas) {
  animator->Play("TubeDance");
  Frames(3, kFrame);
  EXPECT_NEAR(RigX(), 0.6f, 1e-4);
  animator->set_enabled(false);
  // A value the dance never reaches, so any write by the disabled animator would show.
  rig->transform()->set_localPosition({9, 0, 0});
  Frames(5, kFrame);
  EXPECT_FLOAT_EQ(RigX(), 9) << "a disabled animator writes nothing";
  animator->set_enabled(true);
  Frame(kFrame);
  // The clip went from 0.3 s to 0.4 s; the five disabled frames did not count.
  EXPECT_NEAR(RigX(), 0.8f, 1e-4);
}

TEST_F(AnimatorTest, SpeedsScaleTheClipAndTimeScaleZeroFreezesIt) {
  animator->speed = 2;
  animator->Play("TubeDance");
  Frame(kFrame);
  // One frame of 0.1 s at speed 2 moves the clip 0.2 s, so x = 0.4. The unscaled frame below adds
  // the same again.
  EXPECT_NEAR(RigX(), 0.4f, 1e-4);
  Time::timeScale = 0;
  Frames(3, kFrame);
  EXPECT_NEAR(RigX(), 0.4f, 1e-4);
  animator->updateMode = AnimatorUpdateMode::UnscaledTime;
  Frame(kFrame);
  EXPECT_NEAR(RigX(), 0.8f, 1e-4) << "unscaled animators keep moving while the game is frozen";
}

TEST_F(AnimatorTest, PhysicsModeAdvancesInTheFixedStep) {
  animator->updateMode = AnimatorUpdateMode::AnimatePhysics;
  animator->Play("TubeDance");
  Frame(0.02);
  Frame(0.04);  // two more fixed steps
  // Three fixed steps of 0.02 s make 0.06 s of clip time, and x grows by 2 per second.
  EXPECT_NEAR(RigX(), 0.12f, 1e-4);
}

TEST_F(AnimatorTest, BoolIntAndFloatConditions) {
  auto still = std::make_shared<AnimationClip>("Still", 1.0f, true);
  animator->AddParameter("Speed", AnimatorParameterType::Float, 0);
  // The target state is added only further down, so a transition may name a state that does not
  // exist yet.
  auto& toLevel = animator->AddTransition("Idle", "Still");
  toLevel.conditions.push_back({AnimatorConditionMode::If, "Open", 0});
  toLevel.conditions.push_back({AnimatorConditionMode::Greater, "Level", 2});
  // All three conditions must hold together. Speed starts at 0 and passes at first, so each of the
  // first two frames is stopped by one condition alone: Level 2 is not above 2, then Speed 0.7 is
  // not below 0.5.
  toLevel.conditions.push_back({AnimatorConditionMode::Less, "Speed", 0.5f});
  animator->AddState("Still", still);

  animator->SetBool("Open", true);
  animator->SetInteger("Level", 2);
  Frame(kFrame);
  EXPECT_EQ(animator->currentStateName(), "Idle") << "Level must be above 2";
  animator->SetInteger("Level", 3);
  animator->SetFloat("Speed", 0.7f);
  Frame(kFrame);
  EXPECT_EQ(animator->currentStateName(), "Idle") << "Speed must be below 0.5";
  animator->SetFloat("Speed", 0.2f);
  Frame(kFrame);
  EXPECT_EQ(animator->currentStateName(), "Still");
  EXPECT_TRUE(animator->GetBool("Open")) << "bools are not used up like triggers";
  EXPECT_EQ(animator->GetInteger("Level"), 3);
}

TEST_F(AnimatorTest, UnknownAndMistypedParametersAreReportedAndIgnored) {
  animator->SetTrigger("Nope");
  EXPECT_TRUE(Debug::Contains("has no parameter 'Nope'"));
  animator->SetTrigger("Dance");
  Debug::ClearCaptured();
  animator->SetBool("Dance", true);
  EXPECT_TRUE(Debug::Contains("is a Trigger, not a Bool"));
  // Without the reset, the trigger set above would start the dance in the next frame.
  animator->ResetTrigger("Dance");
  Frame(kFrame);
  EXPECT_EQ(animator->currentStateName(), "Idle") << "a reset trigger fires nothing";
}

TEST_F(AnimatorTest, MissingTargetsAreReportedOnceAndSkipped) {
  auto clip = std::make_shared<AnimationClip>("Broken", 1.0f, false);
  clip->AddTrack("NoSuchChild", AnimatedProperty::LocalScaleX, AnimationCurve::Constant(0, 1, 3));
  clip->AddTrack("Rig", AnimatedProperty::LocalScaleY, AnimationCurve::Constant(0, 1, 3));
  animator->AddState("Broken", clip);
  animator->Play("Broken");
  Frames(3, kFrame);
  int warnings = 0;
  // Each captured line that names the missing child adds one, so a warning repeated in each of the
  // three frames would give 3.
  for (const LogLine& l : Debug::Captured()) warnings += l.text.find("'NoSuchChild'") != std::string::npos;
  EXPECT_EQ(warnings, 1);
  EXPECT_FLOAT_EQ(rig->transform()->localScale().y, 3) << "the other tracks still play";
  // A property name that is not known is refused when the track is added, with false as the
  // result.
  EXPECT_FALSE(clip->AddTrack("", "material.color", AnimationCurve()));
}

TEST_F(AnimatorTest, AClonePlaysOnItsOwnObjects) {
  animator->Play("TubeDance");
  Frame(kFrame);
  GameObject* copy = Instantiate(tube);
  // The original is one frame ahead, so the two rigs must end at different places: 0.3 s gives 0.6
  // for the copy, 0.4 s gives 0.8 for the original.
  copy->GetComponent<Animator>()->Play("TubeDance");
  Frames(3, kFrame);
  Transform* copyRig = copy->transform()->Find("Rig");
  ASSERT_NE(copyRig, nullptr);
  EXPECT_NEAR(copyRig->localPosition().x, 0.6f, 1e-4);
  EXPECT_NEAR(RigX(), 0.8f, 1e-4) << "the copy does not drive the original's rig";

  nlohmann::json j;
  animator->DumpSummary(j);
  EXPECT_EQ(j["state"], "TubeDance");
}

TEST_F(AnimatorTest, ColourTracksReachOtherGraphicsThroughABinding) {
  struct Tinted : ComponentT<Tinted> {
    Color color = Color::white();
  };
  static bool registered = false;
  if (!registered) {
    // The getter returns false for an object without the component. The setter does not check, so
    // it may only be called where the getter returned true.
    Animator::RegisterColorBinding({[](GameObject* go, Color* out) {
                                      auto* t = go->GetComponent<Tinted>();
                                      if (t) *out = t->color;
                                      return t != nullptr;
                                    },
                                    [](GameObject* go, Color c) { go->GetComponent<Tinted>()->color = c; }});
    // Bindings are registered on the class, not on one animator, so the static flag keeps a
    // repeated run of this test from adding a second one.
    registered = true;
  }
  GameObject* label = GameObject::Create("label");
  auto* tint = label->AddComponent<Tinted>();
  auto clip = std::make_shared<AnimationClip>("Blink", 1.0f, true);
  clip->AddTrack("", AnimatedProperty::ColorG, AnimationCurve::Linear(0, 1, 1, 0));
  auto* a = label->AddComponent<Animator>();
  a->AddState("Blink", clip);
  // The first frame enters the default state at time 0 and three more reach 0.3 s, so green is 1 -
  // 0.3 = 0.7. Red has no track and keeps its value.
  Frames(4, kFrame);
  EXPECT_NEAR(tint->color.g, 0.7f, 1e-4);
  EXPECT_FLOAT_EQ(tint->color.r, 1);
}

}  // namespace
