#pragma once
// The win screen. Built whole by Build: a dim backdrop that sweeps down over the game (the screen's
// own image, filled in over timeToFill), the big star with its turning shine and twinkles, the red
// ribbon naming the level won, the three goal rows (no extra tube, time, moves; revealed one after
// the other) and the play-again and next-level buttons, which appear once the last row has finished.
//
// Opening it (activating its object) plays the victory sound, reports the level's completion to
// product analytics when it was the highest level reached, and says when the rate prompt is due.
// It calls nothing above itself: the game screen listens to its events.
#include <array>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Object.h"

namespace engine {
class Button;
class Image;
class Text;
class Transform;
}  // namespace engine
class WinScreenGoal;

class WinScreenStart : public engine::ComponentT<WinScreenStart> {
 public:
  static constexpr const char* kTemplateName = "WinScreen";
  // Object names in the screen's tree: the automation presses the buttons by name.
  static constexpr const char* kNextLevelButtonName = "WinNextLevel";
  static constexpr const char* kPlayAgainButtonName = "WinPlayAgain";
  static constexpr const char* kTitleName = "WinTitle";
  static constexpr const char* kButtonsName = "WinButtons";
  static constexpr const char* kFrontName = "WinFront";
  // Goal row i is the object "WinGoal<i>".
  static constexpr const char* kGoalNamePrefix = "WinGoal";
  // Over the levels page (22) and the shop (24), under the popups (30).
  static constexpr int kSortingOrder = 26;

  // Builds the win screen, hidden, under `parent` (a root canvas of its own when there is none).
  // The returned component's object is the screen to show and hide.
  static WinScreenStart* Build(engine::Transform* parent = nullptr);
  static void RegisterTemplate();

  // Seconds the backdrop takes to sweep down.
  float timeToFill = 0.35f;
  // The backdrop has filled in.
  bool loaded = false;
  // The backdrop: the screen's own image (taken from its object when it opens if not set).
  engine::Ref<engine::Image> image;
  // The ribbon's title, "Level N complete" for the level just won.
  engine::Ref<engine::Text> title;
  std::array<engine::Ref<WinScreenGoal>, 3> goals;
  engine::Ref<engine::Button> nextLevelButton;
  engine::Ref<engine::Button> playAgainButton;

  // The rate prompt is due now (the game screen opens it: UIManager::OnOpenRatePopup).
  engine::Event<> rateDue;
  // The screen has closed (the game screen's buttons work again: inGameButtonsDisabled = false).
  engine::Event<> closed;
  // The buttons (the game screen: LoadNextLevelAction, RestartFiishedLevelAction).
  engine::Event<> nextLevelPressed;
  engine::Event<> playAgainPressed;

  void OnEnable() override;
  void FixedUpdate() override;
  void OnDisable() override;

  // Raises rateDue when the board says the rate prompt is due.
  void CheckRateGamePopup();
  bool isOpen() const;

  // The play time as reported: the nearest whole second, a half going to the even neighbour
  // (2.5 -> 2, 3.5 -> 4); a clock set back reports 0.
  static int PlayTimeSeconds(float seconds);
  // "level N pass".
  static std::string LevelCompleteEventName(int level);

  void RemapReferences(const engine::CloneMap& map) override;
  std::string TypeName() const override { return "WinScreenStart"; }
  void DumpSummary(nlohmann::json& out) const override;

 private:
  void SendLevelComplete();
  void RefreshTexts();
  void OnNextLevelButton() { nextLevelPressed.Invoke(); }
  void OnPlayAgainButton() { playAgainPressed.Invoke(); }
};
