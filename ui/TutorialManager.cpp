#include "ui/TutorialManager.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "board/BallBehaviour.h"
#include "board/GameplayManager.h"
#include "board/StackObject.h"
#include "board/TubeObjDynamicHeight.h"
#include "engine/BoxCollider2D.h"
#include "engine/Camera.h"
#include "engine/Color.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/SpriteRenderer.h"
#include "engine/Transform.h"
#include "engine/ui/RectTransform.h"
#include "progress/GameSettings.h"
#include "puzzle/ExactSolver.h"

using engine::GameObject;
using engine::SpriteRenderer;
using engine::Vector3;

namespace {

// The veil is far larger than any view of the board, so it covers every screen shape; its look is
// the dark panel of the screens, stretched and tinted down so the background still shows through.
constexpr const char* kOverlaySprite = "panel_dark";
constexpr const char* kHandSprite = "tutorial_hand";
constexpr float kOverlaySize = 60.0f;
const engine::Color kOverlayTint{0.16f, 0.17f, 0.22f, 0.8f};
// The glove is drawn one unit square; on the board it is about two tubes wide.
constexpr float kHandScale = 1.5f;

void SetHitArea(engine::BoxCollider2D* hit, bool enabled) {
  if (hit && hit->enabled() != enabled) hit->set_enabled(enabled);
}

}  // namespace

// --- life -------------------------------------------------------------------------------------------

void TutorialManager::Awake() {
  if (!instance.Claim(this)) return;
  // The board of each scene, as it comes, and the one already standing.
  GameplayManager::created.AddListener(this, [this](GameplayManager& board) { Listen(board); });
  if (GameplayManager* board = GameplayManager::Instance.get()) Listen(*board);
}

void TutorialManager::Listen(GameplayManager& board) {
  if (listenedBoard_.get() == &board) return;
  listenedBoard_ = &board;
  board.levelStarting.AddListener(this, [this](const GameplayManager::LevelStart&) { OnLevelStarting(); });
  board.levelReady.AddListener(this, [this](const GameplayManager::LevelStart&) { OnLevelReady(); });
  board.tubeTapped.AddListener(this, [this](int tube) {
    if (CheckIfTutorialLevel()) OnFinishStep(tube);
  });
  board.pourLanded.AddListener(this, [this](const GameplayManager::PourLanded&) { OnPourLanded(); });
  // An extra tube joining a locked board is locked with it.
  board.tubeAdded.AddListener(this, [this](const GameplayManager::TubeAdded&) {
    if (IsLevelTutRunning() || hintTutShowing_) ApplyTapLock();
  });
}

void TutorialManager::OnDestroy() {
  if (!(instance == this)) return;
  // A tutorial cut short by the scene going must not leave the board's tubes locked.
  Abandon(false);
  instance.Release(this);
}

void TutorialManager::LateUpdate() {
  if (!IsLevelTutRunning() && !hintTutShowing_) return;
  // The placeholder arrives after the set-up and the layout moves the tubes when it does; the game
  // screen lays the hint button out after the level is built.
  ApplyTapLock();
  if (hintTutShowing_ && hintButton && handCursor && !handCursor->activeSelf()) ShowHand(true);
  PlaceHand();
}

// --- board moments ----------------------------------------------------------------------------------

void TutorialManager::OnLevelStarting() {
  // The board about to be cleared goes back to the pools as the board left it: unlocked, at rest.
  Abandon(true);
}

void TutorialManager::OnLevelReady() {
  // A fresh board takes taps everywhere, even when its tubes were pooled locked (a board cleared
  // before the set-up announced itself, as a restart does).
  RestoreTaps();
  if (CheckIfTutorialLevel())
    StartLevelTut();
  else if (CheckIfHintTutorial())
    StartHintsTutorial();
}

void TutorialManager::OnPourLanded() {
  // Balls landing in the step's tube are drawn at rest by the board; they belong above the veil.
  if (StackObject* tube = Tube(ExpectedTube())) RaiseTube(*tube);
}

