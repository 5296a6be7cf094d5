// The analytics queue on disk: events are appended as JSON lines, segments rotate at their size
// limit, batches go out in order and are acknowledged only after a 2xx answer, failed batches stay on
// disk and go again later, and a kill at any moment loses no event and sends at most the batch that
// was on its way twice (with the same ids).
#include "platform/AnalyticsQueue.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "engine/Debug.h"
#include "platform/CurlWebRequests.h"
#include "platform/ScriptedWebRequests.h"
#include "tests/platform/TestHttpsServer.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const std::string kUpload = "https://collect.example/events";

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class AnalyticsQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Debug::SetEcho(false);
    engine::Debug::ClearCaptured();
    std::string tmpl = (fs::temp_directory_path() / "ballsort-analytics-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    root = tmpl;
    folder = AnalyticsQueue::FolderIn(root);
    settings.uploadUrl = kUpload;
    settings.batchEvents = 3;
    settings.batchIntervalSeconds = 5;
    settings.retrySeconds = 10;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root, ec);
  }

  std::vector<json> Lines() const {
    std::vector<json> out;
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(folder))
      if (e.path().extension() == ".jsonl") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
      std::istringstream in(ReadAll(f));
      for (std::string line; std::getline(in, line);) out.push_back(json::parse(line));
    }
    return out;
  }

  // The ids of every event in every POST so far, in order.
  static std::vector<std::string> PostedIds(const ScriptedWebRequests& web) {
    std::vector<std::string> ids;
    for (const WebRequest& r : web.RequestsTo(kUpload)) {
      const json body = json::parse(r.body);
      for (const json& e : body["events"]) ids.push_back(e["id"]);
    }
    return ids;
  }

  // Moves the queue's clock and the web layer along together.
  static void Run(AnalyticsQueue& q, ScriptedWebRequests& web, double seconds, int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      q.Update(seconds);
      web.Poll();
    }
  }

  fs::path root, folder;
  AnalyticsQueue::Settings settings;
};

TEST_F(AnalyticsQueueTest, EventsAreJsonLinesTaggedWithTheirService) {
  {
    AnalyticsQueue q(folder, settings, nullptr);
    EXPECT_EQ(q.Append("analytics", "c_challenge_level_start_5", {{"level", 5}}), 1u);
    EXPECT_EQ(q.Append("attribution", "abc123", nullptr), 2u);
    EXPECT_EQ(
        q.Append("product-analytics", "level_complete", {{"level_name", "level 4 pass"}, {"moves", 12}}), 3u);
  }
  AnalyticsQueue again(folder, settings, nullptr);
  EXPECT_EQ(again.Append("social", "activate_app", nullptr), 4u) << "numbering goes on after a restart";

  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0]["service"], "analytics");
  EXPECT_EQ(lines[0]["name"], "c_challenge_level_start_5");
  EXPECT_EQ(lines[0]["params"], json({{"level", 5}}));
  EXPECT_EQ(lines[1]["service"], "attribution");
  EXPECT_EQ(lines[2]["params"]["level_name"], "level 4 pass");
  EXPECT_EQ(lines[3]["service"], "social");
  std::set<std::string> ids;
  for (const json& l : lines) {
    ids.insert(l["id"].get<std::string>());
    EXPECT_EQ(l["id"], again.installId() + "-" + std::to_string(l["seq"].get<uint64_t>()));
    EXPECT_TRUE(l["time"].is_string());
  }
  EXPECT_EQ(ids.size(), 4u);
}

