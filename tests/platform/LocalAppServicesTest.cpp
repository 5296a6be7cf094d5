// The app services of the desktop game: the dependency check's delay and failure, remote
// configuration with and without an address (a bad answer changes nothing and is said once), values
// kept for the next start, and analytics events landing in the queue.
#include "platform/LocalAppServices.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "engine/Debug.h"
#include "platform/AnalyticsQueue.h"
#include "platform/CurlWebRequests.h"
#include "platform/ScriptedAppServices.h"
#include "platform/ScriptedWebRequests.h"
#include "tests/platform/TestHttpsServer.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Runs the service layer through the steps of a game's start and checks which values the game
// would see. StartUp registers the defaults, fetches and, only after a success, activates, driving
// both the web layer and the services until each callback has come. Most tests script the web
// answers for this address, while one fetches from a real HTTPS server. The fixture's settings
// name a file in a temporary profile, and through it activated values pass from one services
// object to the next.
const std::string kConfigUrl = "https://config.example/remote.json";

// The type of each default matters, since fetched values are checked against it: 4.5 is refused
// for the whole number max_hints_count, while 2 is accepted for the fractional ratio.
const IAppServices::Defaults kDefaults = {{"Odeeo_start_android", 3},
                                          {"max_hints_count", 3},
                                          {"hidden_level_active_android", true},
                                          {"ratio", 0.5}};

// Counts lines and not occurrences: a line that holds the fragment twice still adds 1. The tests
// use it to prove that something was logged exactly once.
int LinesWith(const std::string& fragment) {
  int n = 0;
  for (const auto& l : engine::Debug::Captured()) n += l.text.find(fragment) != std::string::npos;
  return n;
}

// Every test gets an empty profile folder of its own, so values activated in one cannot become the
// starting values of another.
class LocalAppServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Debug::SetEcho(false);
    engine::Debug::ClearCaptured();
    std::string tmpl = (fs::temp_directory_path() / "ballsort-services-XXXXXX").string();
    // mkdtemp writes the real name over the X's in place, so it needs a writable string, and tmpl
    // holds the folder's path only after this call.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    profile = tmpl;
    settings.remoteConfigUrl = kConfigUrl;
    settings.activatedFile = profile / "remote-config.json";
  }
  void TearDown() override {
    // With an error code, a folder that cannot be removed does not throw out of TearDown.
    std::error_code ec;
    fs::remove_all(profile, ec);
  }

  // Defaults, fetch, activate, as the game's start runs them; returns the fetch status.
  static FetchStatus StartUp(IAppServices& s, IWebRequests& web, bool* activated = nullptr) {
    bool defaultsSet = false;
    std::optional<FetchStatus> fetched;
    s.SetDefaults(kDefaults, [&] { defaultsSet = true; });
    // The callback is expected from a later Update, not from inside SetDefaults, and five updates
    // must be enough.
    for (int i = 0; i < 5 && !defaultsSet; ++i) s.Update(0.016);
    EXPECT_TRUE(defaultsSet);
    s.Fetch(0, [&](FetchStatus st) { fetched = st; });
    // Both are driven because the answer can come either way: from the web layer's Poll, or from
    // Update when no request is made, as without an address. The loop gives up after 20000 rounds,
    // at least 4 s of sleeping.
    for (int i = 0; i < 20000 && !fetched; ++i) {
      web.Poll();
      s.Update(0.016);
      if (!fetched) usleep(200);
    }
    EXPECT_TRUE(fetched);
    // After a failed fetch Activate is not called, and the caller's activated flag keeps its old
    // value.
    if (fetched == FetchStatus::Success) {
      bool done = false;
      s.Activate([&](bool a) {
        done = true;
        if (activated) *activated = a;
      });
      for (int i = 0; i < 5 && !done; ++i) s.Update(0.016);
      EXPECT_TRUE(done);
    }
    // A fetch that never answered comes back as Pending, which none of the tests expects, so it
    // cannot pass for a result.
    return fetched.value_or(FetchStatus::Pending);
  }

  fs::path profile;
  LocalAppServices::Settings settings;
};

