#pragma once
// What the tests that drive the game in a real window share: a shell command's output, and finding
// the game's window on the test's X server with xdotool and reading its size.
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>

#include "tests/window/ChildProcess.h"

inline std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[256];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  return out;
}

// The window's size in pixels; 0 x 0 when it cannot be read (the window is gone).
inline void WindowGeometry(const std::string& window, int* width, int* height) {
  *width = *height = 0;
  std::istringstream g(Shell("xdotool getwindowgeometry --shell " + window + " 2>/dev/null"));
  for (std::string line; std::getline(g, line);) {
    if (line.rfind("WIDTH=", 0) == 0) *width = std::stoi(line.substr(6));
    if (line.rfind("HEIGHT=", 0) == 0) *height = std::stoi(line.substr(7));
  }
}

// The game's window, looked for once its log (`log`) says it draws, with its size; empty when none
// shows within 30 seconds. Making the renderer may replace the first window with another one, so an
// id is taken only when two looks a moment apart agree on it.
inline std::string FindGameWindow(const std::function<std::string()>& log, int* width, int* height) {
  std::string previous;
  for (int i = 0; i < 300; ++i) {
    Sleep(0.1);
    if (log().find("window: ") == std::string::npos) continue;
    std::istringstream ids(Shell("xdotool search --onlyvisible --name '^Ball Sort$' 2>/dev/null"));
    std::string id, last;
    while (ids >> id) last = id;
    if (!last.empty() && last == previous) {
      WindowGeometry(last, width, height);
      if (*width > 0) return last;
    }
    previous = last;
  }
  return {};
}
