// Frame times of the game scene while its outside requests hang or drip, against the same scene with
// no address set at all. The real web layer talks to the tests' HTTPS server on loopback; the remote
// configuration, the ad-identifier flag, the cross-promotion list, the region lookup and the analytics
// upload all point at an endpoint that never answers (or answers one byte at a time). Frames are paced
// at 60 a second as the window does, so the requests have real time to hang in. Budget: no frame over
// 50 ms.
//
// Usage: bench_services_frame [FRAMES]   (600 by default: ten seconds per run)
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchSetup.h"
#include "board/GameplayManager.h"
#include "engine/Clock.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/PlayerPrefs.h"
#include "engine/Random.h"
#include "engine/Resources.h"
#include "engine/SceneManager.h"
#include "engine/Time.h"
#include "platform/CurlWebRequests.h"
#include "platform/INotificationService.h"
#include "platform/PlatformConfig.h"
#include "platform/PlatformServices.h"
#include "platform/RecordingNotificationService.h"
#include "progress/GameSettings.h"
#include "progress/PlayerPrefsG.h"
#include "scenes/StackScene.h"
#include "services/AdsFlag.h"
#include "services/CrossPormotionAd.h"
#include "tests/platform/TestHttpsServer.h"

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

// Times are in milliseconds and cover the engine's Frame call alone, without the sleep that paces
// the loop.
struct Figures {
  double median = 0, p99 = 0, worst = 0;
  int over50 = 0;
  size_t requests = 0;  // asked of the server during the run
  size_t inFlightAtEnd = 0;
};

// Asks the server how many requests it has logged, through a web client of its own, so it works
// before and after a run, when no platform services are current. Any answer ends the wait, even a
// failed one; without a usable answer the result is 0.
size_t RequestsSoFar(const TestHttpsServer& server) {
  CurlWebRequests::Settings settings;
  settings.caFile = server.caFile();
  CurlWebRequests web(settings);
  size_t count = 0;
  bool done = false;
  web.Get(server.Url("/requests"), WebBodyKind::Text, [&](const WebResponse& r) {
    done = true;
    // Parsing with exceptions off turns a malformed body into a discarded value, which is_object()
    // rejects, leaving the count at 0.
    const json j = json::parse(r.body, nullptr, false);
    if (r.ok() && j.is_object()) count = j["paths"].size();
  });
  // 500 polls with 10 ms sleeps between them give the answer about five seconds before the wait is
  // abandoned.
  for (int i = 0; i < 500 && !done; ++i) {
    web.Poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return count;
}

// Plays level 1 once from a clean state and measures `frames` paced frames. The configuration has
// to be loaded before PlatformServices::FromConfig builds the services from it, and the static
// state is reset first so that one run's answers don't carry over into the next.
Figures RunScene(const std::string& settings, int frames, const std::filesystem::path& profile) {
  BenchFreshInstall();
  AdsFlag::ResetRunState();
  CrossPormotionAd::ResetRunState();
  PlatformConfig::Clear();
  // Empty settings leave the configuration cleared, which is the baseline run.
  if (!settings.empty()) PlatformConfig::LoadText(settings, "bench");
  engine::Time::Reset();
  std::error_code ec;
  std::filesystem::remove_all(profile, ec);
  std::filesystem::create_directories(profile, ec);

  Figures out;
  {
    auto engine = std::make_unique<engine::Engine>();
    engine::Input::Install();
    PlatformServices::Options options;
    options.profileFolder = profile;
    options.headless = true;
    std::shared_ptr<PlatformServices> services = PlatformServices::FromConfig(options);
    PlatformServices::SetCurrent(services);
    // The services are updated inside the frame, so whatever time they take on this thread counts
    // in the measured figure. Looking up the current services on each call makes the hook do
    // nothing once they are cleared.
    engine->AddFrameHook(engine::FramePhase::EndOfFrame, [] {
      if (PlatformServices* s = PlatformServices::Current()) s->Update(engine::Time::unscaledDeltaTime);
    });
    engine::SceneManager::ClearBuildList();
    engine::SceneManager::ResetLoaded();
    StackScene::Register();
    GameSettings::CurrentLevel(1);
    engine::SceneManager::LoadSceneAsync(StackScene::kName);
    // The scene loads asynchronously, so frames must run before the manager exists; 600 is the
    // most it waits.
    for (int i = 0; i < 600 && !GameplayManager::Instance; ++i) engine->Frame(1.0 / 60.0);
    engine->Frame(1.0 / 60.0);  // the level's own set-up
    CrossPormotionAd::Build(nullptr);

    std::vector<double> ms;
    ms.reserve(size_t(frames));
    // The first measured frame gets the nominal step; later ones get the real length of the frame
    // before, sleep included, so game time keeps up with the wall clock. After a 60 ms frame the
    // next step is 0.06.
    double last = 1.0 / 60.0;
    for (int i = 0; i < frames; ++i) {
      const auto start = Clock::now();
      engine->Frame(last);
      const auto end = Clock::now();
      ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
      // The deadline counts from this frame's start, so a late frame goes straight on to the next
      // and no burst of short frames follows to catch up.
      std::this_thread::sleep_until(start + std::chrono::microseconds(16667));
      last = std::chrono::duration<double>(Clock::now() - start).count();
    }
    std::sort(ms.begin(), ms.end());
    out.median = ms[ms.size() / 2];
    // With 600 frames this is index 594, leaving five slower ones; with 10 frames it is index 9,
    // the same as the worst.
    out.p99 = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    out.worst = ms.back();
    out.over50 = int(std::count_if(ms.begin(), ms.end(), [](double v) { return v > 50; }));
    // Has to be read while the services still exist, before the teardown below.
    out.inFlightAtEnd = services->web().InFlight();
    PlatformServices::SetCurrent(nullptr);
    services.reset();
    engine.reset();
  }
  INotificationService::SetCurrent(nullptr);
  PlatformConfig::Clear();
  return out;
}

// Builds the settings for one kind of bad answer: `get` serves both the remote configuration and
// the region lookup, `base` the promotions. Analytics goes to the same holding endpoint in each of
// these runs.
std::string Pointing(const TestHttpsServer& server, const std::string& get, const std::string& base) {
  const json settings = {
      {"ads", "off"},
      {"web", {{"test_ca_file", server.caFile()}}},
      {"remote_config", {{"url", server.Url(get)}}},
      {"promotions", {{"base_url", server.Url(base)}}},
      {"consent", {{"region_lookup_url", server.Url(get)}}},
      {"analytics", {{"upload_url", server.Url("/events-hold")}, {"batch_events", 5}}},
  };
  return settings.dump();
}

}  // namespace

