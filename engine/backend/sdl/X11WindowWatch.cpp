#include "engine/backend/sdl/X11WindowWatch.h"

#ifdef BALLSORT_HAVE_X11
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#endif

namespace engine {

#ifdef BALLSORT_HAVE_X11
namespace {
// Xlib's error handler is a plain function, so what it needs lives here. One window is watched at a
// time, and Xlib calls the handler on the thread that made the failing call: the frame thread.
struct Watched {
  Display* display = nullptr;
  Window window = 0;
  bool gone = false;
  XErrorHandler previous = nullptr;
};

Watched& W() {
  static Watched w;
  return w;
}

int OnXError(Display* display, XErrorEvent* error) {
  Watched& w = W();
  const bool ours = display == w.display && w.window != 0 && error->resourceid == w.window;
  // Once the window is gone, whatever hung on it (its drawing surfaces) goes with it.
  const bool leftOver =
      display == w.display && w.gone &&
      (error->error_code == BadWindow || error->error_code == BadDrawable || error->error_code == BadPixmap);
  if (ours || leftOver) {
    w.gone = true;
    return 0;
  }
  return w.previous ? w.previous(display, error) : 0;
}
}  // namespace
#endif

X11WindowWatch::~X11WindowWatch() {
  Release();
}

void X11WindowWatch::Watch(SDL_Window* window) {
#ifdef BALLSORT_HAVE_X11
  Release();
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  Watched& w = W();
  w.display = info.info.x11.display;
  w.window = info.info.x11.window;
  w.gone = false;
  w.previous = XSetErrorHandler(OnXError);
  // The server's own events come through SDL only as window-manager events.
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
#else
  (void)window;
#endif
}

bool X11WindowWatch::Handle(const SDL_Event& event) {
#ifdef BALLSORT_HAVE_X11
  Watched& w = W();
  if (event.type != SDL_SYSWMEVENT || !w.display || !event.syswm.msg ||
      event.syswm.msg->subsystem != SDL_SYSWM_X11)
    return false;
  const XEvent& x = event.syswm.msg->msg.x11.event;
  if (x.type != DestroyNotify || x.xdestroywindow.window != w.window) return false;
  w.gone = true;
  return true;
#else
  (void)event;
  return false;
#endif
}

bool X11WindowWatch::gone() const {
#ifdef BALLSORT_HAVE_X11
  return W().gone;
#else
  return false;
#endif
}

void X11WindowWatch::Release() {
#ifdef BALLSORT_HAVE_X11
  Watched& w = W();
  if (!w.display) return;
  XSync(w.display, False);
  // Put back only what is ours to put back: a handler someone set since stays.
  if (XErrorHandler current = XSetErrorHandler(w.previous); current != OnXError) XSetErrorHandler(current);
  SDL_EventState(SDL_SYSWMEVENT, SDL_DISABLE);
  w = Watched{};
#endif
}

}  // namespace engine
