#pragma once
// A fresh engine with quiet logging for the scene-level engine tests (drawing data, hit areas,
// input, animators, particles, audio).
#include <gtest/gtest.h>

#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/PlayerPrefs.h"
#include "engine/Random.h"
#include "engine/Screen.h"
#include "engine/Time.h"

struct SceneFixture : ::testing::Test {
  void SetUp() override {
    engine::Debug::SetEcho(false);
    engine::Debug::ClearCaptured();
    engine::PlayerPrefs::OpenInMemory();
    engine::Screen::Reset();
    engine::Input::Reset();
    engine::Time::timeScale = 1;
  }
  void TearDown() override {
    engine::Screen::Reset();
    engine::Time::timeScale = 1;
  }
  // One frame of `seconds` (a sixtieth by default).
  void Frame(double seconds = 1.0 / 60.0) { engine.Frame(seconds); }
  void Frames(int n, double seconds = 1.0 / 60.0) { engine.RunFrames(n, seconds); }

  engine::Engine engine;
};
