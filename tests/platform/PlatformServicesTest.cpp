// The services as the settings file chooses them: a fresh install with no settings file plays
// offline with house ads and sends nothing; `"ads": "off"` is one setting; the dump's "services"
// section lists calls and states without secrets.
#include "platform/PlatformServices.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/StateDump.h"
#include "platform/HouseAds.h"
#include "platform/HouseAudioAd.h"
#include "platform/NoAds.h"
#include "platform/PlatformConfig.h"
#include "platform/ScriptedAdMediation.h"

namespace {

namespace fs = std::filesystem;

// The captured log and PlatformConfig outlive a test, so both are cleared around it, and each test
// gets a profile folder of its own. A test that wants settings calls LoadText before FromConfig,
// which builds the services from the settings held at that moment.
class PlatformServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Debug::SetEcho(false);
    engine::Debug::ClearCaptured();
    PlatformConfig::Clear();
    // mkdtemp writes the real name over the six X characters, so the template has to be a writable
    // string; afterwards it holds the folder's path.
    std::string tmpl = (fs::temp_directory_path() / "ballsort-platform-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    options.profileFolder = tmpl;
    options.headless = true;
  }
  void TearDown() override {
    PlatformConfig::Clear();
    // With an error_code, remove_all reports a failure there instead of throwing out of the
    // tear-down.
    std::error_code ec;
    fs::remove_all(options.profileFolder, ec);
  }
  PlatformServices::Options options;
};

TEST_F(PlatformServicesTest, AFreshInstallPlaysOfflineAndSendsNothing) {
  auto services = PlatformServices::FromConfig(options);
  ASSERT_NE(services->houseAds(), nullptr) << "house ads by default";
  ASSERT_NE(services->houseAudioAd(), nullptr);

  // The start-up the game runs: dependencies, defaults, fetch, activate, consent, ads.
  bool ready = false, fetched = false, consented = false;
  services->appServices().CheckAndFixDependencies(
      [&](DependencyStatus s) { ready = s == DependencyStatus::Available; });
  // Fetch starts inside the callback of SetDefaults, so the defaults are in place before any fetch
  // can finish.
  services->appServices().SetDefaults({{"max_hints_count", 3}}, [&] {
    services->appServices().Fetch(0, [&](FetchStatus) { fetched = true; });
  });
  // Consent counts as given only when the answer brings no error and ads may be requested by then.
  services->consent().RequestConsentInfoUpdate(
      {}, [&](const std::optional<FormError>& e) { consented = !e && services->consent().CanRequestAds(); });
  services->appServices().LogEvent("c_challenge_level_start_1", {{"level", 1}});
  services->ads().InitializeSdk();
  // Ten frames of 1/60 second, about 0.17 seconds in all, must be enough for every answer awaited
  // above.
  for (int i = 0; i < 10; ++i) services->Update(1.0 / 60);
  EXPECT_TRUE(ready);
  EXPECT_TRUE(fetched);
  EXPECT_TRUE(consented);
  EXPECT_TRUE(services->ads().IsInitialized());
  // With no address to fetch from, the 3 can only be the default registered above.
  EXPECT_EQ(services->appServices().GetValue("max_hints_count").AsLong(), 3);
  EXPECT_EQ(services->web().InFlight(), 0u) << "nothing is fetched or sent without an address";
  ASSERT_NE(services->analyticsQueue(), nullptr);
  EXPECT_EQ(services->analyticsQueue()->CountUnsent(), 1u) << "the event is kept in the profile";
  EXPECT_FALSE(services->analyticsQueue()->uploading());
  EXPECT_TRUE(engine::Debug::Contains("remote configuration: no address is set"));
  for (const auto& line : engine::Debug::Captured())
    EXPECT_EQ(line.text.find("settings:"), std::string::npos)
        << "no settings file, no settings warnings: " << line.text;
}

TEST_F(PlatformServicesTest, AdsOffIsOneSetting) {
  // The short form and the object form must lead to the same services, so both go through the same
  // checks.
  for (const char* file : {R"({"ads": "off"})", R"({"ads": {"provider": "off"}})"}) {
    SCOPED_TRACE(file);
    ASSERT_TRUE(PlatformConfig::LoadText(file, "test.json"));
    auto services = PlatformServices::FromConfig(options);
    EXPECT_NE(dynamic_cast<NoAds*>(&services->ads()), nullptr);
    EXPECT_EQ(services->houseAds(), nullptr);
    // The audio service is initialized, given a unit and updated first, so that "not available" is
    // its answer after a normal start and not just the state before one.
    services->audioAd().Initialize("key", "");
    const int unit = services->audioAd().CreateAudioLogoAd();
    services->Update(0.016);
    EXPECT_FALSE(services->audioAd().IsAdAvailable(unit)) << "no audio ads in a quiet game";
  }
}