TEST_F(LocalAppServicesTest, DependenciesAreReadyAfterTheirDelayOrFail) {
  for (bool fail : {false, true}) {
    SCOPED_TRACE(fail);
    settings.dependencyDelaySeconds = 2;
    settings.dependenciesFail = fail;
    // The check needs neither web requests nor an analytics queue, so both may be null.
    LocalAppServices s(settings, nullptr, nullptr);
    std::optional<DependencyStatus> status;
    s.CheckAndFixDependencies([&](DependencyStatus st) { status = st; });
    EXPECT_EQ(s.DefaultApp(), nullptr);
    // 1.9 s is short of the 2 s delay, and the next 0.2 s brings the total to 2.1 and past it.
    s.Update(1.9);
    EXPECT_FALSE(status);
    s.Update(0.2);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, fail ? DependencyStatus::UnavailableOther : DependencyStatus::Available);
    EXPECT_NE(s.DefaultApp(), nullptr) << "the app instance exists whatever the check found";
  }
}

TEST_F(LocalAppServicesTest, WithoutAnAddressTheDefaultsAreAllThereIsAndItIsSaidOnce) {
  settings.remoteConfigUrl.clear();
  ScriptedWebRequests web;
  LocalAppServices s(settings, &web, nullptr);
  EXPECT_EQ(StartUp(s, web), FetchStatus::Failure);
  // The second start on the same object is what gives the count of 1 below its meaning: the
  // message is not repeated.
  EXPECT_EQ(StartUp(s, web), FetchStatus::Failure);
  EXPECT_TRUE(web.requests().empty());
  EXPECT_EQ(LinesWith("remote configuration: no address is set; the registered defaults are used"), 1);
  EXPECT_EQ(s.Info().lastStatus, FetchStatus::Failure);
  // Only a successful fetch sets the time, so it stays empty although the last status is Failure.
  EXPECT_FALSE(s.Info().fetchTime);
  const auto values = s.AllValues();
  ASSERT_EQ(values.size(), kDefaults.size());
  EXPECT_EQ(values.at("max_hints_count").AsLong(), 3);
  EXPECT_EQ(values.at("max_hints_count").source(), RemoteValue::Source::Default);
  EXPECT_EQ(s.GetValue("hidden_level_active_android").AsBool(), true);
  // An unknown key is no error; it gives a value whose source is Static, which tells it apart from
  // a registered default.
  EXPECT_EQ(s.GetValue("no_such_key").source(), RemoteValue::Source::Static);
}

