/*
 * Stretches one layer across the width of its parent view and fills it with stacked image tiles,
 * then slides the whole layer to follow the scroll. SetPagesCount drives the work: it scales
 * repeatFactor once through Init, derives the drawn height and scroll range, lays the tiles and
 * reapplies the stored scroll. SetScroll then only moves the layer between start and end, so it
 * has no visible effect until a page count has given it a range. SetSprite may come before or
 * after that, since the sprite and tint are kept for tiles made later.
 */
#include "ui/MapBackground.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

using engine::GameObject;
using engine::RectTransform;

namespace {
// The design's view, 1080 x 1920 canvas units.
constexpr float kDesignAspect = 1.7777778f;
}  // namespace

MapBackground* MapBackground::Build(const std::string& name, RectTransform* view,
                                    std::shared_ptr<const engine::Sprite> sprite, float repeatFactor,
                                    bool catchesPointer) {
  GameObject* go = GameObject::CreateWith<RectTransform>(name, view);
  auto* rt = static_cast<RectTransform*>(go->transform());
  rt->SetLayout({0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 0});
  auto* layer = go->AddComponent<MapBackground>();
  layer->sprite_ = std::move(sprite);
  layer->repeatFactor = repeatFactor;
  layer->catchesPointer_ = catchesPointer;
  return layer;
}

float MapBackground::ViewHeight() const {
  auto* rt = dynamic_cast<RectTransform*>(transform());
  auto* view = rt ? dynamic_cast<RectTransform*>(rt->parent()) : nullptr;
  return view ? view->rect().height : 1920.0f;
}

// Keeps the sprite's proportions at the layer's current width: a 540 x 960 sprite on a 1080-wide
// layer gives 1920. Without a usable sprite the tile takes the 16:9 shape.
float MapBackground::TileHeight() const {
  auto* rt = static_cast<RectTransform*>(transform());
  const float width = std::max(1.0f, rt->rect().width);
  if (!sprite_ || sprite_->pixelSize.x <= 0) return width * kDesignAspect;
  return width * sprite_->pixelSize.y / sprite_->pixelSize.x;
}

void MapBackground::Init() {
  // Both Start and SetPagesCount come here, in either order; a second pass would divide
  // repeatFactor again.
  if (doneInit) return;
  doneInit = true;
  auto* rt = static_cast<RectTransform*>(transform());
  auto* view = dynamic_cast<RectTransform*>(rt->parent());
  const float width = view ? view->rect().width : 1080.0f;
  // For a 1080 x 2400 view r is 1920 / 2400 = 0.8, so repeatFactor grows by a quarter.
  const float r = width * kDesignAspect / std::max(1.0f, ViewHeight());
  if (r > 0 && std::isfinite(r)) repeatFactor /= r;
}

void MapBackground::Start() {
  Init();
}

void MapBackground::SetPagesCount(float pagesCount) {
  Init();
  pagesCount_ = std::max(0.0f, pagesCount);
  const float view = ViewHeight();
  // The layer is at least as tall as the view, which keeps end from going negative and leaves a
  // short layer still.
  drawnHeight_ = std::max(view, repeatFactor * pagesCount_);
  auto* rt = static_cast<RectTransform*>(transform());
  rt->SetSizeWithCurrentAnchors(1, drawnHeight_);
  start = 0;
  end = drawnHeight_ - view;
  LayTiles();
  SetScroll(scroll_);
}

void MapBackground::SetScroll(float scrollValue) {
  scroll_ = scrollValue;
  auto* rt = static_cast<RectTransform*>(transform());
  // With the pivot at the top, a positive y lifts the layer: a 4800 layer in a 1920 view has end
  // 2880, so scroll 0.5 raises it by 1440. The value is not clamped here.
  rt->set_anchoredPosition({0, start + (end - start) * scrollValue});
}

void MapBackground::SetSprite(std::shared_ptr<const engine::Sprite> sprite, engine::Color color) {
  const bool resize = sprite != sprite_;
  sprite_ = std::move(sprite);
  color_ = color;
  // A different sprite may change the tile height and so the number of tiles; a new tint alone
  // needs no new layout.
  if (resize) {
    LayTiles();
    return;
  }
  for (auto& tile : tiles_)
    if (engine::Image* image = tile.get()) {
      image->sprite = sprite_;
      image->color = color_;
    }
}

void MapBackground::LayTiles() {
  auto* rt = static_cast<RectTransform*>(transform());
  const float tile = std::max(1.0f, TileHeight());
  // Rounded up so the tiles cover the full height: 4800 over 1920 tiles needs 3. Tiles are reused
  // between calls, and those beyond the need are switched off below instead of destroyed.
  const int needed = std::max(1, int(std::ceil(drawnHeight_ / tile)));
  while (int(tiles_.size()) < needed) {
    GameObject* go = GameObject::CreateWith<RectTransform>("Tile", rt);
    go->AddComponent<engine::Image>();
    tiles_.emplace_back(go->GetComponent<engine::Image>());
  }
  for (int i = 0; i < int(tiles_.size()); ++i) {
    engine::Image* image = tiles_[i].get();
    if (!image) continue;
    image->sprite = sprite_;
    image->color = color_;
    image->raycastTarget = catchesPointer_;
    auto* t = static_cast<RectTransform*>(image->transform());
    // Tiles hang from the top, the last one cut by nothing: it simply runs past the layer's end.
    t->SetLayout({0, 1}, {1, 1}, {0.5f, 1}, {0, -tile * float(i)}, {0, tile});
    image->gameObject()->SetActive(i < needed);
  }
}

void MapBackground::RemapReferences(const engine::CloneMap& map) {
  for (auto& t : tiles_) t.Remap(map);
}

void MapBackground::DumpSummary(nlohmann::json& out) const {
  out["pages"] = pagesCount_;
  out["height"] = drawnHeight_;
  out["tiles"] = tiles_.size();
  out["scroll"] = scroll_;
}
