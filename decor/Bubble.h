#pragma once
// A bubble rising over a menu screen from the height of `start` to that of `end`, between their x
// positions, wobbling to the left now and then; above `end` it starts again at the bottom with a new
// size, speed, faintness and picture. Positions are in the local space of the bubble's container.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Object.h"
#include "engine/Vector3.h"

namespace engine {
class Image;
class Sprite;
class Transform;
}  // namespace engine

class Bubble : public engine::ComponentT<Bubble> {
 public:
  engine::Ref<engine::Transform> start;
  engine::Ref<engine::Transform> end;
  // The pictures; the last one is never drawn by a restart (kept for the scene's pop picture).
  std::vector<std::shared_ptr<const engine::Sprite>> sprites;
  engine::Ref<engine::Transform> startScreenPosition;
  engine::Ref<engine::Transform> winScreenPosition;
  engine::Ref<engine::Transform> tutorialScreenPosition;
  float speed = 0;

  // Raised by Refresh: every bubble moves to the screen container now active.
  static inline engine::Event<> changeParent;
  static void Refresh();

  void Awake() override;
  void FixedUpdate() override;
  void RemapReferences(const engine::CloneMap& map) override;
  std::string TypeName() const override { return "Bubble"; }
  void DumpSummary(nlohmann::json& out) const override;

  void Restart();
  void ChangeParent();

 private:
  engine::Vector3 Local(const engine::Transform* t) const;
};
