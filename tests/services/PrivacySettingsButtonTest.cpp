/*
 * Drives the privacy-settings button through scripted consent and web doubles and checks when it
 * is visible, what a click opens and which caption it carries. StartRun puts the lookup address,
 * the scripted reply, the custom dialog and the button in place, and only then starts the consent
 * flow, which moves on as frames are pumped. WhatOpened afterwards reads the result from the
 * consent double's list of shown forms and from the dialog's state. The caption tests skip that
 * flow: they set a locale, build a button and read its text. Locale, resource root and environment
 * variables outlive a single test, so what a test changes there has to be set again or put back.
 */
#include "services/consent/PrivacySettingsButton.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "ServicesFixture.h"
#include "engine/Localization.h"
#include "engine/Resources.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Text.h"
#include "services/consent/ConsentFormDialog.h"
#include "services/consent/CustomGdpr.h"

namespace {

// StartRun writes this address into the configuration and scripts the web double's reply under it,
// so both must use the same constant for the lookup to find its answer.
constexpr const char* kLookup = "https://geo.test/json";

enum class Opens { Nothing, PrivacyOptionsForm, CustomDialog };

// One row holds the scripted consent and region inputs, then the expected visibility and the
// expected result of a click.
struct VisibilityCase {
  const char* name;
  std::optional<FormError> updateError;
  ConsentStatus status;
  ConsentAnswer formAnswer;
  const char* regionAnswer;  // none: the lookup fails
  bool visible;
  Opens click;
};

// Puts the environment's locale variables back as they were.
class LocaleEnvironment {
 public:
  // Copies the values into strings, because a pointer from getenv may stop being valid once setenv
  // changes the variable. An unset variable stays nullopt, which keeps it distinct from one set to
  // an empty string.
  LocaleEnvironment() {
    for (int i = 0; i < 3; ++i)
      if (const char* v = std::getenv(kNames[i])) saved_[i] = v;
  }
  ~LocaleEnvironment() {
    for (int i = 0; i < 3; ++i) Set(kNames[i], saved_[i] ? saved_[i]->c_str() : nullptr);
  }
  // A null value removes the variable, while an empty string leaves it set but empty; the locale
  // test needs both states.
  static void Set(const char* name, const char* value) {
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }

 private:
  static constexpr const char* kNames[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  std::optional<std::string> saved_[3];
};

}  // namespace

class PrivacySettingsButtonTest : public ServicesFixture {
 protected:
  // The captions are entries of the game's string table.
  void SetUp() override {
    ServicesFixture::SetUp();
    // The root has to point at the assets before Reload, which reads the string table from there.
    engine::Resources::SetRoot(std::string(BALLSORT_SOURCE_DIR) + "/assets");
    engine::Localization::Reload();
  }
  void TearDown() override {
    // The locale set by a test is static state and would otherwise carry over into the next test.
    engine::Localization::SetSystemLocale("");
    ServicesFixture::TearDown();
  }
  // The run's consent objects as the game makes them, the button among them; the flow starts.
  void StartRun(const char* regionAnswer) {
    // The address and its reply are ready before Init, so the flow cannot look up the region
    // without them.
    PlatformConfig::LoadText(std::string(R"({"consent": {"region_lookup_url": ")") + kLookup + "\"}}",
                             "test");
    if (regionAnswer)
      web->Script(kLookup, ScriptedWebRequests::Reply::Ok(regionAnswer));
    else
      web->Script(kLookup, ScriptedWebRequests::Reply::Fail(WebError::Connect));
    ThreadDispatcher::Init();
    TovikGdprManager* manager = TovikGdprManager::Instance();
    dialog = CustomGdpr::Build();
    manager->customGdpr = dialog;
    button = PrivacySettingsButton::Build();
    manager->Init([] {});
  }
  // Counts only the privacy-options kind, so a consent form shown earlier by the flow itself does
  // not pass for the result of a click.
  size_t PrivacyFormsShown() const {
    const auto& shown = consent->formsShown();
    return size_t(std::count(shown.begin(), shown.end(), ConsentFormKind::PrivacyOptions));
  }
  // The form is judged by the run's whole history, the dialog by whether it is open now; if both
  // apply, the form is reported.
  Opens WhatOpened() const {
    if (PrivacyFormsShown() > 0) return Opens::PrivacyOptionsForm;
    if (dialog->isOpen()) return Opens::CustomDialog;
    return Opens::Nothing;
  }
  std::string Caption() const { return button->_buttonText->text(); }

