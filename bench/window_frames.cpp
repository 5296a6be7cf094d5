// The game in a real window, as a player gets it: how long until the first picture, how long a frame
// is held up while pictures are made (at start and when the window grows to 1080x1920), and how much
// of a core an idle board costs. Runs each measurement in a child process of its own (a fresh start,
// its own CPU count), on the X server in DISPLAY or on a private Xvfb when there is none, and prints
// one line of figures per run:
//
//   bench_window_frames [--assets DIR] [--seconds N] [--runs N]
//
// Figures, in milliseconds from the start of main() unless said otherwise:
//   first      the first picture presented in the window
//   complete   the end of the last frame that changed a picture (every sprite drawn from its own
//              raster by then)
//   block      the longest the scene's drawing held a frame up, presenting left out: walking the
//              scene and queueing its drawing, and whatever is done there to make pictures
//              (rasterising, uploading)
//   present    the longest present (with the software renderer this is where the drawing is done)
//   frame      the longest frame of work (the loop's sleep left out)
//   resize     the same after the window is resized to 1080x1920 ("complete" counted from the resize)
//   idle       CPU share of one core (user + system, every thread) over N seconds of an idle board,
//              and the frames a second meanwhile, and how many of them were presented
// Lines: "software" asks the window for SDL's software renderer, "default" lets it choose as for a
// player; a cold cache is an empty picture cache folder, a warm one holds what the run before kept.
// Each figure is the median of the runs, with the worst run's after a slash.
#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/Profile.h"
#include "engine/Random.h"
#include "engine/Resources.h"
#include "engine/SceneManager.h"
#include "engine/backend/sdl/SceneRenderer.h"
#include "engine/backend/sdl/SpriteCache.h"
#include "engine/backend/sdl/WindowBackend.h"
#include "scenes/GameSetup.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace engine;
using Clock = std::chrono::steady_clock;

extern double g_presentMs;
extern long long g_presents;

namespace {

const Clock::time_point kStart = Clock::now();

double Ms(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(t - kStart).count();
}

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Pictures still being made off the frame thread, where the cache does that.
template <typename C>
int Pending(C& cache) {
  if constexpr (requires { cache.pending(); })
    return cache.pending();
  else
    return 0;
}
// Pictures that reached the frame: made, loaded or uploaded.
template <typename C>
long long Made(C& cache) {
  if constexpr (requires { cache.texturesMade(); })
    return cache.texturesMade();
  else
    return cache.rasterisations();
}

// The longest a frame spent on pictures on the frame thread, in ms, where the cache says.
template <typename C>
double PicturesMax(C& cache) {
  if constexpr (requires { cache.worstFrameSeconds(); })
    return cache.worstFrameSeconds() * 1000;
  else
    return -1;
}

template <typename C>
void ResetPictures(C& cache) {
  if constexpr (requires { cache.ResetWorstFrame(); }) cache.ResetWorstFrame();
}

struct FrameTimes {
  Clock::time_point frameStart, drawStart;
  double blockMax = 0, presentMax = 0, frameMax = 0;
  int frames = 0, over16 = 0;
  void Reset() { *this = FrameTimes{}; }
};

// The game as the program sets it up, on a profile of its own, in a window of 540x960.
struct Game {
  Engine engine;
  WindowBackend window;
  FrameTimes times;
  Clock::time_point firstPicture{};