TEST_F(LocalAppServicesTest, FetchedValuesCountOnlyOnceActivatedAndAreKeptForTheNextStart) {
  ScriptedWebRequests web;
  // Covers three cases at once: a new value for a known key, a whole number where the default is a
  // fraction, and a key that has no default.
  web.Script(kConfigUrl,
             ScriptedWebRequests::Reply::Ok(R"({"max_hints_count": 5, "ratio": 2, "other": "x"})"));
  {
    LocalAppServices s(settings, &web, nullptr);
    bool defaultsSet = false;
    s.SetDefaults(kDefaults, [&] { defaultsSet = true; });
    s.Update(0.016);
    ASSERT_TRUE(defaultsSet);
    std::optional<FetchStatus> fetched;
    s.Fetch(0, [&](FetchStatus st) { fetched = st; });
    // Until the web layer is polled the request is open, and Info() says so.
    EXPECT_EQ(s.Info().lastStatus, FetchStatus::Pending);
    web.Poll();
    ASSERT_EQ(fetched, FetchStatus::Success);
    EXPECT_TRUE(s.Info().fetchTime);
    // Fetched values are held apart until Activate, so the game does not see settings change under
    // it halfway through a start.
    EXPECT_EQ(s.GetValue("max_hints_count").AsLong(), 3) << "not before activation";
    std::optional<bool> activated;
    s.Activate([&](bool a) { activated = a; });
    s.Update(0.016);
    EXPECT_EQ(activated, true);
    EXPECT_EQ(s.GetValue("max_hints_count").AsLong(), 5);
    EXPECT_EQ(s.GetValue("max_hints_count").source(), RemoteValue::Source::Remote);
    EXPECT_EQ(s.GetValue("ratio").AsDouble(), 2.0);
    EXPECT_EQ(s.GetValue("other").AsString(), "x");
    // The answer did not name this key, so its default still holds after activation.
    EXPECT_EQ(s.GetValue("Odeeo_start_android").AsLong(), 3);
    s.Activate([&](bool a) { activated = a; });
    s.Update(0.016);
    EXPECT_EQ(activated, false) << "nothing new to activate";
  }
  // The next start has them before it fetches; a fetch that fails keeps them.
  web.Clear();
  web.Script(kConfigUrl, ScriptedWebRequests::Reply::Fail(WebError::Connect));
  // A new object with the same settings stands for the next start. Its fetch fails and StartUp
  // never activates, so the 5 can only come from the kept file.
  LocalAppServices s(settings, &web, nullptr);
  EXPECT_EQ(StartUp(s, web), FetchStatus::Failure);
  EXPECT_EQ(s.GetValue("max_hints_count").AsLong(), 5);
}

