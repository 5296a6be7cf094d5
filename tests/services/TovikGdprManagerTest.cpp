/*
 * Runs the consent flow on scripted doubles and checks when the ads may start, when the custom
 * dialog applies and what is stored. A test fills the consent script and the web answers first,
 * then starts the flow and pumps frames, because answers arrive at the end of a frame and the ad
 * start is queued for a later one. The region decision lives both in static state and in
 * PlayerPrefs. ResetForTests drops only the static part, which is how tests imitate the next start
 * of the game.
 */
#include <gtest/gtest.h>

#include "ServicesFixture.h"
#include "engine/Debug.h"
#include "engine/PlayerPrefs.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Toggle.h"
#include "services/consent/ConsentFormDialog.h"
#include "services/consent/CustomGdpr.h"
#include "services/consent/CustomGdprSwitchToggle.h"

namespace {
constexpr const char* kLookup = "https://geo.test/json";
}

class TovikGdprManagerTest : public ServicesFixture {
 protected:
  // The consent flow with an ad-manager start that counts itself, as the ad manager hands it over.
  TovikGdprManager* StartFlow() {
    // The dispatcher must exist before the flow starts, because consent callbacks may arrive on
    // another thread and are queued through it to the main one.
    ThreadDispatcher::Init();
    TovikGdprManager* manager = TovikGdprManager::Instance();
    manager->Init([this] { ++adStarts; });
    return manager;
  }
  // Points the configuration at the lookup address and replaces earlier scripted answers, so the
  // given reply is the one served. Call it before anything asks for the region.
  void LookupAnswers(ScriptedWebRequests::Reply reply) {
    PlatformConfig::LoadText(std::string(R"({"consent": {"region_lookup_url": ")") + kLookup + "\"}}",
                             "test");
    web->Clear();
    web->Script(kLookup, std::move(reply));
  }
  int adStarts = 0;
};

// A failed consent update must not cost the run its ads: the flow counts as initialized and the
// start runs once, with no form shown.
TEST_F(TovikGdprManagerTest, AnUpdateErrorStartsTheAdsOnceOnTheNextMainThreadFrameWithoutAForm) {
  consent->script.updateError = FormError{3, "offline"};
  consent->script.callbacksOnOtherThread = true;
  StartFlow();
  Frame();  // the error arrives (on the layer's thread) and queues the start
  // Still 0, because the error only queued the start and the dispatcher has not run it yet.
  EXPECT_EQ(adStarts, 0);
  Frames(3);
  EXPECT_EQ(adStarts, 1);
  EXPECT_TRUE(consent->formsShown().empty());
  EXPECT_TRUE(TovikGdprManager::isInitialized());
}

TEST_F(TovikGdprManagerTest, ARequiredFormStartsTheAdsOnlyAfterThePlayerAgreed) {
  consent->script.statusAfterUpdate = ConsentStatus::Required;
  ConsentFormDialog* dialog = ConsentFormDialog::Build();
  // Without this frame the dialog would not yet be the presenter when the flow asks for a form.
  Frame();  // the dialog becomes the presenter
  StartFlow();
  Frames(3);
  ASSERT_TRUE(dialog->isOpen());
  EXPECT_EQ(adStarts, 0);
  bool settled = false;
  // Subscribed while the form is still open, so this callback has to wait until the player
  // accepts.
  TovikGdprManager::SubscribeOnInitialize([&settled] { settled = true; });
  EXPECT_TRUE(engine::EventSystem::PressByName(ConsentFormDialog::kAcceptButtonName));
  Frames(3);
  EXPECT_EQ(adStarts, 1);
  EXPECT_TRUE(settled);
  EXPECT_EQ(TovikGdprManager::GdprType(), TovikGdprType::Default);
  // Settled already: a late subscriber runs at once.
  bool late = false;
  TovikGdprManager::SubscribeOnInitialize([&late] { late = true; });
  EXPECT_TRUE(late);
}

// Closing the form without allowing ads is an answer, not an error, so it neither starts the ads
// nor marks the manager initialized. A form that fails, as in the next test, does start them.
TEST_F(TovikGdprManagerTest, AFormAnsweredWithoutAllowingAdsLeavesTheAdsOffForTheRun) {
  consent->script.statusAfterUpdate = ConsentStatus::Required;
  consent->script.formAnswer = ConsentAnswer::Dismiss;  // closed without allowing ads
  StartFlow();
  Frames(5);
  EXPECT_EQ(adStarts, 0);
  EXPECT_FALSE(TovikGdprManager::isInitialized());
}

