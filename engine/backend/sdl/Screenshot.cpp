/*
 * Draws the scene off screen and turns the result into PNG files. Prepare makes or reuses one
 * surface, software renderer and SceneRenderer for the current Screen size; Capture draws into
 * that surface and hands out a copy, and Save encodes the copy in memory before writing it. The
 * kept objects live in one static shared by all calls, with no locking, so calls must not overlap
 * between threads. Release drops them, and the next picture makes them again.
 */
#include "engine/backend/sdl/Screenshot.h"

#include <SDL_image.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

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

  // Order matters: the scene works with the renderer, and the renderer draws into the surface, so
  // each goes before what it depends on. Clearing the pointers makes a second call harmless and
  // tells Prepare that nothing is kept.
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
  // A surface of the right size stands for the whole set, because a failed renderer below frees
  // the surface as well. Going from 1920x1080 to 1280x720 rebuilds all three.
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
// An SDL stream that appends what is written to a byte vector.
bool EncodePng(SDL_Surface* surface, std::vector<unsigned char>& out) {
  // The stream is append-only: its state is just the pointer to the vector, which must outlive the
  // stream.
  SDL_RWops* rw = SDL_AllocRW();
  if (!rw) return false;
  rw->type = SDL_RWOPS_UNKNOWN;
  rw->hidden.unknown.data1 = &out;
  rw->size = [](SDL_RWops* ops) -> Sint64 {
    return Sint64(static_cast<std::vector<unsigned char>*>(ops->hidden.unknown.data1)->size());
  };
  // A seek moves nothing and reports the end, which is also the answer to a position query. This
  // holds only while the encoder writes front to back.
  rw->seek = [](SDL_RWops* ops, Sint64, int) -> Sint64 {
    return Sint64(static_cast<std::vector<unsigned char>*>(ops->hidden.unknown.data1)->size());
  };
  rw->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
  // SDL counts in objects, not bytes: 4 objects of 8 bytes append 32 bytes and return 4.
  rw->write = [](SDL_RWops* ops, const void* data, size_t size, size_t count) -> size_t {
    auto* bytes = static_cast<std::vector<unsigned char>*>(ops->hidden.unknown.data1);
    const auto* from = static_cast<const unsigned char*>(data);
    bytes->insert(bytes->end(), from, from + size * count);
    return count;
  };
  rw->close = [](SDL_RWops*) -> int { return 0; };  // freed below
  // The last argument 0 leaves the stream to us, so SDL_FreeRW below is its only release.
  const bool ok = IMG_SavePNG_RW(surface, rw, 0) == 0;
  SDL_FreeRW(rw);
  return ok && !out.empty();
}

// Writes the bytes and checks every step up to the close, where a full disk often shows first.
bool WriteWhole(const std::filesystem::path& file, const std::vector<unsigned char>& bytes,
                std::string* why) {
  std::FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) {
    *why = std::strerror(errno);
    return false;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() && std::fflush(f) == 0;
  // Saved before fclose, which may overwrite errno and hide why the write failed.
  const int error = errno;
  // Closed even after a failed write, so the handle is not leaked.
  const bool closed = std::fclose(f) == 0;
  if (written && closed) return true;
  *why = std::strerror(written ? errno : error);
  return false;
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
  // SDL may batch drawing commands; without the flush the surface could still hold older pixels
  // when it is copied.
  SDL_RenderFlush(k.renderer);
  return SDL_DuplicateSurface(k.surface);
}

bool Screenshot::Save(const std::filesystem::path& file) {
  SDL_Surface* s = Capture();
  if (!s) {
    Debug::LogError("the picture " + file.string() + " was not written");
    return false;
  }
  // Encoded in memory first: the image library does not check what its writes to the file return,
  // and a full disk would pass for a picture written.
  std::vector<unsigned char> png;
  const bool encoded = EncodePng(s, png);
  // Freed before the result is looked at, so both outcomes release the copy.
  SDL_FreeSurface(s);
  if (!encoded) {
    Debug::LogError("the picture " + file.string() + " could not be written (" + IMG_GetError() + ")");
    return false;
  }
  std::string why;
  if (!WriteWhole(file, png, &why)) {
    Debug::LogError("the picture " + file.string() + " could not be written (" + why + ")");
    return false;
  }
  Debug::Log("picture written: " + file.string());
  return true;
}

void Screenshot::RegisterScriptCommands() {
  using SC = ScriptCommands;
  SC::Register("screenshot", {"screenshot FILE: write a PNG picture of the frame now", 1, 1, nullptr,
                              [](const std::vector<std::string>& a, ScriptContext& c) {
                                if (!Save(a[0])) c.failed = true;
                              }});
  // Gives a message for the first bad argument, or nullopt when all pass: 1 and 8192 are accepted,
  // 0 and 8193 refused.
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
                                 // Dereferencing the parsed numbers relies on the check above
                                 // having accepted both arguments.
                                 Screen::SetResolution(*SC::ToInt(a[0]), *SC::ToInt(a[1]));
                               }});
}

}  // namespace engine
