#pragma once
// One background layer of the levels map: a picture repeated down the map's whole length, which
// scrolls with the road at its own pace (the shorter the layer, the slower it moves), so two layers
// give the map depth. It lies at the top of its parent, the map's view.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "engine/Color.h"
#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Sprite.h"

namespace engine {
class Image;
class RectTransform;
}  // namespace engine

class MapBackground : public engine::ComponentT<MapBackground> {
 public:
  // Builds a layer named `name` under the map's view, repeating `sprite` (the layer's first tile
  // picture; SetSprite changes it).
  static MapBackground* Build(const std::string& name, engine::RectTransform* view,
                              std::shared_ptr<const engine::Sprite> sprite, float repeatFactor,
                              bool catchesPointer);

  // Height of the layer per page of road, in canvas units (set at build, divided once by how much
  // taller than 16:9 the view is, so a taller screen sees a proportionally longer layer).
  float repeatFactor = 0;
  // Vertical positions of the layer at the top and at the end of the scroll (canvas units).
  float start = 0;
  float end = 0;
  bool doneInit = false;

  void SetPagesCount(float pagesCount);
  // 0 at the top of the road, 1 at its end.
  void SetScroll(float scrollValue);
  // The picture of every tile, and their tint.
  void SetSprite(std::shared_ptr<const engine::Sprite> sprite, engine::Color color);

  float drawnHeight() const { return drawnHeight_; }
  int tileCount() const { return int(tiles_.size()); }

  void Start() override;
  void RemapReferences(const engine::CloneMap& map) override;
  std::string TypeName() const override { return "MapBackground"; }
  void DumpSummary(nlohmann::json& out) const override;

 private:
  void Init();
  float ViewHeight() const;
  float TileHeight() const;
  void LayTiles();

  std::shared_ptr<const engine::Sprite> sprite_;
  engine::Color color_ = engine::Color::white();
  bool catchesPointer_ = false;
  float pagesCount_ = 0;
  float drawnHeight_ = 0;
  float scroll_ = 0;
  std::vector<engine::Ref<engine::Image>> tiles_;
};
