// The consent layer: where the player is (settings, or the debug geography on a listed test device),
// the consent form handed to the game's dialog and its answer kept in the profile, the privacy
// options, and callbacks that never run inside the call. The scripted double answers from other
// threads on request, and the main-thread queue brings such work back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "engine/Debug.h"
#include "platform/LocalConsent.h"
#include "platform/MainThreadQueue.h"
#include "platform/ScriptedConsent.h"

namespace {

namespace fs = std::filesystem;

// Each test gets its own temporary profile folder, and the settings point the answer file into it.
// The folder outlives any LocalConsent made in the test, so building a second one from the same
// settings plays a restart. Tests that need a region change settings before they construct the
// layer.
class LocalConsentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Debug::SetEcho(false);
    std::string tmpl = (fs::temp_directory_path() / "ballsort-consent-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs the string's writable buffer. The name is
    // copied to profile only once the folder exists.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    profile = tmpl;
    settings.answerFile = profile / "consent.json";
    settings.deviceId = "00112233445566778899AABBCCDDEEFF";
  }
  void TearDown() override {
    // The error_code form keeps a failed cleanup from throwing out of the fixture.
    std::error_code ec;
    fs::remove_all(profile, ec);
  }

  // Runs the update and returns its error (or none); the callback must come from Update only.
  static std::optional<FormError> UpdateInfo(LocalConsent& c, ConsentRequestParameters p = {}) {
    // The callback holds references to these locals, so it has to run before this helper returns;
    // the single Update below is where it must come. An empty result can also mean that no
    // callback arrived, which is why called is checked separately.
    bool called = false;
    std::optional<FormError> error;
    c.RequestConsentInfoUpdate(p, [&](const std::optional<FormError>& e) {
      called = true;
      error = e;
    });
    EXPECT_FALSE(called) << "never inside the call";
    c.Update(0.016);
    EXPECT_TRUE(called);
    return error;
  }

  // A dialog that remembers the form it was handed, to be answered later.
  struct Dialog {
    std::vector<ConsentFormKind> shown;
    std::function<void(ConsentAnswer)> answer;
    ConsentFormPresenter Presenter() {
      // The returned function captures this, so the Dialog must outlive every use of its
      // presenter. Only the newest answer function is kept.
      return [this](ConsentFormKind kind, std::function<void(ConsentAnswer)> a) {
        shown.push_back(kind);
        answer = std::move(a);
      };
    }
  };

  fs::path profile;
  LocalConsent::Settings settings;
};

TEST_F(LocalConsentTest, OutsideTheEeaNothingIsAskedAndAdsMayStart) {
  LocalConsent c(settings);
  Dialog dialog;
  c.SetFormPresenter(dialog.Presenter());
  // Before the first update the status is Unknown, and ads stay blocked until the region has been
  // settled.
  EXPECT_EQ(c.Status(), ConsentStatus::Unknown);
  EXPECT_FALSE(c.CanRequestAds());
  EXPECT_EQ(UpdateInfo(c), std::nullopt);
  EXPECT_EQ(c.Status(), ConsentStatus::NotRequired);
  EXPECT_TRUE(c.CanRequestAds());
  EXPECT_FALSE(c.PrivacyOptionsRequired());
  bool dismissed = false;
  c.LoadAndShowConsentFormIfRequired([&](const std::optional<FormError>& e) {
    dismissed = true;
    EXPECT_FALSE(e);
  });
  c.Update(0.016);
  EXPECT_TRUE(dismissed);
  EXPECT_TRUE(dialog.shown.empty());
  // Starts empty, so the ASSERT below fails both when no callback came and when it came without an
  // error. Only then is the message read.
  std::optional<FormError> privacy;
  c.ShowPrivacyOptionsForm([&](const std::optional<FormError>& e) { privacy = e; });
  c.Update(0.016);
  ASSERT_TRUE(privacy);
  EXPECT_EQ(privacy->message, "privacy options are not required");
}

