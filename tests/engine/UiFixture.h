#pragma once
// An engine with a screen-space canvas and an event system, and small builders for UI elements, for
// the UI tests.
#include <gtest/gtest.h>

#include <string>

#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "tests/engine/SceneFixture.h"

struct UiFixture : SceneFixture {
  void SetUp() override {
    SceneFixture::SetUp();
    engine::Input::Install();
    engine::Text::SetMetrics(engine::TextMetrics::Monospace());
  }

  // A root canvas designed for 1080 x 1920, matching the width unless told otherwise.
  engine::Canvas* MakeCanvas(const std::string& name = "Canvas", int sortingOrder = 0, float match = 0) {
    engine::GameObject* go = engine::GameObject::CreateWith<engine::RectTransform>(name);
    auto* c = go->AddComponent<engine::Canvas>();
    c->sortingOrder = sortingOrder;
    c->matchWidthOrHeight = match;
    c->Refresh();
    return c;
  }
  engine::EventSystem* MakeEventSystem() {
    return engine::GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
  }
  // An element with point anchors at the parent's centre unless told otherwise.
  engine::RectTransform* MakeRect(const std::string& name, engine::Component* parent,
                                  engine::Vector2 position, engine::Vector2 size,
                                  engine::Vector2 anchor = {0.5f, 0.5f},
                                  engine::Vector2 pivot = {0.5f, 0.5f}) {
    engine::GameObject* go = engine::GameObject::CreateWith<engine::RectTransform>(name, parent->transform());
    auto* rt = static_cast<engine::RectTransform*>(go->transform());
    rt->SetLayout(anchor, anchor, pivot, position, size);
    return rt;
  }
  // A button with an image, counting its clicks into `clicks`.
  engine::Button* MakeButton(const std::string& name, engine::Component* parent, engine::Vector2 position,
                             engine::Vector2 size, int* clicks = nullptr) {
    engine::RectTransform* rt = MakeRect(name, parent, position, size);
    rt->gameObject()->AddComponent<engine::Image>();
    auto* b = rt->gameObject()->AddComponent<engine::Button>();
    if (clicks) b->onClick.AddListener([clicks] { ++*clicks; });
    return b;
  }

  // A finger (or the mouse) pressed and released at screen points, a frame for each step.
  void Tap(engine::Vector2 at, int finger = 0) {
    engine::Input::InjectTouch(finger, engine::TouchPhase::Began, at);
    Frame();
    engine::Input::InjectTouch(finger, engine::TouchPhase::Ended, at);
    Frame();
    Frame();
  }
  void Click(engine::Vector2 at) {
    engine::Input::InjectMouseMove(at);
    engine::Input::InjectMouseButton(0, true, at);
    Frame();
    engine::Input::InjectMouseButton(0, false, at);
    Frame();
  }
  void TouchDown(engine::Vector2 at, int finger = 0) {
    engine::Input::InjectTouch(finger, engine::TouchPhase::Began, at);
    Frame();
  }
  void TouchMove(engine::Vector2 at, int finger = 0) {
    engine::Input::InjectTouch(finger, engine::TouchPhase::Moved, at);
    Frame();
  }
  void TouchUp(engine::Vector2 at, int finger = 0) {
    engine::Input::InjectTouch(finger, engine::TouchPhase::Ended, at);
    Frame();
  }
};
