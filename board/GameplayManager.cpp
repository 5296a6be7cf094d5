#include "board/GameplayManager.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "board/AutoPlayer.h"
#include "board/BallBehaviour.h"
#include "board/InputManager.h"
#include "board/StackObject.h"
#include "board/TubeObjDynamicHeight.h"
#include "engine/BoxCollider2D.h"
#include "engine/Camera.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Resources.h"
#include "engine/Script.h"
#include "engine/StateDump.h"
#include "engine/Templates.h"
#include "engine/Transform.h"
#include "progress/GameSettings.h"
#include "puzzle/Solver.h"
#include "ui/themes/AssetsManager.h"
#include "ui/themes/ThemesManager.h"

using engine::Ref;
using engine::Vector3;

namespace {

// These strings register, schedule and cancel the delayed calls, so the three uses have to share
// one constant: a name that differs would leave a call that cannot be cancelled.
const char* const kMaskedTubeMethod = "AddMaskedTubeToLevel";
const char* const kNextLevelMethod = "MoveToNextLevel";
const char* const kUndoMethod = "UndoBehaviour";

// Compares raw pointers, so a null item would match an empty reference in the list; callers test
// for null first.
template <class T>
bool Contains(const std::vector<Ref<T>>& list, const T* item) {
  return std::any_of(list.begin(), list.end(), [item](const Ref<T>& r) { return r.get() == item; });
}

// Balls a pour has not sent yet: still only in the target's list of balls to move.
int PendingBalls(const StackObject& tube) {
  // A ball that has been sent is in both lists and already counts in `balls`. With three balls to
  // move and one of them sent, the result is 2.
  int n = 0;
  for (const auto& b : tube.BallsToMove)
    if (b && !Contains(tube.balls, b.get())) ++n;
  return n;
}

}  // namespace

// ----------------------------------------------------------------------------------------------------
// Creation

void GameplayManager::Awake() {
  // A second manager fails the claim and registers nothing, so it cannot replace the hooks of the
  // one in charge. OnDestroy makes the matching test before it takes them down.
  if (!Instance.Claim(this)) return;
  selectedStack.reset();
  LoadLevels();
  // The settings bound the current and highest level by the length of the selected path.
  GameSettings::SetLevelCountProvider(*this, [this](int pathIndex) {
    // -1 says that there is no such path, as opposed to 0 for a path whose resource could not be
    // loaded. The list is read at call time, so a reload needs no new provider.
    if (pathIndex < 0 || pathIndex >= int(levelsMappingPaths.size())) return -1;
    return int(levelsMappingPaths[pathIndex].size());
  });
  // Pooled objects of a look that is no longer in use must not come back onto the board.
  ThemesManager::changed.AddListener(this, &GameplayManager::OnSkinSelected);
  AssetsManager::changed.AddListener(this, &GameplayManager::OnBackgroundShown);

  RegisterMethod(kMaskedTubeMethod, [this] { AddMaskedTubeToLevel(); });
  RegisterMethod(kNextLevelMethod, [this] { MoveToNextLevel(); });
  RegisterMethod(kUndoMethod, [this] { UndoBehaviour(); });
  // Looks the manager up at dump time instead of capturing `this`, and writes null when there is
  // none.
  engine::StateDump::Register("board", [] {
    GameplayManager* gm = Instance.get();
    return gm ? gm->DumpBoard() : nlohmann::json(nullptr);
  });
  // Announced last, so listeners find the levels loaded and the delayed calls registered.
  created.Invoke(*this);
}

void GameplayManager::Start() {
  if (Instance.get() != this) return;
  if (startsLevelsItself) LoadCurrentLevel(false);
}

void GameplayManager::OnDestroy() {
  // A duplicate that lost the claim must not remove the provider and the dump section of the
  // manager still in charge.
  if (Instance.get() != this) return;
  Instance.Release(this);
  GameSettings::ReleaseLevelCountProvider(*this);
  engine::StateDump::Unregister("board");
}

// ----------------------------------------------------------------------------------------------------
// Catalogue

void GameplayManager::LoadLevels() {
  // The position in this list is the path index used by the settings. A resource that fails to
  // load still adds an empty entry, which keeps the later paths at their own index.
  levelsMappingPaths = {};
  for (const char* name : kLevelResources) levelsMappingPaths.push_back(LoadLevelsPath(name));
}

std::vector<std::string> GameplayManager::LoadLevelsPath(const std::string& pathName) {
  engine::Debug::Log(pathName);
  // Forgetting the tubes of a board in play would leave them in the scene, outside the list and the
  // pool, and the next set-up would make new ones beside them.
  if (!stacks.empty() || maskedTube) ClearCurrentLevel();
  stacks = {};
  std::optional<std::string> text = engine::Resources::LoadText(pathName);
  if (!text) return {};  // the resources have said which one is missing
  return Level::SplitLevelLines(*text);
}

// ----------------------------------------------------------------------------------------------------
// Templates and pools

std::string GameplayManager::CurrentTubeTemplate() const {
  // Asked for afresh at each use, so a new skin applies to the next tube built. An empty name
  // means that there is no catalogue, and InstantiateParked reports it; the ball and placeholder
  // templates follow the same rule.
  AssetsManager* assets = AssetsManager::instance.get();
  return assets ? assets->GetCurrentTubePrefab() : std::string();
}

std::string GameplayManager::CurrentBallTemplate() const {
  AssetsManager* assets = AssetsManager::instance.get();
  return assets ? assets->GetCurrentBallPrefab() : std::string();
}