TEST_F(TovikGdprManagerTest, AFormErrorStartsTheAds) {
  consent->script.statusAfterUpdate = ConsentStatus::Required;
  consent->script.formError = FormError{7, "form failed"};
  StartFlow();
  Frames(5);
  EXPECT_EQ(adStarts, 1);
}

// Both the permission and the later dismissal could start the ad manager. The recorder count shows
// that the start was entered once, not merely that the callback ran once.
TEST_F(TovikGdprManagerTest, AdsAllowedAndThenTheFormDismissedStartTheAdManagerOnce) {
  consent->script.statusAfterUpdate = ConsentStatus::NotRequired;  // allowed at once, dismissal follows
  StartFlow();
  Frames(6);
  EXPECT_EQ(adStarts, 1);
  EXPECT_EQ(recorder().Count("consent-manager", "InitAdManager"), 1u);
}

// Country and region must both match, and the comparison is case-sensitive: "california" in the US
// and "California" in DE both give false.
TEST_F(TovikGdprManagerTest, RegionLookupDecidesCustomForCaliforniaAndVirginiaOnlyAndStoresIt) {
  struct Case {
    const char* body;
    bool custom;
  };
  for (Case c : {Case{R"({"country":"US","region":"California","city":"x"})", true},
                 Case{R"({"country":"US","region":"Virginia"})", true},
                 Case{R"({"country":"US","region":"Texas"})", false},
                 Case{R"({"country":"US","region":"california"})", false},
                 Case{R"({"country":"DE","region":"California"})", false}}) {
    SCOPED_TRACE(c.body);
    // The stored key and the static state are both cleared, since either one would answer without
    // a new lookup.
    engine::PlayerPrefs::DeleteKey(TovikGdprUtilities::IsCustomGdprRegionKey);
    TovikGdprUtilities::ResetForTests();
    LookupAnswers(ScriptedWebRequests::Reply::Ok(c.body));
    // Left empty until the callback runs, so a missing answer cannot pass for a decision of false.
    std::optional<bool> decided;
    TovikGdprUtilities::WhenCustomGdprRegionKnown([&decided](bool d) { decided = d; });
    Frames(2);
    ASSERT_TRUE(decided);
    EXPECT_EQ(*decided, c.custom);
    // The default of -1 separates a key that was never written from a stored 0. A negative
    // decision is stored too.
    EXPECT_EQ(engine::PlayerPrefs::GetInt(TovikGdprUtilities::IsCustomGdprRegionKey, -1), c.custom ? 1 : 0);
  }
  // Stored: the next start asks nobody.
  const size_t asked = web->RequestsTo(kLookup).size();
  // Only the static state is dropped. The 0 stored by the last case then answers at once, and the
  // request count stays the same.
  TovikGdprUtilities::ResetForTests();
  EXPECT_FALSE(TovikGdprUtilities::IsCustomGdprRegion());
  EXPECT_EQ(web->RequestsTo(kLookup).size(), asked);
}

TEST_F(TovikGdprManagerTest,
       CaliforniaWithNoConsentRequiredOffersTheCustomDialogAndTheSwitchStoresTheChoice) {
  LookupAnswers(ScriptedWebRequests::Reply::Ok(R"({"country":"US","region":"California"})"));
  consent->script.statusAfterUpdate = ConsentStatus::NotRequired;
  TovikGdprManager* manager = StartFlow();
  CustomGdpr* dialog = CustomGdpr::Build();
  // The dialog is attached by hand, since OpenCustomGdpr needs one to show.
  manager->customGdpr = dialog;
  Frames(3);
  // This first call starts the lookup and returns None meanwhile. Once the answer is in, the same
  // call returns Custom, still with a single request.
  EXPECT_EQ(TovikGdprManager::GdprType(), TovikGdprType::None);  // the lookup has only started
  Frames(2);
  EXPECT_EQ(TovikGdprManager::GdprType(), TovikGdprType::Custom);
  EXPECT_EQ(web->RequestsTo(kLookup).size(), 1u);
  TovikGdprManager::OpenCustomGdpr();
  ASSERT_TRUE(dialog->isOpen());
  CustomGdprSwitchToggle* toggle = dialog->doNotSellSwitch.get();
  // Read before the switch moves: the on position is the off position mirrored, x becoming -x.
  const engine::Vector2 off = toggle->handle->anchoredPosition();
  toggle->toggle()->set_isOn(true);
  EXPECT_EQ(engine::PlayerPrefs::GetInt(TovikGdprManager::DO_NOT_SELL_KEY, 0), 1);
  EXPECT_EQ(toggle->handle->anchoredPosition().x, -off.x);
  EXPECT_TRUE(engine::EventSystem::PressByName(CustomGdpr::kAcceptButtonName));
  EXPECT_FALSE(dialog->isOpen());
}

