#pragma once
// A small board built by hand for the tube, ball and touch-input tests: a camera, the gameplay
// manager (which starts no level by itself), the touch input, a sound manager with the two board
// effects, and tubes and balls made the way the scene makes them (a sliced picture, a hit area
// tagged "Stack", a lift point above the tube, a hidden-ball overlay on every ball).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "board/BallBehaviour.h"
#include "board/GameplayManager.h"
#include "board/InputManager.h"
#include "board/StackObject.h"
#include "engine/AudioClip.h"
#include "engine/AudioRecorder.h"
#include "engine/AudioSource.h"
#include "engine/BoxCollider2D.h"
#include "engine/Camera.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/PlayerPrefs.h"
#include "engine/Random.h"
#include "engine/Screen.h"
#include "engine/SpriteRenderer.h"
#include "engine/Sprites.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "platform/PlatformConfig.h"
#include "progress/GameSettings.h"
#include "progress/PlayerPrefsG.h"
#include "progress/SoundManager.h"
#include "puzzle/Level.h"
#include "tests/progress/ProgressFixture.h"

struct TubesFixture : ::testing::Test {
  // Where a tube's lift point stands above its origin (the mouth of the tube), and the picture height
  // of each capacity.
  static constexpr float kLiftHeight = 1.2f;
  static constexpr float kTubeWidth = 1.2f;

  void SetUp() override {
    ResetToFreshInstall();
    engine::Screen::Reset();
    engine::Input::Reset();
    engine::Input::Install();
    engine::Time::timeScale = 1;
    engine::Random::InitState(7);

    engine::Sprite tubeSprite;
    tubeSprite.name = "test-tube";
    tubeSprite.pixelSize = {120, 460};
    tubeSprite.pivot = {0.5f, 1.0f};  // the mouth of the tube is its origin
    tubeSprite.border = {20, 40, 20, 10};
    tube_ = engine::Sprites::Register(tubeSprite);
    engine::Sprite ballSprite;
    ballSprite.name = "test-ball";
    ballSprite.pixelSize = {90, 90};
    ball_ = engine::Sprites::Register(ballSprite);

    engine::GameObject* cam = engine::GameObject::Create("Main Camera");
    cam->tag = "MainCamera";
    cam->transform()->set_position({0, 0, -10});
    camera = cam->AddComponent<engine::Camera>();
    camera->set_orthographicSize(7);

    {
      engine::ConstructionScope scope;
      engine::GameObject* go = engine::GameObject::Create("GameplayManager");
      manager = go->AddComponent<GameplayManager>();
      manager->startsLevelsItself = false;
      engine::GameObject* in = engine::GameObject::Create("InputManager");
      input = in->AddComponent<InputManager>();
    }
    input->set_isActive(true);
  }

  void TearDown() override {
    engine::Input::Reset();
    engine::Screen::Reset();
    engine::Time::timeScale = 1;
    PlatformConfig::Clear();
    PlayerPrefsG::ForgetKeyMaterial();
  }

  // The sound manager with the pour and full-tube effects, so tests can count what was played.
  void AddSound() {
    move_ = std::make_shared<engine::AudioClip>("move", 0.1f);
    complete_ = std::make_shared<engine::AudioClip>("complete", 0.4f);
    engine::ConstructionScope scope;
    engine::GameObject* go = engine::GameObject::Create("SoundManager");
    go->AddComponent<engine::AudioSource>();
    go->AddComponent<engine::AudioSource>();
    SoundManager* sound = go->AddComponent<SoundManager>();
    sound->soundEffectAudios = {{SoundEffectName::Move, move_}, {SoundEffectName::CompleteTube, complete_}};
  }
  static int Plays(const std::string& clip) {
    engine::AudioRecorder* recorder = engine::AudioRecorder::Current();
    return recorder ? recorder->CountPlays(clip) : -1;
  }

  // The level whose first tube gives the board its capacity.
  void SetLevel(const std::string& line) { manager->CurrentLevel = Level(line); }

  BallBehaviour* MakeBall() {
    engine::ConstructionScope scope;
    engine::GameObject* go = engine::GameObject::Create("ball");
    go->transform()->set_position({1000, 1000, 1000});
    auto* picture = go->AddComponent<engine::SpriteRenderer>();
    picture->set_sprite(ball_);
    picture->set_sortingOrder(BallBehaviour::kRestSortingOrder);
    engine::GameObject* overlay = engine::GameObject::Create("hidden", go->transform());
    auto* cover = overlay->AddComponent<engine::SpriteRenderer>();
    cover->set_sprite(ball_);
    cover->set_sortingOrder(BallBehaviour::kRestSortingOrder + 1);
    cover->set_enabled(false);
    auto* ball = go->AddComponent<BallBehaviour>();
    ball->myRenderer = picture;
    ball->hideSprite = cover;
    return ball;
  }