std::string GameplayManager::MaskedTubeTemplate() const {
  AssetsManager* assets = AssetsManager::instance.get();
  return assets ? assets->GetMaskedTubePrefab() : std::string();
}

engine::GameObject* GameplayManager::InstantiateParked(const std::string& templateName) {
  if (templateName.empty()) {
    engine::Debug::LogError("GameplayManager: no skin catalogue in the scene, so no template to build from");
    return nullptr;
  }
  engine::GameObject* go = engine::Templates::Instantiate(templateName);
  if (!go) return nullptr;
  // Taken while the object is new, because the layout later rescales tubes. try_emplace keeps the
  // first value, so the scale stored for a template does not change afterwards.
  templateScales_.try_emplace(templateName, go->transform()->localScale());
  // The pools ask MadeFrom which template an object came from. The key is a bare address, hence
  // the call to Forget ahead of each Destroy in this code.
  madeFrom_[go] = templateName;
  go->transform()->set_position(kParkingPosition);
  go->transform()->set_rotation(0);
  return go;
}

Vector3 GameplayManager::TemplateScale(const std::string& templateName) {
  if (auto it = templateScales_.find(templateName); it != templateScales_.end()) return it->second;
  // Never built yet: build one now, for the pool, and learn its scale from it.
  if (engine::GameObject* go = InstantiateParked(templateName)) {
    // The object built to learn the scale is not wasted: LoadCurrentLevel asks for the scales
    // before it takes its first tube and ball, and then gets these back from the pools.
    if (auto* tube = go->GetComponent<StackObject>()) {
      ReturnStackToPool(tube);
    } else if (auto* ball = go->GetComponent<BallBehaviour>()) {
      ReturnBallToPool(ball);
    } else {
      Forget(go);
      engine::Destroy(go);
    }
  }
  // Searched again because InstantiateParked may have added the entry. If nothing could be built,
  // unit scale is the fallback.
  auto it = templateScales_.find(templateName);
  return it != templateScales_.end() ? it->second : Vector3::one();
}

bool GameplayManager::MadeFrom(const engine::GameObject* go, const std::string& templateName) const {
  auto it = madeFrom_.find(go);
  // An object without an entry counts as made from another template, so the pools discard it
  // instead of reusing it.
  return it != madeFrom_.end() && it->second == templateName;
}

StackObject* GameplayManager::TakeStackFromPool() {
  const std::string current = CurrentTubeTemplate();
  // Each pass removes one entry, so the loop ends with a usable tube or an empty pool. The tube
  // returned is no longer pooled and still has its former name, scale and limit, which the caller
  // has to set.
  while (!StackObjectPool.empty()) {
    Ref<StackObject> top = StackObjectPool.back();
    StackObjectPool.pop_back();
    // An object already marked for destruction can still be reached through its reference; handing
    // it out would put a tube on the board that is about to vanish.
    if (!top || top->gameObject()->destroyPending()) continue;
    // A tube of the skin or background kind in use before a change (it was on the board when the
    // skin changed) gives way to a new one.
    if (MadeFrom(top->gameObject(), current)) return top.get();
    Forget(top->gameObject());
    engine::Destroy(top->gameObject());
  }
  engine::GameObject* go = InstantiateParked(current);
  StackObject* tube = go ? go->GetComponent<StackObject>() : nullptr;
  if (go && !tube) {
    engine::Debug::LogError("GameplayManager: the tube template has no StackObject");
    Forget(go);
    engine::Destroy(go);
  }
  return tube;
}

BallBehaviour* GameplayManager::TakeBallFromPool() {
  const std::string current = CurrentBallTemplate();
  // Works like TakeStackFromPool: entries that are gone are skipped, balls of another skin are
  // destroyed, and a new ball is built once the pool is empty.
  while (!BallBehaviourPool.empty()) {
    Ref<BallBehaviour> top = BallBehaviourPool.back();
    BallBehaviourPool.pop_back();
    if (!top || top->gameObject()->destroyPending()) continue;
    if (MadeFrom(top->gameObject(), current)) return top.get();
    Forget(top->gameObject());
    engine::Destroy(top->gameObject());
  }
  engine::GameObject* go = InstantiateParked(current);
  BallBehaviour* ball = go ? go->GetComponent<BallBehaviour>() : nullptr;
  if (go && !ball) {
    engine::Debug::LogError("GameplayManager: the ball template has no BallBehaviour");
    Forget(go);
    engine::Destroy(go);
  }
  return ball;
}

void GameplayManager::ReturnStackToPool(StackObject* stack) {
  stack->StopAnimation();
  // A pooled tube is moved to the parking position rather than switched off. ClearCurrentLevel
  // relies on this for balls as well, since it pools those that are still active.
  stack->transform()->set_position(kParkingPosition);
  stack->transform()->SetParent(nullptr);
  StackObjectPool.emplace_back(stack);
}

void GameplayManager::ReturnBallToPool(BallBehaviour* ball) {
  ball->transform()->set_position(kParkingPosition);
  // A flying ball keeps its state so that its landing still gets counted, and stops bobbing
  // afterwards. ClearCurrentLevel calls ResetProperties first and therefore takes the other
  // branch.
  if (ball->BallState == BallState::Moving) {
    ball->shouldStopHover = true;
  } else {
    ball->CurrentHoverSpeed = 0;
    ball->BallState = BallState::None;
  }
  ball->transform()->SetParent(nullptr);
  BallBehaviourPool.emplace_back(ball);
}

bool GameplayManager::InBallPool(const BallBehaviour* ball) const {
  return Contains(BallBehaviourPool, ball);
}