TEST_F(PlatformServicesTest, HouseAdSettingsAreReadAndBadOnesSaid) {
  // One bad value costs only itself: 3 is outside 0 to 1 and falls back to 0, while 0.25 and 6
  // from the same object are kept.
  ASSERT_TRUE(PlatformConfig::LoadText(
      R"({"ads": {"fill": 0.25, "load_failure_rate": 3, "rewarded_seconds": 6}})", "t.json"));
  auto services = PlatformServices::FromConfig(options);
  ASSERT_NE(services->houseAds(), nullptr);
  EXPECT_EQ(services->houseAds()->settings().fill, 0.25);
  EXPECT_EQ(services->houseAds()->settings().rewardedSeconds, 6);
  EXPECT_EQ(services->houseAds()->settings().loadFailureRate, 0) << "out of range: the default";
  EXPECT_TRUE(engine::Debug::Contains("\"ads.load_failure_rate\" in t.json must be a number from 0 to 1"));

  // An unknown word for "ads" falls back to house ads, with a log line that names the file given
  // to LoadText.
  ASSERT_TRUE(PlatformConfig::LoadText(R"({"ads": "loud"})", "t.json"));
  EXPECT_NE(PlatformServices::FromConfig(options)->houseAds(), nullptr);
  EXPECT_TRUE(engine::Debug::Contains("\"ads\" in t.json must be \"house\" or \"off\""));
}

TEST_F(PlatformServicesTest, TheServicesSectionListsCallsAndStatesWithoutSecrets) {
  ASSERT_TRUE(PlatformConfig::LoadText(
      R"({"remote_config": {"url": "https://secret-host.example/rc"}, "analytics": {"upload_url": "https://secret-host.example/up"}})",
      "t.json"));
  // Declared before the services, so it is destroyed after them.
  engine::Engine engine;  // the dump reads the scene tree too
  auto services = PlatformServices::FromConfig(options);
  services->RegisterDumpSection();
  services->ads().SetSdkKey("an-sdk-key-nobody-may-see");
  services->ads().InitializeSdk();
  services->ads().LoadRewardedAd("0123456789abcdef");
  services->attribution().TrackEvent("tok123");
  // Sixty frames make one second, in which the rewarded ad has to get from its request to
  // "loaded".
  for (int i = 0; i < 60; ++i) services->Update(1.0 / 60);
  const nlohmann::json dump = engine::StateDump::Build();
  ASSERT_TRUE(dump.contains("services"));
  const auto& section = dump["services"];
  EXPECT_EQ(section["state"]["ads"]["provider"], "house");
  EXPECT_EQ(section["state"]["ads"]["units"]["rewarded"], "loaded");
  EXPECT_TRUE(section["state"]["analytics"]["uploading"]);
  bool sawLoaded = false;
  for (const auto& call : section["calls"]) sawLoaded |= call["what"] == "loaded";
  EXPECT_TRUE(sawLoaded);
  // The whole dump is searched as text, not just the "services" section, so a secret that turns up
  // under another section fails too.
  const std::string text = dump.dump();
  for (const char* secret : {"an-sdk-key-nobody-may-see", "0123456789abcdef", "tok123", "secret-host"})
    EXPECT_EQ(text.find(secret), std::string::npos) << secret;
  // Destroying the services has to withdraw their section, since a later dump would otherwise call
  // into objects that are gone.
  services.reset();
  EXPECT_FALSE(engine::StateDump::Build().contains("services")) << "the section goes with the services";
}

TEST_F(PlatformServicesTest, ScriptedServicesAreReachedAsTheirDoubles) {
  auto services = PlatformServices::Scripted();
  // As<T>() gives the test the same object that ads() returns, seen as its scripted type; the
  // address comparison below proves that no second one is made.
  auto* ads = services->As<ScriptedAdMediation>();
  ASSERT_NE(ads, nullptr);
  EXPECT_EQ(&services->ads(), ads);
  services->ads().InitializeSdk();
  services->Update(0);
  EXPECT_TRUE(ads->IsInitialized());
  // Work another thread handed over runs at the next Update, on this thread.
  bool ran = false;
  services->mainThread().Post([&] { ran = true; });
  // A step of zero seconds still drains the queue, so posted work does not depend on time passing.
  services->Update(0);
  EXPECT_TRUE(ran);
  // A game component that drains the queue itself takes that over.
  services->SetDrainsMainThreadQueue(false);
  ran = false;
  services->mainThread().Post([&] { ran = true; });
  services->Update(0);
  EXPECT_FALSE(ran);
  // RunPending returns how many pieces of work it ran: the one that Update left waiting.
  EXPECT_EQ(services->mainThread().RunPending(), 1u);
  EXPECT_TRUE(ran);
}

}  // namespace