// --- questions --------------------------------------------------------------------------------------

bool TutorialManager::CheckIfTutorialLevel() const {
  if (GameSettings::SelectedPathIndex() != 0) return false;
  const int level = GameSettings::CurrentLevel();
  return std::any_of(tutorialMapping.begin(), tutorialMapping.end(),
                     [level](const TutorialLevelSteps& s) { return s.levelIndex == level; });
}

bool TutorialManager::CheckIfHintTutorial() const {
  return GameSettings::SelectedPathIndex() == 0 && !GameSettings::IsPlayedHintsTut() &&
         GameSettings::CurrentLevel() >= GameSettings::hintTutLvl;
}

bool TutorialManager::IsLevelTutRunning() const {
  return stepIndex >= 0 && stepIndex < int(currentLevelSteps.steps.size());
}

int TutorialManager::ExpectedTube() const {
  return IsLevelTutRunning() ? currentLevelSteps.steps[size_t(stepIndex)] : -1;
}

// --- level script -----------------------------------------------------------------------------------

void TutorialManager::StartLevelTut() {
  GameplayManager* board = GameplayManager::Instance.get();
  if (!board) return;
  const int level = GameSettings::CurrentLevel();
  auto script = std::find_if(tutorialMapping.begin(), tutorialMapping.end(),
                             [level](const TutorialLevelSteps& s) { return s.levelIndex == level; });
  if (script == tutorialMapping.end()) return;
  // A script that names a tube the board does not have would lock the player out of the level.
  const int tubes = int(board->stacks.size());
  for (int tube : script->steps) {
    if (tube < 0 || tube >= tubes) {
      engine::Debug::LogError("TutorialManager: the script of level " + std::to_string(level) +
                              " names tube " + std::to_string(tube) + " but the board has " +
                              std::to_string(tubes) + " tubes; the tutorial does not start");
      return;
    }
  }
  if (script->steps.empty()) return;
  // A script written for other level lines (a levels folder of the player's own) would walk the
  // player into a pour the board refuses, with every other tube locked: it must fit this board.
  if (std::string why; !ScriptFits(*board, script->steps, why)) {
    engine::Debug::LogError("TutorialManager: the script of level " + std::to_string(level) +
                            " does not fit the board (" + why + "); the tutorial does not start");
    return;
  }

  currentLevelSteps = *script;
  stepIndex = 0;
  ShowOverlays(true);
  ApplyTapLock();
  StackObject* tube = Tube(ExpectedTube());
  if (tube) RaiseTube(*tube);
  handAtTopBall_ = true;
  ShowHand(false);
  PlaceHand();
  helperTutActive.Invoke(true, TopBallSprite(tube));
}

bool TutorialManager::ScriptFits(const GameplayManager& board, const std::vector<int>& steps, std::string& why) {
  std::vector<ExactSolver::Tube> tubes;
  for (const auto& ref : board.stacks) {
    ExactSolver::Tube tube;
    if (const StackObject* stack = ref.get()) {
      tube.capacity = stack->limit;
      for (const auto& ball : stack->balls)
        if (ball) tube.balls.push_back(static_cast<int>(ball->BallColor));
    }
    tubes.push_back(std::move(tube));
  }
  if (steps.size() % 2 != 0) {
    why = "its last lift has no pour";
    return false;
  }
  for (size_t k = 0; k + 1 < steps.size(); k += 2) {
    if (ExactSolver::ApplyPour(tubes, steps[k], steps[k + 1]) == 0) {
      why = "the pour from tube " + std::to_string(steps[k]) + " into tube " + std::to_string(steps[k + 1]) +
            " is refused";
      return false;
    }
  }
  return true;
}