void GameplayManager::ClearBallsPool() {
  for (auto& ball : BallBehaviourPool)
    if (ball) {
      Forget(ball->gameObject());
      engine::Destroy(ball->gameObject());
    }
  BallBehaviourPool.clear();
}

void GameplayManager::ClearTubesPool() {
  for (auto& tube : StackObjectPool)
    if (tube) {
      Forget(tube->gameObject());
      engine::Destroy(tube->gameObject());
    }
  StackObjectPool.clear();
}

void GameplayManager::OnSkinSelected(Category category, int /*index*/) {
  // Tubes and balls on the board are left alone. They reach the pool with the board, and the take
  // methods then weed them out by template.
  if (category == Category::Tubes) ClearTubesPool();
  if (category == Category::Balls) ClearBallsPool();
}

void GameplayManager::OnBackgroundShown(const AssetsManager::BackgroundChange& change) {
  // Pooled tubes were made for the other kind of background; tubes made from now on must not reuse
  // them, or a light board would show night tubes (and the reverse) until the tube skin changed.
  if (change.darkThemeChanged) ClearTubesPool();
}

// ----------------------------------------------------------------------------------------------------
// Setting up and clearing the board

int GameplayManager::LevelCapacity() const {
  return CurrentLevel.LevelCapacity();
}

int GameplayManager::IndexOfStack(const StackObject* stack) const {
  // Gives -1 for a tube that is no longer on the board; SelectStack uses this to turn stale taps
  // away.
  for (size_t i = 0; i < stacks.size(); ++i)
    if (stacks[i].get() == stack) return int(i);
  return -1;
}

void GameplayManager::LoadCurrentLevel(bool showInertial) {
  // A win screen still due belongs to the board this set-up replaces.
  CancelInvoke(kNextLevelMethod);
  // Both flags are worked out before levelStarting, because StartOfLevel copies them into the
  // event.
  isHiddenLevel = CheckHiddenLevel();
  const int path = GameSettings::SelectedPathIndex();
  const int levelNumber = GameSettings::CurrentLevel();
  isPlayedMaxLevel = levelNumber == GameSettings::MaxLevel();
  levelStarting.Invoke(StartOfLevel());
  // The win switched input off, so a new board has to switch it on again.
  AllStackCollidersStatus(true);
  IsPlayedFirstMove = false;
  ClearCurrentLevel();

  const std::vector<std::string>* lines =
      path >= 0 && path < int(levelsMappingPaths.size()) ? &levelsMappingPaths[path] : nullptr;
  if (!lines || levelNumber < 1 || levelNumber > int(lines->size())) {
    engine::Debug::LogError("GameplayManager: path " + std::to_string(path) + " has no level " +
                            std::to_string(levelNumber) + "; the board stays empty");
    // An empty level gives a capacity and layout for a board without tubes. Returning here also
    // skips levelLoaded and levelReady, though levelStarting has already been sent.
    CurrentLevel = Level("");
    UpdateStacksPositionsAndScales();
    return;
  }
  CurrentLevel = Level((*lines)[levelNumber - 1]);

  const std::string tubeTemplate = CurrentTubeTemplate();
  const std::string ballTemplate = CurrentBallTemplate();
  // Read from the template and not from a pooled object, whose scale may come from the layout of
  // an earlier board.
  const Vector3 tubeScale = TemplateScale(tubeTemplate);
  const Vector3 ballScale = TemplateScale(ballTemplate);
  // A line with more balls than its tubes take (an edited level file) is said once: the first ball
  // too many is refused by its tube, which writes the line, and the rest are not tried.
  bool refusedOne = false;
  for (size_t i = 0; i < CurrentLevel.stackBalls.size(); ++i) {
    const stackBallsHeightMapp& line = CurrentLevel.stackBalls[i];
    StackObject* tube = TakeStackFromPool();
    if (!tube) break;  // no template to build from: the reason is in the log
    tube->gameObject()->name = "stack" + std::to_string(i);
    tube->transform()->set_localScale(tubeScale);
    tube->transform()->SetParent(transform());
    tube->UpdateTubeHeight(line.stackLimit);
    tube->Clear();
    tube->limit = line.stackLimit;
    // For a limit of 4 and a line of 6 balls, placed is 4 and count is 5 the first time, so the
    // fifth ball triggers the tube's message; later lines stop at 4. A negative limit is raised to
    // 0 first, since the cast to size_t would turn it into a huge number.
    const size_t placed = std::min(line.ballsMap.size(), size_t(std::max(line.stackLimit, 0)));
    const size_t count = line.ballsMap.size() > placed && !refusedOne ? placed + 1 : placed;
    refusedOne = refusedOne || count > placed;
    for (size_t j = 0; j < count; ++j) {
      BallBehaviour* ball = TakeBallFromPool();
      if (!ball) break;
      ball->transform()->set_localScale(ballScale);
      // The size before and after Push tells whether the tube took the ball.
      const size_t before = tube->balls.size();
      tube->Push(ball, line.ballsMap[j]);
      if (tube->balls.size() == before) {
        // The line holds more balls than the tube takes; the tube has said so, the ball goes back.
        ReturnBallToPool(ball);
        continue;
      }
      ball->transform()->set_localScale(ballScale);
      // Covers the balls below the top one: with four placed, indices 0 to 2 are hidden and 3
      // shows its colour.
      if (isHiddenLevel && j + 1 < placed) ball->IsHiddenBall();
      // Comes after Push, because the ball's present position becomes the centre of its bob.
      ball->PlayHoverAction();
    }
    stacks.emplace_back(tube);
    tube->gameObject()->SetActive(true);
  }
  UpdateStacksPositionsAndScales();
  timeLevelStarted = engine::Clock::Now();
  int ballCount = 0;
  for (const auto& tube : stacks)
    if (tube) ballCount += int(tube->balls.size());
  levelLoaded.Invoke(
      LevelLoaded{path, levelNumber, int(stacks.size()), ballCount, LevelCapacity(), isHiddenLevel});

  // A level that is due to ask for a rating does not also report an interstitial.
  if (showInertial && !CheckShowingRateUs()) interstitialDue.Invoke(levelNumber);
  if (CheckPlayAudioAd()) {
    // Remembered so that restarting the same level does not report the audio ad again.
    lastLvlPlayingAudioAd = levelNumber;
    audioAdDue.Invoke(levelNumber);
  }
  // A level for which the extra tube was already gained gets it back at once, on a restart too,
  // until a win resets the number to -1. Otherwise the placeholder follows after a delay, except
  // on levels 1 and 2 of the path titled "Challenge".
  if (levelNumber == lastAddedTubeLevel) {
    AddEmptyTubeToLevel();
  } else if (levelNumber > 2 || GameSettings::PathTitle() != "Challenge") {
    Invoke(kMaskedTubeMethod, kMaskedTubeDelay);
  }
  levelReady.Invoke(StartOfLevel());
}

