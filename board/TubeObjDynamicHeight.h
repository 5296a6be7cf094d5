#pragma once
// A tube whose picture stretches to the height its capacity needs. It is the whole of the add-a-tube
// placeholder and the base of every playable tube (StackObject). The layout calls UpdateTubeHeight
// after placing the tube, which also records the rest pose the celebrations return to.
#include <cstdint>
#include <vector>

#include "board/TubeHeightMapping.h"
#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Vector3.h"

namespace engine {
class BoxCollider2D;
class SpriteRenderer;
}  // namespace engine

class TubeObjDynamicHeight : public engine::ComponentT<TubeObjDynamicHeight> {
 public:
  // Capacity in balls.
  int32_t limit = 0;
  // Template table from capacity to picture height.
  std::vector<TubeHeightMapping> tubeHeightMapping;
  // The main picture, drawn sliced. The template sets it; when it does not, the first sprite renderer
  // of the tube's own object is taken on Awake.
  engine::Ref<engine::SpriteRenderer> mainSpriteRenderer;
  // Rest pose recorded at the last height update (celebrations return to it).
  engine::Vector3 baseScale{1, 1, 1};
  engine::Vector3 basePosition;
  // Used by the celebrations: the squash amplitude of a beat and the balls' rest positions in a flip.
  engine::Vector3 extraScale;
  std::vector<engine::Vector3> basePositions;

  // The TubeHeight of the first row for this capacity; 0, with an error line, when there is none.
  float GetTubeHeight(int32_t limit) const;
  // Whether the height table has a row for this capacity.
  bool HasTubeHeight(int32_t limit) const;
  // Stretches the main picture to the capacity's height (width kept) and records the rest pose. A
  // capacity without a row keeps the current height.
  virtual void UpdateTubeHeight(int32_t limit);
  // The placeholder does not celebrate; StackObject overrides this.
  virtual void StopAnimation() {}

  // The height of the main picture as drawn now (0 without one).
  float MainPictureHeight() const;
  // The tube's hit area, the first 2D collider of its own object.
  engine::BoxCollider2D* HitArea() const;

  void Awake() override;
  void RemapReferences(const engine::CloneMap& map) override;
  std::string TypeName() const override { return "TubeObjDynamicHeight"; }
  void DumpSummary(nlohmann::json& out) const override;
};
