#pragma once
// The scene "Stack" with the tutorial placed in it as the scene builder places it, on a fresh
// install, and a record of what the tutorial tells the game screen.
#include <string>
#include <vector>

#include "board/StackObject.h"
#include "engine/BoxCollider2D.h"
#include "engine/GameObject.h"
#include "engine/SpriteRenderer.h"
#include "scenes/TutorialScripts.h"
#include "tests/board/StackSceneFixture.h"
#include "ui/TutorialManager.h"

class TutorialFixture : public StackSceneFixture {
 protected:
  // Opens the scene on `level` of `path` with the tutorial the scene builds; the board's first frame
  // sets the level up.
  void OpenWithTutorial(int path, int level, bool hintTutPlayed = false) {
    GameSettings::SelectedPathIndex(path);
    GameSettings::MaxLevel(level);
    GameSettings::CurrentLevel(level);
    GameSettings::IsPlayedHintsTut(hintTutPlayed);
    keepTutorial = true;
    BuildScene();
    ASSERT_NE(gm(), nullptr);
    tut_ = TutorialManager::instance.get();
    ASSERT_NE(tut_, nullptr);
    Listen();
    Frames(1);
    Seconds(0.2);
  }

  void Listen() {
    tut_->helperTutActive.AddListener(tut_,
                                      [this](bool select, std::shared_ptr<const engine::Sprite> sprite) {
                                        heard_.push_back(std::string(select ? "SelectBalls" : "MoveBalls") +
                                                         "(" + (sprite ? sprite->name : "-") + ")");
                                      });
    tut_->helperHintTutActive.AddListener(tut_, [this] { heard_.push_back("HintTut"); });
    tut_->inGameTutDisabled.AddListener(tut_, [this] { heard_.push_back("Disable"); });
  }
  std::vector<std::string> Heard() { return std::exchange(heard_, {}); }

  // Which tubes take taps, as '1' and '0' in board order.
  std::string Taps() const {
    std::string out;
    for (int i = 0; i < TubeCount(); ++i) out += Tube(i)->GetColliderStatus() ? '1' : '0';
    return out;
  }
  bool OverlayShown(size_t i = 0) const {
    const engine::GameObject* overlay = tut_->fadedBGs.at(i).get();
    return overlay && overlay->activeSelf();
  }
  bool HandShown() const { return tut_->handCursor && tut_->handCursor->activeSelf(); }
  engine::Vector3 HandPosition() const { return tut_->handCursor->transform()->position(); }
  int TubeOrder(int i) const { return Tube(i)->mainSpriteRenderer->sortingOrder(); }
  int BallOrder(int i, int k) const { return Tube(i)->balls.at(k)->myRenderer->sortingOrder(); }
  int TopBallOrder(int i) const { return BallOrder(i, int(Tube(i)->balls.size()) - 1); }

  TutorialManager* tut_ = nullptr;
  std::vector<std::string> heard_;
};