GameplayManager::LevelStart GameplayManager::StartOfLevel() const {
  return LevelStart{GameSettings::SelectedPathIndex(), GameSettings::CurrentLevel(), isPlayedMaxLevel,
                    isHiddenLevel};
}

void GameplayManager::Restart() {
  // Clearing here lets the levelStarting listeners see an empty board; the clearing inside
  // LoadCurrentLevel then finds no tubes left.
  ClearCurrentLevel();
  LoadCurrentLevel(true);
  restarted.Invoke(LevelId{GameSettings::SelectedPathIndex(), GameSettings::CurrentLevel()});
}

void GameplayManager::ClearCurrentLevel() {
  // A placeholder still due would land on a board that is gone, and an undo still waiting for its
  // pour to end would act on the next board.
  CancelInvoke(kMaskedTubeMethod);
  CancelInvoke(kUndoMethod);
  DestroyMaskedTube();
  Solver::ClearBlackList();
  levelCompleted = false;

  // Lifted balls are destroyed rather than pooled. A list of lifted balls can still name balls that
  // have since gone back into a tube (an undo lifts from the target and pours elsewhere); those are
  // on the board and are pooled with their tube below.
  for (auto& tube : stacks) {
    if (!tube) continue;
    // Runs before the lists of balls are emptied, because a lifted ball has to be looked for in
    // all the tubes, not just in the one that lifted it.
    for (auto& ball : tube->SelectedBalls) {
      if (!ball) continue;
      bool inATube = false;
      for (auto& other : stacks)
        if (other && (Contains(other->balls, ball.get()) || Contains(other->BallsToMove, ball.get())))
          inATube = true;
      if (inATube) continue;
      ball->transform()->SetParent(nullptr);
      Forget(ball->gameObject());
      engine::Destroy(ball->gameObject());
    }
  }

  // Tubes go back to the pool at template scale, undoing the layout's scaling. Without tubes the
  // question is skipped, as it could build an object for nothing.
  const Vector3 tubeScale = stacks.empty() ? Vector3::one() : TemplateScale(CurrentTubeTemplate());
  for (auto& tube : stacks) {
    if (!tube) continue;
    // Balls of a pour not sent yet belong to no tube; they go back to the pool with the others.
    for (BallBehaviour* ball : tube->CancelPour()) {
      // Balls that have already joined the tube are left to the loop below, so they are not pooled
      // twice.
      if (!ball || Contains(tube->balls, ball)) continue;
      ball->ResetProperties();
      if (ball->gameObject()->activeSelf() && !InBallPool(ball)) ReturnBallToPool(ball);
    }
    tube->SelectedBalls.clear();
    tube->transform()->set_localScale(tubeScale);
    for (auto& ball : tube->balls) {
      if (!ball) continue;
      // Reset before pooling drops the flight and the tube reference. The InBallPool test matters
      // because a ball pooled twice would later be handed out for two slots.
      ball->ResetProperties();
      if (ball->gameObject()->activeSelf() && !InBallPool(ball.get())) ReturnBallToPool(ball.get());
    }
    tube->balls.clear();
    ReturnStackToPool(tube.get());
  }
  stacks.clear();
  LevelMovementActionMappings.clear();
  selectedStack.reset();
}

void GameplayManager::MoveToNextLevel() {
  // Uses the level saved by CheckWinState, since the current level in the settings has already
  // moved on.
  winScreenDue.Invoke(wonLevel_);
  ClearCurrentLevel();
  // Without the game screen the board goes on to the level the win has made current.
  if (startsLevelsItself) LoadCurrentLevel(true);
}

void GameplayManager::AllStackCollidersStatus(bool status) {
  // Acts on the input manager's active flag for the whole board; no single collider is changed
  // here. Without an input manager the call does nothing.
  if (InputManager* input = InputManager::instance.get()) input->set_isActive(status);
}

