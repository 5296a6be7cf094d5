#pragma once
// Gems flying to a gem counter: the win screen sends five from each star earned for the first time.
// The gems live on a canvas of their own above the screens, so they are seen over the win screen on
// their way to the game screen's counter; positions, the scatter of ±30 and the arrival distance of
// 5 are in that canvas' units. Gem objects are pooled: 15 are made at the start, one more only when
// the pool is empty, and a gem that has arrived goes back to the pool.
//
// The game screen sets the two targets (its gem counters); until it does, nothing flies (and a line
// in the log says so).
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/InstanceSlot.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "engine/Vector3.h"

namespace engine {
class GameObject;
class Transform;
}  // namespace engine

class GemsAnimation : public engine::ComponentT<GemsAnimation> {
 public:
  static inline engine::InstanceSlot<GemsAnimation> instance;

  static constexpr const char* kTemplateName = "GemsAnimation";
  static constexpr const char* kGemName = "FlyingGem";
  // Above the win screen (26), below the popups (30).
  static constexpr int kSortingOrder = 27;
  static constexpr int kPoolSize = 15;
  // A gem this close to its target's x has arrived.
  static constexpr float kArrivalDistance = 5;
  // Each gem starts this far (whole units, both ends included) from the point it is sent from.
  static constexpr int kScatterMin = -30;
  static constexpr int kScatterMax = 29;

  // Builds the gem layer: a canvas of its own (or a layer filling `parent`) with the gem template.
  static GemsAnimation* Build(engine::Transform* parent = nullptr);
  // Makes Build the template kTemplateName, for the scene builders of scenes/.
  static void RegisterTemplate();

  // The template of one flying gem (kept hidden under the component's object).
  engine::Ref<engine::GameObject> gemItem;
  // Where gems fly: the gem counter of the start screen, and the one of the game screen.
  engine::Ref<engine::Transform> targetPosMenu;
  engine::Ref<engine::Transform> targetPosInGame;
  // Seconds between two gems of one lot.
  float waittime = 0.08f;
  // Idle gems, the top last.
  std::vector<engine::Ref<engine::GameObject>> gemsPool;
  // A gem's flight takes at most this long; it closes in faster and faster on the way.
  float moveTime = 3;

  // Flies `gemsAnimationCount` gems from `startPos` (a world position: screen pixels for the UI) to
  // the game's gem counter (`isInGame`) or the menu's, starting after `spawnAfterTime` seconds. The
  // target's position is read now.
  void SpawnGemsAnimation(engine::Vector3 startPos, bool isInGame, float spawnAfterTime,
                          int gemsAnimationCount);

  // A gem from the pool (a new copy when the pool is empty), inactive, under the component.
  engine::GameObject* TakeGem();
  // Puts a gem away: hidden and back on the pool.
  void ReturnGem(engine::GameObject* gem);
  // Starts the flight of a gem already placed (local position) toward `target` (local position);
  // a gem already within the arrival distance goes back to the pool at once.
  void Fly(engine::GameObject* gem, engine::Vector3 target);

  int gemsFlying() const;
  // Gem objects made so far (the pool's start included), and flights started.
  int gemsMade() const { return made_; }
  int gemsLaunched() const { return launched_; }

  void Awake() override;
  // A hidden gem layer stops its flights; their gems go back to the pool rather than hang in the air.
  void OnDisable() override;
  void OnDestroy() override;
  void RemapReferences(const engine::CloneMap& map) override;
  std::string TypeName() const override { return "GemsAnimation"; }
  void DumpSummary(nlohmann::json& out) const override;

 private:
  engine::Routine Spawn(engine::Vector3 start, engine::Vector3 target, float spawnAfterTime, int count);
  engine::Routine Flight(engine::Ref<engine::GameObject> gem, engine::Vector3 target);
  void Landed(engine::GameObject* gem);
  engine::GameObject* MakeGem();

  std::vector<engine::Ref<engine::GameObject>> flying_;
  int made_ = 0;
  int launched_ = 0;
};
