// The promotions service on scripted answers: the ad-identifier flag, the cross-promotion button's
// weighted choice, its picture and its link, and the query of a request.
#include <gtest/gtest.h>

#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "platform/RecordingAddressOpener.h"
#include "platform/ScriptedWebRequests.h"
#include "progress/PlayerPrefsG.h"
#include "services/ApiCaller.h"
#include "services/WebServicesURLs.h"
#include "tests/services/ServicesSceneFixture.h"

namespace {

constexpr const char* kBase = "https://promo.test";
// The flag and cross-promotion addresses are the configured base plus a fixed path. OpenConfigured
// writes the same base as a literal in its JSON, so both must change together or the scripted
// answers no longer match what the services ask for.
const std::string kFlag = std::string(kBase) + "/promotions/flag.php";
const std::string kCross = std::string(kBase) + "/promotions/cross.php";
// Width and height differ, so a size check would also catch the two being swapped.
constexpr const char* kPicture = "<svg xmlns='http://www.w3.org/2000/svg' width='40' height='20'></svg>";

class PromotionsTest : public ServicesSceneFixture {
 protected:
  // The picture folder carries the process id, so test processes running side by side neither
  // share files nor delete each other's. The base fixture goes first because the scene and its
  // service doubles must exist before a test uses them.
  void SetUp() override {
    ServicesSceneFixture::SetUp();
    folder_ = std::filesystem::temp_directory_path() / ("ballsort-promo-" + std::to_string(getpid()));
    CrossPormotionAd::imageFolder = folder_.string();
  }
  // imageFolder is static and would outlive the test, so it is emptied here. The error_code form
  // of remove_all does not throw on a failed removal, so the base teardown still runs.
  void TearDown() override {
    CrossPormotionAd::imageFolder.clear();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
    ServicesSceneFixture::TearDown();
  }
  // The scene is opened first, so its own flag component has nothing to ask.
  void OpenConfigured() {
    Open(0, 1);
    ASSERT_TRUE(PlatformConfig::LoadText(R"({"promotions": {"base_url": "https://promo.test"}})", "test"));
  }
  ScriptedWebRequests& web() { return Double<ScriptedWebRequests>(); }
  void StoreAdKeys() {
    // Each key gets a value naming itself, such as "old-sdkKey", so a test can tell an untouched
    // key from one overwritten or deleted.
    for (const char* key : AdsFlag::kAdKeys) PlayerPrefsG::SetString(key, std::string("old-") + key);
  }
  // Values come back in the order of AdsFlag::kAdKeys, with "-" for a key that is not stored. The
  // expected lists below depend on that order: banner, interstitial, rewarded, then the SDK key.
  std::vector<std::string> AdKeys() {
    std::vector<std::string> out;
    for (const char* key : AdsFlag::kAdKeys)
      out.push_back(PlayerPrefsG::HasKey(key) ? PlayerPrefsG::GetString(key) : "-");
    return out;
  }
  std::filesystem::path folder_;
};

// Answer "1" deletes all four stored identifiers, "0" replaces them when all four are present, and
// "2" leaves them alone. In the second case the body names sdkKey first, yet "K" is expected last,
// following the order of AdKeys.
TEST_F(PromotionsTest, FlagAnswersOneZeroAndTwo) {
  struct Case {
    std::string body;
    std::vector<std::string> stored;
  } cases[] = {
      {R"({"all_good": "1"})", {"-", "-", "-", "-"}},
      {R"({"all_good": "0", "sdkKey": "K", "bannerAdUnitId": "B", "interstitialAdUnitId": "I", "rewardedAdUnitId": "R"})",
       {"B", "I", "R", "K"}},
      {R"({"all_good": "2", "sdkKey": "K", "bannerAdUnitId": "B", "interstitialAdUnitId": "I", "rewardedAdUnitId": "R"})",
       {"old-bannerAdUnitId", "old-interstitialAdUnitId", "old-rewardedAdUnitId", "old-sdkKey"}},
      // An answer "0" missing one identifier stores nothing.
      {R"({"all_good": "0", "sdkKey": "K", "bannerAdUnitId": "B", "interstitialAdUnitId": "I"})",
       {"old-bannerAdUnitId", "old-interstitialAdUnitId", "old-rewardedAdUnitId", "old-sdkKey"}},
  };
  OpenConfigured();
  for (const Case& c : cases) {
    // Every case begins as a new run with the old identifiers in place, so the outcome of one
    // answer cannot carry over into the next.
    AdsFlag::ResetRunState();
    StoreAdKeys();
    web().Clear();
    web().Script(kFlag, ScriptedWebRequests::Reply::Ok(c.body));
    auto* flag = engine::GameObject::Create("Flag")->AddComponent<AdsFlag>();
    Frames(3);
    EXPECT_EQ(AdKeys(), c.stored) << c.body;
    // The extra frame lets the destruction take effect before the next case creates another object
    // with the same name.
    engine::Destroy(flag->gameObject());
    Frames(1);
  }
  const auto requests = web().RequestsTo(kFlag);
  ASSERT_FALSE(requests.empty());
  // RequestsTo finds requests by the address without its query, while the recorded url keeps the
  // query, so the platform parameter is checked here.
  EXPECT_EQ(requests.back().url, kFlag + "?platform=android");
}

TEST_F(PromotionsTest, AnUnreachableFlagEndpointIsAskedOnceAMinuteAndStoresNothing) {
  OpenConfigured();
  StoreAdKeys();
  web().Script(kFlag, ScriptedWebRequests::Reply::Fail(WebError::Connect));
  engine::GameObject::Create("Flag")->AddComponent<AdsFlag>();
  Frames(3);
  EXPECT_EQ(web().RequestsTo(kFlag).size(), 1u);
  // The first request goes out within the opening frames. Another 59 seconds stay inside that
  // minute, 2 more cross it and bring the second request, and a further 60 bring the third.
  Seconds(59);
  EXPECT_EQ(web().RequestsTo(kFlag).size(), 1u);
  Seconds(2);
  EXPECT_EQ(web().RequestsTo(kFlag).size(), 2u);
  Seconds(60);
  EXPECT_EQ(web().RequestsTo(kFlag).size(), 3u);
  EXPECT_EQ(AdKeys()[0], "old-bannerAdUnitId");
  // Logged once, not once a minute.
  int lines = 0;
  // The comparison yields 0 or 1, so the sum counts the matching log lines over all three
  // failures.
  for (const auto& line : engine::Debug::Captured())
    lines += line.text.find("WWW Error: flag") != std::string::npos;
  EXPECT_EQ(lines, 1);
}

// The roll is compared with running sums of the weights. With 30 and 70, roll 29 falls below 30
// and picks index 0, while 30 picks index 1. With 20 and 20 the sums end at 40, so roll 50 matches
// nothing and falls back to index 0. A weight of 0 is passed over even at roll 0.
TEST(CrossPromotionWeightTest, TheRollPicksByWeightAndFallsBackToTheFirst) {
  auto apps = [](std::vector<int> weights) {
    std::vector<CrossPormotionItemWebServiceResult> out;
    for (int w : weights) {
      CrossPormotionItemWebServiceResult app;
      app.probability = w;
      out.push_back(app);
    }
    return out;
  };
  struct Case {
    std::vector<int> weights;
    int roll, chosen;
  } cases[] = {{{30, 70}, 29, 0}, {{30, 70}, 30, 1}, {{30, 70}, 0, 0}, {{30, 70}, 99, 1},
               {{20, 20}, 50, 0}, {{0, 100}, 0, 1},  {{20, 20}, 20, 1}};
  for (const Case& c : cases)
    EXPECT_EQ(CrossPormotionAd::PickByWeight(apps(c.weights), c.roll), c.chosen) << c.roll;
}

TEST_F(PromotionsTest, TheButtonShowsThePictureAndOpensTheChosenApp) {
  OpenConfigured();
  // Answers scripted for one address are served in the order they were added: first the empty
  // list, then the list with one app.
  web().Script(kCross, ScriptedWebRequests::Reply::Ok(R"({"apps": []})"));
  web().Script(kCross,
               ScriptedWebRequests::Reply::Ok(
                   R"({"apps": [{"imageUrl": "https://img.test/a.svg", "downloadUrl": "https://store.test/a",
                                         "probability": 100}]})"));
  web().Script("https://img.test/a.svg", ScriptedWebRequests::Reply::Ok(kPicture));
  CrossPormotionAd* ad = CrossPormotionAd::Build(nullptr);
  // Until an app has been chosen there is no link to open, so the button starts disabled.
  EXPECT_FALSE(ad->_button->interactable());
  Frames(1);
  // The empty list is asked again at once, not a second later.
  Frames(2);
  ASSERT_EQ(web().RequestsTo(kCross).size(), 2u);
  EXPECT_EQ(web().RequestsTo(kCross)[0].url, kCross + "?platform=android&app_id=GP");
  Frames(4);
  ASSERT_EQ(ad->selectedApp, 0);
  // This has to be an ASSERT, because the next lines dereference the sprite.
  ASSERT_TRUE(ad->_image->sprite);
  EXPECT_EQ(ad->_image->sprite->pixelSize.x, 40);
  EXPECT_EQ(ad->_image->sprite->pixelSize.y, 20);
  // The sprite points at a file on disk, which is why the fixture redirects the picture folder to
  // a temporary one.
  EXPECT_TRUE(std::filesystem::exists(ad->_image->sprite->path));
  EXPECT_TRUE(ad->_button->interactable());
  EXPECT_TRUE(ad->_badge->activeSelf());
  ad->_button->onClick.Invoke();
  EXPECT_EQ(Double<RecordingAddressOpener>().opened(), (std::vector<std::string>{"https://store.test/a"}));
  // Shown again later: the list and the picture are reused.
  ad->gameObject()->SetActive(false);
  // Switching the object off and on repeats its enabling. The request counts staying at 2 and 1
  // show that nothing was fetched again.
  ad->gameObject()->SetActive(true);
  Frames(2);
  EXPECT_EQ(web().RequestsTo(kCross).size(), 2u);
  EXPECT_EQ(web().RequestsTo("https://img.test/a.svg").size(), 1u);
  EXPECT_TRUE(ad->_button->interactable());
}

// The picture and the link fail independently: a picture that cannot be decoded leaves the image
// empty but the button usable. The press does reach the address opener, which counts the http link
// as refused instead of opening it.
TEST_F(PromotionsTest, ABadPictureIsALogLineAndALinkThatIsNotHttpsIsNotOpened) {
  OpenConfigured();
  web().Script(kCross,
               ScriptedWebRequests::Reply::Ok(
                   R"({"apps": [{"imageUrl": "https://img.test/b.png", "downloadUrl": "http://store.test/b",
                                         "probability": 100}]})"));
  web().Script("https://img.test/b.png", ScriptedWebRequests::Reply::Ok("not a picture at all"));
  CrossPormotionAd* ad = CrossPormotionAd::Build(nullptr);
  Frames(6);
  EXPECT_TRUE(engine::Debug::Contains("WWW Error: cross-promotion picture"));
  EXPECT_FALSE(ad->_image->sprite);
  EXPECT_TRUE(ad->_button->interactable());
  ad->_button->onClick.Invoke();
  EXPECT_TRUE(Double<RecordingAddressOpener>().opened().empty());
  EXPECT_EQ(Double<RecordingAddressOpener>().refused(), 1);
}