void GameplayManager::UpdateStacksPositionsAndScales() {
  // The placeholder is laid out as one more tube after the real ones. Adding or removing it
  // changes the count, and so the places of the others.
  const int count = int(stacks.size()) + (maskedTube ? 1 : 0);
  LevelTubesPositions = ::LevelTubesPositions(count, LevelCapacity());
  if (count == 0) return;
  const int path = GameSettings::SelectedPathIndex();
  const int levelNumber = GameSettings::CurrentLevel();
  const Vector3 templateScale = TemplateScale(CurrentTubeTemplate());
  for (int i = 0; i < count; ++i) {
    TubeObjDynamicHeight* tube =
        i < int(stacks.size()) ? static_cast<TubeObjDynamicHeight*>(stacks[i].get()) : maskedTube.get();
    if (!tube) continue;
    engine::Transform* t = tube->transform();
    t->set_localPosition(LevelTubesPositions.GetLocalPosition(i, path, levelNumber));
    // Derived from the template's scale and not from the tube's present one, so repeated layouts
    // do not shrink or enlarge a tube step by step.
    const Vector3 scale = LevelTubesPositions.GetLocalScale(templateScale, path, levelNumber);
    t->set_localScale(scale);
    const auto& tubes = CurrentLevel.stackBalls;
    // Tubes beyond the level's line take the first tube's limit: on a level of five tubes, index 5
    // uses tubes[0]. A level without tubes gives 0.
    const int limit = i < int(tubes.size()) ? tubes[i].stackLimit : (tubes.empty() ? 0 : tubes[0].stackLimit);
    // The qualified name picks the TubeObjDynamicHeight version, so real tubes and the placeholder
    // are sized by the same code.
    tube->TubeObjDynamicHeight::UpdateTubeHeight(limit);
    if (engine::BoxCollider2D* hit = tube->HitArea())
      hit->set_size(LevelTubesPositions.GetHitAreaSize(hit->size(), scale));
  }
}

// ----------------------------------------------------------------------------------------------------
// Questions for the screens

bool GameplayManager::CanDoAnyAction() const {
  // Empty references count as ready, and so does a board without tubes.
  return std::all_of(stacks.begin(), stacks.end(),
                     [](const Ref<StackObject>& s) { return !s || s->GetColliderStatus(); });
}

bool GameplayManager::IfDoingAnyMovement() const {
  // Tells whether the history holds a pour to undo, not whether a ball is in motion.
  return !LevelMovementActionMappings.empty();
}

bool GameplayManager::CheckBeginnerPlayer() const {
  const int n = GameSettings::CurrentLevel();
  return n >= 1 && n <= 10;
}

bool GameplayManager::CheckShowingRateUs() const {
  const int n = GameSettings::CurrentLevel();
  // Replaying a level below the highest one does not ask for a rating. On the highest, a
  // rate_us_shown_1 of 5 makes level 6 ask.
  if (GameSettings::PlayerRatedGame() || n != GameSettings::MaxLevel()) return false;
  return n == GameSettings::rate_us_shown_1 + 1 || n == GameSettings::rate_us_shown_2 + 1 ||
         n == GameSettings::rate_us_shown_3 + 1;
}

bool GameplayManager::CheckPlayAudioAd() const {
  const int n = GameSettings::CurrentLevel();
  if (n == lastLvlPlayingAudioAd) return false;
  return GameSettings::IsLevelOnSchedule(n, GameSettings::Odeeo_start_android,
                                         GameSettings::Odeeo_freq_android);
}

Vector3 GameplayManager::GetTubeSelectedBallPos(int tubeIndex) const {
  if (tubeIndex < 0 || tubeIndex >= int(stacks.size()) || !stacks[tubeIndex]) {
    engine::Debug::LogError("index out of range");
    // An index without a tube yields this fixed point instead of a failure, and the log names the
    // cause.
    return {100, 100, 100};
  }
  return stacks[tubeIndex]->LiftPoint();
}

// ----------------------------------------------------------------------------------------------------
// Moves

void GameplayManager::ResumeHover(StackObject* stack) {
  for (auto& ball : stack->balls)
    if (ball) ball->ResumeHover();
}

void GameplayManager::PutBackSelection(StackObject* stack, bool resumeHover) {
  auto& lifted = stack->SelectedBalls;
  if (!lifted.empty()) {
    // The first entry is the top ball, so the run is put back from its end: of three lifted balls,
    // index 2 goes in first and index 0 last, which restores their order.
    for (auto it = lifted.rbegin(); it != lifted.rend(); ++it)
      if (*it) stack->SetBallInStack(it->get(), (*it)->BallColor);
    // Needs the ball back in the tube's list, because the slot is found by searching that list.
    if (lifted.front()) lifted.front()->SetBallInIndexPosition();
    if (resumeHover) ResumeHover(stack);
  }
  lifted.clear();
  if (selectedStack.get() == stack) selectedStack.reset();
}

