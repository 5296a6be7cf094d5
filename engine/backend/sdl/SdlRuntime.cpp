/*
 * Brings up SDL's core, text, video and audio on demand and keeps the outcome in one static State,
 * so that later calls answer from it. Fonts, video and audio go through EnsureCore first, and its
 * first call registers the exit handler that undoes what the State marks as running. Nothing here
 * takes a lock, so calls must not overlap between threads.
 */
#include "engine/backend/sdl/SdlRuntime.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>

#include <cstdlib>

#include "engine/Debug.h"

namespace engine {

namespace {
struct State {
  int core = 0;  // 0 not tried, 1 running, -1 failed
  int fonts = 0;
  int audio = 0;
  bool video = false;
  bool registered = false;
};

State& S() {
  static State s;
  return s;
}

// The libraries built on SDL close before the core they rest on. A part is closed only if its
// field says it started, so a start that failed and cleaned up after itself is not undone twice.
void ShutDown() {
  State& s = S();
  if (s.audio == 1) {
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  if (s.fonts == 1) TTF_Quit();
  if (s.video) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  if (s.core == 1) {
    IMG_Quit();
    SDL_Quit();
  }
  // Clearing the state lets a later call start afresh, while registered stays true so that atexit
  // is not given the handler again.
  s = State{};
  s.registered = true;
}

void RegisterShutDown() {
  if (!S().registered) {
    S().registered = true;
    std::atexit(ShutDown);
  }
}
}  // namespace

bool SdlRuntime::EnsureCore() {
  State& s = S();
  if (s.core != 0) return s.core == 1;
  RegisterShutDown();
  // Only the core: pictures are drawn into plain surfaces, which needs no display.
  if (SDL_Init(0) != 0) {
    Debug::LogError(std::string("SDL could not start: ") + SDL_GetError());
    s.core = -1;
    return false;
  }
  // Missing PNG support is only a warning: the core still counts as running.
  if ((IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG) == 0)
    Debug::LogWarning(std::string("SDL2_image has no PNG support: ") + IMG_GetError());
  s.core = 1;
  return true;
}

bool SdlRuntime::EnsureFonts() {
  State& s = S();
  if (s.fonts != 0) return s.fonts == 1;
  if (!EnsureCore()) return false;
  if (TTF_Init() != 0) {
    Debug::LogError(std::string("SDL2_ttf could not start, texts are not drawn: ") + TTF_GetError());
    s.fonts = -1;
    return false;
  }
  s.fonts = 1;
  return true;
}

// A failure of the video subsystem itself is not remembered, unlike one of the core, fonts or
// audio, so the next call tries again. The error pointer may be null.
bool SdlRuntime::EnsureVideo(std::string* error) {
  State& s = S();
  if (s.video) return true;
  if (!EnsureCore()) {
    if (error) *error = SDL_GetError();
    return false;
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    if (error) *error = SDL_GetError();
    return false;
  }
  // With no display SDL falls back to drivers that show nothing; a window there would be a game
  // nobody can see or close. They are used only when asked for by name.
  const char* driver = SDL_GetCurrentVideoDriver();
  const std::string name = driver ? driver : "";
  if ((name == "offscreen" || name == "dummy" || name == "evdev") && !SDL_getenv("SDL_VIDEODRIVER")) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    if (error)
      *error = "no display was found, and SDL's only other video driver here ('" + name + "') shows nothing";
    return false;
  }
  s.video = true;
  return true;
}

void SdlRuntime::StopVideo() {
  State& s = S();
  if (!s.video) return;
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  s.video = false;
}

bool SdlRuntime::EnsureAudio() {
  State& s = S();
  if (s.audio != 0) return s.audio == 1;
  if (!EnsureCore()) return false;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    Debug::LogWarning(std::string("no sound: the audio device could not start (") + SDL_GetError() + ")");
    s.audio = -1;
    return false;
  }
  Mix_Init(MIX_INIT_OGG);
  // A buffer of 1024 sample frames at 44100 per second holds about 23 ms of sound. On failure the
  // two earlier steps are undone here, because ShutDown skips audio that is not marked 1.
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    Debug::LogWarning(std::string("no sound: the audio device could not be opened (") + Mix_GetError() + ")");
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    s.audio = -1;
    return false;
  }
  s.audio = 1;
  return true;
}

bool SdlRuntime::videoStarted() {
  return S().video;
}
bool SdlRuntime::audioStarted() {
  return S().audio == 1;
}

}  // namespace engine