  bool Open(const std::string& assets, const fs::path& profile, bool software) {
    Debug::SetEcho(false);
    engine.AddFrameHook(FramePhase::Input, [this] { times.frameStart = Clock::now(); });
    engine.AddFrameHook(FramePhase::Draw, [this] {
      times.drawStart = Clock::now();
      g_presentMs = 0;
    });
    WindowBackend::Options o;
    o.width = 540;
    o.height = 960;
    o.software = software;
    o.sound = false;
    std::string why;
    if (!window.Open(o, &why)) {
      std::cerr << "no window: " << why << '\n';
      return false;
    }
    engine.AddFrameHook(FramePhase::Draw, [this] {
      const auto now = Clock::now();
      if (firstPicture == Clock::time_point{}) firstPicture = now;
      const double draw = std::chrono::duration<double, std::milli>(now - times.drawStart).count();
      times.blockMax = std::max(times.blockMax, draw - g_presentMs);
      times.presentMax = std::max(times.presentMax, g_presentMs);
    });
    engine.AddFrameHook(FramePhase::EndOfFrame, [this] {
      const double frame = std::chrono::duration<double, std::milli>(Clock::now() - times.frameStart).count();
      times.frameMax = std::max(times.frameMax, frame);
      times.over16 += frame > 1000.0 / 60;
      ++times.frames;
    });
    Random::InitState(1);
    Profile::Open(profile);
    Resources::SetRoot(assets);
    GameSetup::RegisterScenes();
    SceneManager::LoadSceneAsync(GameSetup::FirstScene());
    return true;
  }

  // Runs frames until no picture has changed for a second of frames (or `limit` frames); the time of
  // the last frame that changed one.
  Clock::time_point Settle(int limit) {
    Clock::time_point last = Clock::now();
    long long made = -1;
    int quiet = 0;
    for (int i = 0; i < limit && quiet < 60; ++i) {
      window.RunFrames(1, 1.0 / 60);
      SceneRenderer* scene = window.scene();
      if (!scene) continue;
      const long long now = Made(scene->sprites());
      if (now != made || Pending(scene->sprites()) > 0 || SceneManager::GetActiveScene().name.empty()) {
        made = now;
        last = Clock::now();
        quiet = 0;
      } else {
        ++quiet;
      }
    }
    return last;
  }
};

int ChildStart(const std::string& assets, const fs::path& profile, bool software) {
  Game game;
  if (!game.Open(assets, profile, software)) return 1;
  const Clock::time_point complete = game.Settle(1200);
  const FrameTimes start = game.times;
  const double startPictures = PicturesMax(game.window.scene()->sprites());
  ResetPictures(game.window.scene()->sprites());
  game.times.Reset();
  const Clock::time_point resizeAt = Clock::now();
  SDL_SetWindowSize(game.window.window(), 1080, 1920);
  const Clock::time_point resized = game.Settle(1200);
  std::printf("%.1f %.1f %.1f %.1f %.1f %.1f %.1f %.1f %.1f %.1f %.1f %d\n", Ms(game.firstPicture),
              Ms(complete), start.blockMax, startPictures, start.presentMax, start.frameMax,
              std::chrono::duration<double, std::milli>(resized - resizeAt).count(), game.times.blockMax,
              PicturesMax(game.window.scene()->sprites()), game.times.presentMax, game.times.frameMax,
              game.times.over16);
  return 0;
}

int ChildIdle(const std::string& assets, const fs::path& profile, bool software, double seconds) {
  Game game;
  if (!game.Open(assets, profile, software)) return 1;
  // The player's loop from the start; the count begins once the board has come in and settled.
  constexpr double kSettle = 4;
  double cpu0 = 0;
  int frames0 = 0;
  long long presents0 = 0;
  Clock::time_point t0{};
  const Clock::time_point opened = Clock::now();
  game.engine.AddFrameHook(FramePhase::EndOfFrame, [&] {
    const Clock::time_point now = Clock::now();
    if (t0 == Clock::time_point{}) {
      if (std::chrono::duration<double>(now - opened).count() < kSettle) return;
      t0 = now;
      cpu0 = CpuSeconds();
      frames0 = game.times.frames;
      presents0 = g_presents;
    } else if (std::chrono::duration<double>(now - t0).count() >= seconds && !game.engine.quitRequested()) {
      const double wall = std::chrono::duration<double>(now - t0).count();
      std::printf("%.1f %.1f %.1f\n", 100 * (CpuSeconds() - cpu0) / wall,
                  (game.times.frames - frames0) / wall, double(g_presents - presents0) / wall);
      game.engine.Quit();
    }
  });
  game.window.Run();
  return 0;
}

// Runs a child and returns the figures it printed (empty when it failed).
std::vector<double> Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env,
                          const fs::path& out) {
  std::vector<std::string> envs(env);
  for (char** e = environ; *e; ++e) envs.emplace_back(*e);
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (auto& e : envs) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  const bool spawned = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data()) == 0;
  posix_spawn_file_actions_destroy(&fa);
  if (!spawned) return {};
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  std::vector<double> figures;
  std::ifstream in(out);
  for (double v; in >> v;) figures.push_back(v);
  return figures;
}