void TutorialManager::OnFinishStep(int stackIndex) {
  if (!IsLevelTutRunning()) return;
  const int expected = ExpectedTube();
  // Taps reach only the expected tube; a stray one is reported and taken as the expected one.
  if (stackIndex != expected) engine::Debug::LogError("failll");

  LowerAll();
  // The ball about to be lifted stays above the veil on its way to the lift point.
  if (stepIndex % 2 == 0)
    if (StackObject* tube = Tube(expected); tube && !tube->balls.empty())
      if (BallBehaviour* top = tube->balls.back().get()) RaiseBall(*top);
  ++stepIndex;
  handAtTopBall_ = false;

  if (!IsLevelTutRunning()) {
    FinishLevelTut();
    return;
  }
  StackObject* next = Tube(ExpectedTube());
  ApplyTapLock();
  if (next) RaiseTube(*next);
  PlaceHand();
  helperTutActive.Invoke(stepIndex % 2 == 0, TopBallSprite(next));
}

void TutorialManager::FinishLevelTut() {
  currentLevelSteps = {};
  stepIndex = 0;
  HideOverlays();
  LowerAll();
  RestoreTaps();
  HideHand();
  inGameTutDisabled.Invoke();
}

// --- hint tutorial ----------------------------------------------------------------------------------

void TutorialManager::StartHintsTutorial() {
  hintTutShowing_ = true;
  ShowOverlays(false);
  // Without the button's place the hand waits hidden; it comes as soon as the game screen gives it.
  if (hintButton) ShowHand(true);
  PlaceHand();
  ApplyTapLock();
  helperHintTutActive.Invoke();
}

void TutorialManager::OnFinishHintTutorial() {
  GameSettings::IsPlayedHintsTut(true);
  // Only what the hint tutorial itself put up comes down; a level script keeps its lock.
  if (!hintTutShowing_) return;
  hintTutShowing_ = false;
  if (!fadedBGs.empty())
    if (GameObject* last = fadedBGs.back().get()) last->SetActive(false);
  RestoreTaps();
  HideHand();
}

void TutorialManager::Abandon(bool tellScreen) {
  const bool showing = IsLevelTutRunning() || hintTutShowing_;
  currentLevelSteps = {};
  stepIndex = 0;
  hintTutShowing_ = false;
  LowerAll();
  if (showing) RestoreTaps();
  HideOverlays();
  HideHand();
  if (showing && tellScreen) inGameTutDisabled.Invoke();
}

// --- taps -------------------------------------------------------------------------------------------

void TutorialManager::ApplyTapLock() {
  GameplayManager* board = GameplayManager::Instance.get();
  if (!board) return;
  const int expected = ExpectedTube();
  for (size_t i = 0; i < board->stacks.size(); ++i)
    if (StackObject* tube = board->stacks[i].get()) SetHitArea(tube->collider.get(), int(i) == expected);
  if (TubeObjDynamicHeight* placeholder = board->maskedTube.get()) SetHitArea(placeholder->HitArea(), false);
}

void TutorialManager::RestoreTaps() {
  GameplayManager* board = GameplayManager::Instance.get();
  if (!board) return;
  for (const auto& ref : board->stacks)
    if (StackObject* tube = ref.get()) SetHitArea(tube->collider.get(), true);
  if (TubeObjDynamicHeight* placeholder = board->maskedTube.get()) SetHitArea(placeholder->HitArea(), true);
}

// --- drawing ----------------------------------------------------------------------------------------

void TutorialManager::ShowOverlays(bool all) {
  const engine::Camera* camera = engine::Camera::main();
  const Vector3 at = camera ? camera->transform()->position() : Vector3::zero();
  for (size_t i = 0; i < fadedBGs.size(); ++i) {
    GameObject* overlay = fadedBGs[i].get();
    if (!overlay || (!all && i + 1 < fadedBGs.size())) continue;
    overlay->transform()->set_position({at.x, at.y, 0});
    overlay->SetActive(true);
  }
}

void TutorialManager::HideOverlays() {
  for (const auto& ref : fadedBGs)
    if (GameObject* overlay = ref.get()) overlay->SetActive(false);
}

