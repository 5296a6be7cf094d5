#pragma once
// A fresh engine with the game's art loaded and a screen of a chosen size, for tests that draw the
// scene headless and read the picture back.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/Camera.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Screen.h"
#include "engine/Sprites.h"
#include "engine/backend/sdl/Screenshot.h"

struct Rgba {
  int r = 0, g = 0, b = 0, a = 0;
  int DistanceTo(const Rgba& o) const {
    return std::max({std::abs(r - o.r), std::abs(g - o.g), std::abs(b - o.b)});
  }
};

inline std::ostream& operator<<(std::ostream& os, const Rgba& c) {
  return os << "rgb(" << c.r << "," << c.g << "," << c.b << ")";
}

class PictureFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Debug::SetEcho(false);
    engine::Debug::ClearCaptured();
    engine_ = std::make_unique<engine::Engine>();
    engine::Sprites::Clear();
    ASSERT_TRUE(
        engine::Sprites::LoadManifest(std::string(BALLSORT_SOURCE_DIR) + "/assets/art/manifest.json"));
  }
  void TearDown() override {
    if (picture_) SDL_FreeSurface(picture_);
    engine::Screenshot::Release();
    engine_.reset();
    engine::Screen::Reset();
    engine::Sprites::Clear();
  }

  // A main camera looking at the origin over a plain background.
  engine::Camera* MakeCamera(float orthographicSize, engine::Color background) {
    engine::GameObject* go = engine::GameObject::Create("Main Camera");
    go->tag = "MainCamera";
    go->transform()->set_position({0, 0, -10});
    auto* cam = go->AddComponent<engine::Camera>();
    cam->set_orthographicSize(orthographicSize);
    cam->set_backgroundColor(background);
    return cam;
  }

  // Runs a frame so everything made is awake, then draws the picture.
  void Capture() {
    engine_->Frame(1.0 / 60.0);
    if (picture_) SDL_FreeSurface(picture_);
    SDL_Surface* s = engine::Screenshot::Capture();
    ASSERT_NE(s, nullptr);
    picture_ = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(s);
    ASSERT_NE(picture_, nullptr);
  }

  // The pixel at screen point (x, y), origin bottom-left as the engine counts.
  Rgba PixelAtScreen(float x, float y) const {
    int px = std::clamp(int(x), 0, picture_->w - 1);
    int py = std::clamp(picture_->h - 1 - int(y), 0, picture_->h - 1);
    const auto* row = static_cast<const uint8_t*>(picture_->pixels) + py * picture_->pitch;
    const uint8_t* p = row + px * 4;
    return {p[0], p[1], p[2], p[3]};
  }
  Rgba PixelAtWorld(const engine::Camera& cam, engine::Vector3 world) const {
    engine::Vector3 s = cam.WorldToScreenPoint(world);
    return PixelAtScreen(s.x, s.y);
  }
  static Rgba Of(engine::Color c) { return {c.R8(), c.G8(), c.B8(), c.A8()}; }

  static nlohmann::json Manifest() {
    std::ifstream in(std::string(BALLSORT_SOURCE_DIR) + "/assets/art/manifest.json");
    return nlohmann::json::parse(in);
  }

  std::unique_ptr<engine::Engine> engine_;
  SDL_Surface* picture_ = nullptr;
};
