/*
 * Shows a small card of three stars when one is lost, bursts the lost star into sparkles and takes
 * the card away again. StarsManager's callback, set once the component starts, leads into
 * LoseStar, which raises the card and schedules HideStar; that step swaps the star for a sparkle,
 * fires the end trigger and schedules HidePanel. The animator only scales the card, so what is
 * visible is switched in code. A new loss during a run starts the sequence afresh.
 */
#include "ui/LoseStars.h"

#include <memory>
#include <nlohmann/json.hpp>

#include "engine/AnimationClip.h"
#include "engine/Animator.h"
#include "engine/Camera.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/ParticleSystem.h"
#include "engine/Sprites.h"
#include "engine/Templates.h"
#include "engine/Transform.h"
#include "progress/StarsManager.h"
#include "services/ServicesUi.h"

using engine::AnimatedProperty;
using engine::AnimationClip;
using engine::AnimationCurve;
using engine::Color;
using engine::GameObject;
using engine::Vector3;

namespace {

// Awake registers the two delayed steps under these strings, and Invoke and CancelInvoke refer to
// them by the same ones.
constexpr const char* kHideStarMethod = "HideStar";
constexpr const char* kHidePanelMethod = "HidePanel";
constexpr const char* kShowState = "Show";
constexpr const char* kEndState = "End";

// The panel under the HUD, in the middle; three star slots side by side, each an empty star with the
// gold one over it, a little larger than the card is tall so the sparkle of a lost star is seen
// around the card rather than behind it.
constexpr float kPanelY = -330;
constexpr engine::Vector2 kPanelSize{520, 150};
constexpr float kStarSpacing = 160;
constexpr float kStarSize = 150;

// A sparkle copy is gone once its longest-lived particle is.
constexpr float kSparkleLifetime = 1.2f;

std::shared_ptr<const AnimationClip> ScaleClip(const char* name, float length,
                                               std::vector<engine::Keyframe> keys) {
  auto clip = std::make_shared<AnimationClip>(name, length, false);
  // The tracks find the card by its object name. The keys are copied here and moved on the next
  // line; moving them first would leave this track without any.
  clip->AddTrack(LoseStars::kPanelName, AnimatedProperty::LocalScaleX, AnimationCurve(keys));
  clip->AddTrack(LoseStars::kPanelName, AnimatedProperty::LocalScaleY, AnimationCurve(std::move(keys)));
  return clip;
}

// Show is entered directly by Play, while End is reached from whichever state is current through
// the trigger.
void BuildAnimator(engine::Animator* animator) {
  animator->AddState("Idle", nullptr);
  // Pops in with a small overshoot.
  animator->AddState(kShowState, ScaleClip(kShowState, 0.3f, {{0, 0.4f}, {0.18f, 1.1f}, {0.3f, 1}}));
  // Holds while the sparkle plays, swells a touch and shrinks away.
  animator->AddState(kEndState, ScaleClip(kEndState, 1.3f, {{0, 1}, {0.9f, 1}, {1.05f, 1.08f}, {1.3f, 0}}));
  animator->AddParameter(LoseStars::kEndTrigger, engine::AnimatorParameterType::Trigger);
  engine::AnimatorTransition& end = animator->AddAnyStateTransition(kEndState);
  end.conditions.push_back({engine::AnimatorConditionMode::If, LoseStars::kEndTrigger, 0});
  end.canTransitionToSelf = false;
}

// Gold stars and sparkles bursting out of where the star was, falling a little as they fade.
GameObject* BuildSparkle() {
  GameObject* go = GameObject::Create(LoseStars::kParticleName);
  auto* ps = go->AddComponent<engine::ParticleSystem>();
  ps->duration = 0.2f;
  ps->looping = false;
  ps->playOnAwake = true;
  // Lifetimes run from 0.5 to 0.9 seconds. A particle emitted at the very end of the 0.2 second
  // duration is therefore gone by 1.1, before the copy is destroyed at 1.2.
  ps->startLifetime = {0.5f, kSparkleLifetime - 0.3f};
  ps->startSpeed = {2.5f, 4.5f};
  ps->startSize = {0.18f, 0.38f};
  ps->startRotation = {0, 360};
  ps->angularVelocity = {-240, 240};
  ps->startColor = {Color::FromBytes(0xFF, 0xC2, 0x1A), Color::FromBytes(0xFF, 0xEE, 0x9A)};
  ps->gravityModifier = 0.25f;
  ps->simulationSpace = engine::ParticleSpace::World;
  ps->rateOverTime = 0;
  ps->bursts.push_back({0, 24, 1, 0.01f, 1});
  ps->shape = engine::ParticleShape::Circle;
  ps->radius = 0.3f;
  ps->colorOverLifetimeEnabled = true;
  ps->colorOverLifetimeEnd = Color(1, 1, 1, 0);
  ps->sizeOverLifetimeEnabled = true;
  ps->sizeOverLifetime = AnimationCurve({{0, 1}, {1, 0.3f}});
  ps->sprite = engine::Sprites::Find("particle_star");
  ps->sortingOrder = 60;  // over the board and its flying balls
  // Kept inactive as a template: a copy starts its burst when HideStar activates it.
  go->SetActive(false);
  return go;
}

}  // namespace