// Per figure, the median of the runs and the worst (largest, or smallest where more is better).
std::string Summary(const std::vector<std::vector<double>>& runs, size_t index, const char* format,
                    bool moreIsBetter = false) {
  std::vector<double> v;
  for (const auto& r : runs)
    if (index < r.size()) v.push_back(r[index]);
  if (v.empty()) return "-";
  std::sort(v.begin(), v.end());
  const double median = v[v.size() / 2], worst = moreIsBetter ? v.front() : v.back();
  char b[64];
  std::snprintf(b, sizeof b, format, median);
  std::string out = b;
  if (v.size() > 1) {
    std::snprintf(b, sizeof b, format, worst);
    out += std::string("/") + b;
  }
  return out;
}

// A private X server when there is no display; its pid, or 0 when DISPLAY was there.
pid_t EnsureDisplay(const fs::path& work) {
  if (std::getenv("DISPLAY")) return 0;
  const std::string file = (work / "display").string();
  std::vector<std::string> args{"Xvfb", "-displayfd",   "3",         "-screen",
                                "0",    "1200x2000x24", "-nolisten", "tcp"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 3, file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  if (posix_spawnp(&pid, "Xvfb", &fa, nullptr, argv.data(), environ) != 0) pid = 0;
  posix_spawn_file_actions_destroy(&fa);
  if (pid <= 0) {
    std::cerr << "there is no display and Xvfb cannot be started\n";
    return -1;
  }
  for (int i = 0; i < 100; ++i) {
    std::ifstream in(file);
    std::string n;
    if (in >> n) {
      setenv("DISPLAY", (":" + n).c_str(), 1);
      return pid;
    }
    usleep(100000);
  }
  std::cerr << "Xvfb did not start\n";
  if (pid > 0) kill(pid, SIGTERM);
  return -1;
}

}  // namespace