// The first answer has text where a number belongs and the second is an array instead of an
// object. The third is accepted although it has no imageUrl, so a picture address is not required.
TEST_F(PromotionsTest, AnswersOfTheWrongShapeAreRefusedAndAskedAgain) {
  OpenConfigured();
  web().Script(kCross, ScriptedWebRequests::Reply::Ok(R"({"apps": [{"probability": "high"}]})"));
  web().Script(kCross, ScriptedWebRequests::Reply::Ok(R"([1, 2])"));
  web().Script(kCross, ScriptedWebRequests::Reply::Ok(
                           R"({"apps": [{"downloadUrl": "https://s.test/x", "probability": 50}]})"));
  CrossPormotionAd* ad = CrossPormotionAd::Build(nullptr);
  Frames(3);
  EXPECT_FALSE(CrossPormotionAd::appsObject.has_value());
  // Long enough for both retries after the refused answers, which makes three requests in total.
  Seconds(2.5);
  ASSERT_TRUE(CrossPormotionAd::appsObject.has_value());
  EXPECT_EQ(web().RequestsTo(kCross).size(), 3u);
  // The result does not depend on the roll: below 50 it picks the only app by weight, and from 50
  // up it falls back to the first, which is the same one.
  EXPECT_EQ(ad->selectedApp, 0);
}

// Without parameters no question mark is added. Names and values are both percent-encoded, so the
// "&" and "=" inside "a&b=c" become %26 and %3D and cannot start another parameter.
TEST(ApiCallerUrlTest, ParametersGoInTheirOrderEscaped) {
  ApiCaller caller;
  caller.basicURL = "https://promo.test/promotions/cross.php";
  EXPECT_EQ(caller.RequestUrl({}), "https://promo.test/promotions/cross.php");
  EXPECT_EQ(caller.RequestUrl({{"platform", "android"}, {"app id", "a&b=c"}}),
            "https://promo.test/promotions/cross.php?platform=android&app%20id=a%26b%3Dc");
}

}  // namespace