TEST_F(AnalyticsQueueTest, UnusableEventsAreRefusedWithALogLine) {
  AnalyticsQueue q(folder, settings, nullptr);
  const std::vector<std::pair<std::string, json>> bad = {
      {"", nullptr},
      {"has space", nullptr},
      {"quote\"d", nullptr},
      {std::string(65, 'a'), nullptr},
      {"ok", json::array({1, 2})},
      {"ok", {{"nested", {{"a", 1}}}}},
      {"ok", {{"list", json::array()}}},
      {"ok", {{"text", std::string(5000, 'x')}}},
  };
  for (const auto& [name, params] : bad) EXPECT_EQ(q.Append("analytics", name, params), 0u) << name;
  EXPECT_TRUE(engine::Debug::Contains(
      "analytics: an event of analytics with an unusable name or parameters was dropped"));
  EXPECT_TRUE(Lines().empty());
  EXPECT_EQ(q.Append("analytics", "fine_event", {{"a", 1}, {"b", "x"}, {"c", true}, {"d", 1.5}}), 1u);
}

TEST_F(AnalyticsQueueTest, SegmentsRotateAtTheSizeLimitAndTheOldestGoes) {
  settings.uploadUrl.clear();
  settings.maxFileBytes = 600;
  settings.maxFiles = 3;
  AnalyticsQueue q(folder, settings, nullptr);
  for (int i = 0; i < 40; ++i) q.Append("analytics", "tick", {{"i", i}});
  std::vector<uint64_t> sizes;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().extension() == ".jsonl") sizes.push_back(fs::file_size(e.path()));
  EXPECT_EQ(sizes.size(), 3u);
  for (uint64_t s : sizes) EXPECT_LE(s, 600u);
  const auto lines = Lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back()["seq"], 40) << "the newest events are kept";
  for (size_t i = 1; i < lines.size(); ++i) EXPECT_EQ(lines[i]["seq"], lines[i - 1]["seq"].get<int>() + 1);
  // Without an upload address nothing was "unsent", so dropping old files is said nowhere.
  EXPECT_FALSE(engine::Debug::Contains("never sent"));
}

TEST_F(AnalyticsQueueTest, BatchesGoInOrderAndEachEventOnce) {
  ScriptedWebRequests web;
  web.Script(kUpload, ScriptedWebRequests::Reply::Ok("{}"));
  AnalyticsQueue q(folder, settings, &web);
  for (int i = 0; i < 7; ++i) q.Append("analytics", "e" + std::to_string(i), nullptr);
  Run(q, web, 0.016, 10);
  EXPECT_FALSE(q.HasUnsent());
  EXPECT_EQ(web.RequestsTo(kUpload).size(), 3u) << "batches of at most 3";
  std::vector<std::string> expected;
  for (int i = 1; i <= 7; ++i) expected.push_back(q.installId() + "-" + std::to_string(i));
  EXPECT_EQ(PostedIds(web), expected);
  EXPECT_EQ(web.RequestsTo(kUpload)[0].contentType, "application/json");

  // New events wait for the batch interval, then go together.
  q.Append("analytics", "late_1", nullptr);
  q.Append("analytics", "late_2", nullptr);
  Run(q, web, 1, 4);
  EXPECT_EQ(web.RequestsTo(kUpload).size(), 3u);
  Run(q, web, 1, 2);
  EXPECT_EQ(web.RequestsTo(kUpload).size(), 4u);
  EXPECT_EQ(q.CountUnsent(), 0u);

  // A new start sends nothing again.
  AnalyticsQueue restarted(folder, settings, &web);
  Run(restarted, web, 1, 10);
  EXPECT_EQ(web.RequestsTo(kUpload).size(), 4u);
}