// Presents pass through here (this definition comes before SDL's own for the game's code linked into
// this program), so the time a frame spends presenting is known apart from the rest of its drawing.
double g_presentMs = 0;
long long g_presents = 0;
extern "C" void SDL_RenderPresent(SDL_Renderer* renderer) {
  ++g_presents;
  using Present = void (*)(SDL_Renderer*);
  static const Present real = reinterpret_cast<Present>(dlsym(RTLD_NEXT, "SDL_RenderPresent"));
  const auto t = Clock::now();
  real(renderer);
  g_presentMs += std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

int main(int argc, char** argv) {
  std::string assets = std::string(BALLSORT_SOURCE_DIR) + "/assets", child, profile;
  double seconds = 5;
  int runs = 3;
  bool software = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--assets" && i + 1 < argc)
      assets = argv[++i];
    else if (a == "--seconds" && i + 1 < argc)
      seconds = std::atof(argv[++i]);
    else if (a == "--runs" && i + 1 < argc)
      runs = std::max(1, std::atoi(argv[++i]));
    else if (a == "--child" && i + 1 < argc)
      child = argv[++i];
    else if (a == "--profile" && i + 1 < argc)
      profile = argv[++i];
    else if (a == "--software")
      software = true;
    else {
      std::cerr << "usage: bench_window_frames [--assets DIR] [--seconds N] [--runs N]\n";
      return 2;
    }
  }
  if (child == "start") return ChildStart(assets, profile, software);
  if (child == "idle") return ChildIdle(assets, profile, software, seconds);

  const fs::path work = fs::temp_directory_path() / ("bench-window-" + std::to_string(getpid()));
  fs::create_directories(work);
  const pid_t xvfb = EnsureDisplay(work);
  if (xvfb < 0) return 1;
  std::printf("window frames on display %s, %d run(s) each, median/worst; times in ms\n",
              std::getenv("DISPLAY"), runs);
  std::fflush(stdout);
  const std::string self = fs::canonical("/proc/self/exe").string();
  int failed = 0, profiles = 0;
  auto runChild = [&](const std::vector<std::string>& extra, const fs::path& cache) {
    std::vector<std::string> args{self, "--assets", assets, "--profile",
                                  (work / ("profile" + std::to_string(profiles++))).string()};
    args.insert(args.end(), extra.begin(), extra.end());
    const std::vector<std::string> env{"SDL_AUDIODRIVER=dummy", "BALLSORT_CACHE_DIR=" + cache.string(),
                                       "XDG_CACHE_HOME=" + cache.string()};
    std::vector<double> f = Spawn(args, env, work / "figures");
    failed |= f.empty();
    return f;
  };
  std::printf("%-22s %9s %9s %11s %11s %11s %11s | %9s %11s %11s %11s %11s %8s\n", "start", "first",
              "complete", "block", "(pictures)", "present", "frame", "resize", "block", "(pictures)",
              "present", "frame", "frames>16");
  for (bool soft : {true, false}) {
    for (bool warm : {false, true}) {
      std::vector<std::vector<double>> results;
      for (int r = 0; r < runs; ++r) {
        const fs::path cache = work / ("cache" + std::to_string(r) + (soft ? "s" : "d"));
        if (!warm) fs::remove_all(cache);
        std::vector<std::string> extra{"--child", "start"};
        if (soft) extra.push_back("--software");
        results.push_back(runChild(extra, cache));
      }
      const std::string name =
          std::string(soft ? "software" : "default") + (warm ? ", warm cache" : ", cold cache");
      std::printf("%-22s %9s %9s %11s %11s %11s %11s | %9s %11s %11s %11s %11s %8s\n", name.c_str(),
                  Summary(results, 0, "%.0f").c_str(), Summary(results, 1, "%.0f").c_str(),
                  Summary(results, 2, "%.1f").c_str(), Summary(results, 3, "%.1f").c_str(),
                  Summary(results, 4, "%.1f").c_str(), Summary(results, 5, "%.1f").c_str(),
                  Summary(results, 6, "%.0f").c_str(), Summary(results, 7, "%.1f").c_str(),
                  Summary(results, 8, "%.1f").c_str(), Summary(results, 9, "%.1f").c_str(),
                  Summary(results, 10, "%.1f").c_str(), Summary(results, 11, "%.0f").c_str());
      std::fflush(stdout);
    }
  }
  for (bool soft : {true, false}) {
    std::vector<std::vector<double>> results;
    for (int r = 0; r < runs; ++r) {
      std::vector<std::string> extra{"--child", "idle", "--seconds", std::to_string(seconds)};
      if (soft) extra.push_back("--software");
      results.push_back(runChild(extra, work / "cache-idle"));
    }
    std::printf("idle board, %-9s %s%% of a core, %s frames/s, %s presented/s\n",
                soft ? "software" : "default", Summary(results, 0, "%.1f").c_str(),
                Summary(results, 1, "%.0f", true).c_str(), Summary(results, 2, "%.1f").c_str());
    std::fflush(stdout);
  }
  if (xvfb > 0) {
    kill(xvfb, SIGTERM);
    waitpid(xvfb, nullptr, 0);
  }
  fs::remove_all(work);
  return failed ? 1 : 0;
}
