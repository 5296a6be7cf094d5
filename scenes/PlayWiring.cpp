#include "scenes/PlayWiring.h"

#include <algorithm>

#include "board/AutoPlayer.h"
#include "board/GameplayManager.h"
#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "progress/StarsManager.h"
#include "scenes/TutorialScripts.h"
#include "services/RateUs.h"
#include "ui/GameKeys.h"
#include "ui/GemsAnimation.h"
#include "ui/LoseStars.h"
#include "ui/SolverHelper.h"
#include "ui/TutorialManager.h"
#include "ui/UIManager.h"
#include "ui/WinScreenStart.h"

namespace {

// The gem counter's icon, where a flying gem lands: the counter pill holds the value label and the
// icon "<pill>Icon"; without the icon the label itself.
engine::Transform* GemCounterTarget(engine::Text* value) {
  if (!value) return nullptr;
  engine::Transform* pill = value->transform()->parent();
  if (!pill) return value->transform();
  if (engine::Transform* icon = pill->Find(pill->gameObject()->name + "Icon")) return icon;
  return value->transform();
}

void WireHints(UIManager& ui, SolverHelper& hints) {
  hints.answersOnNextFrame = PlayWiring::answersOnNextFrame;
  ui.hintButtonPressed.AddListener(&hints, &SolverHelper::ActivateMoveHelper);
  hints.openExtraHintsPopup.AddListener(&ui, &UIManager::OnOpenExtraHintsPopup);
  hints.showHintArrows.AddListener(&ui, &UIManager::UpdateHintMovesArrowsUI);
  hints.hintsCountChanged.AddListener(&ui, &UIManager::UpdateHintsCountUI);
  hints.disableInGameTut.AddListener(&ui, &UIManager::DisableInGameTut);

  const engine::Ref<SolverHelper> helper(&hints);
  hints.openHintsPopup.AddListener(&ui, [helper](const SolverHelper::HintVerdict& verdict) {
    UIManager* screen = UIManager::Instance.get();
    if (!screen) return;
    screen->hintsPopupSecondLine = SolverHelper::VerdictText(verdict);
    // Going back is one action of the player's undo allowance: offered only while one is left.
    const bool offer = verdict.kind == SolverHelper::HintVerdict::Kind::Unwinnable &&
                       verdict.undosToWinnable > 0 && screen->UndoActionCount >= SolverHelper::kRewindUndoCost;
    screen->hintsPopupUndoCount = offer ? verdict.undosToWinnable : 0;
    screen->hintsPopupUndoAction = nullptr;
    if (offer)
      screen->hintsPopupUndoAction = [helper] {
        if (SolverHelper* h = helper.get()) h->UndoToWinnable();
      };
    screen->OnOpenHintsPopup();
  });
  // Charged like the undo button: once, and not on the beginner levels where undos are free.
  hints.rewindStarted.AddListener(&ui, [](int) {
    UIManager* screen = UIManager::Instance.get();
    if (!screen) return;
    const GameplayManager* board = GameplayManager::Instance.get();
    if (!board || !board->CheckBeginnerPlayer())
      screen->UndoActionCount = std::max(0, screen->UndoActionCount - SolverHelper::kRewindUndoCost);
    screen->UpdateUndoAnim();
  });

  hints.isHintActive = [] {
    const UIManager* screen = UIManager::Instance.get();
    return screen && screen->IsHintActive();
  };
  hints.checkIfHintTutorial = [] {
    const TutorialManager* tutorial = TutorialManager::instance.get();
    return tutorial && tutorial->CheckIfHintTutorial();
  };
  hints.onFinishHintTutorial = [] {
    if (TutorialManager* tutorial = TutorialManager::instance.get()) tutorial->OnFinishHintTutorial();
  };
}

void WireTutorial(UIManager& ui, TutorialManager& tutorial) {
  tutorial.helperTutActive.AddListener(&ui, &UIManager::OnHelperTutActive);
  tutorial.helperHintTutActive.AddListener(&ui, &UIManager::OnHelperHintTutActive);
  tutorial.inGameTutDisabled.AddListener(&ui, &UIManager::DisableInGameTut);
  tutorial.hintButton = ui.GetHintObject();
}

void WireWinScreen(UIManager& ui, WinScreenStart& win) {
  ui.WinScreen = win.gameObject();
  win.rateDue.AddListener(&ui, &UIManager::OnOpenRatePopup);
  win.closed.AddListener(&ui, [] {
    if (UIManager* screen = UIManager::Instance.get()) screen->inGameButtonsDisabled = false;
  });
  win.nextLevelPressed.AddListener(&ui, &UIManager::LoadNextLevelAction);
  win.playAgainPressed.AddListener(&ui, &UIManager::RestartFiishedLevelAction);
}

void WireLoseStars(UIManager& ui, LoseStars& panel) {
  ui.loseStars = &panel;
  // The panel takes the stars manager's hook over from the game screen's route, so a lost star
  // reaches it once; it does so again on its first frame, which changes nothing.
  ui.loseStarHook = nullptr;
  if (StarsManager* stars = StarsManager::instance.get()) panel.ListenTo(*stars);
}

// Presses the button of this name when it is shown and takes presses; false when it is not there.
bool PressIfShown(const char* name) {
  engine::GameObject* go = engine::GameObject::Find(name);
  auto* button = go ? go->GetComponent<engine::Button>() : nullptr;
  if (!button || !button->IsInteractable()) return false;
  button->Press();
  return true;
}

}  // namespace

void PlayWiring::GuideAutoPlayer(AutoPlayer& player) {
  player.guide = [] {
    const TutorialManager* tutorial = TutorialManager::instance.get();
    return tutorial ? tutorial->ExpectedTube() : -1;
  };
  player.whileBlocked = [before = std::move(player.whileBlocked)] {
    if (before) before();
    // The hint tutorial locks every tube until the hint button is pressed.
    const TutorialManager* tutorial = TutorialManager::instance.get();
    if (tutorial && tutorial->IsHintTutShowing()) PressIfShown(UIManager::kHintButton);
  };
  player.whileLevelOver = [] {
    // The rate prompt can come over the win screen; a player closes it before going on.
    if (PressIfShown(RateUs::kCloseButtonName)) return;
    PressIfShown(WinScreenStart::kNextLevelButtonName);
  };
}

PlayWiring::Parts PlayWiring::Build(UIManager& ui) {
  Parts parts;
  // The tutorial's veil must be older than every ball: the board makes none before its first level.
  parts.tutorial = TutorialScripts::Build();
  WireTutorial(ui, *parts.tutorial);

  parts.hints = SolverHelper::Build();
  WireHints(ui, *parts.hints);

  parts.winScreen = WinScreenStart::Build();
  WireWinScreen(ui, *parts.winScreen);

  parts.loseStars = LoseStars::Build();
  WireLoseStars(ui, *parts.loseStars);

  parts.gems = GemsAnimation::Build();
  parts.gems->targetPosInGame = GemCounterTarget(ui.ingameGemsTxt.get());
  parts.gems->targetPosMenu = GemCounterTarget(ui.menuGemsTxt.get());

  // The desktop's keys press the screens' buttons.
  GameKeys::Build();
  return parts;
}
