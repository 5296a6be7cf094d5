// The consent texts speak the device's language, whatever the player picked for the game: the custom
// dialog keeps its two links (addresses and colour) around translated captions, the consent form
// names the privacy-settings button as the button itself reads, and a language the game does not
// speak (or no string table at all) gives the English texts.
#include <gtest/gtest.h>

#include <string>

#include "engine/Localization.h"
#include "engine/Resources.h"
#include "engine/ui/Text.h"
#include "services/consent/ConsentFormDialog.h"
#include "services/consent/CustomGdpr.h"
#include "services/consent/PrivacySettingsButton.h"
#include "tests/services/ServicesFixture.h"

namespace {

class ConsentTextsTest : public ServicesFixture {
 protected:
  void SetUp() override {
    ServicesFixture::SetUp();
    engine::Resources::SetRoot(std::string(BALLSORT_SOURCE_DIR) + "/assets");
    engine::Localization::Reload();
  }
  void TearDown() override {
    engine::Localization::SetSystemLocale("");
    engine::Localization::SetSelectedLocale(std::string_view("en"));
    engine::Localization::Reload();
    ServicesFixture::TearDown();
  }
};

struct TextsCase {
  const char* deviceLocale;
  const char* welcome;
  const char* terms;     // the first link's caption
  const char* settings;  // the privacy-settings caption, as the consent form's body names it
};

TEST_F(ConsentTextsTest, TheDialogsFollowTheDeviceLanguageAndKeepTheirLinks) {
  const TextsCase cases[] = {
      {"de_DE.UTF-8", "Willkommen!", "Nutzungsbedingungen", "Datenschutzeinstellungen"},
      {"th_TH", "ยินดีต้อนรับ!", "ข้อกำหนด\u200bการ\u200bใช้งาน", "การตั้งค่าความเป็นส่วนตัว"},
      {"vi_VN", "Chào mừng!", "Điều khoản sử dụng", "Cài đặt quyền riêng tư"},  // without its trailing space
      {"nl_NL", "Welcome!", "Terms of Use", "Privacy Settings"},
      {"C", "Welcome!", "Terms of Use", "Privacy Settings"},
  };
  // The player's choice for the game does not move the consent texts.
  engine::Localization::SetSelectedLocale(std::string_view("ja"));
  CustomGdpr* dialog = CustomGdpr::Build();
  ConsentFormDialog* form = ConsentFormDialog::Build();
  Frame();
  for (const TextsCase& c : cases) {
    SCOPED_TRACE(c.deviceLocale);
    engine::Localization::SetSystemLocale(c.deviceLocale);
    dialog->Open();
    EXPECT_EQ(dialog->headerText->text(), c.welcome);
    const std::string description = dialog->descriptionText->text();
    EXPECT_NE(description.find(std::string("<link=\"") + TovikGdprManager::TermsOfUseUrl() +
                               "\"><color=" + CustomGdpr::kLinkColor + ">" + c.terms + "</color></link>"),
              std::string::npos)
        << description;
    EXPECT_NE(description.find(std::string("<link=\"") + TovikGdprManager::PrivacyPolicyUrl() + "\">"),
              std::string::npos)
        << description;
    dialog->Close();

    form->Present(ConsentFormKind::Consent, [](ConsentAnswer) {});
    const std::string body = form->body->text();
    EXPECT_NE(body.find(c.settings), std::string::npos) << body;
    EXPECT_EQ(body.find("{0}"), std::string::npos) << body;
    form->Answer(ConsentAnswer::Dismiss);
  }
}

TEST_F(ConsentTextsTest, WithoutTheStringTableTheTextsAreEnglish) {
  engine::Resources::SetRoot(std::string(BALLSORT_SOURCE_DIR) + "/no-such-assets");
  engine::Localization::Reload();
  engine::Localization::SetSystemLocale("fr_FR.UTF-8");
  CustomGdpr* dialog = CustomGdpr::Build();
  Frame();
  dialog->Open();
  EXPECT_EQ(dialog->headerText->text(), "Welcome!");
  EXPECT_EQ(dialog->acceptText->text(), "ACCEPT AND CONTINUE");
  EXPECT_EQ(PrivacySettingsButton::Caption(), "Privacy Settings");
}

}  // namespace
