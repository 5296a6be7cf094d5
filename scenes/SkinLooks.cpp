#include "scenes/SkinLooks.h"

#include <cmath>
#include <functional>

#include "board/BallBehaviour.h"
#include "board/StackObject.h"
#include "board/TubeCelebration.h"
#include "board/TubeObjDynamicHeight.h"
#include "engine/AnimationClip.h"
#include "engine/Animator.h"
#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/Mathf.h"
#include "engine/ParticleSystem.h"
#include "engine/Resources.h"
#include "engine/SpriteRenderer.h"
#include "engine/Sprites.h"
#include "engine/Transform.h"
#include "scenes/StackScene.h"
#include "ui/themes/AssetsManager.h"

using engine::AnimatedProperty;
using engine::AnimationClip;
using engine::AnimationCurve;
using engine::Color;
using engine::GameObject;
using engine::SpriteRenderer;
using engine::Transform;
using engine::Vector3;

namespace {

constexpr int kColourCount = 11;  // Green..LightYellow
const char* const kColourNames[kColourCount] = {"green",  "blue",  "yellow",     "magenta",
                                                "orange", "gray",  "lightblue",  "lightpink",
                                                "black",  "white", "lightyellow"};

// Main picture and glow at capacity 4 (the layout stretches both to the capacity's height).
constexpr float kTubeHeight4 = 4.5f;
constexpr int kLowestCapacity = 2;
constexpr int kHighestCapacity = 8;

Color Hex(const char* text) {
  return Color::FromHex(text).value_or(Color::white());
}

std::shared_ptr<const engine::Sprite> FindSprite(const std::string& name) {
  auto sprite = engine::Sprites::Find(name);
  // With no sprites at all the manifest has already said why; one line per picture would add nothing.
  if (!sprite && engine::Sprites::Count() > 0)
    engine::Debug::LogWarning("SkinLooks: no sprite \"" + name + "\" registered");
  return sprite;
}

GameObject* Child(const std::string& name, Transform* parent, Vector3 localPosition = {}) {
  GameObject* go = GameObject::Create(name, parent);
  go->transform()->set_localPosition(localPosition);
  return go;
}

// The template's picture: the one given, else the root's own renderer, else a new one on the root.
SpriteRenderer* RootPicture(engine::Ref<SpriteRenderer>& given, GameObject* root) {
  if (!given) {
    SpriteRenderer* own = root->GetComponent<SpriteRenderer>();
    given = own ? own : root->AddComponent<SpriteRenderer>();
  }
  return given.get();
}

void SetSliced(SpriteRenderer& renderer, const std::string& sprite, engine::Vector2 size, int order) {
  renderer.set_sprite(FindSprite(sprite));
  renderer.set_drawMode(engine::SpriteDrawMode::Sliced);
  renderer.set_size(size);
  renderer.set_sortingOrder(order);
}

// A curve sampled from a function of time, with tangents from its slope so the motion stays smooth.
AnimationCurve Sampled(float length, float step, const std::function<float(float)>& f) {
  std::vector<engine::Keyframe> keys;
  const int count = int(std::lround(length / step));
  const float h = step * 0.25f;
  for (int i = 0; i <= count; ++i) {
    const float t = float(i) * step;
    const float slope = (f(std::min(length, t + h)) - f(std::max(0.0f, t - h))) /
                        (std::min(length, t + h) - std::max(0.0f, t - h));
    keys.push_back({t, f(t), slope, slope});
  }
  return AnimationCurve(std::move(keys));
}

// 0 at both ends of the dance, 1 in between, with short soft ramps, so the clip starts and ends at rest.
float Envelope(float t, float in, float outStart, float outEnd) {
  if (t <= 0 || t >= outEnd) return 0;
  float e = 1;
  if (t < in) e = t / in;
  if (t > outStart) e = (outEnd - t) / (outEnd - outStart);
  return e * e * (3 - 2 * e);
}

float SmoothStep(float a, float b, float t) {
  float x = engine::Mathf::Clamp01((t - a) / (b - a));
  return x * x * (3 - 2 * x);
}

// The Neon dance: the tube rocks on its foot, hops on every beat (0.25 s) and squashes as it lands.
// The tube's origin is its rim, so rocking about the foot moves the rim sideways; the offsets are
// worked out for a tube about five units tall.
std::shared_ptr<const AnimationClip> MakeDance() {
  constexpr float kLength = TubeCelebration::kDuration;
  constexpr float kFoot = 5.0f;
  const float pi = engine::Mathf::PI;
  auto env = [](float t) { return Envelope(t, 0.15f, 1.6f, 1.9f); };
  auto angle = [=](float t) { return 8.0f * std::sin(2 * pi * t) * env(t); };
  auto air = [=](float t) { return std::abs(std::sin(4 * pi * t)); };  // 0 on the ground, 1 at the top
  auto hop = [=](float t) { return 0.35f * air(t) * env(t); };
  auto landing = [=](float t) { return (1 - air(t)) * (1 - air(t)) * env(t); };
  auto scaleX = [=](float t) { return 1 + 0.09f * landing(t) - 0.03f * air(t) * env(t); };
  auto scaleY = [=](float t) { return 1 - 0.09f * landing(t) + 0.05f * air(t) * env(t); };
  auto x = [=](float t) { return -kFoot * std::sin(angle(t) * engine::Mathf::Deg2Rad); };
  // Rocking lifts the rim a little and squashing lowers it; the foot stays on the ground between hops.
  auto y = [=](float t) {
    return kFoot * (std::cos(angle(t) * engine::Mathf::Deg2Rad) - 1) - kFoot * (1 - scaleY(t)) + hop(t);
  };

  auto clip = std::make_shared<AnimationClip>(TubeCelebration::kDanceClip, kLength, false);
  constexpr float kStep = 1.0f / 32.0f;
  clip->AddTrack("Tube", AnimatedProperty::LocalPositionX, Sampled(kLength, kStep, x));
  clip->AddTrack("Tube", AnimatedProperty::LocalPositionY, Sampled(kLength, kStep, y));
  clip->AddTrack("Tube", AnimatedProperty::LocalRotation, Sampled(kLength, kStep, angle));
  clip->AddTrack("Tube", AnimatedProperty::LocalScaleX, Sampled(kLength, kStep, scaleX));
  clip->AddTrack("Tube", AnimatedProperty::LocalScaleY, Sampled(kLength, kStep, scaleY));
  return clip;
}

// The Royal flip: the tube crouches, leaps and spins once about its upright axis like a turned card
// (its width runs through zero to mirrored and back), tosses its balls up as it goes (the top ones
// highest), lands with a squash and a wobble, and settles. It stays within its own column, so a
// whole board can flip together.
std::shared_ptr<const AnimationClip> MakeFlip() {
  constexpr float kLength = TubeCelebration::kDuration;
  constexpr float kTall = 5.0f;  // a tube of about five units: its foot stays down while it squashes
  const float pi = engine::Mathf::PI;
  constexpr float kLeap = 0.25f, kLand = 1.05f;
  auto flight = [=](float t) { return engine::Mathf::Clamp01((t - kLeap) / (kLand - kLeap)); };
  auto height = [=](float t) {
    const float u = flight(t);
    return (u > 0 && u < 1) ? 1.6f * std::sin(pi * u) : 0.0f;
  };
  // Crouch before the leap, squash on landing, a small second bounce, then rest.
  auto squash = [=](float t) {
    float s = 0;
    if (t < kLeap) s = 0.1f * std::sin(pi * t / kLeap);
    if (t > kLand && t < kLand + 0.3f) s = 0.14f * std::sin(pi * (t - kLand) / 0.3f);
    if (t > kLand + 0.3f && t < kLand + 0.55f) s = 0.04f * std::sin(pi * (t - kLand - 0.3f) / 0.25f);
    return s;
  };
  auto spin = [=](float t) { return std::cos(2 * pi * SmoothStep(kLeap, kLand, t)); };
  auto scaleX = [=](float t) { return spin(t) * (1 + 0.6f * squash(t)); };
  auto scaleY = [=](float t) { return 1 - squash(t); };
  auto y = [=](float t) { return height(t) - kTall * squash(t); };
  auto wobble = [=](float t) {
    if (t <= kLand || t >= kLand + 0.6f) return 0.0f;
    const float u = (t - kLand) / 0.6f;
    return 4.0f * std::sin(3 * pi * u) * (1 - u);
  };

  auto clip = std::make_shared<AnimationClip>(TubeCelebration::kDanceClip, kLength, false);
  constexpr float kStep = 1.0f / 32.0f;
  clip->AddTrack("Tube", AnimatedProperty::LocalPositionY, Sampled(kLength, kStep, y));
  clip->AddTrack("Tube", AnimatedProperty::LocalRotation, Sampled(kLength, kStep, wobble));
  clip->AddTrack("Tube", AnimatedProperty::LocalScaleX, Sampled(kLength, kStep, scaleX));
  clip->AddTrack("Tube", AnimatedProperty::LocalScaleY, Sampled(kLength, kStep, scaleY));
  for (int j = 1; j <= 4; ++j) {
    // Tossed a little later and higher the nearer the top, and caught again before the landing.
    const float reach = 0.22f * float(j);
    const float lag = 0.03f * float(j);
    auto toss = [=](float t) {
      const float u = engine::Mathf::Clamp01((t - kLeap - lag) / (kLand - kLeap - lag - 0.05f));
      return reach * std::sin(pi * u);
    };
    clip->AddTrack("Ball" + std::to_string(j), AnimatedProperty::LocalPositionY,
                   Sampled(kLength, kStep, toss));
  }
  return clip;
}

void DressParticles(engine::ParticleSystem& p, const SkinLooks::TubeLook& look, int tubeSet) {
  p.duration = TubeCelebration::kDuration + 0.2f;  // one cycle outlasts the celebration
  p.looping = false;
  p.playOnAwake = false;
  p.startLifetime = {0.6f, 1.1f};
  p.startSpeed = {1.2f, 2.6f};
  p.startSize = {0.16f, 0.34f};
  p.startRotation = {0.0f, 360.0f};
  p.angularVelocity = {-180.0f, 180.0f};
  p.startColor = {look.particleColorA, look.particleColorB};
  p.gravityModifier = 0.15f;
  p.simulationSpace = engine::ParticleSpace::World;
  p.maxParticles = 60;
  p.rateOverTime = 10;
  p.bursts = {{0, 12, 1, 0.01f, 1}};
  // A fan upwards out of the rim.
  p.shape = engine::ParticleShape::Point;
  p.arc = 100;
  p.colorOverLifetimeEnabled = true;
  p.colorOverLifetimeStart = Color::white();
  p.colorOverLifetimeEnd = {1, 1, 1, 0};
  p.sizeOverLifetimeEnabled = true;
  p.sizeOverLifetime = AnimationCurve({{0, 1, 0, 0}, {1, 0.4f, 0, 0}});
  p.sprite = FindSprite(look.particleSprite);
  p.sortingOrder = SkinLooks::kParticleOrder;
  switch (tubeSet) {
    case 1:  // lab bubbles drift up slowly
      p.gravityModifier = -0.04f;
      p.startSpeed = {0.6f, 1.4f};
      p.startSize = {0.2f, 0.42f};
      p.angularVelocity = 0.0f;
      break;
    case 3:  // gold confetti tumbles down
      p.gravityModifier = 0.35f;
      p.startSpeed = {2.0f, 3.4f};
      p.angularVelocity = {-360.0f, 360.0f};
      break;
    default:
      break;
  }
  if (Transform* t = p.transform()) {
    t->set_localPosition({0, 0.3f, 0});
    t->set_localRotation(40);  // the fan then spans 40..140 degrees
  }
}

}  // namespace

