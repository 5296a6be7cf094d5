// The analytics queue of a real game killed with SIGKILL while its events wait to be sent: first
// while the server refuses every batch (500), then while a batch is on its way and the server keeps
// its answer back. The next start, with the server accepting, sends every event logged before the
// kills, each one once. The batch that was in flight when the game died was never acknowledged, so
// it goes again with the same ids; the server's acknowledged list must still hold each id once.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/CurlWebRequests.h"
#include "platform/PlatformConfig.h"
#include "tests/app/ProgramRunner.h"
#include "tests/platform/TestHttpsServer.h"

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// Asks the test server what it got, through the game's own web layer.
json Received(const TestHttpsServer& server) {
  PlatformConfig::Clear();
  CurlWebRequests::Settings settings;
  settings.caFile = server.caFile();
  CurlWebRequests web(settings);
  json answer;
  bool done = false;
  web.Get(server.Url("/received"), WebBodyKind::Text, [&](const WebResponse& r) {
    done = true;
    if (r.ok()) answer = json::parse(r.body, nullptr, false);
  });
  for (int i = 0; i < 500 && !done; ++i) {
    web.Poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return answer.is_object() ? answer : json::object();
}

// Every complete event line in the profile's analytics folder: id -> name.
std::map<std::string, std::string> LoggedEvents(const std::string& profile) {
  std::map<std::string, std::string> events;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(profile + "/analytics", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("events-", 0) != 0) continue;
    std::istringstream lines(ProgramRunner::ReadFile(entry.path().string()));
    std::string line;
    while (std::getline(lines, line)) {
      if (lines.eof()) break;  // no newline after it: cut short, never complete
      const json event = json::parse(line, nullptr, false);
      if (event.is_object() && event.contains("id")) events[event["id"]] = event.value("name", "");
    }
  }
  return events;
}

class Game {
 public:
  Game(const std::string& dir, const std::string& settings, const std::vector<std::string>& extra) {
    ProgramRunner::WriteFile(dir + "/settings.json", settings);
    ProgramRunner::WriteFile(dir + "/forever.script", "frames 100000000\n");
    std::vector<std::string> args = {"--headless",
                                     "--profile",
                                     dir + "/profile",
                                     "--assets",
                                     std::string(BALLSORT_SOURCE_DIR) + "/assets",
                                     "--config",
                                     dir + "/settings.json",
                                     "--script",
                                     dir + "/forever.script"};
    args.insert(args.end(), extra.begin(), extra.end());
    const std::string out = dir + "/game-output.txt";
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
      dup2(fd, 1);
      dup2(fd, 2);
      ProgramRunner::Exec(args);
    }
  }
  ~Game() { Kill(); }

  // Waits up to `seconds` for the condition, giving up early when the game ended on its own.
  bool WaitFor(const std::function<bool()>& condition, int seconds = 60) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
      if (condition()) return true;
      if (waitpid(pid_, &status_, WNOHANG) == pid_) {
        pid_ = 0;
        return condition();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  // True when the game was still running and died of the kill.
  bool Kill() {
    if (pid_ <= 0) return false;
    kill(pid_, SIGKILL);  // our own child, by its id
    waitpid(pid_, &status_, 0);
    pid_ = 0;
    return WIFSIGNALED(status_) && WTERMSIG(status_) == SIGKILL;
  }

 private:
  pid_t pid_ = 0;
  int status_ = 0;
};

std::string Settings(const TestHttpsServer& server, const std::string& uploadPath) {
  const json settings = {{"ads", "off"},
                         {"web", {{"test_ca_file", server.caFile()}}},
                         {"analytics", {{"upload_url", server.Url(uploadPath)}, {"batch_events", 20}}}};
  return settings.dump();
}

TEST(AnalyticsDurability, EventsPendingAtTwoKillsAreSentOnceEachAtTheNextStart) {
  TestHttpsServer server;
  ASSERT_TRUE(server.ok()) << "the test server did not start";
  const std::string dir = ProgramRunner::MakeTempDir("ballsort-analytics-kill");
  const std::string profile = dir + "/profile";
  const std::vector<std::string> play = {"--autoplay", "1000"};

  // The server refuses: every batch stays pending while levels are won.
  std::map<std::string, std::string> afterFirst;
  {
    Game game(dir, Settings(server, "/events-fail"), play);
    ASSERT_TRUE(game.WaitFor([&] {
      return Received(server).value("failed", 0) >= 1 && LoggedEvents(profile).size() >= 20;
    })) << ProgramRunner::ReadFile(dir + "/game-output.txt");
    ASSERT_TRUE(game.Kill()) << "the game ended before it was killed";
    afterFirst = LoggedEvents(profile);
  }
  EXPECT_TRUE(Received(server)["ids"].empty());

  // The server takes a batch and keeps its answer back; the game dies while it waits.
  std::map<std::string, std::string> beforeKills;
  {
    Game game(dir, Settings(server, "/events-hold"), play);
    ASSERT_TRUE(game.WaitFor([&] {
      return Received(server).value("held", 0) >= 1 && LoggedEvents(profile).size() >= afterFirst.size() + 20;
    })) << ProgramRunner::ReadFile(dir + "/game-output.txt");
    ASSERT_TRUE(game.Kill()) << "the game ended before it was killed";
    beforeKills = LoggedEvents(profile);
  }
  for (const auto& [id, name] : afterFirst)
    EXPECT_EQ(beforeKills.count(id), 1u) << id << " went from the disk";
  const json held = Received(server)["heldIds"];
  ASSERT_FALSE(held.empty());
  for (const json& id : held) EXPECT_EQ(beforeKills.count(id.get<std::string>()), 1u) << id;
  EXPECT_TRUE(Received(server)["ids"].empty());

  // The server accepts: everything logged before the kills arrives, each id once.
  {
    Game game(dir, Settings(server, "/events"), {});
    const bool all = game.WaitFor(
        [&] {
          std::set<std::string> got;
          const json received = Received(server);
          for (const json& id : received["ids"]) got.insert(id.get<std::string>());
          for (const auto& [id, name] : beforeKills)
            if (!got.count(id)) return false;
          return true;
        },
        60);
    // A moment more, so that a batch sent twice would have arrived too.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    game.Kill();
    EXPECT_TRUE(all) << ProgramRunner::ReadFile(dir + "/game-output.txt");
  }
  std::map<std::string, int> times;
  const json received = Received(server);
  for (const json& id : received["ids"]) ++times[id.get<std::string>()];
  for (const auto& [id, name] : beforeKills) EXPECT_EQ(times[id], 1) << id << " (" << name << ")";
  for (const auto& [id, n] : times) EXPECT_EQ(n, 1) << id << " arrived " << n << " times";
  EXPECT_GE(beforeKills.size(), 40u);
  // The upload address is a secret: neither the log file nor the program's output quotes it.
  const std::string address = "127.0.0.1:" + std::to_string(server.port);
  EXPECT_EQ(ProgramRunner::ReadFile(profile + "/ballsort.log").find(address), std::string::npos);
  EXPECT_EQ(ProgramRunner::ReadFile(dir + "/game-output.txt").find(address), std::string::npos);
  fs::remove_all(dir);
}

}  // namespace
