// The loading scene: the language it picks (the stored choice, else the device's locale, with one
// log line at most whatever the locale looks like), the caption's dots, and the flow that puts the
// game on top and takes the loading scene away only once the app services are there.
#include "ui/Loading.h"
#include "ui/UIManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/Localization.h"
#include "engine/StateDump.h"
#include "engine/ui/Text.h"
#include "platform/ScriptedAppServices.h"
#include "progress/LanguagesMapping.h"
#include "progress/PlayerPrefsG.h"
#include "scenes/LoadingScene.h"
#include "tests/services/ServicesSceneFixture.h"

using nlohmann::json;

namespace {

// The lines the log gained since `from`.
std::vector<std::string> LinesSince(size_t from) {
  std::vector<std::string> out;
  const auto& lines = engine::Debug::Captured();
  for (size_t i = from; i < lines.size(); ++i) out.push_back(lines[i].text);
  return out;
}

class LanguageGuessTest : public ProgressFixture {
 protected:
  void TearDown() override {
    engine::Localization::SetSystemLocale("");
    engine::Localization::SetSelectedLocale(std::string_view("en"));
    ProgressFixture::TearDown();
  }
};

struct GuessCase {
  std::string locale;
  LanguagesMapping expected;
};

TEST_F(LanguageGuessTest, TheDeviceLocaleGivesTheLanguageAndOneLogLineAtMost) {
  const GuessCase cases[] = {
      {"de_DE.UTF-8", LanguagesMapping::German},
      {"pt_BR", LanguagesMapping::Portuguese},
      {"zh_TW", LanguagesMapping::Chinese},
      {"zh_CN.UTF-8", LanguagesMapping::Chinese},
      {"zh-Hant", LanguagesMapping::Chinese},
      {"ms_MY", LanguagesMapping::Malay},  // unknown to the engine; its culture name says Malay
      {"MS_my.utf8", LanguagesMapping::Malay},
      {"fr-CA", LanguagesMapping::French},
      {"ar_EG.UTF-8", LanguagesMapping::Arabic},
      {"th_TH", LanguagesMapping::Thai},
      {"vi_VN", LanguagesMapping::Vietnamese},
      {"ja_JP.eucJP", LanguagesMapping::Japanese},
      {"ko_KR", LanguagesMapping::Korean},
      {"in_ID", LanguagesMapping::Indonesian},  // the old code of Indonesian
      {"tr_TR@euro", LanguagesMapping::Turkish},
      {"hu_HU", LanguagesMapping::Hungarian},
      {"nl_NL.UTF-8", LanguagesMapping::English},  // Dutch has no interface language
      {"sr@latin", LanguagesMapping::English},
      {"C", LanguagesMapping::English},
      {"C.UTF-8", LanguagesMapping::English},
      {"POSIX", LanguagesMapping::English},
      {"Malay", LanguagesMapping::English},  // a word, not a locale: its name is "malay"
      {"!!@@##", LanguagesMapping::English},
      {"\x01\xff\xfe_\n", LanguagesMapping::English},
      {std::string(5000, 'q'), LanguagesMapping::English},
      {"de_" + std::string(5000, 'X'), LanguagesMapping::German},
  };
  for (const GuessCase& c : cases) {
    SCOPED_TRACE(c.locale.substr(0, 40));
    Restart();
    engine::PlayerPrefs::DeleteAll();
    engine::Localization::SetSystemLocale(c.locale);
    const size_t before = engine::Debug::Captured().size();
    const int chosen = Loading::SetDeviceLanguage();
    EXPECT_EQ(chosen, int(c.expected));
    EXPECT_EQ(GameSettings::deviceLanguage, int(c.expected));
    EXPECT_EQ(GameSettings::DeviceLanguageIndex(), int(c.expected)) << "the guess is stored as a choice";
    EXPECT_EQ(engine::Localization::SelectedLocaleIndex(), int(c.expected));
    const std::vector<std::string> lines = LinesSince(before);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_LT(lines[0].size(), 200u) << lines[0];
    EXPECT_EQ(lines[0].find('\n'), std::string::npos) << "the locale is quoted on one line";
  }
}

// With no locale set anywhere the device is the C locale; the variables are read as the C library
// reads them for messages, and an empty one counts as unset.
TEST_F(LanguageGuessTest, TheEnvironmentIsReadLcAllThenLcMessagesThenLang) {
  struct EnvCase {
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    LanguagesMapping expected;
  };
  const EnvCase cases[] = {
      {"", "", "", LanguagesMapping::English},
      {"fr_FR.UTF-8", "de_DE.UTF-8", "es_ES.UTF-8", LanguagesMapping::French},
      {"", "de_DE.UTF-8", "es_ES.UTF-8", LanguagesMapping::German},
      {"", "", "es_ES.UTF-8", LanguagesMapping::Spanish},
      {"", "", "ms_MY.UTF-8", LanguagesMapping::Malay},
  };
  const char* saved[3] = {std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG")};
  const std::string keep[3] = {saved[0] ? saved[0] : "", saved[1] ? saved[1] : "", saved[2] ? saved[2] : ""};
  engine::Localization::SetSystemLocale("");
  for (const EnvCase& c : cases) {
    SCOPED_TRACE(std::string(c.lcAll) + "|" + c.lcMessages + "|" + c.lang);
    setenv("LC_ALL", c.lcAll, 1);
    setenv("LC_MESSAGES", c.lcMessages, 1);
    setenv("LANG", c.lang, 1);
    Restart();
    engine::PlayerPrefs::DeleteAll();
    EXPECT_EQ(Loading::SetDeviceLanguage(), int(c.expected));
  }
  const char* names[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  for (int i = 0; i < 3; ++i) {
    if (saved[i])
      setenv(names[i], keep[i].c_str(), 1);
    else
      unsetenv(names[i]);
  }
}

TEST_F(LanguageGuessTest, TheStoredChoiceWinsAndANonsenseOneIsReplacedByTheGuess) {
  struct StoredCase {
    int stored;  // -1: no choice; other values are written past the setter's clamp
    std::string locale;
    LanguagesMapping expected;
    size_t logLines;
  };
  const StoredCase cases[] = {
      {int(LanguagesMapping::German), "ja_JP.UTF-8", LanguagesMapping::German, 0},
      {int(LanguagesMapping::Arabic), "en_US", LanguagesMapping::Arabic, 0},
      {int(LanguagesMapping::Turkish), "C", LanguagesMapping::Turkish, 0},
      {25, "fr_FR.UTF-8", LanguagesMapping::French, 1},
      {19, "", LanguagesMapping::English, 1},
      {-7, "ko_KR", LanguagesMapping::Korean, 1},
  };
  for (const StoredCase& c : cases) {
    SCOPED_TRACE(c.stored);
    Restart();
    engine::PlayerPrefs::DeleteAll();
    PlayerPrefsG::SetInt("LanguageID", c.stored);
    engine::Localization::SetSystemLocale(c.locale.empty() ? "C" : c.locale);
    const size_t before = engine::Debug::Captured().size();
    EXPECT_EQ(Loading::SetDeviceLanguage(), int(c.expected));
    EXPECT_EQ(GameSettings::DeviceLanguageIndex(), int(c.expected));
    EXPECT_EQ(engine::Localization::SelectedLocale().name, languages::NameOf(c.expected));
    EXPECT_EQ(LinesSince(before).size(), c.logLines);
  }
}

TEST(LanguagesMappingTest, NamesAreTheMembersAndTheLocalesAreInTheirOrder) {
  EXPECT_TRUE(Loading::LanguageEnumContainValue("Malay"));
  EXPECT_TRUE(Loading::LanguageEnumContainValue("Turkish"));
  for (const char* no : {"", "malay", "Dutch", "ChineseSimplified", "English "})
    EXPECT_FALSE(Loading::LanguageEnumContainValue(no)) << no;
  const auto locales = engine::Localization::DefaultLocales();
  ASSERT_EQ(int(locales.size()), languages::kCount);
  for (int id = 0; id < languages::kCount; ++id)
    EXPECT_EQ(locales[size_t(id)].name, languages::NameOf(LanguagesMapping(id))) << id;
}

// ---- the scene ---------------------------------------------------------------------------------

class LoadingSceneTest : public ServicesSceneFixture {
 protected:
  void SetUp() override {
    ServicesSceneFixture::SetUp();
    engine::SceneManager::ClearBuildList();
    engine::SceneManager::ResetLoaded();
    LoadingScene::Register();
    StackScene::Register();
    engine::Localization::SetSystemLocale("en_GB.UTF-8");
  }
  void TearDown() override {
    engine::Localization::SetSystemLocale("");
    engine::Localization::SetSelectedLocale(std::string_view("en"));
    engine::StateDump::Unregister("loading");
    ServicesSceneFixture::TearDown();
  }
  void OpenLoading() {
    engine::SceneManager::LoadSceneAsync(LoadingScene::kName);
    Frames(1);  // built at the end of this frame
    ASSERT_NE(Loading::instance.get(), nullptr);
  }
  std::string Caption() const {
    const Loading* loading = Loading::instance.get();
    return loading && loading->text ? loading->text->text() : std::string("(gone)");
  }
  static bool Loaded(const std::string& scene) {
    return engine::SceneManager::GetSceneByName(scene).isLoaded;
  }
};

TEST_F(LoadingSceneTest, TheCaptionMovesOnEveryHalfSecondInTheChosenLanguage) {
  Double<ScriptedAppServices>().script.dependencyUpdates = -1;  // the loading scene stays up
  OpenLoading();
  // 0.25 s a frame: more than half a second has passed on every third frame.
  std::vector<std::string> shown;
  for (int frame = 0; frame < 15; ++frame) {
    engine_->RunFrames(1, 0.25);
    shown.push_back(Caption());
  }
  const std::vector<std::string> expected = {
      "loading.", "loading.", "loading..", "loading..", "loading..", "loading...", "loading...", "loading...",
      "loading.", "loading.", "loading.",  "loading..", "loading..", "loading..",  "loading..."};
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(Loading::instance->counter, 5);

  // The player's language of an earlier start: the caption's word follows it, and a new choice.
  PlayerPrefsG::SetInt("LanguageID", int(LanguagesMapping::German));
  engine::SceneManager::UnloadSceneAsync(0);
  Frames(1);
  engine::SceneManager::LoadSceneAsync(0, engine::LoadSceneMode::Additive);
  Frames(2);
  EXPECT_EQ(Caption(), "wird geladen.");
  engine::Localization::SetSelectedLocale(std::string_view("th"));
  EXPECT_EQ(Caption(), "กำลังโหลด.");
}

TEST_F(LoadingSceneTest, TheGameComesOnTopAndTheLoadingSceneGoesOnlyOnceTheServicesAnswer) {
  auto& app = Double<ScriptedAppServices>();
  app.script.dependencyUpdates = -1;
  OpenLoading();
  EXPECT_EQ(Loading::instance->stage(), Loading::Stage::Shown);
  EXPECT_EQ(engine::SceneManager::GetSceneByBuildIndex(0).name, LoadingScene::kName);
  Frames(1);  // its first frame: the language, and "Stack" is asked for
  EXPECT_EQ(Loading::instance->stage(), Loading::Stage::LoadingGame);
  ASSERT_NE(gm(), nullptr) << "the game scene is built at the end of that frame";
  EXPECT_TRUE(Loaded(LoadingScene::kName));

  // The services never answer: the loading screen stays, however long.
  Seconds(30);
  ASSERT_NE(Loading::instance.get(), nullptr);
  EXPECT_EQ(Loading::instance->stage(), Loading::Stage::WaitingForServices);
  EXPECT_TRUE(Loaded(LoadingScene::kName));
  EXPECT_EQ(engine::SceneManager::GetActiveScene().name, StackScene::kName);
  const json shown = engine::StateDump::Build()["loading"];
  EXPECT_EQ(shown["shown"], true);
  EXPECT_EQ(shown["stage"], "waiting-for-services");
  // Beneath it the game waits on its start screen: the level is entered once the services answer.
  ASSERT_NE(UIManager::Instance.get(), nullptr);
  EXPECT_EQ(UIManager::Instance->ScreenShown(), "start");
  EXPECT_EQ(TubeCount(), 0) << "no level is set up before the services answer";

  ASSERT_TRUE(app.AnswerDependencies());
  Frames(2);
  EXPECT_EQ(UIManager::Instance->ScreenShown(), "game");
  ASSERT_GT(TubeCount(), 0) << "the first level is set up as the loading screen goes";
  for (int i = 0; i < TubeCount(); ++i)
    EXPECT_EQ(Tube(i)->gameObject()->sceneHandle(), 1) << "tube " << i << " is not the game's";
  EXPECT_EQ(Loading::instance.get(), nullptr);
  EXPECT_FALSE(Loaded(LoadingScene::kName));
  EXPECT_EQ(engine::GameObject::Find(LoadingScene::kCanvasName), nullptr);
  EXPECT_EQ(engine::StateDump::Build()["loading"], (json{{"shown", false}, {"stage", "removed"}}));
  // The game is whole: its board and its pooled objects survived the unload.
  ASSERT_NE(gm(), nullptr);
  ASSERT_GT(TubeCount(), 0);
  for (int i = 0; i < TubeCount(); ++i) EXPECT_TRUE(Tube(i)->gameObject()->IsAlive()) << i;
  EXPECT_EQ(engine::SceneManager::sceneCount(), 1);
}

TEST_F(LoadingSceneTest, WithoutTheGameSceneTheLoadingScreenStaysAndSaysSo) {
  engine::SceneManager::ClearBuildList();
  engine::SceneManager::ResetLoaded();
  LoadingScene::Register();
  OpenLoading();
  Frames(3);
  ASSERT_NE(Loading::instance.get(), nullptr);
  EXPECT_EQ(Loading::instance->stage(), Loading::Stage::Failed);
  EXPECT_EQ(engine::StateDump::Build()["loading"]["stage"], "failed");
  Frames(40);
  EXPECT_EQ(Caption(), "loading..") << "the caption goes on";
}

}  // namespace
