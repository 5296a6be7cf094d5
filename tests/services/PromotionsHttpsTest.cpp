// The promotions and remote configuration against the tests' own HTTPS server on loopback, through
// the real web layer: answers that misbehave store nothing, the game's frames go on while they hang,
// and the flag is asked again.
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/CurlWebRequests.h"
#include "platform/LocalAppServices.h"
#include "platform/RecordingAddressOpener.h"
#include "platform/ScriptedAdMediation.h"
#include "platform/ScriptedAttribution.h"
#include "platform/ScriptedAudioAd.h"
#include "platform/ScriptedConsent.h"
#include "platform/ScriptedProductAnalytics.h"
#include "platform/ScriptedSocial.h"
#include "progress/PlayerPrefsG.h"
#include "services/RemoteConfigSequence.h"
#include "tests/platform/TestHttpsServer.h"
#include "tests/services/ServicesSceneFixture.h"
#include "ui/themes/AssetsManager.h"

namespace {

// Joins the scene fixture to a real web layer and a local HTTPS server. UseServer has to come
// before Open, so that the scene starts on these services.
class PromotionsHttpsTest : public ServicesSceneFixture {
 protected:
  void UseServer(const std::string& remoteConfigUrl) {
    // The web layer and the app services get plain pointers to this recorder. Moving the
    // unique_ptr at the end changes its owner but not the object's address, so those pointers stay
    // valid.
    auto recorder = std::make_unique<ServiceRecorder>();
    PlatformServices::Parts parts = PlatformServices::ScriptedParts();
    CurlWebRequests::Settings ws;
    // Makes the web layer accept the test server's certificate; the wrong-certificate address must
    // still fail.
    ws.caFile = server.caFile();
    ws.connectTimeoutMs = 3000;
    // Shorter than the connect limit, so this is what ends a hanging request, after 1.5 s.
    ws.totalTimeoutMs = 1500;
    auto web = std::make_unique<CurlWebRequests>(ws);
    web->SetRecorder(recorder.get());
    parts.web = std::move(web);
    LocalAppServices::Settings as;
    as.remoteConfigUrl = remoteConfigUrl;
    // parts.web must be filled by now, because the app services send their requests through it.
    parts.appServices = std::make_unique<LocalAppServices>(as, parts.web.get(), nullptr, recorder.get());
    Use(std::make_unique<PlatformServices>(std::move(parts), std::move(recorder)));
  }
  // Frames (each a little real time, for the network) until `done` or the bound; how many ran.
  template <class F>
  int FramesUntil(F done, int bound = 3000) {
    // The condition is tested before each frame, so 0 means it already held, and a result equal to
    // the bound means it was not met in time. 3000 frames with 3 ms pauses last at least 9 s, well
    // beyond the 1.5 s time-out.
    int n = 0;
    for (; n < bound && !done(); ++n) {
      Frames(1);
      usleep(3000);
    }
    return n;
  }
  // Values in the order of kAdKeys, with a dash for a missing key so that a deleted key shows up
  // as well.
  std::vector<std::string> AdKeys() {
    std::vector<std::string> out;
    for (const char* key : AdsFlag::kAdKeys)
      out.push_back(PlayerPrefsG::HasKey(key) ? PlayerPrefsG::GetString(key) : "-");
    return out;
  }
  TestHttpsServer server;
};

TEST_F(PromotionsHttpsTest, MisbehavingFlagAnswersStoreNothingAndTheFramesGoOn) {
  // Without a running server each request would fail, and the failure cases would pass for the
  // wrong reason.
  ASSERT_TRUE(server.ok());
  server.Serve("flag.json",
               R"({"all_good": "0", "sdkKey": "K", "bannerAdUnitId": "B", "interstitialAdUnitId": "I",
                                "rewardedAdUnitId": "R"})");
  UseServer("");
  Open(0, 1);
  for (const char* key : AdsFlag::kAdKeys) PlayerPrefsG::SetString(key, "kept");
  const std::vector<std::string> kept(4, "kept");
  struct Case {
    std::string base;
    bool slow;  // ends only by the time-out: many frames pass meanwhile
  } cases[] = {
      {server.Url("/base/status~500"), false}, {server.Url("/base/notjson"), false},
      {server.Url("/base/big"), false},        {server.Url("/base/hang"), true},
      {server.Url("/base/slow"), true},        {server.WrongCertUrl("/base/files~flag.json"), false},
  };
  for (const Case& c : cases) {
    // The flag's result is static and outlives its object, so each pass has to clear it.
    AdsFlag::ResetRunState();
    ASSERT_TRUE(PlatformConfig::LoadText(R"({"promotions": {"base_url": ")" + c.base + R"("}})", "test"));
    // The recorder keeps counting across the cases, so a new failure is one above this number.
    const size_t failures = services->recorder().Count("promotions", "failed");
    auto* flag = engine::GameObject::Create("Flag")->AddComponent<AdsFlag>();
    const int frames =
        FramesUntil([&] { return services->recorder().Count("promotions", "failed") > failures; });
    ASSERT_LT(frames, 3000) << c.base;
    if (c.slow) {
      // With a 3 ms pause per frame, 60 frames take at least 180 ms of the 1.5 s wait. A request
      // that blocked the game would let only a few frames through.
      EXPECT_GT(frames, 60) << c.base;
    }  // the frames went on while the request hung
    EXPECT_EQ(AdKeys(), kept) << c.base;
    nlohmann::json summary;
    flag->DumpSummary(summary);
    EXPECT_EQ(summary["retrying"], true) << c.base;  // asked again in a minute
    // Removed along with its pending retry, which could otherwise add a failure to the next case.
    engine::Destroy(flag->gameObject());
    Frames(1);
  }
  EXPECT_FALSE(engine::Debug::Contains(server.Url("")));  // no address in the log
  // A server that answers well is heard.
  AdsFlag::ResetRunState();
  ASSERT_TRUE(PlatformConfig::LoadText(
      R"({"promotions": {"base_url": ")" + server.Url("/base/files~flag.json") + R"("}})", "test"));
  engine::GameObject::Create("Flag")->AddComponent<AdsFlag>();
  // If the bound runs out, the keys still read "kept" and the comparison below fails.
  FramesUntil([&] { return AdsFlag::resultObj.has_value(); });
  // This is the order of kAdKeys, not of the served JSON, where the SDK key comes before the unit
  // ids.
  EXPECT_EQ(AdKeys(), (std::vector<std::string>{"B", "I", "R", "K"}));
}