TEST_F(AnalyticsQueueTest, FailedBatchesStayOnDiskAndGoAgainAfterABackOff) {
  ScriptedWebRequests web;
  web.Script(kUpload, ScriptedWebRequests::Reply::Status(500));
  web.Script(kUpload, ScriptedWebRequests::Reply::Fail(WebError::Timeout));
  web.Script(kUpload, ScriptedWebRequests::Reply::Ok("{}"));
  AnalyticsQueue q(folder, settings, &web);
  q.Append("analytics", "a", nullptr);
  q.Append("analytics", "b", nullptr);
  Run(q, web, 0.01, 2);
  EXPECT_EQ(web.RequestsTo(kUpload).size(), 1u);
  EXPECT_TRUE(engine::Debug::Contains("analytics: sending events failed (the server answered 500)"));
  Run(q, web, 9.9);
  EXPECT_EQ(web.RequestsTo(kUpload).size(), 1u) << "no second try before 10 s";
  Run(q, web, 0.2, 2);
  EXPECT_EQ(web.RequestsTo(kUpload).size(), 2u);
  Run(q, web, 19.5);
  EXPECT_EQ(web.RequestsTo(kUpload).size(), 2u) << "the wait doubles";
  Run(q, web, 0.6, 2);
  EXPECT_EQ(web.RequestsTo(kUpload).size(), 3u);
  EXPECT_FALSE(q.HasUnsent());
  const auto ids = PostedIds(web);
  EXPECT_EQ(ids,
            (std::vector<std::string>{q.installId() + "-1", q.installId() + "-2", q.installId() + "-1",
                                      q.installId() + "-2", q.installId() + "-1", q.installId() + "-2"}));
  // One line for the run of failures, not one per try.
  int lines = 0;
  for (const auto& l : engine::Debug::Captured())
    lines += l.text.find("sending events failed") != std::string::npos;
  EXPECT_EQ(lines, 1);
}

TEST_F(AnalyticsQueueTest, UnsentEventsSurviveARestartWhileTheServerIsDown) {
  {
    ScriptedWebRequests down;
    down.Script(kUpload, ScriptedWebRequests::Reply::Fail(WebError::Connect));
    AnalyticsQueue q(folder, settings, &down);
    for (int i = 0; i < 5; ++i) q.Append("analytics", "e", {{"i", i}});
    Run(q, down, 0.1, 3);
    EXPECT_EQ(q.CountUnsent(), 5u);
  }
  ScriptedWebRequests up;
  up.Script(kUpload, ScriptedWebRequests::Reply::Ok("{}"));
  AnalyticsQueue q(folder, settings, &up);
  EXPECT_EQ(q.CountUnsent(), 5u);
  Run(q, up, 0.1, 5);
  EXPECT_EQ(PostedIds(up).size(), 5u);
  EXPECT_EQ(q.CountUnsent(), 0u);
}

TEST_F(AnalyticsQueueTest, AKillBeforeTheAcknowledgementResendsOnlyThatBatch) {
  // The process dies after the server took a batch and before "sent" was written: the queue is
  // destroyed with the POST on its way, which is what a kill leaves on disk.
  ScriptedWebRequests web;
  web.Script(kUpload, ScriptedWebRequests::Reply::Ok("{}"));
  web.Script(kUpload, ScriptedWebRequests::Reply::Hang());
  std::string install;
  {
    AnalyticsQueue q(folder, settings, &web);
    install = q.installId();
    for (int i = 0; i < 6; ++i) q.Append("analytics", "e", nullptr);
    Run(q, web, 0.1, 2);  // the first batch is acknowledged, the second hangs
    EXPECT_TRUE(q.postInFlight());
  }
  ScriptedWebRequests after;
  after.Script(kUpload, ScriptedWebRequests::Reply::Ok("{}"));
  AnalyticsQueue q(folder, settings, &after);
  Run(q, after, 0.1, 5);
  EXPECT_EQ(PostedIds(after), (std::vector<std::string>{install + "-4", install + "-5", install + "-6"}));
}

TEST_F(AnalyticsQueueTest, ALineCutShortByAKillIsTrimmedAndNeverSent) {
  {
    AnalyticsQueue q(folder, settings, nullptr);
    q.Append("analytics", "whole", nullptr);
  }
  fs::path segment;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().extension() == ".jsonl") segment = e.path();
  std::ofstream(segment, std::ios::app) << R"({"id":"x-2","seq":2,"name":"cut)";
  ScriptedWebRequests web;
  web.Script(kUpload, ScriptedWebRequests::Reply::Ok("{}"));
  AnalyticsQueue q(folder, settings, &web);
  EXPECT_EQ(q.Append("analytics", "next", nullptr), 2u);
  Run(q, web, 0.1, 4);
  const auto ids = PostedIds(web);
  EXPECT_EQ(ids, (std::vector<std::string>{q.installId() + "-1", q.installId() + "-2"}));
  EXPECT_EQ(Lines().size(), 2u);
}