TEST_F(LocalAppServicesTest, BadAnswersChangeNothingAndAreSaidOnceWithoutTheBody) {
  // The why text must appear in the log. Several bodies carry the marker secret-body, so a log
  // line that quoted the answer would be noticed.
  struct Case {
    const char* name;
    ScriptedWebRequests::Reply reply;
    FetchStatus status;
    const char* why;
  };
  // One bad entry spoils the whole answer: the nested case also carries a valid max_hints_count of
  // 4, yet the value must stay 3. The last body is 2 << 20 spaces, 2048 KB against a limit of
  // 1024. Status 429 is the only one here reported as Throttled.
  const std::vector<Case> cases = {
      {"not JSON", ScriptedWebRequests::Reply::Ok("<html>secret-body</html>"), FetchStatus::Failure,
       "not JSON"},
      {"a list", ScriptedWebRequests::Reply::Ok(R"(["secret-body"])"), FetchStatus::Failure,
       "not a JSON object"},
      {"a nested value", ScriptedWebRequests::Reply::Ok(R"({"max_hints_count": 4, "x": {"secret-body": 1}})"),
       FetchStatus::Failure, "\"x\" is not a number, a text or true/false"},
      {"a text for a number", ScriptedWebRequests::Reply::Ok(R"({"max_hints_count": "secret-body"})"),
       FetchStatus::Failure, "\"max_hints_count\" is not of the kind of its default"},
      {"a fraction for a whole number", ScriptedWebRequests::Reply::Ok(R"({"max_hints_count": 4.5})"),
       FetchStatus::Failure, "\"max_hints_count\" is not of the kind of its default"},
      {"a number for a boolean", ScriptedWebRequests::Reply::Ok(R"({"hidden_level_active_android": 1})"),
       FetchStatus::Failure, "\"hidden_level_active_android\" is not of the kind of its default"},
      {"a null", ScriptedWebRequests::Reply::Ok(R"({"max_hints_count": null})"), FetchStatus::Failure,
       "is not a number, a text or true/false"},
      {"server error", ScriptedWebRequests::Reply::Status(500), FetchStatus::Failure,
       "the server answered 500"},
      {"throttled", ScriptedWebRequests::Reply::Status(429), FetchStatus::Throttled,
       "the server answered 429"},
      {"too large", ScriptedWebRequests::Reply::Ok(std::string(2 << 20, ' ')), FetchStatus::Failure,
       "larger than 1024 KB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::Debug::ClearCaptured();
    std::error_code ec;
    // The settings are shared by all cases, so a file left by an earlier one would change the
    // starting values of this one.
    fs::remove(settings.activatedFile, ec);
    ScriptedWebRequests web;
    web.Script(kConfigUrl, c.reply);
    LocalAppServices s(settings, &web, nullptr);
    EXPECT_EQ(StartUp(s, web), c.status);
    // Repeated on the same object to show that the status is reported each time while the log line
    // is written once.
    EXPECT_EQ(StartUp(s, web), c.status);
    EXPECT_EQ(s.GetValue("max_hints_count").AsLong(), 3);
    EXPECT_EQ(s.GetValue("max_hints_count").source(), RemoteValue::Source::Default);
    // A refused answer must not be written either, or it would come back at the next start.
    EXPECT_FALSE(fs::exists(settings.activatedFile));
    EXPECT_EQ(LinesWith("remote configuration: the fetch failed"), 1);
    EXPECT_TRUE(engine::Debug::Contains(c.why));
    EXPECT_FALSE(engine::Debug::Contains("secret-body"));
    EXPECT_FALSE(engine::Debug::Contains("config.example"));
  }
}

TEST_F(LocalAppServicesTest, AKeptFileThatCannotBeReadIsSetAsideForTheDefaults) {
  // The temporary stream closes at the end of this statement, so the broken text is on disk before
  // the services are created.
  std::ofstream(settings.activatedFile) << "{broken";
  LocalAppServices s(settings, nullptr, nullptr);
  bool set = false;
  s.SetDefaults(kDefaults, [&] { set = true; });
  s.Update(0.016);
  EXPECT_EQ(s.GetValue("max_hints_count").AsLong(), 3);
  EXPECT_TRUE(engine::Debug::Contains("the values kept from an earlier run cannot be used (not JSON)"));
}

TEST_F(LocalAppServicesTest, FetchOverHttpsFromTheTestServer) {
  TestHttpsServer server;
  ASSERT_TRUE(server.ok());
  // A file handed to Serve is fetched under /files/, as the address below shows.
  server.Serve("remote.json", R"({"max_hints_count": 7, "hidden_level_active_android": false})");
  CurlWebRequests::Settings ws;
  ws.caFile = server.caFile();
  CurlWebRequests web(ws);
  settings.remoteConfigUrl = server.Url("/files/remote.json");
  LocalAppServices s(settings, &web, nullptr);
  bool activated = false;
  EXPECT_EQ(StartUp(s, web, &activated), FetchStatus::Success);
  EXPECT_TRUE(activated);
  EXPECT_EQ(s.GetValue("max_hints_count").AsLong(), 7);
  EXPECT_EQ(s.GetValue("hidden_level_active_android").AsBool(), false);

  // Zero cache expiry asks the server every time; a long one answers from what was fetched.
  server.Serve("remote.json", R"({"max_hints_count": 8})");
  // StartUp fetches with an expiry of 0, so the server is asked again and the 8 replaces the 7.
  EXPECT_EQ(StartUp(s, web, &activated), FetchStatus::Success);
  EXPECT_EQ(s.GetValue("max_hints_count").AsLong(), 8);
  std::optional<FetchStatus> cached;
  // The last fetch is far younger than 3600 s. Only Update runs here and not web.Poll(), so the
  // success has to come from what is already held.
  s.Fetch(3600, [&](FetchStatus st) { cached = st; });
  s.Update(0.016);
  EXPECT_EQ(cached, FetchStatus::Success);
}

TEST_F(LocalAppServicesTest, EventsGoIntoTheQueueWhileCollectionIsOn) {
  AnalyticsQueue queue(AnalyticsQueue::FolderIn(profile), AnalyticsQueue::Settings{}, nullptr);
  LocalAppServices s(settings, nullptr, &queue);
  s.LogEvent("c_challenge_level_start_4", {{"level", 4}});
  s.SetAnalyticsCollectionEnabled(false);
  s.LogEvent("not_kept", nullptr);
  s.SetAnalyticsCollectionEnabled(true);
  s.LogEvent("kept_again", nullptr);
  // Three events were logged and one fell in the time when collection was off. The last number is
  // 2, so the dropped event did not use up a sequence number.
  EXPECT_EQ(queue.lastSeq(), 2u);
  EXPECT_EQ(queue.CountUnsent(), 2u);
  s.SetCrashCollectionEnabled(true);
  const json dump = s.DumpState();
  EXPECT_EQ(dump["crashCollection"], true);
  EXPECT_EQ(dump.dump().find("config.example"), std::string::npos) << "the address stays out of the dump";
}

TEST(ScriptedAppServicesTest, AnswersComeWhenTheScriptSays) {
  ScriptedAppServices s;
  // The answer comes on the third Update: two leave the status empty and the next one sets it.
  s.script.dependencyUpdates = 3;
  s.script.fetchStatus = FetchStatus::Success;
  s.script.fetchValues = {{"max_hints_count", 5}};
  // A negative count holds the fetch open through any number of updates until CompleteFetch is
  // called.
  s.script.fetchUpdates = -1;
  std::optional<DependencyStatus> status;
  s.CheckAndFixDependencies([&](DependencyStatus st) { status = st; });
  s.Update(0);
  s.Update(0);
  EXPECT_FALSE(status);
  s.Update(0);
  EXPECT_EQ(status, DependencyStatus::Available);
  s.SetDefaults(kDefaults, nullptr);
  s.Update(0);
  std::optional<FetchStatus> fetched;
  s.Fetch(0, [&](FetchStatus st) { fetched = st; });
  for (int i = 0; i < 100; ++i) s.Update(0);
  EXPECT_FALSE(fetched) << "held until the test lets it land";
  EXPECT_EQ(s.Info().lastStatus, FetchStatus::Pending);
  // Runs the fetch callback before it returns, so the status can be checked without another
  // Update.
  EXPECT_TRUE(s.CompleteFetch());
  EXPECT_EQ(fetched, FetchStatus::Success);
  s.Activate(nullptr);
  s.Update(0);
  EXPECT_EQ(s.GetValue("max_hints_count").AsLong(), 5);
  EXPECT_EQ(s.lastCacheExpiry(), 0);
}

TEST(RemoteValueTest, ConversionsGiveNoValueWhenTheyDoNotFit) {
  using S = RemoteValue::Source;
  EXPECT_EQ(RemoteValue(5, S::Remote).AsLong(), 5);
  EXPECT_EQ(RemoteValue("12", S::Remote).AsLong(), 12);
  // The whole text has to be a number; a valid start such as 12 is not enough.
  EXPECT_EQ(RemoteValue("12x", S::Remote).AsLong(), std::nullopt);
  // 4294967301 is 2^32 + 5, so a conversion that passed through 32 bits would give 5.
  EXPECT_EQ(RemoteValue(4294967301LL, S::Remote).AsLong(), 4294967301LL) << "64-bit values come back whole";
  // Fractions are not rounded or cut to a whole number; they give no value.
  EXPECT_EQ(RemoteValue(1.5, S::Remote).AsLong(), std::nullopt);
  EXPECT_EQ(RemoteValue(true, S::Remote).AsBool(), true);
  EXPECT_EQ(RemoteValue("FALSE", S::Remote).AsBool(), false);
  EXPECT_EQ(RemoteValue(1, S::Remote).AsBool(), true);
  // Of the numbers tried only 1 counts as a boolean, and 2 is not taken as true. Of the texts,
  // FALSE is accepted in capitals, while yes gives no value.
  EXPECT_EQ(RemoteValue(2, S::Remote).AsBool(), std::nullopt);
  EXPECT_EQ(RemoteValue("yes", S::Remote).AsBool(), std::nullopt);
  EXPECT_EQ(RemoteValue("2.5", S::Remote).AsDouble(), 2.5);
  EXPECT_EQ(RemoteValue(true, S::Remote).AsString(), "true");
  EXPECT_EQ(RemoteValue().AsString(), "");
}

}  // namespace
