// The win screen's two decorations: the shine turns at its speed with the fixed steps, and a twinkle
// fades out, rests a second, turns and fades back in, and starts again when its screen opens again.
#include <gtest/gtest.h>

#include "engine/GameObject.h"
#include "engine/SpriteRenderer.h"
#include "engine/ui/Image.h"
#include "tests/engine/UiFixture.h"
#include "ui/StarsBehaviour.h"
#include "ui/WinScreenBehaviour.h"

namespace {

class WinScreenDecorTest : public UiFixture {};

TEST_F(WinScreenDecorTest, TheShineTurnsAtItsSpeedWhileShown) {
  engine::Canvas* canvas = MakeCanvas();
  engine::RectTransform* rays = MakeRect("Shine", canvas, {0, 0}, {100, 100});
  auto* shine = rays->gameObject()->AddComponent<WinScreenBehaviour>();
  shine->RotationSpeed = 30;
  engine.RunSeconds(1.0, 0.02);  // fifty fixed steps
  EXPECT_NEAR(rays->localRotation(), 30, 0.7f);
  rays->gameObject()->SetActive(false);
  engine.RunSeconds(1.0, 0.02);
  EXPECT_NEAR(rays->localRotation(), 30, 0.7f);
  rays->gameObject()->SetActive(true);
  engine.RunSeconds(12.0, 0.02);  // 390 degrees in all, kept within one turn
  EXPECT_NEAR(rays->localRotation(), 30, 1.5f);
}

struct TwinkleCase {
  const char* name;
  bool onCanvas;  // a UI image, or a world sprite
};

TEST_F(WinScreenDecorTest, ATwinkleFadesOutRestsTurnsAndFadesBackIn) {
  for (const TwinkleCase c : {TwinkleCase{"UiImage", true}, TwinkleCase{"WorldSprite", false}}) {
    SCOPED_TRACE(c.name);
    engine::GameObject* go;
    if (c.onCanvas) {
      go = MakeRect("Twinkle", MakeCanvas(), {0, 0}, {50, 50})->gameObject();
      go->AddComponent<engine::Image>();
    } else {
      go = engine::GameObject::Create("Twinkle");
      go->AddComponent<engine::SpriteRenderer>();
    }
    auto* twinkle = go->AddComponent<StarsBehaviour>();
    twinkle->FlashSpeed = 2;  // half a second from shown to unseen
    twinkle->RotationAmount = 45;
    Frame();
    EXPECT_EQ(twinkle->target(), 0);
    engine.RunSeconds(0.25);
    EXPECT_NEAR(twinkle->alpha(), 0.5f, 0.05f);
    engine.RunSeconds(0.3);
    EXPECT_EQ(twinkle->alpha(), 0);
    EXPECT_EQ(twinkle->target(), 1);
    EXPECT_EQ(go->transform()->localRotation(), 0);  // resting unseen
    engine.RunSeconds(1.0);
    EXPECT_EQ(go->transform()->localRotation(), 45);
    EXPECT_GT(twinkle->alpha(), 0);
    engine.RunSeconds(0.6);
    EXPECT_LT(twinkle->alpha(), 1);  // back in, and fading out again at once
    EXPECT_EQ(twinkle->target(), 0);

    // Hidden with its screen and shown again, it twinkles on.
    go->SetActive(false);
    Frame();
    go->SetActive(true);
    const float before = twinkle->alpha();
    engine.RunSeconds(0.2);
    EXPECT_NE(twinkle->alpha(), before);
    engine::Destroy(go);
    Frame();
  }
}

}  // namespace