const std::vector<SkinLooks::TubeLook>& SkinLooks::Tubes() {
  static const std::vector<TubeLook> tubes = [] {
    std::vector<TubeLook> out;
    struct Row {
      const char* name;
      TubeAnimation kind;
      const char* particle;
      const char* a;
      const char* b;
    };
    // One celebration kind per set, so every kind is seen: glass glows, lab shakes, neon dances and
    // royal flips.
    const Row rows[] = {
        {"Glass", TubeAnimation::Glowing, "particle_sparkle", "#FFFFFF", "#BFF4FF"},
        {"Lab", TubeAnimation::Shaking, "particle_bubble", "#E9FFFD", "#7FE3E0"},
        {"Neon", TubeAnimation::Dancing, "particle_star", "#4FF3FF", "#B36BFF"},
        {"Royal", TubeAnimation::Flipping, "particle_confetti", "#FFD24A", "#FFF1B0"},
    };
    int n = 1;
    for (const Row& row : rows) {
      const std::string set = std::to_string(n++);
      out.push_back({row.name, "tube_set" + set + "_light", "tube_set" + set + "_dark",
                     "tube_set" + set + "_glow", "placeholder_set" + set, row.kind, row.particle, Hex(row.a),
                     Hex(row.b)});
    }
    return out;
  }();
  return tubes;
}

