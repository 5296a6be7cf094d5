/*
 * Prepares a canvas with a fixed random seed, under which tests place rectangles, pictures and
 * bare sprites by parent and offset.
 */
#pragma once
// An engine with a screen-space canvas for the decoration's tests, and small builders.
#include <memory>
#include <string>

#include "engine/GameObject.h"
#include "engine/Sprite.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "tests/engine/SceneFixture.h"

struct DecorFixture : SceneFixture {
  void SetUp() override {
    SceneFixture::SetUp();
    engine::Random::InitState(7);
    canvas = engine::GameObject::CreateWith<engine::RectTransform>("Canvas")->AddComponent<engine::Canvas>();
    canvas->Refresh();
  }
  engine::RectTransform* Rect(const std::string& name, engine::Transform* parent, engine::Vector2 at = {0, 0},
                              engine::Vector2 size = {10, 10}) {
    engine::GameObject* go = engine::GameObject::CreateWith<engine::RectTransform>(name, parent);
    // The cast holds because CreateWith made this object with a RectTransform as its transform.
    auto* rt = static_cast<engine::RectTransform*>(go->transform());
    // Everything is centred, so `at` is the offset from the parent's middle: {0, 100} lies 100
    // units above it.
    rt->SetLayout({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, at, size);
    return rt;
  }
  engine::Image* Picture(const std::string& name, engine::Transform* parent, engine::Vector2 at = {0, 0}) {
    return Rect(name, parent, at)->gameObject()->AddComponent<engine::Image>();
  }
  static std::shared_ptr<const engine::Sprite> MakeSprite(const std::string& name) {
    auto s = std::make_shared<engine::Sprite>();
    // Only the name is filled in, enough to tell sprites apart.
    s->name = name;
    return s;
  }
  engine::Transform* root() const { return canvas->transform(); }
  engine::Canvas* canvas = nullptr;
};