void GameplayManager::SelectStack(StackObject* stack) {
  if (levelCompleted || !stack) return;
  // Only tubes of this board take taps (a stale tap can name a tube that went back to the pool).
  const int tapped = IndexOfStack(stack);
  if (tapped < 0) return;
  tubeTapped.Invoke(tapped);
  // A listener may have changed the board (the tutorial ends a level, the screens clear it).
  if (levelCompleted || IndexOfStack(stack) < 0) return;

  StackObject* selected = selectedStack.get();
  // This test also guarantees that lifted.front() below has an element to return.
  if (selected && selected->SelectedBalls.empty()) {
    // A selection that lifted nothing is no selection.
    selectedStack.reset();
    selected = nullptr;
  }

  if (!selected) {
    // Lists of lifted balls can outlive their use, so they are emptied before a new lift;
    // otherwise a later step could act on balls that have moved on.
    for (auto& tube : stacks)
      if (tube) tube->SelectedBalls.clear();
    if (stack->Select()) selectedStack = stack;
    return;
  }

  if (stack == selected) {
    PutBackSelection(stack, true);
    return;
  }

  auto& lifted = selected->SelectedBalls;
  const BallBehaviour* top = lifted.front().get();
  // Room counts the balls a pour into the tube has still to send, so a tube is never overfilled.
  const int room = stack->limit - int(stack->balls.size()) - PendingBalls(*stack);
  if (!top || !stack->CanAdd(top->BallColor) || room <= 0) {
    // Another colour: the lifted run drops back into its slots and the tapped tube is selected.
    for (auto it = lifted.rbegin(); it != lifted.rend(); ++it)
      if (*it) selected->Push(it->get(), (*it)->BallColor);
    // Must be emptied before the recursive call, which then finds no selection and goes straight
    // to lifting from the tapped tube. Listeners of tubeTapped hear such a tap twice.
    lifted.clear();
    selectedStack.reset();
    SelectStack(stack);
    return;
  }

  // A pour.
  const int n = std::min(room, int(lifted.size()));
  // The top n balls fly and the rest go home in reverse order. With three lifted balls and a tube
  // of limit 4 holding two and awaiting one, room is 4 - 2 - 1 = 1: index 0 flies, then 2 and 1
  // return.
  std::vector<Ref<BallBehaviour>> run(lifted.begin(), lifted.begin() + n);
  for (int k = int(lifted.size()) - 1; k >= n; --k)
    if (lifted[k]) selected->SetBallInStack(lifted[k].get(), lifted[k]->BallColor);
  stack->PushBallsInStack(run, [this](bool status) { AllStackCollidersStatus(status); });
  // The count is stored because a pour can move fewer balls than were lifted, and an undo has to
  // take back exactly that many.
  LevelMovementActionMappings.emplace_back(Ref<StackObject>(selected), Ref<StackObject>(stack), n);
  ResumeHover(selected);
  ++MovingSteps;
  // Read before the flag is raised, so that pourStarted can report the first move of the board.
  const bool first = !IsPlayedFirstMove;
  IsPlayedFirstMove = true;
  // Follows the return of the balls left over, so the ball uncovered is the one now on top.
  selected->UnHideLastBall();
  selected->SelectedBalls.clear();
  selectedStack.reset();
  // Sent once selection, history and counters are settled, so a listener sees the finished move.
  pourStarted.Invoke(Pour{IndexOfStack(selected), IndexOfStack(stack), n, first});
}

void GameplayManager::OnPourLanded(const StackObject& tube, const StackObject* source, bool full) {
  pourLanded.Invoke(PourLanded{IndexOfStack(source), IndexOfStack(&tube), full});
}

void GameplayManager::CheckWinState() {
  // A second pour landing after the win must not win the level again.
  if (levelCompleted) return;
  const int capacity = LevelCapacity();
  for (auto& tube : stacks) {
    if (!tube) continue;
    const auto& balls = tube->balls;
    if (balls.empty()) continue;
    // A win needs each non-empty tube filled to the level's capacity with one colour. With
    // capacity 4, four red, four blue and two empty tubes win, while four red split two and two do
    // not.
    if (int(balls.size()) != capacity) return;
    const ::BallColor bottom = balls.front() ? balls.front()->BallColor : ::BallColor::None;
    for (auto& ball : balls)
      if (!ball || ball->BallColor != bottom) return;
  }

  // A whole full tube may still be lifted when the last pour lands; it goes back for the celebration.
  if (StackObject* selected = selectedStack.get()) PutBackSelection(selected, false);

  const int path = GameSettings::SelectedPathIndex();
  const int levelNumber = GameSettings::CurrentLevel();
  wonLevel_ = LevelId{path, levelNumber};
  // Sent before the settings advance, so listeners still read the won level as the current one.
  levelWon.Invoke(wonLevel_);
  AllStackCollidersStatus(false);
  if (levelNumber == lastAddedTubeLevel) lastAddedTubeLevel = -1;
  GameSettings::CurrentLevel(levelNumber + 1);
  // The level is read back instead of using levelNumber + 1, because the settings bound it by the
  // length of the path.
  levelAdvanced.Invoke(LevelId{path, GameSettings::CurrentLevel()});
  // Winning an old level again leaves the highest level as it was. The event goes out before the
  // new value is stored.
  if (GameSettings::MaxLevel() < GameSettings::CurrentLevel()) {
    highestLevelReached.Invoke(GameSettings::MaxLevel() + 1);
    GameSettings::MaxLevel(GameSettings::CurrentLevel());
  }
  for (auto& tube : stacks)
    if (tube && !tube->balls.empty()) tube->StartAnimation(true);
  // From here on taps, undos and further win checks return at once.
  levelCompleted = true;
  celebrationStarted.Invoke(wonLevel_);
  // The delay leaves time for the celebration; LoadCurrentLevel cancels the call if another board
  // is set up first.
  Invoke(kNextLevelMethod, kWinScreenDelay);
}

bool GameplayManager::CanDoUndo() const {
  if (LevelMovementActionMappings.empty()) return false;
  auto landing = [](const Ref<StackObject>& s) { return s && s->lockers > 0; };
  const LevelMovementActionMapping& newest = LevelMovementActionMappings.back();
  if (landing(newest.MoveFrom) || landing(newest.MoveTo)) return false;
  // The latest undo has left the history, but its balls may still be flying back, so its two tubes
  // are tested separately.
  if (lastUndo && (landing(lastUndo->MoveFrom) || landing(lastUndo->MoveTo))) return false;
  return true;
}