const std::vector<SkinLooks::BallLook>& SkinLooks::Balls() {
  static const std::vector<BallLook> balls = {
      {"Glossy", "ball_set1"},
      {"Candy", "ball_set2"},
      {"Gems", "ball_set3"},
  };
  return balls;
}

const std::vector<SkinLooks::BackgroundLook>& SkinLooks::Backgrounds() {
  static const std::vector<BackgroundLook> backgrounds = {
      {"Midnight", "bg_1", Color::white(), true, true},
      {"Aurora", "bg_2", Color::white(), true, true},
      {"Dusk", "bg_3", Color::white(), true, true},
      {"Deep Sea", "bg_4", Color::white(), true, true},
      {"Candy", "bg_5", Color::white(), false, true},
      {"Meadow", "bg_6", Color::white(), false, true},
      {"Daylight", "bg_light", Color::white(), false, false},
  };
  return backgrounds;
}

std::string SkinLooks::BallSpriteName(int ballSet, BallColor color) {
  const std::string prefix = "ball_set" + std::to_string(ballSet + 1) + "_";
  const int value = int(color);
  if (value >= 1 && value <= kColourCount) return prefix + kColourNames[value - 1];
  return prefix + "generic";
}

std::string SkinLooks::HiddenSpriteName(int ballSet) {
  return "ball_set" + std::to_string(ballSet + 1) + "_hidden";
}