void TutorialManager::Raise(SpriteRenderer* picture, int restOrder) {
  if (!picture) return;
  auto known = std::find_if(raised_.begin(), raised_.end(),
                            [picture](const Raised& r) { return r.picture.get() == picture; });
  if (known == raised_.end())
    raised_.push_back({engine::Ref<SpriteRenderer>(picture), restOrder});
  else
    restOrder = known->restOrder;
  picture->set_sortingOrder(restOrder + kLiftOrders);
}

void TutorialManager::RaiseBall(BallBehaviour& ball) {
  // A ball in flight keeps the board's flying order; it is raised again once it lands.
  if (ball.BallState == ::BallState::Moving) return;
  Raise(BallPicture(ball), BallBehaviour::kRestSortingOrder);
  if (SpriteRenderer* cover = ball.hideSprite.get()) {
    auto known = std::find_if(raised_.begin(), raised_.end(),
                              [cover](const Raised& r) { return r.picture.get() == cover; });
    Raise(cover, known == raised_.end() ? cover->sortingOrder() : known->restOrder);
  }
}

void TutorialManager::RaiseTube(StackObject& tube) {
  for (SpriteRenderer* picture : {tube.mainSpriteRenderer.get(), tube.animationSpriteRenderer.get()}) {
    if (!picture) continue;
    auto known = std::find_if(raised_.begin(), raised_.end(),
                              [picture](const Raised& r) { return r.picture.get() == picture; });
    if (known == raised_.end()) Raise(picture, picture->sortingOrder());
  }
  for (const auto& ref : tube.balls)
    if (BallBehaviour* ball = ref.get()) RaiseBall(*ball);
}

void TutorialManager::LowerAll() {
  for (const Raised& r : raised_)
    if (SpriteRenderer* picture = r.picture.get();
        picture && picture->sortingOrder() == r.restOrder + kLiftOrders)
      picture->set_sortingOrder(r.restOrder);
  raised_.clear();
}

void TutorialManager::ShowHand(bool mirrored) {
  GameObject* hand = handCursor.get();
  if (!hand) return;
  // The hand is drawn pointing up and to the left; mirrored it points up and to the right.
  Vector3 scale = hand->transform()->localScale();
  scale.x = mirrored ? -std::abs(scale.x) : std::abs(scale.x);
  hand->transform()->set_localScale(scale);
  hand->SetActive(true);
}

void TutorialManager::HideHand() {
  if (GameObject* hand = handCursor.get()) hand->SetActive(false);
}

void TutorialManager::PlaceHand() {
  GameObject* hand = handCursor.get();
  if (!hand || !hand->activeSelf()) return;
  if (hintTutShowing_) {
    const engine::Transform* button = hintButton.get();
    const engine::Camera* camera = engine::Camera::main();
    if (!button || !camera) return;
    // The button stands on a screen-space canvas: its drawn rectangle's centre is in screen pixels
    // (its transform's position is its pivot, which need not be the middle).
    Vector3 screen = button->position();
    if (const auto* rect = dynamic_cast<const engine::RectTransform*>(button)) {
      const engine::Vector2 centre = rect->GetScreenRect().center();
      screen = {centre.x, centre.y, 0};
    }
    const float depth = -camera->transform()->position().z;
    Vector3 world = camera->ScreenToWorldPoint({screen.x, screen.y, depth});
    // The mirrored hand's fingertip is up and to the right of its middle: set below and to the left,
    // it touches the button's lower-left edge and leaves the icon and its count in view.
    hand->transform()->set_position({world.x - kHintHandGap, world.y - kHintHandGap, 0});
    return;
  }
  StackObject* tube = Tube(ExpectedTube());
  if (!tube) return;
  const Vector3 at = tube->transform()->position();
  Vector3 target = at + handOffsetPos;
  if (handAtTopBall_ && !tube->balls.empty())
    if (const BallBehaviour* top = tube->balls.back().get()) target.y = top->transform()->position().y;
  hand->transform()->set_position({target.x, target.y, 0});
}

