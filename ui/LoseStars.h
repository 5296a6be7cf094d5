#pragma once
// The lost-star panel: while a level is played, the moment one of its three goals becomes out of
// reach the panel pops up with the stars still held and the one being lost; 1.5 s later that star
// bursts into sparkles and vanishes, the panel plays its closing animation, and 1.5 s after that
// it is gone. It never takes a tap: the board under it stays playable.
//
// The stars manager calls LoseStar through its hook (StarsManager::LoseStar); the panel connects
// itself to the scene's stars manager on its first frame, and ListenTo connects it to another.
#include <array>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Object.h"

namespace engine {
class Animator;
class GameObject;
class Transform;
}  // namespace engine
class StarsManager;

class LoseStars : public engine::ComponentT<LoseStars> {
 public:
  static constexpr const char* kTemplateName = "LoseStars";
  static constexpr const char* kPanelName = "LoseStarsPanel";
  static constexpr const char* kParticleName = "LoseStarParticle";
  // Star i of the panel is the object "LoseStar<i>".
  static constexpr const char* kStarNamePrefix = "LoseStar";
  static constexpr const char* kEndTrigger = "LoseStarEndTrigger";
  // Above the game screen's HUD (10) and the tutorial line (11), below the start screen (12).
  static constexpr int kSortingOrder = 14;
  static constexpr float kHideStarDelay = 1.5f;
  static constexpr float kHidePanelDelay = 1.5f;

  // Builds the panel, hidden, under `parent` (a root canvas of its own when there is none), with
  // its animator and the sparkle the lost star leaves (a world particle effect, kept hidden as the
  // template the copies are made from).
  static LoseStars* Build(engine::Transform* parent = nullptr);
  static void RegisterTemplate();

  // One per goal, in star order: 0 no tube added, 1 time, 2 moves.
  std::vector<engine::Ref<engine::GameObject>> starsImages;
  // The sparkle's template; each lost star gets a copy where it stood.
  engine::Ref<engine::GameObject> partical;
  // The panel's animator (on this object; found when the component wakes if not set).
  engine::Ref<engine::Animator> animator;
  // What shows and hides.
  engine::Ref<engine::GameObject> panel;
  // 0-based index of the star being lost.
  int starIndex = 0;

  // `stars`: the stars held so far (the one being lost still among them); `starNumber`: 1 when a
  // tube is added, 2 when the time limit passes, 3 when the move limit is exceeded. A star lost while
  // the panel still shows the previous one starts the panel over for the new one.
  void LoseStar(const std::array<bool, 3>& stars, int starNumber);
  // The lost star vanishes into its sparkle and the panel begins to close.
  void HideStar();
  void HidePanel();

  // From now on `stars` reaches this panel when a star is lost (a destroyed panel is never called).
  void ListenTo(StarsManager& stars);

  bool isOpen() const;
  // "hidden", "showing" (the star about to go) or "closing" (the star gone).
  std::string phase() const;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  void RemapReferences(const engine::CloneMap& map) override;
  std::string TypeName() const override { return "LoseStars"; }
  void DumpSummary(nlohmann::json& out) const override;

 private:
  enum class Phase { Hidden, Showing, Closing };
  Phase phase_ = Phase::Hidden;
  // Built with its own sparkle template, which goes with it.
  bool ownsParticle_ = false;
  int sparkles_ = 0;  // copies made so far
};
