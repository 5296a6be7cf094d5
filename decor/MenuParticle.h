#pragma once
// A floating particle of the menus. The first particle of a screen grows into `particalsCount`: each
// one, when it is created, takes the next section of a grid of sectionCountPerAxis x sectionCountPerAxis
// cells between two boundary objects and clones itself until there are enough, so the particles are
// spread over the screen. A particle rises in its cell with a wandering sideways drift, fades out
// after 5 to 15 seconds or once above its cell, and fades in again somewhere else in the cell.
//
// Positions, speeds and the cell are in the local space of the particle's container (its parent);
// the cell is worked out again from the boundaries whenever the particle changes container.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "engine/Color.h"
#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Object.h"
#include "engine/Rect.h"

namespace engine {
class Image;
class Sprite;
class Transform;
}  // namespace engine

class MenuParticle : public engine::ComponentT<MenuParticle> {
 public:
  // The screens' containers: particles live in the win screen's while it shows, else in the start
  // screen's. The levels map's is kept for the scene but not used.
  engine::Ref<engine::Transform> startScreenPosition;
  engine::Ref<engine::Transform> winScreenPosition;
  engine::Ref<engine::Transform> mapScreenPosition;
  std::vector<std::shared_ptr<const engine::Sprite>> particleSprites;
  std::vector<engine::Color> particleColors;
  engine::Ref<engine::Transform> minBoundary;
  engine::Ref<engine::Transform> maxBoundary;
  float minSpeed = 20;
  float maxSpeed = 60;
  float fadeSpeed = 1;
  int probWhiteParticle = 5;  // out of 10: the chance of a white particle
  int sectionCountPerAxis = 4;
  int particalsCount = 16;

  float speed = 0;
  int spriteIndex = 0;
  engine::Ref<engine::Image> particleImage;
  float timer = 0;
  float resetTimer = 0;
  float xDir = 0;
  float particleAlpha = 1;
  bool fadeIn = false;
  engine::Rect area;
  int section = 0;  // the cell, 0 .. sectionCountPerAxis² - 1

  // Sections handed out so far; each particle gives its own back when it goes, so a screen built
  // again grows its particles again.
  static inline int sectionsCounter = 0;
  // Raised by Refresh: every particle moves to the screen container now active.
  static inline engine::Event<> changeParent;
  static void Refresh();

  void Awake() override;
  void FixedUpdate() override;
  void OnDestroy() override;
  void RemapReferences(const engine::CloneMap& map) override;
  std::string TypeName() const override { return "MenuParticle"; }
  void DumpSummary(nlohmann::json& out) const override;

  // A new speed, place in the cell, sprite and colour; invisible to fade in, or shown at once.
  void ReInitParticle(bool startWithFading);
  void ChangeParent();
  // The cell of `section` in the container's space, from where the boundaries are now.
  void UpdateArea();

 private:
  void TakeSection();
  void ApplyAlpha();
  engine::Color baseColor_ = engine::Color::white();
  bool counted_ = false;
};