TEST_F(AnalyticsQueueTest, ADamagedRecordOfSentEventsSendsAgainRatherThanLosing) {
  ScriptedWebRequests web;
  web.Script(kUpload, ScriptedWebRequests::Reply::Ok("{}"));
  {
    AnalyticsQueue q(folder, settings, &web);
    q.Append("analytics", "a", nullptr);
    Run(q, web, 0.1, 3);
    EXPECT_EQ(q.CountUnsent(), 0u);
  }
  for (const std::string& damage :
       {std::string("{not json"), std::string(R"({"segment": 99, "offset": 0})")}) {
    SCOPED_TRACE(damage);
    std::ofstream(folder / "sent.json", std::ios::trunc) << damage;
    engine::Debug::ClearCaptured();
    AnalyticsQueue q(folder, settings, &web);
    EXPECT_EQ(q.CountUnsent(), 1u);
    EXPECT_TRUE(engine::Debug::Contains("are sent again") || engine::Debug::Contains("sent again"));
    Run(q, web, 0.1, 3);
    EXPECT_EQ(q.CountUnsent(), 0u);
  }
}

TEST_F(AnalyticsQueueTest, RotationWhileEventsAreUnsentKeepsThemUntilTheLimit) {
  settings.maxFileBytes = 400;
  settings.maxFiles = 2;
  ScriptedWebRequests web;
  web.Script(kUpload, ScriptedWebRequests::Reply::Fail(WebError::Connect));
  AnalyticsQueue q(folder, settings, &web);
  for (int i = 0; i < 30; ++i) q.Append("analytics", "e", nullptr);
  // Only two files are kept; what was dropped is said.
  EXPECT_TRUE(engine::Debug::Contains("events never sent were dropped to keep the folder to 2 files"));
  const uint64_t kept = q.CountUnsent();
  EXPECT_EQ(kept, Lines().size());
  web.Clear();
  web.Script(kUpload, ScriptedWebRequests::Reply::Ok("{}"));
  Run(q, web, 11, 30);
  EXPECT_EQ(PostedIds(web).size(), kept);
  EXPECT_EQ(PostedIds(web).back(), q.installId() + "-30");
}

// --- a real kill ------------------------------------------------------------------------------------

// What the child tells the parent after each event: its sequence number (the Append has returned)
// and where the batch being sent stands: 0 none, 1 just started (not yet on the wire), 2 on the
// wire, its answer not yet read.
struct KillReport {
  uint64_t seq = 0;
  uint64_t phase = 0;
};

// The child: appends events and sends them to the test server, reporting after each one and pausing
// before the web layer moves on, so that the parent's SIGKILL lands at the moment reported.
TEST(AnalyticsKillTest, DISABLED_Writer) {
  const char* dir = std::getenv("BALLSORT_KILL_FOLDER");
  const char* url = std::getenv("BALLSORT_KILL_URL");
  const char* ca = std::getenv("BALLSORT_KILL_CA");
  const char* fd = std::getenv("BALLSORT_KILL_FD");
  if (!dir || !url || !ca || !fd) GTEST_SKIP();
  engine::Debug::SetEcho(false);
  CurlWebRequests::Settings ws;
  ws.caFile = ca;
  CurlWebRequests web(ws);
  AnalyticsQueue::Settings s;
  s.uploadUrl = url;
  s.batchEvents = 4;
  s.batchIntervalSeconds = 0;
  s.maxFileBytes = 2000;  // rotation happens during the run too
  s.maxFiles = 1000;
  AnalyticsQueue q(dir, s, &web);
  const int out = std::atoi(fd);
  for (int i = 0; i < 100000; ++i) {
    KillReport report;
    report.seq = q.Append("analytics", "tick", {{"i", i}});
    const bool wasInFlight = q.postInFlight();
    q.Update(0.001);
    report.phase = !q.postInFlight() ? 0 : wasInFlight ? 2 : 1;
    if (write(out, &report, sizeof report) != sizeof report) return;
    usleep(2000);
    web.Poll();
  }
}

