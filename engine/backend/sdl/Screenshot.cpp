#include "engine/backend/sdl/Screenshot.h"

#include <SDL_image.h>

#include <memory>

#include "engine/Debug.h"
#include "engine/Screen.h"
#include "engine/Script.h"
#include "engine/backend/sdl/SceneRenderer.h"
#include "engine/backend/sdl/SdlRuntime.h"

namespace engine {

namespace {
struct Kept {
  SDL_Surface* surface = nullptr;
  SDL_Renderer* renderer = nullptr;
  std::unique_ptr<SceneRenderer> scene;

  void Free() {
    scene.reset();
    if (renderer) SDL_DestroyRenderer(renderer);
    if (surface) SDL_FreeSurface(surface);
    renderer = nullptr;
    surface = nullptr;
  }
};

Kept& K() {
  static Kept k;
  return k;
}

bool Prepare() {
  Kept& k = K();
  const int w = Screen::width(), h = Screen::height();
  if (k.surface && k.surface->w == w && k.surface->h == h) return true;
  k.Free();
  if (!SdlRuntime::EnsureCore()) return false;
  k.surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!k.surface) {
    Debug::LogError(std::string("no picture: a surface of ") + std::to_string(w) + "x" + std::to_string(h) +
                    " could not be made (" + SDL_GetError() + ")");
    return false;
  }
  k.renderer = SDL_CreateSoftwareRenderer(k.surface);
  if (!k.renderer) {
    Debug::LogError(std::string("no picture: the software renderer could not start (") + SDL_GetError() +
                    ")");
    k.Free();
    return false;
  }
  k.scene = std::make_unique<SceneRenderer>(k.renderer);
  return true;
}
}  // namespace

SceneRenderer* Screenshot::Renderer() {
  return Prepare() ? K().scene.get() : nullptr;
}

void Screenshot::Release() {
  K().Free();
}

SDL_Surface* Screenshot::Capture() {
  if (!Prepare()) return nullptr;
  Kept& k = K();
  k.scene->Draw();
  SDL_RenderFlush(k.renderer);
  return SDL_DuplicateSurface(k.surface);
}

bool Screenshot::Save(const std::filesystem::path& file) {
  SDL_Surface* s = Capture();
  if (!s) {
    Debug::LogError("the picture " + file.string() + " was not written");
    return false;
  }
  const bool ok = IMG_SavePNG(s, file.string().c_str()) == 0;
  SDL_FreeSurface(s);
  if (!ok) {
    Debug::LogError("the picture " + file.string() + " could not be written (" + IMG_GetError() + ")");
    return false;
  }
  Debug::Log("picture written: " + file.string());
  return true;
}

void Screenshot::RegisterScriptCommands() {
  using SC = ScriptCommands;
  SC::Register("screenshot", {"screenshot FILE: write a PNG picture of the frame now", 1, 1, nullptr,
                              [](const std::vector<std::string>& a, ScriptContext&) { Save(a[0]); }});
  auto size = [](const std::vector<std::string>& a) -> std::optional<std::string> {
    for (const std::string& s : a) {
      auto v = SC::ToInt(s);
      if (!v || *v < 1 || *v > 8192)
        return "a screen size is a whole number of pixels from 1 to 8192, not " + s;
    }
    return std::nullopt;
  };
  SC::Register("screen-size", {"screen-size W H: lay the game out for a screen of W x H pixels", 2, 2, size,
                               [](const std::vector<std::string>& a, ScriptContext&) {
                                 Screen::SetResolution(*SC::ToInt(a[0]), *SC::ToInt(a[1]));
                               }});
}

}  // namespace engine