  // A tube at a world position on the board, holding `colors` bottom first. `hidden` covers every
  // ball but the top one, as a hidden-ball level does.
  StackObject* AddTube(engine::Vector3 position, int limit, const std::vector<BallColor>& colors,
                       bool hidden = false) {
    StackObject* tube = nullptr;
    {
      engine::ConstructionScope scope;
      engine::GameObject* go =
          engine::GameObject::Create("stack" + std::to_string(manager->stacks.size()), manager->transform());
      go->tag = "Stack";
      auto* picture = go->AddComponent<engine::SpriteRenderer>();
      picture->set_sprite(tube_);
      picture->set_drawMode(engine::SpriteDrawMode::Sliced);
      auto* hitArea = go->AddComponent<engine::BoxCollider2D>();
      hitArea->set_size({kTubeWidth, 6.0f});
      hitArea->set_offset({0, -2.5f});
      engine::GameObject* lift = engine::GameObject::Create("lift", go->transform());
      lift->transform()->set_localPosition({0, kLiftHeight, 0});
      tube = go->AddComponent<StackObject>();
      tube->tubeHeightMapping = {{2, 2.6f}, {3, 3.6f}, {4, 4.6f}, {5, 5.6f}};
      tube->SelectedBallPosition = lift->transform();
      tube->mainSpriteRenderer = picture;
    }
    tube->transform()->set_position(position);
    tube->UpdateTubeHeight(limit);
    tube->Clear();
    tube->limit = limit;
    for (size_t j = 0; j < colors.size(); ++j) {
      BallBehaviour* ball = MakeBall();
      tube->Push(ball, colors[j]);
      if (hidden && j + 1 < colors.size()) ball->IsHiddenBall();
      ball->PlayHoverAction();
    }
    manager->stacks.emplace_back(tube);
    return tube;
  }

  static std::vector<BallColor> Colors(const StackObject* tube) {
    std::vector<BallColor> out;
    for (const auto& ball : tube->balls) out.push_back(ball ? ball->BallColor : BallColor::Count);
    return out;
  }
  static std::vector<bool> Covered(const StackObject* tube) {
    std::vector<bool> out;
    for (const auto& ball : tube->balls) out.push_back(ball && ball->IsCovered());
    return out;
  }

  // The screen point over the middle of a tube's hit area.
  engine::Vector2 ScreenPoint(const StackObject* tube) const {
    const engine::Rect area = tube->collider->bounds();
    return engine::Vector2(camera->WorldToScreenPoint({area.center().x, area.center().y, 0}));
  }
  engine::Vector2 ScreenPoint(engine::Vector3 world) const {
    return engine::Vector2(camera->WorldToScreenPoint(world));
  }

  void Press(const StackObject* tube, int finger = 1) {
    engine::Input::InjectTouch(finger, engine::TouchPhase::Began, ScreenPoint(tube));
  }
  void Release(const StackObject* tube, int finger = 1) {
    engine::Input::InjectTouch(finger, engine::TouchPhase::Ended, ScreenPoint(tube));
  }

  void Frame(double seconds = 1.0 / 60.0) { engine.Frame(seconds); }
  void Frames(int n, double seconds = 1.0 / 60.0) { engine.RunFrames(n, seconds); }
  // One frame holding exactly one fixed step.
  void Step() { engine.Frame(engine::Time::fixedDeltaTime); }
  // Frames until no tube is busy (at most `limit` frames); false when a pour never ended.
  bool SettlePours(int limit = 600) {
    for (int i = 0; i < limit; ++i) {
      bool busy = false;
      for (const auto& tube : manager->stacks)
        if (tube && (tube->isBusy || tube->CanMoveBalls || tube->lockers > 0)) busy = true;
      if (!busy && input->inputStack.empty()) return true;
      Frame();
    }
    return false;
  }

  engine::Engine engine;
  engine::Camera* camera = nullptr;
  GameplayManager* manager = nullptr;
  InputManager* input = nullptr;

 private:
  std::shared_ptr<const engine::Sprite> tube_, ball_;
  std::shared_ptr<engine::AudioClip> move_, complete_;
};