TEST_F(TovikGdprManagerTest, ALookupWithoutNetworkIsLoggedNotStoredAndNotCustom) {
  LookupAnswers(ScriptedWebRequests::Reply::Fail(WebError::Connect));
  consent->script.statusAfterUpdate = ConsentStatus::NotRequired;
  StartFlow();
  Frames(3);
  // Called only to start the lookup, so its result is ignored here.
  TovikGdprManager::GdprType();
  Frames(3);
  EXPECT_EQ(TovikGdprManager::GdprType(), TovikGdprType::None);
  EXPECT_TRUE(engine::Debug::Contains("Exception : "));
  // A failure leaves no key behind. A stored 0 would stop later starts from asking again.
  EXPECT_FALSE(engine::PlayerPrefs::HasKey(TovikGdprUtilities::IsCustomGdprRegionKey));
  // The next start tries again.
  TovikGdprUtilities::ResetForTests();
  web->Clear();
  web->Script(kLookup, ScriptedWebRequests::Reply::Ok(R"({"country":"US","region":"Virginia"})"));
  TovikGdprManager::GdprType();
  Frames(2);
  EXPECT_EQ(TovikGdprManager::GdprType(), TovikGdprType::Custom);
}

// The three bodies fail at different points: text that is not JSON, JSON that is not an object,
// and a country that is not a string.
TEST_F(TovikGdprManagerTest, BadAnswersAndNoAddressCountAsAFailedLookup) {
  for (const char* body : {"not json", "[1,2]", R"({"country":5})"}) {
    SCOPED_TRACE(body);
    // Cleared for each body, so the logged exception must come from this lookup and not an earlier
    // one.
    engine::Debug::ClearCaptured();
    TovikGdprUtilities::ResetForTests();
    LookupAnswers(ScriptedWebRequests::Reply::Ok(body));
    TovikGdprUtilities::IsCustomGdprRegion();
    Frames(2);
    EXPECT_FALSE(TovikGdprUtilities::IsCustomGdprRegion());
    EXPECT_TRUE(engine::Debug::Contains("Exception : "));
    EXPECT_FALSE(engine::PlayerPrefs::HasKey(TovikGdprUtilities::IsCustomGdprRegionKey));
  }
  PlatformConfig::Clear();
  TovikGdprUtilities::ResetForTests();
  engine::Debug::ClearCaptured();
  // With no address configured the lookup fails within the call itself, so no frames are needed
  // before checking the log.
  EXPECT_FALSE(TovikGdprUtilities::IsCustomGdprRegion());
  EXPECT_TRUE(engine::Debug::Contains("Exception : no region lookup address"));
}

// Reading the default of false creates no key, and neither does setting false again. Only a real
// change is written.
TEST_F(TovikGdprManagerTest, SettingDoNotSellToItsValueWritesNothing) {
  EXPECT_FALSE(TovikGdprManager::IsDoNotSell());
  TovikGdprManager::IsDoNotSell(false);
  EXPECT_FALSE(engine::PlayerPrefs::HasKey(TovikGdprManager::DO_NOT_SELL_KEY));
  TovikGdprManager::IsDoNotSell(true);
  EXPECT_EQ(engine::PlayerPrefs::GetInt(TovikGdprManager::DO_NOT_SELL_KEY, 0), 1);
}

// With no form available, the call has to load one first, so the scripted form error surfaces in
// the loading step and its message is logged.
TEST_F(TovikGdprManagerTest, ThePrivacyOptionsFormIsLoadedFirstWhenNoneIsAvailable) {
  consent->script.formAvailable = false;
  consent->script.formError = FormError{1, "no form"};
  TovikGdprManager::ShowPrivacyOptionsForm();
  Frames(2);
  EXPECT_TRUE(engine::Debug::Contains("Loading consent form with error: no form"));
}