void GameplayManager::UndoBehaviour() {
  // Once the level is won the board is only waiting for the win screen.
  if (levelCompleted || LevelMovementActionMappings.empty()) return;
  const LevelMovementActionMapping& newest = LevelMovementActionMappings.back();
  StackObject* from = newest.MoveFrom.get();
  StackObject* to = newest.MoveTo.get();
  if (!from || !to) {
    // If a tube of the newest pour is gone, that entry is dropped and nothing moves; a further
    // undo then reaches the pour before it.
    LevelMovementActionMappings.pop_back();
    return;
  }
  InputManager* input = InputManager::instance.get();
  if ((input && input->isBusy()) || from->isBusy || to->isBusy) {
    // The entry stays in the history while waiting, and the retry reads the newest one again.
    Invoke(kUndoMethod, kUndoRetryDelay);
    return;
  }
  // Selecting the selected tube again puts its lifted balls down, so they are back in their tube
  // before Pop takes the run.
  if (StackObject* selected = selectedStack.get()) SelectStack(selected);
  // Copied before pop_back, which destroys the entry that `newest` refers to. The copy also serves
  // CanDoUndo while the balls fly back.
  lastUndo = LevelMovementActionMappings.back();
  LevelMovementActionMappings.pop_back();
  std::vector<Ref<BallBehaviour>> run = to->Pop(lastUndo->BallsCount);
  // Goes straight to the tube and not through SelectStack, so an undo adds no history entry and
  // leaves MovingSteps alone.
  from->PushBallsInStack(run, [this](bool status) { AllStackCollidersStatus(status); });
  // The run now flies back; the target no longer has anything lifted.
  to->SelectedBalls.clear();
  undone.Invoke(Pour{IndexOfStack(from), IndexOfStack(to), lastUndo->BallsCount, false});
}

// ----------------------------------------------------------------------------------------------------
// Extra tube and hidden level

void GameplayManager::DestroyMaskedTube() {
  if (TubeObjDynamicHeight* masked = maskedTube.get()) {
    Forget(masked->gameObject());
    masked->transform()->SetParent(nullptr);
    engine::Destroy(masked->gameObject());
  }
  // Emptied at once, so the next layout no longer counts the placeholder; the other tubes are not
  // laid out again here.
  maskedTube.reset();
}

void GameplayManager::AddMaskedTubeToLevel() {
  // Only one placeholder stands on a board, whatever was scheduled.
  DestroyMaskedTube();
  // Without a level there are no tubes to stand beside.
  if (CurrentLevel.stackBalls.empty()) return;
  engine::GameObject* go = InstantiateParked(MaskedTubeTemplate());
  if (!go) return;
  TubeObjDynamicHeight* masked = go->GetComponent<TubeObjDynamicHeight>();
  if (!masked) {
    engine::Debug::LogError("GameplayManager: the placeholder template has no TubeObjDynamicHeight");
    Forget(go);
    engine::Destroy(go);
    return;
  }
  go->transform()->SetParent(transform());
  masked->limit = LevelCapacity();
  // Stored before the layout, which places the placeholder through this reference.
  maskedTube = masked;
  go->SetActive(true);
  UpdateStacksPositionsAndScales();
}

void GameplayManager::AddEmptyTubeToLevel() {
  DestroyMaskedTube();
  // A placeholder still due would otherwise appear beside the tube that takes its place.
  CancelInvoke(kMaskedTubeMethod);
  if (CurrentLevel.stackBalls.empty()) {
    engine::Debug::LogWarning("GameplayManager: no level in play to add a tube to");
    return;
  }
  StackObject* tube = TakeStackFromPool();
  if (!tube) return;
  // Continues the numbering of LoadCurrentLevel: on a board of five tubes the new one is "stack5".
  tube->gameObject()->name = "stack" + std::to_string(stacks.size());
  tube->transform()->SetParent(transform());
  tube->Clear();
  tube->limit = LevelCapacity();
  tube->UpdateTubeHeight(tube->limit);
  // Joins the list before the layout, so that the count includes it and the older tubes make room.
  stacks.emplace_back(tube);
  tube->gameObject()->SetActive(true);
  UpdateStacksPositionsAndScales();
  tubeAdded.Invoke(TubeAdded{int(stacks.size()) - 1, tube->limit, GameSettings::CurrentLevel()});
}

bool GameplayManager::CheckHiddenLevel() const {
  if (!GameSettings::hidden_level_active_android) return false;
  return GameSettings::IsLevelOnSchedule(GameSettings::CurrentLevel(),
                                         GameSettings::hidden_level_start_android,
                                         GameSettings::hidden_level_freq_android);
}

// ----------------------------------------------------------------------------------------------------
// Script commands