LoseStars* LoseStars::Build(engine::Transform* parent) {
  engine::ConstructionScope scope;
  engine::RectTransform* root = services_ui::DialogRoot(kTemplateName, parent, kSortingOrder);
  // Animator and component sit on the root, not on the card, so both stay active while the card is
  // switched off between losses.
  auto* animator = root->gameObject()->AddComponent<engine::Animator>();
  BuildAnimator(animator);
  auto* lose = root->gameObject()->AddComponent<LoseStars>();
  lose->animator = animator;

  engine::RectTransform* card = services_ui::Rect(kPanelName, root, {0, kPanelY}, kPanelSize, {0.5f, 1});
  services_ui::ArtImage(card, "panel_dark", true, Color::FromBytes(0x1C, 0x21, 0x60, 0xE6))->raycastTarget =
      false;
  for (int i = 0; i < 3; ++i) {
    // The slots stand at x = -160, 0 and 160. The gold star is a child laid over the empty one, so
    // switching it off reveals the empty star beneath.
    engine::RectTransform* slot = services_ui::Rect("StarSlot" + std::to_string(i), card,
                                                    {(i - 1) * kStarSpacing, 0}, {kStarSize, kStarSize});
    services_ui::ArtImage(slot, "star_empty", false, Color::FromBytes(0x8D, 0x95, 0xA5))->raycastTarget =
        false;
    engine::RectTransform* star =
        services_ui::Rect(kStarNamePrefix + std::to_string(i), slot, {0, 0}, {kStarSize, kStarSize});
    services_ui::ArtImage(star, "star_filled", false, Color::FromBytes(0xFF, 0xC2, 0x1A))->raycastTarget =
        false;
    lose->starsImages.emplace_back(star->gameObject());
  }
  lose->panel = card->gameObject();
  lose->partical = BuildSparkle();
  lose->ownsParticle_ = true;
  card->gameObject()->SetActive(false);
  return lose;
}

void LoseStars::RegisterTemplate() {
  engine::Templates::Register(kTemplateName,
                              [](engine::Transform* parent) { return Build(parent)->gameObject(); });
}

void LoseStars::Awake() {
  if (!animator) animator = GetComponent<engine::Animator>();
  RegisterMethod(kHideStarMethod, [this] { HideStar(); });
  RegisterMethod(kHidePanelMethod, [this] { HidePanel(); });
  if (GameObject* p = panel.get()) p->SetActive(false);
  phase_ = Phase::Hidden;
}

void LoseStars::Start() {
  if (StarsManager* stars = StarsManager::instance.get()) ListenTo(*stars);
}

// The sparkle template is created without a parent, so it does not go with this object's
// hierarchy; the instance that built it destroys it.
void LoseStars::OnDestroy() {
  if (ownsParticle_)
    if (GameObject* p = partical.get()) engine::Destroy(p);
}

// The callback holds a Ref instead of a bare pointer, so a call arriving after the panel is
// destroyed does nothing. It is assigned, so it replaces a callback set earlier.
void LoseStars::ListenTo(StarsManager& stars) {
  stars.LoseStar = [self = engine::Ref<LoseStars>(this)](const std::array<bool, 3>& held, int starNumber) {
    if (LoseStars* panel = self.get()) panel->LoseStar(held, starNumber);
  };
}