int main(int argc, char** argv) {
  // Text that isn't a number becomes 0 and is raised to 10, so the sorted list of times is never
  // empty.
  const int frames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 600;
  TestHttpsServer server;
  if (!server.ok()) {
    std::fprintf(stderr, "bench_services_frame: the test server did not start (python3 and openssl?)\n");
    return 1;
  }
  const std::filesystem::path profile = std::filesystem::path(server.dir) / "profile";
  struct Run {
    const char* name;
    std::string settings;
  } runs[] = {
      {"no addresses (baseline)", ""},
      {"every request hangs", Pointing(server, "/hang", "/base/hang")},
      {"every answer drips", Pointing(server, "/slow", "/base/slow")},
      {"every answer is 50 MB", Pointing(server, "/big", "/base/big")},
  };
  std::printf("%d frames per run, paced at 60 a second\n", frames);
  std::printf("%-26s %9s %9s %9s %9s %9s %9s\n", "run", "median", "p99", "worst", ">50ms", "requests",
              "inFlight");
  bool withinBudget = true;
  for (const Run& run : runs) {
    const size_t before = RequestsSoFar(server);
    const Figures f = RunScene(run.settings, frames, profile);
    // The two counts differ by the run's requests plus one count request: 4 before and 12 after
    // means 7 from the scene.
    const size_t requests = RequestsSoFar(server) - before - 1;  // less the count's own request
    std::printf("%-26s %7.2fms %7.2fms %7.2fms %9d %9zu %9zu\n", run.name, f.median, f.p99, f.worst, f.over50,
                requests, f.inFlightAtEnd);
    // One slow frame in any run makes the exit status 1, but the remaining runs still go ahead and
    // print.
    withinBudget = withinBudget && f.over50 == 0;
  }
  std::printf("%s\n", withinBudget ? "no frame over 50 ms" : "SOME FRAMES WERE OVER 50 ms");
  return withinBudget ? 0 : 1;
}
