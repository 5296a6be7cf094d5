#pragma once
// The tutorial of the first levels: on a level that has a script (path "Challenge" only) the board
// is veiled, only the tube of the current step takes taps, that tube and its balls are drawn above
// the veil, a hand points at it and the helper line names the move. Once, from level hintTutLvl of
// the same path, the hand points at the hint button instead, with every tube locked, until the
// player asks for a hint.
//
// The tutorial hears the board (levelStarting, levelReady, tubeTapped, pourLanded, tubeAdded) and
// tells the game screen what to show through its own events; it calls nothing above the board.
// Nothing of a level script is stored: replaying a tutorial level plays its script again.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "board/BallBehaviour.h"
#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/InstanceSlot.h"
#include "engine/Object.h"
#include "engine/Vector3.h"
#include "ui/TutorialLevelSteps.h"

namespace engine {
class GameObject;
class Sprite;
class SpriteRenderer;
class Transform;
}  // namespace engine

class GameplayManager;
class StackObject;

class TutorialManager : public engine::ComponentT<TutorialManager> {
 public:
  static inline engine::InstanceSlot<TutorialManager> instance;

  static constexpr const char* kTemplateName = "TutorialManager";
  static constexpr const char* kOverlayName = "FadedBG";
  static constexpr const char* kHandName = "TutorialHand";

  // Drawing orders. At rest the board draws tube pictures at 0-1, balls at 3 and their covers at 4; a
  // ball in flight is drawn at 5. The veil shares the flying balls' order: it is made with the scene,
  // before any ball, and equal orders keep creation order, so it lies over everything at rest and
  // under a ball in flight. The tube of the step has every picture raised by kLiftOrders, above the
  // veil and in the same order among themselves; the hand stands above all of the board.
  static constexpr int kOverlayOrder = BallBehaviour::kFlyingSortingOrder;
  static constexpr int kLiftOrders = 6;
  static constexpr int kRaisedBallOrder = BallBehaviour::kRestSortingOrder + kLiftOrders;
  static constexpr int kHandOrder = 20;
  // Where the hand stands beside the tube unless the scene says otherwise, and how far left of and
  // below the hint button's middle it points from (world units).
  static constexpr engine::Vector3 kDefaultHandOffset{0.5f, -3.25f, 0};
  static constexpr float kHintHandGap = 0.55f;

  // --- scene data -------------------------------------------------------------------------------
  std::vector<TutorialLevelSteps> tutorialMapping;
  // The veils; all of them for a level script, the last one for the hint tutorial.
  std::vector<engine::Ref<engine::GameObject>> fadedBGs;
  engine::Ref<engine::GameObject> handCursor;
  engine::Vector3 handOffsetPos = kDefaultHandOffset;
  // The hint button of the game screen (a canvas element: its position is in screen pixels). The
  // game screen sets it.
  engine::Ref<engine::Transform> hintButton;

  // --- state ------------------------------------------------------------------------------------
  // The script being played (empty when none) and the position of the next expected tap.
  TutorialLevelSteps currentLevelSteps;
  int stepIndex = 0;

  // --- what the game screen shows ---------------------------------------------------------------
  // The helper line: "SelectBalls" when the argument is true, "MoveBalls" otherwise, with the ball's
  // picture when one is given (null: keep the picture shown).
  engine::Event<bool, std::shared_ptr<const engine::Sprite>> helperTutActive;
  // The helper line of the hint tutorial: "Click to know the next move".
  engine::Event<> helperHintTutActive;
  // The helper line and its picture go away.
  engine::Event<> inGameTutDisabled;

  // --- operations -------------------------------------------------------------------------------
  // Path 0 is selected and a script belongs to the current level number.
  bool CheckIfTutorialLevel() const;
  // Starts the first script of the current level on the board in play.
  void StartLevelTut();
  // A tap reached tube `stackIndex`, before the board handles it: the script moves on.
  void OnFinishStep(int stackIndex);
  // Path 0 is selected, the hint tutorial was never played and the level is hintTutLvl or later.
  bool CheckIfHintTutorial() const;
  // Points at the hint button, every tube locked.
  void StartHintsTutorial();
  // The hint button was pressed while the hint tutorial was due: it is played for good.
  void OnFinishHintTutorial();

  // Whether a level script is being played, the tube its next tap must reach (-1 when none), and
  // whether the hint tutorial is on screen.
  bool IsLevelTutRunning() const;
  int ExpectedTube() const;
  bool IsHintTutShowing() const { return hintTutShowing_; }

  // Builds the tutorial's object tree under `parent` (a root object when there is none): the
  // manager, one veil and the hand, all hidden, with no scripts. Sprites come from the registry.
  static TutorialManager* Build(engine::Transform* parent = nullptr);

  // Whether every pour of `steps` (lift, pour, lift, pour...) is one the board as it stands takes;
  // `why` says which is not.
  static bool ScriptFits(const GameplayManager& board, const std::vector<int>& steps, std::string& why);

  // Engine callbacks.
  void Awake() override;
  void LateUpdate() override;
  void OnDestroy() override;
  void RemapReferences(const engine::CloneMap& map) override;
  std::string TypeName() const override { return "TutorialManager"; }
  void DumpSummary(nlohmann::json& out) const override;

 private:
  struct Raised {
    engine::Ref<engine::SpriteRenderer> picture;
    int restOrder = 0;
  };

  void Listen(GameplayManager& board);
  void OnLevelStarting();
  void OnLevelReady();
  void OnPourLanded();
  // Stops whatever the tutorial shows and gives the board back: every tube takes taps again, every
  // picture it raised is back at its order, veils and hand hidden. Raises inGameTutDisabled when
  // something was showing and `tellScreen` is set.
  void Abandon(bool tellScreen);
  // Taps: with a script only the expected tube takes them, during the hint tutorial none; the
  // placeholder takes none while either runs. Applied again every frame, so a tube or a placeholder
  // that joins the board meanwhile is locked too.
  void ApplyTapLock();
  void RestoreTaps();
  void ShowOverlays(bool all);
  void HideOverlays();
  // The step's tube and all its balls above the veil; a picture already raised stays raised.
  void RaiseTube(StackObject& tube);
  void RaiseBall(BallBehaviour& ball);
  void Raise(engine::SpriteRenderer* picture, int restOrder);
  // Every raised picture back to its order, unless the board has drawn it otherwise meanwhile (a
  // ball that took off).
  void LowerAll();
  void PlaceHand();
  void ShowHand(bool mirrored);
  void HideHand();
  void FinishLevelTut();

  StackObject* Tube(int index) const;
  static engine::SpriteRenderer* BallPicture(BallBehaviour& ball);
  static std::shared_ptr<const engine::Sprite> TopBallSprite(const StackObject* tube);

  std::vector<Raised> raised_;
  bool hintTutShowing_ = false;
  // The hand of the first step points at the top ball; later ones at the tube's position + offset.
  bool handAtTopBall_ = false;
  engine::Ref<GameplayManager> listenedBoard_;
};