// Star numbers count from 1, indices from 0. A number out of range returns before any state
// changes, leaving a run in progress undisturbed.
void LoseStars::LoseStar(const std::array<bool, 3>& stars, int starNumber) {
  if (starNumber < 1 || starNumber > 3) {
    engine::Debug::LogWarning("LoseStars: there is no star " + std::to_string(starNumber) +
                              " to lose (stars are numbered 1 to 3)");
    return;
  }
  starIndex = starNumber - 1;
  // The lost star is shown even if `stars` already counts it as gone, so that it can be seen
  // leaving. With {true, false, false} and star 2, the first two show gold and the third stays
  // empty.
  for (int i = 0; i < int(starsImages.size()) && i < 3; ++i)
    if (GameObject* star = starsImages[size_t(i)].get()) star->SetActive(stars[size_t(i)] || i == starIndex);
  // Steps still pending from an earlier loss would otherwise hide the new star or close the card
  // too early.
  CancelInvoke(kHideStarMethod);
  CancelInvoke(kHidePanelMethod);
  if (GameObject* p = panel.get()) p->SetActive(true);
  if (engine::Animator* a = animator.get()) {
    // An end trigger left unconsumed would send the animator from Show straight into End.
    a->ResetTrigger(kEndTrigger);
    // End leaves the card at scale 0; Show brings it back to full size.
    a->Play(kShowState);
  }
  phase_ = Phase::Showing;
  Invoke(kHideStarMethod, kHideStarDelay);
}

// A missing star, camera or template costs only the sparkle; the card still closes.
void LoseStars::HideStar() {
  GameObject* star =
      starIndex >= 0 && starIndex < int(starsImages.size()) ? starsImages[size_t(starIndex)].get() : nullptr;
  if (star) {
    // Canvas objects are placed in screen pixels; the sparkle lives in the world.
    const Vector3 onScreen = star->transform()->position();
    star->SetActive(false);
    engine::Camera* camera = engine::Camera::main();
    if (GameObject* sparkle = partical.get(); sparkle && camera) {
      Vector3 at = camera->ScreenToWorldPoint({onScreen.x, onScreen.y, 0});
      // Puts the burst on the world's z = 0 plane, whatever depth the camera conversion gives.
      at.z = 0;
      sparkle->transform()->set_position(at);
      GameObject* copy = engine::Instantiate(sparkle);
      copy->transform()->set_position(at);
      copy->transform()->set_rotation(sparkle->transform()->rotation());
      copy->SetActive(true);
      engine::Destroy(copy, kSparkleLifetime);
      ++sparkles_;
    } else if (!camera) {
      engine::Debug::LogWarning("LoseStars: no main camera, so the lost star leaves no sparkle");
    }
  }
  if (engine::Animator* a = animator.get()) a->SetTrigger(kEndTrigger);
  phase_ = Phase::Closing;
  // A delay shorter than the End clip's 1.3 seconds would cut the shrinking off.
  Invoke(kHidePanelMethod, kHidePanelDelay);
}

void LoseStars::HidePanel() {
  if (GameObject* p = panel.get()) p->SetActive(false);
  phase_ = Phase::Hidden;
}

// Stays true through the closing phase, until HidePanel switches the card off.
bool LoseStars::isOpen() const {
  const GameObject* p = panel.get();
  return p && p->activeSelf();
}

std::string LoseStars::phase() const {
  switch (phase_) {
    case Phase::Showing:
      return "showing";
    case Phase::Closing:
      return "closing";
    case Phase::Hidden:
      break;
  }
  return "hidden";
}

// Without this a copy would go on switching the original's stars and card.
void LoseStars::RemapReferences(const engine::CloneMap& map) {
  for (auto& star : starsImages) star.Remap(map);
  partical.Remap(map);
  animator.Remap(map);
  panel.Remap(map);
  ownsParticle_ = false;  // a copy shares the original's sparkle template
}

void LoseStars::DumpSummary(nlohmann::json& out) const {
  out["open"] = isOpen();
  out["phase"] = phase();
  out["starIndex"] = starIndex;
  nlohmann::json shown = nlohmann::json::array();
  // An entry is true while that gold star is switched on, even if the card itself is hidden; an
  // empty reference gives false.
  for (const auto& star : starsImages) shown.push_back(star && star->activeSelf());
  out["stars"] = shown;
  out["sparkles"] = sparkles_;
}
