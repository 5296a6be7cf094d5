#include "scenes/StackScene.h"

#include <memory>

#include "board/AddTubeAction.h"
#include "board/BallBehaviour.h"
#include "board/GameplayManager.h"
#include "board/InputManager.h"
#include "board/StackObject.h"
#include "board/TubeObjDynamicHeight.h"
#include "engine/AnimationClip.h"
#include "engine/Animator.h"
#include "engine/BoxCollider2D.h"
#include "engine/Camera.h"
#include "engine/GameObject.h"
#include "engine/ParticleSystem.h"
#include "engine/SceneManager.h"
#include "engine/SpriteRenderer.h"
#include "engine/Templates.h"
#include "engine/Transform.h"
#include "engine/ui/EventSystem.h"
#include "engine/Engine.h"
#include "progress/ProgressSetup.h"
#include "scenes/BoardWiring.h"
#include "scenes/MenuWiring.h"
#include "scenes/PlayWiring.h"
#include "scenes/SkinLooks.h"
#include "services/AdsFlag.h"
#include "services/FBInit.h"
#include "services/InitializeGamingServices.h"
#include "services/ServicesSetup.h"
#include "ui/UIManager.h"
#include "ui/themes/ThemesManager.h"

using engine::AnimatedProperty;
using engine::AnimationClip;
using engine::AnimationCurve;
using engine::GameObject;
using engine::Transform;
using engine::Vector2;
using engine::Vector3;