TEST(AnalyticsKillTest, KilledWhileSendingNoEventIsLostAndIdsAreNotRepeatedBeyondOneBatch) {
  TestHttpsServer server;
  ASSERT_TRUE(server.ok());
  const fs::path folder = fs::path(server.dir) / "profile" / "analytics";
  uint64_t acked = 0;
  const int kills = 4;
  for (int round = 0; round < kills; ++round) {
    int pipefd[2];
    ASSERT_EQ(pipe(pipefd), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(pipefd[0]);
      const std::string fd = std::to_string(pipefd[1]);
      setenv("BALLSORT_KILL_FOLDER", folder.c_str(), 1);
      setenv("BALLSORT_KILL_URL", server.Url("/events").c_str(), 1);
      setenv("BALLSORT_KILL_CA", server.caFile().c_str(), 1);
      setenv("BALLSORT_KILL_FD", fd.c_str(), 1);
      execl("/proc/self/exe", "platform_tests", "--gtest_also_run_disabled_tests",
            "--gtest_filter=AnalyticsKillTest.DISABLED_Writer", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(pipefd[1]);
    // Let it write a different number of events each round, then kill it while a batch is on its
    // way: just started (an acknowledgement written too early would lose it) or on the wire (the
    // server may have it, so it goes again with the same ids).
    const int wanted = 25 + round * 17;
    const uint64_t phase = round % 2 == 0 ? 1 : 2;
    for (int got = 0;; ++got) {
      KillReport report;
      if (read(pipefd[0], &report, sizeof report) != sizeof report) break;
      acked = std::max(acked, report.seq);
      if (got >= wanted && report.phase == phase) break;
    }
    kill(pid, SIGKILL);  // our own child, by its id
    int status = 0;
    waitpid(pid, &status, 0);
    close(pipefd[0]);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended before it was killed";
  }
  ASSERT_GT(acked, 0u);

  // The next start sends whatever is left.
  engine::Debug::SetEcho(false);
  CurlWebRequests::Settings ws;
  ws.caFile = server.caFile();
  CurlWebRequests web(ws);
  AnalyticsQueue::Settings s;
  s.uploadUrl = server.Url("/events");
  s.batchIntervalSeconds = 0;
  AnalyticsQueue q(folder, s, &web);
  for (int i = 0; i < 20000 && (q.HasUnsent() || q.postInFlight()); ++i) {
    q.Update(0.001);
    web.Poll();
    usleep(500);
  }
  ASSERT_FALSE(q.HasUnsent());
  EXPECT_GE(q.lastSeq(), acked);

  json received;
  bool done = false;
  web.Get(server.Url("/received"), WebBodyKind::Text, [&](const WebResponse& r) {
    received = json::parse(r.body, nullptr, false);
    done = true;
  });
  for (int i = 0; i < 10000 && !done; ++i) {
    web.Poll();
    usleep(500);
  }
  ASSERT_TRUE(done);
  std::multiset<std::string> all;
  for (const json& id : received["ids"]) all.insert(id.get<std::string>());
  std::set<std::string> unique(all.begin(), all.end());
  // Every event that was ever written arrived: 1 .. lastSeq, nothing missing, nothing invented.
  EXPECT_EQ(unique.size(), q.lastSeq());
  for (uint64_t seq = 1; seq <= q.lastSeq(); ++seq)
    EXPECT_EQ(unique.count(q.installId() + "-" + std::to_string(seq)), 1u) << seq;
  // Only a batch on its way at a kill can arrive twice: at most one batch of 4 per kill.
  EXPECT_LE(all.size() - unique.size(), size_t(4 * kills));
}

}  // namespace