// --- helpers ----------------------------------------------------------------------------------------

StackObject* TutorialManager::Tube(int index) const {
  const GameplayManager* board = GameplayManager::Instance.get();
  if (!board || index < 0 || index >= int(board->stacks.size())) return nullptr;
  return board->stacks[size_t(index)].get();
}

SpriteRenderer* TutorialManager::BallPicture(BallBehaviour& ball) {
  if (SpriteRenderer* picture = ball.myRenderer.get()) return picture;
  return ball.GetComponent<SpriteRenderer>();
}

std::shared_ptr<const engine::Sprite> TutorialManager::TopBallSprite(const StackObject* tube) {
  if (!tube || tube->balls.empty()) return nullptr;
  BallBehaviour* top = tube->balls.back().get();
  SpriteRenderer* picture = top ? BallPicture(*top) : nullptr;
  return picture ? picture->sprite() : nullptr;
}

// --- building ---------------------------------------------------------------------------------------

TutorialManager* TutorialManager::Build(engine::Transform* parent) {
  engine::ConstructionScope scope;  // Awake once every field below is set
  GameObject* root = GameObject::Create(kTemplateName, parent);
  auto* manager = root->AddComponent<TutorialManager>();

  GameObject* overlay = GameObject::Create(kOverlayName, root->transform());
  auto* veil = overlay->AddComponent<SpriteRenderer>();
  veil->set_sprite(kOverlaySprite);
  veil->set_drawMode(engine::SpriteDrawMode::Sliced);
  veil->set_size({kOverlaySize, kOverlaySize});
  veil->set_color(kOverlayTint);
  veil->set_sortingOrder(kOverlayOrder);
  overlay->SetActive(false);
  manager->fadedBGs.emplace_back(overlay);

  GameObject* hand = GameObject::Create(kHandName, root->transform());
  auto* picture = hand->AddComponent<SpriteRenderer>();
  picture->set_sprite(kHandSprite);
  picture->set_sortingOrder(kHandOrder);
  hand->transform()->set_localScale({kHandScale, kHandScale, 1});
  hand->SetActive(false);
  manager->handCursor = hand;
  return manager;
}

void TutorialManager::RemapReferences(const engine::CloneMap& map) {
  for (auto& overlay : fadedBGs) overlay.Remap(map);
  handCursor.Remap(map);
  hintButton.Remap(map);
  helperTutActive.Remap(map);
  helperHintTutActive.Remap(map);
  inGameTutDisabled.Remap(map);
  for (Raised& r : raised_) r.picture.Remap(map);
}

void TutorialManager::DumpSummary(nlohmann::json& out) const {
  out["levelTutorial"] = IsLevelTutRunning();
  out["scriptLevel"] = IsLevelTutRunning() ? currentLevelSteps.levelIndex : 0;
  out["stepIndex"] = stepIndex;
  out["steps"] = currentLevelSteps.steps.size();
  out["expectedTube"] = ExpectedTube();
  out["pickUp"] = IsLevelTutRunning() && stepIndex % 2 == 0;
  out["hintTutorial"] = hintTutShowing_;
  out["hintTutorialDue"] = CheckIfHintTutorial();
  int shown = 0;
  for (const auto& ref : fadedBGs)
    if (const GameObject* overlay = ref.get(); overlay && overlay->activeSelf()) ++shown;
  out["overlaysShown"] = shown;
  nlohmann::json hand = {{"shown", false}};
  if (const GameObject* h = handCursor.get()) {
    const Vector3 p = h->transform()->position();
    hand = {
        {"shown", h->activeSelf()}, {"x", p.x}, {"y", p.y}, {"mirrored", h->transform()->localScale().x < 0}};
  }
  out["hand"] = hand;
}
