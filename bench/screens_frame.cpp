// What the game screen costs on top of the board: one frame (update and draw, software renderer, no
// display) of the real scene "Stack" at 540x960 on a board of 14 tubes of capacity 5, once with the
// HUD shown and one popup open over it, once with the board alone (every canvas of the game screen
// hidden). The two are measured side by side in one run, in alternating blocks of frames so that
// the machine's drift touches both alike; the program prints the median and the worst frame of
// each and the ratio of the medians. The screens should add under 30% to the frame.
//
//   bench_screens_frame [FRAMES]   (FRAMES per configuration, 2000 unless given)
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchSetup.h"
#include "board/GameplayManager.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Resources.h"
#include "engine/SceneManager.h"
#include "engine/Screen.h"
#include "engine/backend/sdl/SceneRenderer.h"
#include "engine/backend/sdl/SdlRuntime.h"
#include "progress/GameSettings.h"
#include "scenes/StackScene.h"
#include "ui/UIManager.h"

namespace {

// Twelve tubes of five balls (twelve colours, shuffled by a fixed rule) and two empty ones.
std::string FourteenTubes() {
  std::vector<int> balls;
  for (int colour = 1; colour <= 12; ++colour)
    for (int k = 0; k < 5; ++k) balls.push_back(colour);
  for (size_t i = 0; i < balls.size(); ++i) std::swap(balls[i], balls[(i * 37 + 11) % balls.size()]);
  std::string line = "[";
  for (int t = 0; t < 12; ++t) {
    line += t ? ",[" : "[";
    for (int k = 0; k < 5; ++k) line += (k ? "," : "") + std::to_string(balls[size_t(t * 5 + k)]);
    line += "]";
  }
  return line + ",[0,0,0,0,0],[0,0,0,0,0]]";
}

struct Figures {
  double median = 0, worst = 0;
};
Figures Of(std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  return {ms[ms.size() / 2], ms.back()};
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::max(20, std::atoi(argv[1])) : 2000;
  BenchFreshInstall();
  if (!engine::SdlRuntime::EnsureFonts()) std::fprintf(stderr, "no fonts: labels measure without them\n");
  GameSettings::SelectedPathIndex(0);
  GameSettings::MaxLevel(40);  // past the beginner levels: the HUD as most of the game shows it
  GameSettings::CurrentLevel(40);
  std::vector<std::string> lines(40, FourteenTubes());
  std::string text;
  for (const auto& l : lines) text += l + "\n";
  engine::Resources::AddText("Levels", text);

  auto engine = std::make_unique<engine::Engine>();
  engine::Input::Install();
  engine::Screen::SetResolution(540, 960);
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 540, 960, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
  engine::SceneManager::ClearBuildList();
  engine::SceneManager::ResetLoaded();
  StackScene::Register();
  engine::SceneManager::LoadSceneAsync(StackScene::kName);
  engine->RunFrames(1);
  UIManager* ui = UIManager::Instance.get();
  GameplayManager* board = GameplayManager::Instance.get();
  if (!ui || !board) {
    std::fprintf(stderr, "the scene has no game screen or board\n");
    return 1;
  }
  // No app services here: the level is opened as the play button would.
  ui->LoadCurrentLevel(false);
  engine->RunSeconds(0.5);
  ui->OnOpenExtraTubePopup();
  std::printf("board: %zu tubes%s, screen %s, popup open: extra tube\n", board->stacks.size(),
              board->maskedTube ? " and the placeholder" : "", ui->ScreenShown().c_str());

  std::vector<engine::GameObject*> canvases;
  for (const char* name : {UIManager::kHudName, UIManager::kTutorialName, UIManager::kStartScreenName,
                           UIManager::kLevelsPageName, UIManager::kPopupsName})
    if (engine::GameObject* go = engine::GameObject::Find(name)) canvases.push_back(go);
  std::vector<bool> shownWithScreens;
  for (engine::GameObject* go : canvases) shownWithScreens.push_back(go->activeSelf());
  auto showScreens = [&](bool on) {
    for (size_t i = 0; i < canvases.size(); ++i) canvases[i]->SetActive(on && shownWithScreens[i]);
  };

  engine::SceneRenderer renderer(sdl);
  auto frame = [&] {
    const auto t0 = std::chrono::steady_clock::now();
    engine->Frame(1.0 / 60.0);
    renderer.Draw();
    SDL_RenderFlush(sdl);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  };
  // Warm: every picture of both configurations rasterised, every label laid out once.
  for (bool on : {true, false, true}) {
    showScreens(on);
    for (int i = 0; i < 30; ++i) frame();
  }

  std::vector<double> withScreens, boardAlone;
  constexpr int kBlock = 50;
  while (int(withScreens.size()) < frames) {
    showScreens(true);
    frame();  // the first frame after a switch lays out what came back; not counted
    for (int i = 0; i < kBlock; ++i) withScreens.push_back(frame());
    showScreens(false);
    frame();
    for (int i = 0; i < kBlock; ++i) boardAlone.push_back(frame());
  }
  const Figures with = Of(withScreens), alone = Of(boardAlone);
  std::printf("frames per configuration: %zu (540x960, software renderer, update + draw)\n", withScreens.size());
  std::printf("%-28s median %7.3f ms   worst %7.3f ms\n", "board alone", alone.median, alone.worst);
  std::printf("%-28s median %7.3f ms   worst %7.3f ms\n", "board + HUD + popup", with.median, with.worst);
  std::printf("the screens add %+.1f%% to the median frame (target: under 30%%)\n",
              (with.median / alone.median - 1) * 100);

  engine.reset();
  SDL_DestroyRenderer(sdl);
  SDL_FreeSurface(surface);
  return 0;
}
