#pragma once
// The start screen's decoration, built under a screen's root: a slowly scrolling pattern, drifting
// faint pictures, particles spread over the screen, rising bubbles, and the pouring tube with its
// glow in the middle. Nothing of it catches the pointer. Build makes the tree; the screen places it
// behind its own widgets (as its first child) and may move the tube (`tubeAnimation`'s object).
//
// The particles and bubbles follow the screen that shows (MenuParticle::Refresh): set the screens'
// containers here (or with SetScreenContainers) and the decoration hands them on when it starts.
// Without them both stay in the decoration's own containers.
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Object.h"

namespace engine {
class GameObject;
class Text;
class Transform;
}  // namespace engine

class BackGroundMovement;
class FlickringText;
class MainMenuTubeAnimation;
class UiHoverAnimation;

class MenuDecoration : public engine::ComponentT<MenuDecoration> {
 public:
  static constexpr const char* kRootName = "MenuDecoration";
  static constexpr const char* kBackgroundName = "DecorBackground";
  static constexpr const char* kGramsName = "DecorGrams";
  static constexpr const char* kParticlesName = "DecorParticles";
  static constexpr const char* kBubblesName = "DecorBubbles";
  static constexpr const char* kTubeName = "DecorTube";
  static constexpr int kParticles = 24;
  static constexpr int kBubbles = 10;
  static constexpr int kGrams = 8;

  // Builds the decoration stretched over `parent` (a canvas of its own, sorting order 12, when none).
  static MenuDecoration* Build(engine::Transform* parent = nullptr);
  // Makes Build the template kRootName, for the scene builders.
  static void RegisterTemplate();

  // The screens' containers (set by the scene's wiring; any may stay empty).
  engine::Ref<engine::Transform> startScreenPosition;
  engine::Ref<engine::Transform> winScreenPosition;
  engine::Ref<engine::Transform> mapScreenPosition;
  engine::Ref<engine::Transform> tutorialScreenPosition;
  // Sets the containers and hands them to every particle and bubble now.
  void SetScreenContainers(engine::Transform* start, engine::Transform* win, engine::Transform* map,
                           engine::Transform* tutorial = nullptr);

  engine::Ref<engine::Transform> particles;  // the decoration's own containers
  engine::Ref<engine::Transform> bubbles;
  engine::Ref<MainMenuTubeAnimation> tubeAnimation;
  engine::Ref<BackGroundMovement> background;

  // A button of the screen pulses out of step with the others.
  static UiHoverAnimation* AddButtonPulse(engine::GameObject* button);
  // A label of the screen flickers in bold `framesPerSec` times a second.
  static FlickringText* AddTextFlicker(engine::Text* label, int framesPerSec = 3);

  void Start() override;
  void RemapReferences(const engine::CloneMap& map) override;
  std::string TypeName() const override { return "MenuDecoration"; }
  void DumpSummary(nlohmann::json& out) const override;

 private:
  void HandOnContainers();
};
