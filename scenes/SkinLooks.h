#pragma once
// The skins as the art draws them (assets/art/manifest.json and STYLE.md): three ball sets, four tube
// sets and six backgrounds plus the light one, and the looks they give the board's templates.
//
// The scene "Stack" builds one tube template per tube set and background kind, one placeholder per
// tube set and one ball template per ball set; after building a template's object tree its builder
// calls DressTube, DressPlaceholder or DressBall, which set the pictures, the height table, the lift
// point, the celebration kind, the particle effect and the dance rig. Parts the builder already made
// (main picture, glow picture, particle effect, rig, lift point, cover) are dressed; missing ones are
// made as children of the template's root. BuildAssetsManager makes the skins catalogue object.
#include <memory>
#include <string>
#include <vector>

#include "board/TubeAnimation.h"
#include "board/TubeHeightMapping.h"
#include "engine/Color.h"
#include "puzzle/BallColor.h"

namespace engine {
class AnimationClip;
class Transform;
}  // namespace engine

class AssetsManager;
class BallBehaviour;
class StackObject;
class TubeObjDynamicHeight;

class SkinLooks {
 public:
  struct TubeLook {
    std::string name;
    std::string lightSprite, darkSprite, glowSprite, placeholderSprite;
    TubeAnimation tubeAnimation = TubeAnimation::None;
    // The celebration's particles: picture and the two ends of their colour.
    std::string particleSprite;
    engine::Color particleColorA, particleColorB;
  };
  struct BallLook {
    std::string name;
    std::string spritePrefix;  // "ball_set1": colour pictures are prefix + "_" + colour in lower case
  };
  struct BackgroundLook {
    std::string name;
    std::string sprite;
    engine::Color color = engine::Color::white();  // tint of the picture and the camera's clear colour
    bool isDarkTheme = true;
    bool shopItem = true;  // false for the light background, which only stands in for background 0
  };

  // In item order.
  static const std::vector<TubeLook>& Tubes();
  static const std::vector<BallLook>& Balls();
  // The six shop backgrounds, then the light one.
  static const std::vector<BackgroundLook>& Backgrounds();

  // Sprite names of a ball set: the picture of a colour (the generic look for None) and the cover of a
  // hidden ball.
  static std::string BallSpriteName(int ballSet, ::BallColor color);
  static std::string HiddenSpriteName(int ballSet);

  // Geometry shared by every tube set, in the tube's local units: the main picture is kTubeWidth wide
  // with its pivot at the top centre, the lift point stands above the rim, the glow is larger by the
  // extra width and height and stands kGlowOffsetY above the tube's origin.
  static constexpr float kTubeWidth = 1.25f;
  static constexpr float kLiftPointY = 0.85f;
  static constexpr float kGlowExtraWidth = 0.375f;
  static constexpr float kGlowExtraHeight = 0.375f;
  static constexpr float kGlowOffsetY = 0.1875f;
  // Sorting orders: background, glow, tube, balls (3), a ball's cover, a ball in flight (5), particles.
  static constexpr int kBackgroundOrder = -100;
  static constexpr int kGlowOrder = 0;
  static constexpr int kTubeOrder = 1;
  static constexpr int kCoverOrder = 4;
  static constexpr int kParticleOrder = 10;
  // Picture height per capacity: n + 0.5 units, for capacities 2 to 8.
  static std::vector<TubeHeightMapping> TubeHeights();

  // Registers the art manifest's sprites from the assets folder unless they are registered already.
  // False (with the engine's log line) when the manifest cannot be read.
  static bool EnsureSprites();

  static void DressTube(StackObject& tube, int tubeSet, bool dark);
  static void DressPlaceholder(TubeObjDynamicHeight& placeholder, int tubeSet);
  static void DressBall(BallBehaviour& ball, int ballSet);

  // The clip "TubeDance" of a tube kind's rig: 2 s, entry 0 ("Tube") drives the tube, entries 1 to 4
  // ("Ball1".."Ball4") the balls of a flip. The dance is drawn by the rig's picture ("Body").
  static std::shared_ptr<const engine::AnimationClip> DanceClip(TubeAnimation kind);

  // Fills the catalogue with every set, its sprites and the scene's template names.
  static void FillCatalogue(AssetsManager& assets);
  // Makes the skins object "AssetsManager" (the catalogue and the background picture) under `parent`.
  static AssetsManager* BuildAssetsManager(engine::Transform* parent = nullptr);
};
