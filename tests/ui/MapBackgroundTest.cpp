// A background layer of the map: as long as its pages ask (never shorter than the view), tiled from
// the top, scrolling from top-aligned to bottom-aligned; on a view taller than 16:9 it is longer in
// proportion.
#include "ui/MapBackground.h"

#include <gtest/gtest.h>

#include "engine/Sprites.h"
#include "engine/ui/RectTransform.h"
#include "tests/engine/UiFixture.h"

namespace {

class MapBackgroundTest : public UiFixture {
 protected:
  MapBackground* Layer(float viewHeight, float repeat) {
    engine::Canvas* canvas = MakeCanvas();
    engine::RectTransform* view = MakeRect("View", canvas, {0, 0}, {1080, viewHeight});
    engine::Sprite tile;
    tile.name = "tile";
    tile.pixelSize = {1080, 1920};
    return MapBackground::Build("Layer", view, engine::Sprites::Register(tile), repeat, true);
  }
  static float Y(MapBackground* layer) {
    return static_cast<engine::RectTransform*>(layer->transform())->anchoredPosition().y;
  }
  void TearDown() override {
    engine::Sprites::Clear();
    UiFixture::TearDown();
  }
};

TEST_F(MapBackgroundTest, CoversItsPagesAndScrollsFromTopToBottom) {
  MapBackground* layer = Layer(1920, 3000);
  Frame();
  layer->SetPagesCount(2.5f);
  EXPECT_FLOAT_EQ(layer->drawnHeight(), 7500);
  EXPECT_EQ(layer->tileCount(), 4);  // 7500 / 1920 rounded up
  layer->SetScroll(0);
  EXPECT_FLOAT_EQ(Y(layer), 0);
  layer->SetScroll(1);
  EXPECT_FLOAT_EQ(Y(layer), 7500 - 1920);
  layer->SetScroll(0.5f);
  EXPECT_FLOAT_EQ(Y(layer), (7500 - 1920) / 2.0f);
  // A short path: the layer still covers the view and does not move.
  layer->SetPagesCount(0.1f);
  EXPECT_FLOAT_EQ(layer->drawnHeight(), 1920);
  layer->SetScroll(1);
  EXPECT_FLOAT_EQ(Y(layer), 0);
}

TEST_F(MapBackgroundTest, ATallerViewGetsALongerLayerOnce) {
  MapBackground* layer = Layer(2340, 3000);  // 19.5:9
  layer->SetPagesCount(1);
  EXPECT_NEAR(layer->repeatFactor, 3000 / (1080 * 1.7777778f / 2340), 0.5f);
  layer->SetPagesCount(1);  // set up once only
  EXPECT_NEAR(layer->drawnHeight(), 3000 * 2340 / 1920.0f, 0.5f);
}

}  // namespace