TEST_F(LocalConsentTest, InTheEeaTheFormAsksOnceAndTheAnswerIsKept) {
  settings.geography = DebugGeography::EEA;
  {
    LocalConsent c(settings);
    Dialog dialog;
    c.SetFormPresenter(dialog.Presenter());
    UpdateInfo(c);
    EXPECT_EQ(c.Status(), ConsentStatus::Required);
    EXPECT_FALSE(c.CanRequestAds());
    EXPECT_TRUE(c.IsConsentFormAvailable());
    bool dismissed = false;
    c.LoadAndShowConsentFormIfRequired([&](const std::optional<FormError>& e) {
      dismissed = true;
      EXPECT_FALSE(e);
    });
    c.Update(0.016);
    ASSERT_EQ(dialog.shown, std::vector<ConsentFormKind>{ConsentFormKind::Consent});
    EXPECT_FALSE(dismissed) << "the form stays until the player answers";
    dialog.answer(ConsentAnswer::Accept);
    // Were this second answer taken, accepted() below would be false instead of true.
    dialog.answer(ConsentAnswer::Reject);  // a second tap on the closing dialog changes nothing
    EXPECT_FALSE(dismissed);
    c.Update(0.016);
    EXPECT_TRUE(dismissed);
    EXPECT_EQ(c.Status(), ConsentStatus::Obtained);
    EXPECT_TRUE(c.CanRequestAds());
    EXPECT_TRUE(c.PrivacyOptionsRequired());
    EXPECT_EQ(c.accepted(), true);
  }
  // A new layer on the same answer file. It still runs the info update before its status is
  // checked, and finds the stored Accept instead of asking.
  LocalConsent again(settings);
  Dialog dialog;
  again.SetFormPresenter(dialog.Presenter());
  UpdateInfo(again);
  EXPECT_EQ(again.Status(), ConsentStatus::Obtained);
  again.LoadAndShowConsentFormIfRequired(nullptr);
  again.Update(0.016);
  EXPECT_TRUE(dialog.shown.empty()) << "asked once per install";

  // The privacy options change the answer.
  again.ShowPrivacyOptionsForm(nullptr);
  // No Update comes between the call and this check, so the presenter must run inside
  // ShowPrivacyOptionsForm. Only the result waits for Update.
  ASSERT_EQ(dialog.shown, std::vector<ConsentFormKind>{ConsentFormKind::PrivacyOptions});
  dialog.answer(ConsentAnswer::Reject);
  again.Update(0.016);
  EXPECT_EQ(again.accepted(), false);
  EXPECT_EQ(again.Status(), ConsentStatus::Obtained) << "a choice was made";
  // A third layer reads the file without any update call, which shows that Reject replaced the
  // earlier Accept on disk and not just in memory.
  EXPECT_EQ(LocalConsent(settings).accepted(), false);
}

TEST_F(LocalConsentTest, ADismissedFormLeavesConsentRequired) {
  settings.geography = DebugGeography::EEA;
  LocalConsent c(settings);
  Dialog dialog;
  c.SetFormPresenter(dialog.Presenter());
  UpdateInfo(c);
  bool dismissed = false;
  c.LoadAndShowConsentFormIfRequired([&](const std::optional<FormError>&) { dismissed = true; });
  // Answered before any Update: had the presenter not run already, answer would be empty and
  // calling it would throw.
  dialog.answer(ConsentAnswer::Dismiss);
  c.Update(0.016);
  EXPECT_TRUE(dismissed);
  EXPECT_EQ(c.Status(), ConsentStatus::Required);
  EXPECT_FALSE(c.CanRequestAds());
  // A dismissal is no choice, so nothing may be stored that a later start could take for one.
  EXPECT_FALSE(fs::exists(settings.answerFile));
}

TEST_F(LocalConsentTest, WithoutADialogTheFormCallsAnswerWithAnError) {
  settings.geography = DebugGeography::EEA;
  LocalConsent c(settings);
  UpdateInfo(c);
  // Consent is required here, but with no presenter set the form counts as unavailable. The error
  // still arrives through Update, like any other result.
  EXPECT_FALSE(c.IsConsentFormAvailable());
  std::optional<FormError> error;
  c.LoadAndShowConsentFormIfRequired([&](const std::optional<FormError>& e) { error = e; });
  c.Update(0.016);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->message, "no consent form can be shown");
}

