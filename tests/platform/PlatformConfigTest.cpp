/*
 * Checks reading settings by dotted key out of one JSON text, and what happens when the text or a
 * value is not as expected. A load replaces the values held statically, the typed getters then
 * look a key up and return the caller's default when it is absent or of the wrong type. Wrong
 * types and failed loads are reported as log lines, which the tests read back from the captured
 * log. Since both the settings and the log are shared by the whole process, each test has to begin
 * by clearing them.
 */
#include "platform/PlatformConfig.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/Debug.h"

namespace {

class PlatformConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Debug::SetEcho(false);
    engine::Debug::ClearCaptured();
    PlatformConfig::Clear();
  }
  void TearDown() override { PlatformConfig::Clear(); }

  // The texts of the captured lines of every level, so an empty result means that nothing at all
  // was logged.
  static std::vector<std::string> Lines() {
    std::vector<std::string> lines;
    for (const auto& line : engine::Debug::Captured()) lines.push_back(line.text);
    return lines;
  }

  // Holds one value for each case: groups inside groups, a fraction, a whole number too large for
  // 32 bits, a list and a null. The comment line inside it is part of the test, as plain JSON has
  // none.
  static constexpr const char* kFile = R"({
    // comments are allowed, for notes beside the settings
    "ads": {"fill": 0.75, "banner": true, "retries": 3, "unit": "house", "nested": {"deep": 7}},
    "web": {"endpoint": "https://127.0.0.1:8443/flags", "token": "tok-SECRET-123"},
    "big": 3000000000,
    "negative": -12,
    "list": [1, 2],
    "nothing": null
  })";
};

TEST_F(PlatformConfigTest, NoFileMeansEveryDefaultSilently) {
  EXPECT_FALSE(PlatformConfig::IsLoaded());
  EXPECT_EQ(PlatformConfig::GetString("ads.unit", "none"), "none");
  EXPECT_EQ(PlatformConfig::GetInt("ads.retries", 5), 5);
  EXPECT_EQ(PlatformConfig::GetBool("ads.banner", false), false);
  EXPECT_EQ(PlatformConfig::GetDouble("ads.fill", 0.5), 0.5);
  // With no file loaded even the secret falls back without a line; having no settings is a normal
  // state.
  EXPECT_EQ(PlatformConfig::GetSecret("web.token", "dflt"), "dflt");
  EXPECT_TRUE(Lines().empty());
}

TEST_F(PlatformConfigTest, TypedValuesAreRead) {
  ASSERT_TRUE(PlatformConfig::LoadText(kFile, "game.json"));
  EXPECT_EQ(PlatformConfig::Origin(), "game.json");
  EXPECT_EQ(PlatformConfig::GetString("ads.unit", ""), "house");
  EXPECT_EQ(PlatformConfig::GetInt("ads.retries", 0), 3);
  EXPECT_EQ(PlatformConfig::GetInt("negative", 0), -12);
  EXPECT_EQ(PlatformConfig::GetInt("ads.nested.deep", 0), 7);
  EXPECT_TRUE(PlatformConfig::GetBool("ads.banner", false));
  EXPECT_DOUBLE_EQ(PlatformConfig::GetDouble("ads.fill", 0), 0.75);
  EXPECT_DOUBLE_EQ(PlatformConfig::GetDouble("ads.retries", 0), 3.0);  // a whole number is a number
  EXPECT_EQ(PlatformConfig::GetSecret("web.token", ""), "tok-SECRET-123");
  EXPECT_TRUE(PlatformConfig::HasKey("web.endpoint"));
  EXPECT_FALSE(PlatformConfig::HasKey("web.missing"));
  EXPECT_TRUE(Lines().empty());
  // Full dotted paths in sorted order. Groups such as "ads" are not listed themselves, but a list
  // and a null count as values and are.
  EXPECT_EQ(PlatformConfig::Keys(),
            (std::vector<std::string>{"ads.banner", "ads.fill", "ads.nested.deep", "ads.retries", "ads.unit",
                                      "big", "list", "negative", "nothing", "web.endpoint", "web.token"}));
}