namespace {

// Ball motion, in the tube's local units: a slow bob of a few hundredths, a half-second uncover.
constexpr float kHoverSpeed = 0.15f;
constexpr float kHoverAmplitude = 0.04f;
constexpr float kUnHideSpeed = 2.0f;

// The tube's hit area before the layout sizes it: the tube's width, from just above the lift point
// down past the bottom of a capacity-5 tube, so rows laid out one hit area apart meet without a gap.
constexpr Vector2 kHitAreaSize{1.25f, 6.0f};
constexpr Vector2 kHitAreaOffset{0.0f, -2.6f};

// The placeholder catches the eye every few seconds.
constexpr float kTimeBetweenShake = 3.0f;

// The position is set after parenting and is local, so it counts in the parent's units and scales
// with it.
GameObject* Child(const std::string& name, Transform* parent, Vector3 localPosition = {}) {
  GameObject* go = GameObject::Create(name, parent);
  go->transform()->set_localPosition(localPosition);
  return go;
}

// The placeholder's body swings about its rim, or hops once.
std::shared_ptr<const AnimationClip> ShakeClip() {
  // Played once, not looped. The swings shrink from 6 to 4 to 2 degrees and the last key is 0, so
  // the body ends upright. The track name must match the "Body" child made in BuildPlaceholder.
  auto clip = std::make_shared<AnimationClip>("Shake", 0.6f, false);
  clip->AddTrack(
      "Body", AnimatedProperty::LocalRotation,
      AnimationCurve({{0, 0}, {0.1f, 6}, {0.2f, -6}, {0.3f, 4}, {0.4f, -4}, {0.5f, 2}, {0.6f, 0}}));
  return clip;
}

std::shared_ptr<const AnimationClip> MoveClip() {
  // The body rises 0.3 units by 0.2 s and is back at 0 by 0.4 s, so the hop leaves no offset
  // behind.
  auto clip = std::make_shared<AnimationClip>("Move", 0.4f, false);
  clip->AddTrack("Body", AnimatedProperty::LocalPositionY, AnimationCurve({{0, 0}, {0.2f, 0.3f}, {0.4f, 0}}));
  return clip;
}

// Makes one tube template for a zero-based tube set; `dark` only selects which main picture
// DressTube uses.
GameObject* BuildTube(Transform* parent, int tubeSet, bool dark) {
  GameObject* root = GameObject::Create("Tube", parent);
  root->tag = "Stack";
  root->transform()->set_localScale({StackScene::kTubeScale, StackScene::kTubeScale, StackScene::kTubeScale});

  // The main picture is the root's own, sliced so the height can follow the capacity.
  auto* picture = root->AddComponent<engine::SpriteRenderer>();
  picture->set_drawMode(engine::SpriteDrawMode::Sliced);
  picture->set_sortingOrder(SkinLooks::kTubeOrder);
  auto* hit = root->AddComponent<engine::BoxCollider2D>();
  hit->set_size(kHitAreaSize);
  hit->set_offset(kHitAreaOffset);

  GameObject* glow = Child("Glow", root->transform(), {0, SkinLooks::kGlowOffsetY, 0});
  auto* glowPicture = glow->AddComponent<engine::SpriteRenderer>();
  glowPicture->set_drawMode(engine::SpriteDrawMode::Sliced);
  glowPicture->set_sortingOrder(SkinLooks::kGlowOrder);
  // Fully transparent, so the glow stays unseen until something gives it a colour.
  glowPicture->set_color(engine::Color::clear());

  GameObject* lift = Child("SelectedBallPosition", root->transform(), {0, SkinLooks::kLiftPointY, 0});

  GameObject* particles = Child("Particle", root->transform());
  auto* particle = particles->AddComponent<engine::ParticleSystem>();
  particle->playOnAwake = false;
  particle->looping = false;

  // The dance rig of the kinds that dance: "Tube" drives the tube, "Ball1".."Ball4" the balls of a
  // flip, and "Body" is the picture a dancing tube is drawn with. Shown only while a dance runs.
  auto* tube = root->AddComponent<StackObject>();
  // at() throws for a set outside the table, so a bad index stops here and never reaches the range
  // check in DressTube, which would only log it.
  const TubeAnimation kind = SkinLooks::Tubes().at(size_t(tubeSet)).tubeAnimation;
  if (kind == TubeAnimation::Dancing || kind == TubeAnimation::Flipping) {
    GameObject* rig = Child("DanceRig", root->transform());
    tube->danceAnimation = rig->AddComponent<engine::Animator>();
    // The order matters: the tube's driver is entry 0 and ball k is entry k. The names must equal
    // the track names in the dance and flip clips, since the tracks refer to these children by
    // name.
    tube->dancerObjects.emplace_back(Child("Tube", rig->transform())->transform());
    for (int k = 1; k <= 4; ++k)
      tube->dancerObjects.emplace_back(Child("Ball" + std::to_string(k), rig->transform())->transform());
    if (kind == TubeAnimation::Dancing) {
      auto* body = Child("Body", rig->transform())->AddComponent<engine::SpriteRenderer>();
      body->set_drawMode(engine::SpriteDrawMode::Sliced);
      body->set_sortingOrder(SkinLooks::kTubeOrder);
    }
    rig->SetActive(false);
  }

  // Fill these fields before calling DressTube, which makes a new part for each empty one. With
  // animationSpriteRenderer left null, for example, the tube would get a second "Glow" child.
  tube->mainSpriteRenderer = picture;
  tube->animationSpriteRenderer = glowPicture;
  tube->SelectedBallPosition = lift->transform();
  tube->particle = particle;
  tube->collider = hit;
  tube->tubeHeightMapping = SkinLooks::TubeHeights();
  SkinLooks::DressTube(*tube, tubeSet, dark);
  return root;
}

// Makes the placeholder template of a tube set. Unlike a tube, it carries an animator and an
// AddTubeAction, and its picture is not on the root.
GameObject* BuildPlaceholder(Transform* parent, int tubeSet) {
  GameObject* root = GameObject::Create("MaskedTube", parent);
  root->tag = "Stack";
  root->transform()->set_localScale({StackScene::kTubeScale, StackScene::kTubeScale, StackScene::kTubeScale});
  auto* hit = root->AddComponent<engine::BoxCollider2D>();
  hit->set_size(kHitAreaSize);
  hit->set_offset(kHitAreaOffset);

  // The picture sits on a child so the attention animation can swing it without touching the layout.
  GameObject* body = Child("Body", root->transform());
  auto* picture = body->AddComponent<engine::SpriteRenderer>();
  picture->set_drawMode(engine::SpriteDrawMode::Sliced);
  picture->set_sortingOrder(SkinLooks::kTubeOrder);

  auto* animator = root->AddComponent<engine::Animator>();
  // A state without a clip: the placeholder rests here between animations.
  animator->AddState("Idle", nullptr);
  animator->AddState("Shake", ShakeClip());
  animator->AddState("Move", MoveClip());
  animator->AddParameter("Shake", engine::AnimatorParameterType::Trigger);
  animator->AddParameter("Move", engine::AnimatorParameterType::Trigger);
  // The trigger and the state share a name but are separate things: the argument names the target
  // state, the condition names the trigger.
  animator->AddAnyStateTransition("Shake").conditions.push_back(
      {engine::AnimatorConditionMode::If, "Shake", 0});
  animator->AddAnyStateTransition("Move").conditions.push_back(
      {engine::AnimatorConditionMode::If, "Move", 0});
  // These transitions have no condition, so the exit time alone brings the placeholder back to
  // Idle once the 0.6 s shake or the 0.4 s hop has run.
  for (const char* state : {"Shake", "Move"}) {
    engine::AnimatorTransition& back = animator->AddTransition(state, "Idle");
    back.hasExitTime = true;
    back.exitTime = 1;
  }

  auto* placeholder = root->AddComponent<TubeObjDynamicHeight>();
  // This must be set before DressPlaceholder. If it were null, the picture would go on the root,
  // where the "Body" tracks could not move it.
  placeholder->mainSpriteRenderer = picture;
  placeholder->tubeHeightMapping = SkinLooks::TubeHeights();
  auto* action = root->AddComponent<AddTubeAction>();
  action->timeBetweenShake = kTimeBetweenShake;
  SkinLooks::DressPlaceholder(*placeholder, tubeSet);
  return root;
}

// Makes the ball template of a set. The cover sorts above the ball's own picture and starts
// disabled, so a ball is uncovered until its cover is switched on.
GameObject* BuildBall(Transform* parent, int ballSet) {
  GameObject* root = GameObject::Create("Ball", parent);
  auto* picture = root->AddComponent<engine::SpriteRenderer>();
  picture->set_sortingOrder(BallBehaviour::kRestSortingOrder);
  GameObject* cover = Child("Hidden", root->transform());
  auto* coverPicture = cover->AddComponent<engine::SpriteRenderer>();
  coverPicture->set_sortingOrder(SkinLooks::kCoverOrder);
  coverPicture->set_enabled(false);

  auto* ball = root->AddComponent<BallBehaviour>();
  ball->HoverSpeed = kHoverSpeed;
  ball->Amplt = kHoverAmplitude;
  ball->unHideSpeed = kUnHideSpeed;
  ball->myRenderer = picture;
  ball->hideSprite = coverPicture;
  SkinLooks::DressBall(*ball, ballSet);
  return root;
}

}  // namespace