void GameplayManager::RegisterScriptCommands() {
  engine::ScriptCommands::Register(
      "skin", {"skin balls|tubes|backgrounds N  (select skin item N as the shop does; a board in play is set "
               "up again)",
               2, 2,
               [](const std::vector<std::string>& args) -> std::optional<std::string> {
                 // This check turns down bad arguments with a message; the action after it uses
                 // the same two conversions without testing them.
                 const std::optional<Category> category = ThemesManager::ParseCategory(args[0]);
                 if (!category) return "skin: expected balls, tubes or backgrounds, got '" + args[0] + "'";
                 const std::optional<int> index = engine::ScriptCommands::ToInt(args[1]);
                 const int count = ThemesManager::ItemsCount(*category);
                 if (!index || *index < 0 || *index >= count)
                   return "skin: expected an item from 0 to " + std::to_string(count - 1) + ", got '" +
                          args[1] + "'";
                 return std::nullopt;
               },
               [](const std::vector<std::string>& args, engine::ScriptContext&) {
                 GameplayManager* gameplay = Instance.get();
                 const bool boardInPlay = gameplay && !gameplay->stacks.empty();
                 // Done before the skin changes: the board's tubes and balls go to the pools
                 // first, and the change then empties the pool of its kind.
                 if (boardInPlay) gameplay->ClearCurrentLevel();
                 ThemesManager::instance()->SetSelectedItem(*ThemesManager::ParseCategory(args[0]),
                                                            *engine::ScriptCommands::ToInt(args[1]));
                 if (boardInPlay) gameplay->LoadCurrentLevel(false);
               }});
}

// ----------------------------------------------------------------------------------------------------
// State dump

nlohmann::json GameplayManager::DumpBoard() const {
  using nlohmann::json;
  auto ballJson = [](const BallBehaviour* b) {
    json j;
    j["color"] = int(b->BallColor);
    j["covered"] = b->IsCovered();
    j["state"] = int(b->BallState);
    return j;
  };
  // A tube's hit area in screen pixels (x, y, width, height from the lower-left corner), the way the
  // screens section gives its buttons, so automation can click a tube where it stands.
  auto screenRect = [](const TubeObjDynamicHeight* s) -> json {
    const engine::Camera* camera = engine::Camera::main();
    const engine::BoxCollider2D* hit = s ? s->HitArea() : nullptr;
    if (!camera || !hit) return nullptr;
    const engine::Rect world = hit->bounds();
    const Vector3 a = camera->WorldToScreenPoint(Vector3(world.x, world.y, 0));
    const Vector3 b = camera->WorldToScreenPoint(Vector3(world.xMax(), world.yMax(), 0));
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
  };
  json out;
  out["path"] = GameSettings::SelectedPathIndex();
  out["level"] = GameSettings::CurrentLevel();
  out["levelCapacity"] = LevelCapacity();
  out["hiddenLevel"] = isHiddenLevel;
  json tubes = json::array();
  for (const auto& ref : stacks) {
    const StackObject* s = ref.get();
    if (!s) {
      tubes.push_back(nullptr);
      continue;
    }
    json t;
    t["name"] = s->gameObject()->name;
    t["capacity"] = s->limit;
    json balls = json::array();
    for (const auto& b : s->balls)
      if (b) balls.push_back(ballJson(b.get()));
    t["balls"] = balls;
    json lifted = json::array();
    for (const auto& b : s->SelectedBalls)
      if (b && !Contains(s->balls, b.get())) lifted.push_back(ballJson(b.get()));
    t["lifted"] = lifted;
    t["busy"] = s->isBusy;
    t["pouring"] = s->CanMoveBalls;
    t["landing"] = s->lockers;
    t["toSend"] = PendingBalls(*s);
    t["collider"] = s->GetColliderStatus();
    t["animationTimer"] = s->animationTimer;
    t["rect"] = screenRect(s);
    tubes.push_back(t);
  }
  out["tubes"] = tubes;
  out["selected"] = IndexOfStack(selectedStack.get());
  if (const TubeObjDynamicHeight* masked = maskedTube.get()) {
    Vector3 p = masked->transform()->localPosition();
    out["placeholder"] = {{"capacity", masked->limit}, {"x", p.x}, {"y", p.y}, {"rect", screenRect(masked)}};
  } else {
    out["placeholder"] = nullptr;
  }
  out["extraTube"] = stacks.size() > CurrentLevel.stackBalls.size();
  json history = json::array();
  for (const auto& m : LevelMovementActionMappings)
    history.push_back({IndexOfStack(m.MoveFrom.get()), IndexOfStack(m.MoveTo.get()), m.BallsCount});
  out["undo"] = history;
  if (lastUndo)
    out["lastUndo"] = {IndexOfStack(lastUndo->MoveFrom.get()), IndexOfStack(lastUndo->MoveTo.get()),
                       lastUndo->BallsCount};
  else
    out["lastUndo"] = nullptr;
  out["MovingSteps"] = MovingSteps;
  out["levelCompleted"] = levelCompleted;
  out["IsPlayedFirstMove"] = IsPlayedFirstMove;
  out["isPlayedMaxLevel"] = isPlayedMaxLevel;
  out["lastAddedTubeLevel"] = lastAddedTubeLevel;
  out["lastLvlPlayingAudioAd"] = lastLvlPlayingAudioAd;
  out["timeLevelStarted"] = engine::Clock::Format(timeLevelStarted);
  out["layout"] = LevelTubesPositions.ToJson();
  out["pools"] = {{"tubes", StackObjectPool.size()}, {"balls", BallBehaviourPool.size()}};
  out["inputActive"] = InputManager::instance ? InputManager::instance->_isActive : false;
  out["inputQueue"] = InputManager::instance ? InputManager::instance->inputStack.size() : 0;
  // Nothing in flight and no tap waiting: what a player clicking the next tube would find.
  out["idle"] = AutoPlayer::BoardIdle();
  return out;
}

void GameplayManager::DumpSummary(nlohmann::json& out) const {
  out["tubes"] = stacks.size();
  out["selected"] = IndexOfStack(selectedStack.get());
  out["MovingSteps"] = MovingSteps;
  out["levelCompleted"] = levelCompleted;
}