TEST_F(LocalConsentTest, TheDebugGeographyCountsOnlyOnAListedTestDevice) {
  struct Case {
    DebugGeography debug;
    std::vector<std::string> devices;
    ConsentStatus status;
    bool privacyOptions;
  };
  // The same EEA request gives Required when the device's own id is listed, and NotRequired when
  // another id or none is. The regulated US state needs no consent form but does offer privacy
  // options. In the EEA row these are still false because no answer has been given yet.
  const std::vector<Case> cases = {
      {DebugGeography::EEA, {settings.deviceId}, ConsentStatus::Required, false},
      {DebugGeography::EEA, {"FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"}, ConsentStatus::NotRequired, false},
      {DebugGeography::EEA, {}, ConsentStatus::NotRequired, false},
      {DebugGeography::RegulatedUSState, {settings.deviceId}, ConsentStatus::NotRequired, true},
      {DebugGeography::Disabled, {settings.deviceId}, ConsentStatus::NotRequired, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(IConsentInformation::GeographyName(c.debug));
    LocalConsent consent(settings);
    Dialog dialog;
    consent.SetFormPresenter(dialog.Presenter());
    ConsentRequestParameters p;
    p.debug.geography = c.debug;
    p.debug.testDeviceHashedIds = c.devices;
    UpdateInfo(consent, p);
    EXPECT_EQ(consent.Status(), c.status);
    EXPECT_EQ(consent.PrivacyOptionsRequired(), c.privacyOptions);
    // Either kind of form makes one available: the first row passes through its status, the fourth
    // through its privacy options, and the other three expect false.
    EXPECT_EQ(consent.IsConsentFormAvailable(), c.status == ConsentStatus::Required || c.privacyOptions);
  }
}

TEST_F(LocalConsentTest, AnAnswerAfterTheLayerWentIsIgnored) {
  settings.geography = DebugGeography::EEA;
  // Declared outside the block so that the stored answer function outlives the layer it came from.
  Dialog dialog;
  {
    LocalConsent c(settings);
    c.SetFormPresenter(dialog.Presenter());
    UpdateInfo(c);
    c.LoadAndShowConsentFormIfRequired(nullptr);
  }
  ASSERT_TRUE(dialog.answer);
  dialog.answer(ConsentAnswer::Accept);  // must not touch the destroyed layer
  EXPECT_FALSE(fs::exists(settings.answerFile));
}

TEST(ScriptedConsentTest, ErrorsAndFormsAsScriptedOnAnotherThread) {
  ScriptedConsent c;
  c.script.updateError = FormError{2, "no network"};
  c.script.callbacksOnOtherThread = true;
  std::optional<FormError> error;
  // Starts true, so the later EXPECT_FALSE proves that the callback ran and was on another thread.
  // The checks after Update(0) rely on that callback having finished by the time Update returns.
  std::atomic<bool> onMain{true};
  const auto main = std::this_thread::get_id();
  MainThreadQueue queue;
  bool ranOnMain = false;
  c.RequestConsentInfoUpdate({}, [&](const std::optional<FormError>& e) {
    error = e;
    onMain = std::this_thread::get_id() == main;
    // Queued from the other thread but run only by RunPending below, so ranOnMain must still be
    // false until then.
    queue.Post([&] { ranOnMain = std::this_thread::get_id() == main; });
  });
  c.Update(0);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->message, "no network");
  EXPECT_FALSE(onMain);
  EXPECT_TRUE(c.lastCallbackOffThread());
  EXPECT_FALSE(ranOnMain);
  EXPECT_EQ(queue.RunPending(), 1u);
  EXPECT_TRUE(ranOnMain);
  // A failed update leaves the status as it was before the request.
  EXPECT_EQ(c.Status(), ConsentStatus::Unknown);

  ScriptedConsent form;
  form.script.statusAfterUpdate = ConsentStatus::Required;
  form.script.formAnswer = ConsentAnswer::Accept;
  form.RequestConsentInfoUpdate({}, nullptr);
  form.Update(0);
  EXPECT_FALSE(form.CanRequestAds());
  bool dismissed = false;
  form.LoadAndShowConsentFormIfRequired([&](const std::optional<FormError>&) { dismissed = true; });
  form.Update(0);
  EXPECT_TRUE(dismissed);
  EXPECT_TRUE(form.CanRequestAds());
  EXPECT_EQ(form.formsShown(), std::vector<ConsentFormKind>{ConsentFormKind::Consent});
}

TEST(MainThreadQueueTest, WorkFromManyThreadsRunsOnTheDrainingThreadInOrder) {
  MainThreadQueue queue;
  std::vector<std::thread> workers;
  std::vector<std::vector<int>> seen(4);
  for (int t = 0; t < 4; ++t)
    workers.emplace_back([&, t] {
      // The index t is captured by value because the loop changes it. The workers only post; the
      // push_back calls run later on the draining thread, so seen needs no lock.
      for (int i = 0; i < 250; ++i) queue.Post([&, t, i] { seen[t].push_back(i); });
    });
  for (auto& w : workers) w.join();
  EXPECT_EQ(queue.Size(), 1000u);
  int nested = 0;
  queue.Post([&] { queue.Post([&] { ++nested; }); });
  // 4 threads times 250 make 1000, plus the outer item and the one it posts while running: 1002.
  EXPECT_EQ(queue.RunPending(), 1002u) << "work queued by work runs in the same drain";
  EXPECT_EQ(nested, 1);
  for (const auto& s : seen) {
    ASSERT_EQ(s.size(), 250u);
    // Order is checked within each thread's own items; how the threads interleave is left open.
    for (int i = 0; i < 250; ++i) EXPECT_EQ(s[i], i);
  }
  EXPECT_EQ(queue.RunPending(), 0u);
}

}  // namespace