std::vector<TubeHeightMapping> SkinLooks::TubeHeights() {
  std::vector<TubeHeightMapping> rows;
  for (int capacity = kLowestCapacity; capacity <= kHighestCapacity; ++capacity)
    rows.push_back({capacity, float(capacity) + 0.5f});
  return rows;
}

bool SkinLooks::EnsureSprites() {
  // Other pictures may be registered already (the screens' own); the board needs the manifest's.
  if (engine::Sprites::Has(Tubes().front().darkSprite)) return true;
  return engine::Sprites::LoadManifest(engine::Resources::Root() / "art" / "manifest.json");
}

std::shared_ptr<const AnimationClip> SkinLooks::DanceClip(TubeAnimation kind) {
  static const std::shared_ptr<const AnimationClip> dance = MakeDance();
  static const std::shared_ptr<const AnimationClip> flip = MakeFlip();
  if (kind == TubeAnimation::Dancing) return dance;
  if (kind == TubeAnimation::Flipping) return flip;
  return nullptr;
}

void SkinLooks::DressTube(StackObject& tube, int tubeSet, bool dark) {
  if (tubeSet < 0 || tubeSet >= int(Tubes().size())) {
    engine::Debug::LogError("SkinLooks: no tube set " + std::to_string(tubeSet));
    return;
  }
  const TubeLook& look = Tubes()[size_t(tubeSet)];
  GameObject* root = tube.gameObject();
  Transform* at = root->transform();

  SetSliced(*RootPicture(tube.mainSpriteRenderer, root), dark ? look.darkSprite : look.lightSprite,
            {kTubeWidth, kTubeHeight4}, kTubeOrder);

  if (!tube.animationSpriteRenderer)
    tube.animationSpriteRenderer = Child("Glow", at, {0, kGlowOffsetY, 0})->AddComponent<SpriteRenderer>();
  SpriteRenderer& glow = *tube.animationSpriteRenderer;
  SetSliced(glow, look.glowSprite, {kTubeWidth + kGlowExtraWidth, kTubeHeight4 + kGlowExtraHeight},
            kGlowOrder);
  glow.set_color(Color::clear());

  if (!tube.SelectedBallPosition) tube.SelectedBallPosition = Child("SelectedBallPosition", at)->transform();
  tube.SelectedBallPosition->set_localPosition({0, kLiftPointY, 0});

  if (tube.tubeHeightMapping.empty()) tube.tubeHeightMapping = TubeHeights();
  tube.tubeAnimation = look.tubeAnimation;
  tube.rhythm = TubeCelebration::kRhythm;

  if (!tube.particle) tube.particle = Child("Particle", at)->AddComponent<engine::ParticleSystem>();
  DressParticles(*tube.particle, look, tubeSet);

  // Only the dancing kinds need the rig; the others leave it hidden.
  if (look.tubeAnimation == TubeAnimation::Dancing || look.tubeAnimation == TubeAnimation::Flipping) {
    if (!tube.danceAnimation) {
      GameObject* rig = Child("DanceRig", at);
      tube.danceAnimation = rig->AddComponent<engine::Animator>();
      rig->SetActive(false);
    }
    Transform* rig = tube.danceAnimation->transform();
    if (tube.dancerObjects.empty()) {
      tube.dancerObjects.emplace_back(Child("Tube", rig)->transform());
      for (int k = 1; k <= 4; ++k)
        tube.dancerObjects.emplace_back(Child("Ball" + std::to_string(k), rig)->transform());
    }
    if (look.tubeAnimation == TubeAnimation::Dancing && !rig->Find("Body")) {
      auto* body = Child("Body", rig)->AddComponent<SpriteRenderer>();
      body->set_drawMode(engine::SpriteDrawMode::Sliced);
      body->set_sortingOrder(kTubeOrder);
    }
    tube.danceAnimation->AddState(TubeCelebration::kDanceClip, DanceClip(look.tubeAnimation));
    tube.danceAnimation->SetDefaultState(TubeCelebration::kDanceClip);
  }
}