TEST_F(PromotionsHttpsTest, ARemoteConfigurationThatIsNotJsonKeepsTheDefaults) {
  ASSERT_TRUE(server.ok());
  UseServer(server.Url("/notjson"));
  Open(0, 1);
  // The instance is tested first because it may not exist in the early frames. The flag has to
  // turn true for an unreadable answer too, or whatever waits for it would hang.
  const int frames = FramesUntil(
      [] { return RemoteConfigSequence::instance && RemoteConfigSequence::instance->remoteValuesCopied; });
  ASSERT_LT(frames, 3000);
  EXPECT_EQ(GameSettings::MaxHintsCount, 3);
  EXPECT_TRUE(AssetsManager::instance->darkTheme);
}

TEST_F(PromotionsHttpsTest, RemoteConfigurationFromTheServerLandsInTheSettings) {
  ASSERT_TRUE(server.ok());
  // Both values differ from the defaults of 3 hints and a dark theme, so the checks below cannot
  // pass on defaults alone.
  server.Serve("config.json", R"({"max_hints_count": 5, "light_background_android": 1})");
  UseServer(server.Url("/files/config.json"));
  Open(0, 1);
  const int frames = FramesUntil(
      [] { return RemoteConfigSequence::instance && RemoteConfigSequence::instance->remoteValuesCopied; });
  ASSERT_LT(frames, 3000);
  EXPECT_EQ(GameSettings::MaxHintsCount, 5);
  EXPECT_FALSE(AssetsManager::instance->darkTheme);
}

}  // namespace