TEST_F(PlatformConfigTest, MalformedKeysFallBackWithOneWarningEachAndMissingOnesWithout) {
  ASSERT_TRUE(PlatformConfig::LoadText(kFile, "game.json"));
  // A key the file does not name is at its default, silently.
  EXPECT_EQ(PlatformConfig::GetInt("ads.missing", 41), 41);
  EXPECT_EQ(PlatformConfig::GetString("web.missing", "d"), "d");
  EXPECT_TRUE(Lines().empty());
  const struct {
    const char* key;
    const char* why;
    // Lambdas without captures turn into plain function pointers. Each passes a default that the
    // file's value could not be mistaken for, so getting it back proves the fallback.
    bool (*read)(const char* key);  // true when the default came back
  } cases[] = {
      {"ads.unit", "should be a whole number",
       [](const char* k) { return PlatformConfig::GetInt(k, 41) == 41; }},
      {"ads.fill", "should be a whole number",
       [](const char* k) { return PlatformConfig::GetInt(k, 41) == 41; }},
      {"big", "should be a whole number", [](const char* k) { return PlatformConfig::GetInt(k, 41) == 41; }},
      {"ads.retries", "should be true or false",
       [](const char* k) { return PlatformConfig::GetBool(k, true); }},
      {"ads.banner", "should be a text",
       [](const char* k) { return PlatformConfig::GetString(k, "d") == "d"; }},
      {"list", "should be a number", [](const char* k) { return PlatformConfig::GetDouble(k, 1.5) == 1.5; }},
      {"nothing", "should be a text", [](const char* k) { return PlatformConfig::GetString(k, "d") == "d"; }},
      {"ads", "should be a text", [](const char* k) { return PlatformConfig::GetString(k, "d") == "d"; }},
      {"ads.unit.name", "not a group",
       [](const char* k) { return PlatformConfig::GetString(k, "d") == "d"; }},
  };
  // The file is loaded once for all rows and clearing the log does not make a key warn again, so
  // each row uses a key of its own.
  for (const auto& c : cases) {
    engine::Debug::ClearCaptured();
    EXPECT_TRUE(c.read(c.key)) << c.key;
    EXPECT_TRUE(c.read(c.key)) << c.key;  // asked again: still the default, no second line
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 1u) << c.key;
    // Searched with its quotes, so that "ads.unit" is not found inside a line about
    // "ads.unit.name".
    EXPECT_NE(lines[0].find(std::string("\"") + c.key + "\""), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(c.why), std::string::npos) << lines[0];
    EXPECT_EQ(engine::Debug::Captured()[0].level, engine::LogLevel::Warning);
  }
}

TEST_F(PlatformConfigTest, SecretsNeverReachTheLog) {
  // Both secrets have the wrong type, a number and a list. A warning that quoted the value it
  // found would put them in the log.
  ASSERT_TRUE(
      PlatformConfig::LoadText(R"({"web": {"token": 12345678, "pass": ["hunter2-SECRET"]}})", "s.json"));
  EXPECT_EQ(PlatformConfig::GetSecret("web.token", "d"), "d");
  EXPECT_EQ(PlatformConfig::GetSecret("web.pass", "d"), "d");
  // Reports a value that was read but turned out unusable. It takes the key and the reason only,
  // never the value, and makes the third line counted below.
  PlatformConfig::WarnMalformed("web.other", "must be 8 characters");
  for (const auto& line : Lines()) {
    EXPECT_EQ(line.find("12345678"), std::string::npos) << line;
    EXPECT_EQ(line.find("hunter2"), std::string::npos) << line;
  }
  EXPECT_EQ(Lines().size(), 3u);
}

TEST_F(PlatformConfigTest, ABrokenFileGivesOneLineAndAllDefaults) {
  const struct {
    const char* text;
    const char* says;
  } cases[] = {
      {R"({"ads": {"fill": 0.5,}})", "not valid JSON"},
      {R"({"web": {"token": "SECRET-in-a-broken-file)", "not valid JSON"},
      {"", "not valid JSON"},
      {"[1, 2, 3]", "does not hold a JSON object"},
      {"\"just text\"", "does not hold a JSON object"},
  };
  for (const auto& c : cases) {
    // A good file first, so that values left over after the failed load would show: 0.9 would come
    // back below instead of the default 0.25.
    ASSERT_TRUE(PlatformConfig::LoadText(R"({"ads": {"fill": 0.9}})", "previous.json"));
    engine::Debug::ClearCaptured();
    EXPECT_FALSE(PlatformConfig::LoadText(c.text, "broken.json")) << c.text;
    EXPECT_FALSE(PlatformConfig::IsLoaded());
    EXPECT_EQ(PlatformConfig::GetDouble("ads.fill", 0.25), 0.25);  // nothing of the earlier file is left
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 1u) << c.text;
    EXPECT_NE(lines[0].find("broken.json"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(c.says), std::string::npos) << lines[0];
    EXPECT_EQ(lines[0].find("SECRET"), std::string::npos) << lines[0];
  }
}

TEST_F(PlatformConfigTest, FilesOnDisk) {
  // The test's name is part of the folder name, so tests running at the same time do not share it.
  const auto dir = std::filesystem::temp_directory_path() /
                   ("platform-config-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                    "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::filesystem::create_directories(dir);
  const auto good = dir / "good.json";
  // The stream is a temporary that closes at the end of this statement, so the text is on disk
  // before Load reads it.
  std::ofstream(good) << R"({"notifications": {"enabled": false}})";

  ASSERT_TRUE(PlatformConfig::Load(good));
  EXPECT_EQ(PlatformConfig::Origin(), good.string());
  EXPECT_FALSE(PlatformConfig::GetBool("notifications.enabled", true));

  engine::Debug::ClearCaptured();
  EXPECT_FALSE(PlatformConfig::Load(dir / "absent.json"));
  // The file loaded before said false. Getting the default true shows that the failed load dropped
  // it.
  EXPECT_TRUE(PlatformConfig::GetBool("notifications.enabled", true));
  ASSERT_EQ(Lines().size(), 1u);
  EXPECT_NE(Lines()[0].find("absent.json"), std::string::npos);

  engine::Debug::ClearCaptured();
  // On Linux a folder can often be opened like a file and fails only when read, so a successful
  // open is not proof enough.
  EXPECT_FALSE(PlatformConfig::Load(dir));  // a folder is no settings file
  EXPECT_EQ(Lines().size(), 1u);
  std::filesystem::remove_all(dir);
}

}  // namespace