void SkinLooks::DressPlaceholder(TubeObjDynamicHeight& placeholder, int tubeSet) {
  if (tubeSet < 0 || tubeSet >= int(Tubes().size())) {
    engine::Debug::LogError("SkinLooks: no tube set " + std::to_string(tubeSet));
    return;
  }
  SetSliced(*RootPicture(placeholder.mainSpriteRenderer, placeholder.gameObject()),
            Tubes()[size_t(tubeSet)].placeholderSprite, {kTubeWidth, kTubeHeight4}, kTubeOrder);
  if (placeholder.tubeHeightMapping.empty()) placeholder.tubeHeightMapping = TubeHeights();
}

void SkinLooks::DressBall(BallBehaviour& ball, int ballSet) {
  if (ballSet < 0 || ballSet >= int(Balls().size())) {
    engine::Debug::LogError("SkinLooks: no ball set " + std::to_string(ballSet));
    return;
  }
  SpriteRenderer* picture = RootPicture(ball.myRenderer, ball.gameObject());
  // Init gives every ball its colour's picture; the template shows the set's generic look until then.
  picture->set_sprite(FindSprite(BallSpriteName(ballSet, BallColor::None)));
  picture->set_sortingOrder(BallBehaviour::kRestSortingOrder);
  if (!ball.hideSprite) {
    ball.hideSprite = Child("Hidden", ball.transform())->AddComponent<SpriteRenderer>();
    ball.hideSprite->set_enabled(false);
  }
  ball.hideSprite->set_sprite(FindSprite(HiddenSpriteName(ballSet)));
  ball.hideSprite->set_sortingOrder(kCoverOrder);
}

void SkinLooks::FillCatalogue(AssetsManager& assets) {
  assets.ballsSets.clear();
  for (int set = 0; set < int(Balls().size()); ++set) {
    BallsSet balls;
    for (int value = 1; value <= kColourCount; ++value) {
      const auto color = static_cast<BallColor>(value);
      balls.ballColorMappings.push_back({color, FindSprite(BallSpriteName(set, color)), ItemType::Normal});
    }
    balls.ballColorMappings.push_back(
        {BallColor::None, FindSprite(BallSpriteName(set, BallColor::None)), ItemType::Generic});
    balls.ballPrefab = StackScene::BallTemplateName(set);
    assets.ballsSets.push_back(std::move(balls));
  }
  assets.tubesSets.clear();
  for (int set = 0; set < int(Tubes().size()); ++set)
    assets.tubesSets.push_back({StackScene::TubeTemplateName(set, false),
                                StackScene::TubeTemplateName(set, true),
                                StackScene::MaskedTubeTemplateName(set)});
  assets.themesSets.clear();
  for (const BackgroundLook& bg : Backgrounds())
    assets.themesSets.push_back({bg.color, FindSprite(bg.sprite), bg.isDarkTheme});
}

AssetsManager* SkinLooks::BuildAssetsManager(Transform* parent) {
  EnsureSprites();
  GameObject* go = GameObject::Create("AssetsManager", parent);
  auto* assets = go->AddComponent<AssetsManager>();
  FillCatalogue(*assets);
  auto* background = Child("Background", go->transform())->AddComponent<SpriteRenderer>();
  background->set_sortingOrder(kBackgroundOrder);
  assets->bgSprite = background;
  return assets;
}
