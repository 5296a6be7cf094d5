// What the game screen costs on top of the board: one frame (update and draw, software renderer, no
// display) of the real scene "Stack" at 540x960 on a board of 14 tubes of capacity 5 (13 and the
// placeholder), with its balls bobbing as they do, once with the HUD shown and one popup open over
// it, once with the board alone (every canvas of the game screen hidden), and once with the HUD alone.
// They are measured side by side in one run, in alternating blocks of frames so that the machine's
// drift touches all alike; the program prints the median and the worst frame of each and the ratio
// of the medians. The screens should add under 30% to the frame.
//
// A fourth measure shows the frames while the popup moves (it grows and shrinks by a hair each
// frame, as while it opens): then its canvas cannot be kept as a picture and its stretched pieces
// change size, so it is drawn piece by piece.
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

// Eleven tubes of five balls (eleven colours, shuffled by a fixed rule) and two empty ones: with the
// add-a-tube placeholder, the catalogue's largest board of 14.
std::string FourteenTubes() {
  std::vector<int> balls;
  for (int colour = 1; colour <= 11; ++colour)
    for (int k = 0; k < 5; ++k) balls.push_back(colour);
  for (size_t i = 0; i < balls.size(); ++i) std::swap(balls[i], balls[(i * 37 + 11) % balls.size()]);
  std::string line = "[";
  for (int t = 0; t < 11; ++t) {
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
  GameSettings::IsPlayedHintsTut(true);  // the hint tutorial, with its veil over the board, is long past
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
  engine->RunFrames(2);  // built, then started (the start screen shows)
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
  engine->RunFrames(1);
  if (!ui || ui->ScreenShown() != "game" || board->stacks.empty()) {
    std::fprintf(stderr, "the level did not open\n");
    return 1;
  }
  std::printf("board: %zu tubes%s, screen %s, popup open: extra tube\n", board->stacks.size(),
              board->maskedTube ? " and the placeholder" : "", ui->ScreenShown().c_str());

  std::vector<engine::GameObject*> canvases;
  for (const char* name : {UIManager::kHudName, UIManager::kTutorialName, UIManager::kStartScreenName,
                           UIManager::kLevelsPageName, UIManager::kPopupsName})
    if (engine::GameObject* go = engine::GameObject::Find(name)) canvases.push_back(go);
  std::vector<bool> shownWithScreens;
  for (engine::GameObject* go : canvases) shownWithScreens.push_back(go->activeSelf());
  engine::GameObject* popupFrame = engine::GameObject::Find("ExtraTubePopupFrame");
  if (!popupFrame) {
    std::fprintf(stderr, "the extra tube popup has no frame\n");
    return 1;
  }
  // 0: the board alone; 1: with the HUD (the popups' canvas hidden); 2: with the HUD and the popup;
  // 3: the same with the popup moving.
  int shown = 0;
  auto show = [&](int config) {
    shown = config;
    for (size_t i = 0; i < canvases.size(); ++i) {
      const bool popups = canvases[i]->name == UIManager::kPopupsName;
      canvases[i]->SetActive(shownWithScreens[i] && (config >= 2 || (config == 1 && !popups)));
    }
    popupFrame->transform()->set_localScale({1, 1, 1});
  };
  int64_t moves = 0;

  engine::SceneRenderer renderer(sdl);
  struct Sample {
    double update = 0, draw = 0;
  };
  auto frame = [&] {
    if (shown == 3) {
      const float k = ++moves % 2 ? 0.995f : 1.0f;
      popupFrame->transform()->set_localScale({k, k, 1});
    }
    const auto t0 = std::chrono::steady_clock::now();
    engine->Frame(1.0 / 60.0);
    const auto t1 = std::chrono::steady_clock::now();
    renderer.Draw();
    SDL_RenderFlush(sdl);
    const auto t2 = std::chrono::steady_clock::now();
    return Sample{std::chrono::duration<double, std::milli>(t1 - t0).count(),
                  std::chrono::duration<double, std::milli>(t2 - t1).count()};
  };
  // Warm: every picture of each configuration rasterised, every label laid out once.
  for (int config : {3, 2, 1, 0, 2}) {
    show(config);
    for (int i = 0; i < 30; ++i) frame();
  }

  const char* const names[4] = {"board alone", "board + HUD", "board + HUD + popup", "  the popup moving"};
  std::vector<double> total[4], update[4], draw[4];
  constexpr int kBlock = 50;
  while (int(total[0].size()) < frames) {
    for (int config : {0, 1, 2, 3}) {
      show(config);
      frame();  // the first frame after a switch lays out what came back; not counted
      for (int i = 0; i < kBlock; ++i) {
        const Sample s = frame();
        total[config].push_back(s.update + s.draw);
        update[config].push_back(s.update);
        draw[config].push_back(s.draw);
      }
    }
  }
  std::printf("frames per configuration: %zu (540x960, software renderer)\n", total[0].size());
  std::printf("%-22s %22s %22s %22s\n", "", "frame: median / worst", "update: median / worst",
              "draw: median / worst");
  Figures medians[4];
  for (int c = 0; c < 4; ++c) {
    medians[c] = Of(total[c]);
    const Figures u = Of(update[c]), d = Of(draw[c]);
    std::printf("%-22s %10.3f / %6.3f ms %10.3f / %6.3f ms %10.3f / %6.3f ms\n", names[c], medians[c].median,
                medians[c].worst, u.median, u.worst, d.median, d.worst);
  }
  std::printf("the HUD and a popup add %+.1f%% to the median frame of the board alone (target: under 30%%); "
              "the HUD alone %+.1f%%\n",
              (medians[2].median / medians[0].median - 1) * 100, (medians[1].median / medians[0].median - 1) * 100);
  std::printf("while the popup moves: %+.1f%%\n", (medians[3].median / medians[0].median - 1) * 100);

  engine.reset();
  SDL_DestroyRenderer(sdl);
  SDL_FreeSurface(surface);
  return 0;
}