  CustomGdpr* dialog = nullptr;
  PrivacySettingsButton* button = nullptr;
};

// A separate class carries the parameter, so the plain fixture stays usable by the TEST_F tests
// below.
class PrivacySettingsButtonCases : public PrivacySettingsButtonTest,
                                   public ::testing::WithParamInterface<VisibilityCase> {};

TEST_P(PrivacySettingsButtonCases, ShowsItselfOnlyWhereThereIsSomethingToChangeAndOpensThatOnAClick) {
  const VisibilityCase& c = GetParam();
  consent->script.updateError = c.updateError;
  consent->script.statusAfterUpdate = c.status;
  consent->script.formAnswer = c.formAnswer;
  StartRun(c.regionAnswer);
  Frames(10);
  EXPECT_EQ(button->gameObject()->activeSelf(), c.visible);
  EXPECT_EQ(WhatOpened(), Opens::Nothing);  // nothing opens by itself
  // A hidden button takes no tap; were it tapped anyway, it would open nothing either.
  EXPECT_EQ(engine::EventSystem::PressByName(PrivacySettingsButton::kName), c.visible);
  // A visible button was already clicked by PressByName. The hidden one is called directly here,
  // so each row ends with exactly one recorded click.
  if (!c.visible) button->OnClick();
  Frames(3);
  EXPECT_EQ(WhatOpened(), c.click);
  EXPECT_EQ(recorder().Count("privacy-settings-button", "Click"), 1u);
}

// The row name becomes the test's suffix, so it must be unique and alphanumeric. Rows with a null
// region answer get a failed lookup: ConsentObtained is still visible, so its visibility comes
// from consent alone. With consent not required the region decides: California shows the button
// and opens the dialog, Texas hides it and a direct click opens nothing.
INSTANTIATE_TEST_SUITE_P(
    ConsentAndRegion, PrivacySettingsButtonCases,
    ::testing::Values(
        VisibilityCase{"ConsentObtained", std::nullopt, ConsentStatus::Required, ConsentAnswer::Accept,
                       nullptr, true, Opens::PrivacyOptionsForm},
        VisibilityCase{"California", std::nullopt, ConsentStatus::NotRequired, ConsentAnswer::Accept,
                       R"({"country":"US","region":"California"})", true, Opens::CustomDialog},
        VisibilityCase{"Virginia", std::nullopt, ConsentStatus::NotRequired, ConsentAnswer::Accept,
                       R"({"country":"US","region":"Virginia"})", true, Opens::CustomDialog},
        VisibilityCase{"Texas", std::nullopt, ConsentStatus::NotRequired, ConsentAnswer::Accept,
                       R"({"country":"US","region":"Texas"})", false, Opens::Nothing},
        VisibilityCase{"NotRequiredAndNoNetwork", std::nullopt, ConsentStatus::NotRequired,
                       ConsentAnswer::Accept, nullptr, false, Opens::Nothing},
        VisibilityCase{"UpdateFailed", FormError{3, "offline"}, ConsentStatus::Required,
                       ConsentAnswer::Accept, nullptr, false, Opens::Nothing},
        // Answered without allowing ads: consent stays unsettled, so the button is never hidden.
        VisibilityCase{"FormDismissed", std::nullopt, ConsentStatus::Required, ConsentAnswer::Dismiss,
                       nullptr, true, Opens::Nothing}),
    [](const ::testing::TestParamInfo<VisibilityCase>& info) { return std::string(info.param.name); });

TEST_F(PrivacySettingsButtonTest, AClickBeforeConsentIsSettledOpensNothingAndTheButtonStays) {
  consent->script.statusAfterUpdate = ConsentStatus::Required;
  ConsentFormDialog* form = ConsentFormDialog::Build();
  Frame();  // the form dialog becomes the presenter, so the consent form waits for the player
  StartRun(nullptr);
  Frames(3);
  ASSERT_TRUE(form->isOpen());
  ASSERT_FALSE(TovikGdprManager::isInitialized());
  EXPECT_TRUE(engine::EventSystem::PressByName(PrivacySettingsButton::kName));
  Frames(3);
  EXPECT_EQ(WhatOpened(), Opens::Nothing);
  EXPECT_TRUE(button->gameObject()->activeSelf());
  // The click is recorded even though it opened nothing.
  ASSERT_EQ(recorder().Count("privacy-settings-button", "Click"), 1u);
  // Once the player agreed, the same button opens the privacy options.
  EXPECT_TRUE(engine::EventSystem::PressByName(ConsentFormDialog::kAcceptButtonName));
  Frames(3);
  EXPECT_TRUE(button->gameObject()->activeSelf());
  EXPECT_TRUE(engine::EventSystem::PressByName(PrivacySettingsButton::kName));
  Frames(3);
  EXPECT_EQ(PrivacyFormsShown(), 1u);
  // The same dialog presents both kinds of form, which is why the accept button's name serves for
  // the consent form and again for the privacy options.
  EXPECT_TRUE(form->isOpen());
  // Answered before the consent double goes away with the fixture.
  EXPECT_TRUE(engine::EventSystem::PressByName(ConsentFormDialog::kAcceptButtonName));
}

TEST_F(PrivacySettingsButtonTest, AClickWhileTheRegionIsLookedUpOpensTheDialogWhenTheAnswerComes) {
  consent->script.statusAfterUpdate = ConsentStatus::NotRequired;
  StartRun(R"({"country":"US","region":"California"})");
  // Tapped the moment the consent layer has answered, before anyone asked where the player is.
  for (int i = 0; i < 10 && consent->Status() != ConsentStatus::NotRequired; ++i) Frame();
  ASSERT_FALSE(TovikGdprUtilities::lookupInFlight());
  button->OnClick();
  EXPECT_TRUE(TovikGdprUtilities::lookupInFlight());
  EXPECT_FALSE(dialog->isOpen());
  Frames(4);
  EXPECT_TRUE(dialog->isOpen());
  EXPECT_TRUE(button->gameObject()->activeSelf());
  // A single request in the whole run shows that the click's lookup is not repeated by the rest of
  // the flow.
  EXPECT_EQ(web->RequestsTo(kLookup).size(), 1u);
}

TEST_F(PrivacySettingsButtonTest, TheCaptionFollowsTheDeviceLanguage) {
  struct Case {
    const char* locale;
    const char* caption;
  };
  for (Case c :
       {Case{"de_DE.UTF-8", "Datenschutzeinstellungen"}, Case{"vi_VN", "Cài đặt quyền riêng tư "},
        Case{"pt_BR", "Configurações de privacidade"}, Case{"ru_RU.UTF-8", "Настройки конфиденциальности"},
        Case{"cs_CZ", "Nastavení soukromí"}, Case{"C", "Privacy Settings"},
        Case{"en_US.UTF-8", "Privacy Settings"}, Case{"@@garbage--", "Privacy Settings"},
        Case{"ja_JP.UTF-8", "プライバシー設定"}, Case{"ms_MY", "Tetapan Privasi"}, Case{"zh_TW", "隐私设置"},
        Case{"nl_NL.UTF-8", "Privacy Settings"}}) {
    SCOPED_TRACE(c.locale);
    engine::Localization::SetSystemLocale(c.locale);
    // The caption is chosen while the button is built, so each locale needs a new button. The
    // comparison is exact, including the trailing space of the Vietnamese entry; an unsupported or
    // malformed locale expects English.
    PrivacySettingsButton* made = PrivacySettingsButton::Build();
    EXPECT_EQ(made->_buttonText->text(), c.caption);
    // Destroys from the root, so nothing built around the button stays behind for the next locale.
    engine.DestroyImmediate(made->transform()->root()->gameObject());
  }
}

TEST_F(PrivacySettingsButtonTest, TheDeviceLanguageComesFromLcAllThenLcMessagesThenLang) {
  struct Case {
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    const char* caption;
  };
  // Declared before the first change, so its destructor restores the variables however the test
  // body ends.
  LocaleEnvironment keep;
  engine::Localization::SetSystemLocale("");
  // An empty variable is passed over just like an unset one: with LC_ALL and LC_MESSAGES empty and
  // LANG at pl_PL.UTF-8 the caption is Polish. When all three are empty or unset it is English.
  for (Case c : {Case{"it_IT.UTF-8", "fr_FR.UTF-8", "de_DE.UTF-8", "Impostazioni privacy"},
                 Case{nullptr, "fr_FR.UTF-8", "de_DE.UTF-8", "Paramètres de confidentialité"},
                 Case{"", "", "pl_PL.UTF-8", "Ustawienia prywatności"},
                 Case{nullptr, nullptr, "es_ES", "Configuración de privacidad"},
                 Case{"", "", "", "Privacy Settings"}, Case{nullptr, nullptr, nullptr, "Privacy Settings"}}) {
    // Null pointers are replaced by a dash, since building a string from null is undefined.
    SCOPED_TRACE(std::string(c.lcAll ? c.lcAll : "-") + " " + (c.lcMessages ? c.lcMessages : "-") + " " +
                 (c.lang ? c.lang : "-"));
    LocaleEnvironment::Set("LC_ALL", c.lcAll);
    LocaleEnvironment::Set("LC_MESSAGES", c.lcMessages);
    LocaleEnvironment::Set("LANG", c.lang);
    PrivacySettingsButton* made = PrivacySettingsButton::Build();
    EXPECT_EQ(made->_buttonText->text(), c.caption);
    engine.DestroyImmediate(made->transform()->root()->gameObject());
  }
}

TEST_F(PrivacySettingsButtonTest, WithoutAutoLocalizationTheSceneCaptionStays) {
  engine::Localization::SetSystemLocale("de_DE.UTF-8");
  PrivacySettingsButton* made = nullptr;
  {
    // The button wakes when this scope ends, so the flag and the text must be set inside it; after
    // the block the wake-up has already had its chance to change the caption.
    engine::ConstructionScope scope;  // the scene's values are in before the button wakes
    made = PrivacySettingsButton::Build();
    made->autoLocalization = false;
    made->_buttonText->set_text("Privacy");
  }
  EXPECT_EQ(made->_buttonText->text(), "Privacy");
  // An explicit call must respect the flag too, not just the wake-up.
  made->Localize();
  EXPECT_EQ(made->_buttonText->text(), "Privacy");
}