// Sets count from 0 but names count from 1: set 0 in dark gives "Tube1Dark".
std::string StackScene::TubeTemplateName(int tubeSet, bool dark) {
  return "Tube" + std::to_string(tubeSet + 1) + (dark ? "Dark" : "Light");
}

std::string StackScene::MaskedTubeTemplateName(int tubeSet) {
  return "MaskedTube" + std::to_string(tubeSet + 1);
}

// Set 0 gives "Ball1". The dance rig has children with the same names, but those are plain
// objects, not templates.
std::string StackScene::BallTemplateName(int ballSet) {
  return "Ball" + std::to_string(ballSet + 1);
}

// The counts come from ThemesManager, while the catalogue loops over the tables in SkinLooks. Keep
// the two equal when adding a set, or the catalogue will name templates that are not registered
// here, or BuildTube will index past the table. The lambdas capture `set` by value because they
// outlive the loop.
void StackScene::RegisterTemplates() {
  for (int set = 0; set < ThemesManager::tubesCount; ++set) {
    for (bool dark : {false, true})
      engine::Templates::Register(TubeTemplateName(set, dark),
                                  [set, dark](Transform* parent) { return BuildTube(parent, set, dark); });
    engine::Templates::Register(MaskedTubeTemplateName(set),
                                [set](Transform* parent) { return BuildPlaceholder(parent, set); });
  }
  for (int set = 0; set < ThemesManager::ballsSetsCount; ++set)
    engine::Templates::Register(BallTemplateName(set),
                                [set](Transform* parent) { return BuildBall(parent, set); });
}

// Only stores the builders and the scene's entry; no scene object is made until the callback runs
// Build.
void StackScene::Register() {
  RegisterTemplates();
  engine::SceneManager::AddToBuildList(kName, [] { Build(); });
}

void StackScene::Build() {
  SkinLooks::EnsureSprites();

  GameObject* camera = GameObject::Create("Main Camera");
  camera->tag = "MainCamera";
  camera->transform()->set_position({0, 0, -10});
  camera->AddComponent<engine::Camera>()->set_orthographicSize(kCameraSize);

  SkinLooks::BuildAssetsManager();
  ProgressSetup::CreateManagers();
  // The game screen comes before the services: its start screen holds the privacy button.
  UIManager* ui = UIManager::Build();
  ServicesSetup::CreateManagers();
  GameObject::Create("InputManager")->AddComponent<InputManager>();
  // Buttons and popups take the pointer before the board does; one event system for the whole run.
  if (!engine::EventSystem::current() && !GameObject::Find("EventSystem")) {
    GameObject* events = GameObject::Create("EventSystem");
    events->AddComponent<engine::EventSystem>();
    engine::DontDestroyOnLoad(events);
  }

  // The board is laid out around the gameplay manager's object. The game screen runs the level flow:
  // the start screen first, the level once the app services are there, the next one from the win.
  GameObject* board = GameObject::Create("GameplayManager");
  board->transform()->set_position({0, kBoardY, 0});
  auto* gameplay = board->AddComponent<GameplayManager>();
  gameplay->startsLevelsItself = false;
  BoardWiring::Connect(*gameplay);
  BoardWiring::ConnectScreens(*ui);
  // Hints, tutorial, win screen, lost stars and gem flight of a level.
  PlayWiring::Build(*ui);

  // The outside services the scene starts: product analytics, social, and the ad-identifier flag.
  GameObject* services = GameObject::Create("GameServices");
  services->AddComponent<InitializeGamingServices>();
  services->AddComponent<FBInit>();
  services->AddComponent<AdsFlag>();

  // Around the level: the levels map, the shop and the start screen's decoration.
  MenuWiring::Connect(*ui);
}
