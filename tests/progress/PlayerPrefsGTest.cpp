#include "progress/PlayerPrefsG.h"

#include <climits>
#include <filesystem>
#include <map>

#include "progress/CryptoHelper.h"
#include "tests/progress/ProgressFixture.h"

using engine::PlayerPrefs;

namespace {

// The engine keys and values below were worked out by hand from the built-in key material
// ("qT7#kLv", " h&2Nq$ ", "Zr!4mW9@xPe", 1529473671). They pin the stored format: if one of them
// changes, every player's saved progress would read as defaults after an update.
constexpr const char* kGemsStoredKey = "c332141947eb680fca41ec1deca27bfb";
constexpr const char* kGemsHashKey = "c84cc0edf98406e476f746da29f78048";
constexpr const char* kStars0StoredKey = "2baf41e3b249d07463c3485a21ca42b1";
constexpr const char* kStars0HashKey = "3f3cd73fde438b07d7376e7fde68bf44";

class PlayerPrefsGTest : public ProgressFixture {};

TEST_F(PlayerPrefsGTest, NeverWrittenKeyReadsAsTheDefault) {
  EXPECT_FALSE(PlayerPrefsG::HasKey("LevelState"));
  EXPECT_EQ(PlayerPrefsG::GetInt("LevelState", 42), 42);
  EXPECT_EQ(PlayerPrefsG::GetString("Stars_0", "fallback"), "fallback");
  // The default is not written back.
  EXPECT_TRUE(PlayerPrefs::Keys().empty());
  EXPECT_FALSE(PlayerPrefsG::HasKey("LevelState"));
}

TEST_F(PlayerPrefsGTest, IntegersRoundTrip) {
  for (int value : {0, -1, 1, INT_MIN, INT_MAX, 1000, -1529473671}) {
    PlayerPrefsG::SetInt("GemsKey", value);
    EXPECT_TRUE(PlayerPrefsG::HasKey("GemsKey"));
    EXPECT_EQ(PlayerPrefsG::GetInt("GemsKey", 7), value);
  }
}

TEST_F(PlayerPrefsGTest, TextsRoundTrip) {
  for (const char* value :
       {"", "3", "31", "3135", "Challenge", "0,1;2,0", "h\xC3\xA9llo w\xC3\xB6rld \xE2\x9C\x93",
        "a longer text whose Base64 has more than one block"}) {
    PlayerPrefsG::SetString("Stars_0", value);
    EXPECT_EQ(PlayerPrefsG::GetString("Stars_0", "default"), value);
  }
}

TEST_F(PlayerPrefsGTest, EmptyTextReadsBackEmptyWhateverTheDefault) {
  PlayerPrefsG::SetString("BallsStatus", "");
  EXPECT_TRUE(PlayerPrefsG::HasKey("BallsStatus"));
  for (const char* def : {"", "x", "0,1;2,0"}) EXPECT_EQ(PlayerPrefsG::GetString("BallsStatus", def), "");
}

TEST_F(PlayerPrefsGTest, StoredIntegerEntryIsExactlyTheProtectedForm) {
  PlayerPrefsG::SetInt("GemsKey", 15);
  EXPECT_EQ(PlayerPrefs::Keys(), (std::vector<std::string>{kGemsStoredKey, kGemsHashKey}));
  EXPECT_EQ(PlayerPrefs::GetInt(kGemsStoredKey, 0), 1529474311);
  EXPECT_EQ(PlayerPrefs::GetString(kGemsHashKey, ""), "019228a28a95b446e2c550b9ae9a8e36");
  EXPECT_FALSE(PlayerPrefs::HasKey("GemsKey"));  // the plain key never reaches the engine
}

TEST_F(PlayerPrefsGTest, StoredTextEntryIsExactlyTheProtectedForm) {
  PlayerPrefsG::SetString("Stars_0", "3135");
  EXPECT_EQ(PlayerPrefs::GetString(kStars0StoredKey, ""), "==QNzEzM");
  EXPECT_EQ(PlayerPrefs::GetString(kStars0HashKey, ""), "3a99ae04cade089e51a827192e692fb8");
}

TEST_F(PlayerPrefsGTest, DigestDependsOnTheValueAloneNotTheKey) {
  PlayerPrefsG::SetInt("GemsKey", 15);
  PlayerPrefsG::SetString("Stars_0", "15");
  EXPECT_EQ(PlayerPrefs::GetString(kGemsHashKey, "a"), PlayerPrefs::GetString(kStars0HashKey, "b"));
}

// Edits made outside the game: each leaves the entry in place and reads as the caller's default.
struct Tamper {
  const char* name;
  void (*edit)();
};

class PlayerPrefsGTamperTest : public PlayerPrefsGTest, public ::testing::WithParamInterface<Tamper> {};

TEST_P(PlayerPrefsGTamperTest, ReadsAsTheDefault) {
  PlayerPrefsG::SetInt("GemsKey", 15);
  PlayerPrefsG::SetString("Stars_0", "3135");
  GetParam().edit();
  const auto keysAfterEdit = PlayerPrefs::Keys();
  EXPECT_EQ(PlayerPrefsG::GetInt("GemsKey", -5), -5);
  EXPECT_EQ(PlayerPrefsG::GetString("Stars_0", "fallback"), "fallback");
  EXPECT_EQ(PlayerPrefs::Keys(), keysAfterEdit);  // nothing repaired or deleted
}

INSTANTIATE_TEST_SUITE_P(
    Edits, PlayerPrefsGTamperTest,
    ::testing::Values(Tamper{"OtherNumbers",
                             [] {
                               PlayerPrefs::SetInt(kGemsStoredKey,
                                                   PlayerPrefs::GetInt(kGemsStoredKey, 0) + 128);
                               PlayerPrefs::SetString(kStars0StoredKey, CryptoHelper::EncryptString("7777"));
                             }},
                      Tamper{"HashKeysDeleted",
                             [] {
                               PlayerPrefs::DeleteKey(kGemsHashKey);
                               PlayerPrefs::DeleteKey(kStars0HashKey);
                             }},
                      Tamper{"DigestsEdited",
                             [] {
                               PlayerPrefs::SetString(kGemsHashKey, "00000000000000000000000000000000");
                               PlayerPrefs::SetString(kStars0HashKey, "");
                             }},
                      Tamper{"ValuesOfTheWrongType",
                             [] {
                               PlayerPrefs::SetString(kGemsStoredKey, "15");
                               PlayerPrefs::SetInt(kStars0StoredKey, 3135);
                             }},
                      Tamper{"StoredEntriesDeleted",
                             [] {
                               PlayerPrefs::DeleteKey(kGemsStoredKey);
                               PlayerPrefs::DeleteKey(kStars0StoredKey);
                             }},
                      // Not Base64 once unshuffled; the digest of the real value is still in place.
                      Tamper{"TextNotBase64",
                             [] {
                               PlayerPrefs::SetString(kStars0StoredKey, "==QN*EzM");
                               PlayerPrefs::SetInt(kGemsStoredKey, 0);
                             }},
                      Tamper{"TextWithTail",
                             [] {
                               PlayerPrefs::SetString(kStars0StoredKey, "==QNzEzMQ");
                               PlayerPrefs::DeleteKey(kGemsHashKey);
                             }}),
    [](const ::testing::TestParamInfo<Tamper>& info) { return info.param.name; });

TEST_F(PlayerPrefsGTest, InvalidBase64WithAMatchingDigestStillReadsAsTheDefault) {
  // Someone copied the digest of "" next to a text that is not Base64: without the strict decoding
  // this would read as some garbage text.
  PlayerPrefsG::SetString("Stars_0", "");
  PlayerPrefs::SetString(kStars0StoredKey, "@@@@");
  EXPECT_EQ(PlayerPrefsG::GetString("Stars_0", "fallback"), "fallback");
}

TEST_F(PlayerPrefsGTest, DeleteKeyRemovesAllThreeEntries) {
  PlayerPrefsG::SetInt("GemsKey", 15);
  PlayerPrefs::SetInt("GemsKey", 3);  // a plain entry of an older build
  PlayerPrefsG::DeleteKey("GemsKey");
  EXPECT_FALSE(PlayerPrefsG::HasKey("GemsKey"));
  EXPECT_EQ(PlayerPrefsG::GetInt("GemsKey", 9), 9);
  EXPECT_TRUE(PlayerPrefs::Keys().empty());
}

TEST_F(PlayerPrefsGTest, HasKeyNeedsBothEntries) {
  PlayerPrefsG::SetInt("GemsKey", 15);
  PlayerPrefs::DeleteKey(kGemsStoredKey);
  EXPECT_FALSE(PlayerPrefsG::HasKey("GemsKey"));
  PlayerPrefsG::SetInt("GemsKey", 15);
  PlayerPrefs::DeleteKey(kGemsHashKey);
  EXPECT_FALSE(PlayerPrefsG::HasKey("GemsKey"));
}

TEST_F(PlayerPrefsGTest, PlainEntriesAreLeftAloneUnlessConversionIsOn) {
  PlayerPrefs::SetInt("GemsKey", 40);
  EXPECT_FALSE(PlayerPrefsG::convertUnsecuredData());
  EXPECT_FALSE(PlayerPrefsG::HasKey("GemsKey"));
  EXPECT_EQ(PlayerPrefsG::GetInt("GemsKey", 1), 1);
  EXPECT_EQ(PlayerPrefs::GetInt("GemsKey", 0), 40);
}

TEST_F(PlayerPrefsGTest, PlainEntriesOfAnOlderBuildAreConvertedOnFirstRead) {
  SecurityStoredData data;
  data.SetData(data.prefix, data.suffix, data.password, true);
  PlayerPrefsG::UseKeyMaterial(data, SecurityStoredData::kDefaultSeparator);

  PlayerPrefs::SetInt("GemsKey", 40);
  PlayerPrefs::SetString("Stars_0", "313");
  EXPECT_TRUE(PlayerPrefsG::HasKey("GemsKey"));
  EXPECT_EQ(PlayerPrefsG::GetInt("GemsKey", 1), 40);  // the caller's default plays no part
  EXPECT_EQ(PlayerPrefsG::GetString("Stars_0", "x"), "313");
  EXPECT_FALSE(PlayerPrefs::HasKey("GemsKey"));
  EXPECT_FALSE(PlayerPrefs::HasKey("Stars_0"));
  // The converted entries are the same bytes a normal write gives.
  EXPECT_EQ(PlayerPrefs::GetString(kGemsHashKey, ""),
            CryptoHelper::GetMd5SumHash("qT7#kLv h&2Nq$ 40Zr!4mW9@xPe"));
  EXPECT_EQ(PlayerPrefsG::GetInt("GemsKey", 1), 40);

  // A protected entry wins over a plain one written later.
  PlayerPrefs::SetInt("GemsKey", 99);
  EXPECT_EQ(PlayerPrefsG::GetInt("GemsKey", 1), 40);
  EXPECT_TRUE(PlayerPrefs::HasKey("GemsKey"));
}

TEST_F(PlayerPrefsGTest, BuiltInKeyMaterial) {
  EXPECT_EQ(PlayerPrefsG::prefix(), "qT7#kLv");
  EXPECT_EQ(PlayerPrefsG::suffix(), "Zr!4mW9@xPe");
  EXPECT_EQ(PlayerPrefsG::password(), 1529473671);
  EXPECT_FALSE(PlayerPrefsG::convertUnsecuredData());
  EXPECT_TRUE(Warnings().empty());  // no settings file, no word
}

// The key material from the settings file.
class PlayerPrefsGSettingsTest : public PlayerPrefsGTest {
 protected:
  static constexpr const char* kOwnMaterial =
      R"({"store": {"prefix": "Pp1Pp1P", "suffix": "Ss1Ss1Ss1Ss", "separator": " s3p4r8 ", "password": "-77"}})";
};

TEST_F(PlayerPrefsGSettingsTest, WellFormedSettingsReplaceTheBuiltInValues) {
  ASSERT_TRUE(PlatformConfig::LoadText(kOwnMaterial, "test.json"));
  PlayerPrefsG::SetInt("GemsKey", 15);
  const std::string stored = CryptoHelper::GetMd5SumHash("Pp1Pp1P s3p4r8 GemsKeySs1Ss1Ss1Ss");
  EXPECT_EQ(PlayerPrefs::GetInt(stored, 0), CryptoHelper::EncryptInt(15, -77));
  EXPECT_EQ(PlayerPrefsG::GetInt("GemsKey", 0), 15);
  EXPECT_TRUE(Warnings().empty());

  // Data written with one set of key material is not readable with another.
  PlatformConfig::Clear();
  PlayerPrefsG::ForgetKeyMaterial();
  EXPECT_EQ(PlayerPrefsG::GetInt("GemsKey", -3), -3);
}

TEST_F(PlayerPrefsGSettingsTest, MissingOrMalformedSettingsFallBackWithOneLineEachAndNoValue) {
  struct Case {
    const char* file;
    const char* key;
  };
  const Case cases[] = {
      {R"({"store": {"suffix": "Zr!4mW9@xPe", "separator": " h&2Nq$ ", "password": "1529473671"}})",
       "store.prefix"},
      {R"({"store": {"prefix": "SECRET-TOO-LONG", "suffix": "Zr!4mW9@xPe", "separator": " h&2Nq$ ",
          "password": "1529473671"}})",
       "store.prefix"},
      {R"({"store": {"prefix": "qT7#kLv", "suffix": "SECRET", "separator": " h&2Nq$ ", "password": "1529473671"}})",
       "store.suffix"},
      {R"({"store": {"prefix": "qT7#kLv", "suffix": "Zr!4mW9@xPe", "separator": "SECRET!!", "password": "1529473671"}})",
       "store.separator"},
      {R"({"store": {"prefix": "qT7#kLv", "suffix": "Zr!4mW9@xPe", "separator": " h&2Nq$ ", "password": "SECRET"}})",
       "store.password"},
      {R"({"store": {"prefix": "qT7#kLv", "suffix": "Zr!4mW9@xPe", "separator": " h&2Nq$ ", "password": "99999999999"}})",
       "store.password"},
      {R"({"store": {"prefix": "qT7#kLv", "suffix": "Zr!4mW9@xPe", "separator": " h&2Nq$ ", "password": 1529473671}})",
       "store.password"},
  };
  for (const auto& c : cases) {
    SetUp();
    ASSERT_TRUE(PlatformConfig::LoadText(c.file, "game.json")) << c.file;
    PlayerPrefsG::SetInt("GemsKey", 15);
    // Everything fell back to the built-in material: the entry is where the built-in values put it.
    EXPECT_EQ(PlayerPrefs::GetInt(kGemsStoredKey, 0), 1529474311) << c.file;
    const auto warnings = Warnings();
    ASSERT_EQ(warnings.size(), 1u) << c.file;
    EXPECT_NE(warnings[0].find(c.key), std::string::npos) << warnings[0];
    for (const char* secret : {"SECRET", "99999999999", "1529473671", "qT7#kLv", "Zr!4mW9@xPe", "h&2Nq$"})
      EXPECT_EQ(warnings[0].find(secret), std::string::npos) << warnings[0];
  }
}

TEST_F(PlayerPrefsGSettingsTest, KeyMaterialIsLoadedOncePerProcess) {
  EXPECT_EQ(PlayerPrefsG::password(), 1529473671);
  ASSERT_TRUE(PlatformConfig::LoadText(kOwnMaterial, "late.json"));
  EXPECT_EQ(PlayerPrefsG::password(), 1529473671);
  EXPECT_EQ(PlayerPrefsG::prefix(), "qT7#kLv");
}

// Key material as another build (or a changed settings file) has it: only the password differs, or
// the salt too.
SecurityStoredData OtherPassword() {
  SecurityStoredData data;
  data.SetData(data.prefix, data.suffix, 12345, false);
  return data;
}

SecurityStoredData OtherSalt() {
  SecurityStoredData data;
  data.SetData("Pp1Pp1P", data.suffix, data.password, false);
  return data;
}

void UseBuiltIn() {
  PlayerPrefsG::UseKeyMaterial(SecurityStoredData(), SecurityStoredData::kDefaultSeparator);
}

void Use(const SecurityStoredData& data) {
  PlayerPrefsG::UseKeyMaterial(data, SecurityStoredData::kDefaultSeparator);
}

TEST_F(PlayerPrefsGTest, RowsOfOtherKeyMaterialAreCountedAsUnreadable) {
  UseBuiltIn();
  PlayerPrefsG::SetInt("GemsKey", 50);
  PlayerPrefsG::SetInt("LevelState", 13);
  PlayerPrefsG::SetString("Stars_0", "3135");
  PlayerPrefs::SetInt("plain consent flag", 1);  // not the store's: never counted
  EXPECT_EQ(PlayerPrefsG::UnreadableRows(), 0);
  Use(OtherPassword());
  EXPECT_EQ(PlayerPrefsG::UnreadableRows(), 4)
      << "the two integers and their digests; texts need no password";
  Use(OtherSalt());
  EXPECT_EQ(PlayerPrefsG::UnreadableRows(), 6);
  UseBuiltIn();
  PlayerPrefs::SetInt(kGemsStoredKey, 7);  // edited outside the game
  EXPECT_EQ(PlayerPrefsG::UnreadableRows(), 2);
}

// The store on a real file: set-aside rows live in the database.
class PlayerPrefsGFileTest : public PlayerPrefsGTest {
 protected:
  void SetUp() override {
    PlayerPrefsGTest::SetUp();
    char pattern[] = "/tmp/store-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    ASSERT_TRUE(PlayerPrefs::Open(dir_ / "preferences.db"));
  }
  void TearDown() override {
    PlayerPrefsGTest::TearDown();
    std::filesystem::remove_all(dir_);
  }
  void Restart() {
    PlayerPrefs::Close();
    ASSERT_TRUE(PlayerPrefs::Open(dir_ / "preferences.db"));
  }
  std::filesystem::path dir_;
};

TEST_F(PlayerPrefsGFileTest, AnEntryThatFailsItsCheckIsSetAsideBeforeAWriteOverIt) {
  UseBuiltIn();
  PlayerPrefsG::SetInt("GemsKey", 50);
  PlayerPrefsG::SetString("Stars_0", "3135");
  PlayerPrefsG::SetInt("LevelState", 13);
  Restart();

  Use(OtherPassword());
  EXPECT_EQ(PlayerPrefsG::GetInt("GemsKey", 0), 0);
  PlayerPrefsG::SetInt("GemsKey", 5);
  PlayerPrefsG::SetString("Stars_0", "3");  // texts pass with any password: written over as usual
  PlayerPrefsG::DeleteKey("LevelState");    // a delete is a write over the entry too
  Restart();
  const auto rows = PlayerPrefs::SetAsideRows();
  ASSERT_EQ(rows.size(), 4u);
  std::map<std::string, PlayerPrefs::SetAsideRow> byKey;
  for (const auto& row : rows) byKey[row.key] = row;
  EXPECT_EQ(byKey[kGemsStoredKey].value,
            PlayerPrefs::Value(CryptoHelper::EncryptInt(50, SecurityStoredData::kDefaultPassword)));
  EXPECT_EQ(byKey[kGemsStoredKey].reason, PlayerPrefsG::kFailedCheck);
  EXPECT_EQ(byKey[kGemsStoredKey].group, byKey[kGemsHashKey].group);
  EXPECT_TRUE(byKey.count(kGemsHashKey));
  EXPECT_FALSE(byKey.count(kStars0StoredKey));
  EXPECT_TRUE(LogMentions("were kept in its set-aside table"));

  // A second write over the new entry passes its check: nothing more is set aside.
  PlayerPrefsG::SetInt("GemsKey", 6);
  Restart();
  EXPECT_EQ(PlayerPrefs::SetAsideRows().size(), 4u);
}

TEST_F(PlayerPrefsGFileTest, RestoringPutsBackWhatPassesAndKeepsEverythingElse) {
  UseBuiltIn();
  PlayerPrefsG::SetInt("GemsKey", 50);
  PlayerPrefsG::SetInt("LevelState", 13);
  Restart();
  Use(OtherPassword());
  PlayerPrefsG::SetInt("GemsKey", 5);
  PlayerPrefsG::SetInt("LevelState", 2);
  Restart();

  // Back with the key material that wrote the progress; the game played a little before the restore.
  UseBuiltIn();
  PlayerPrefsG::SetInt("GemsKey", 7);
  Restart();
  PlayerPrefsG::RestoreReport report = PlayerPrefsG::RestoreSetAside();
  EXPECT_EQ(report.restored, 2);
  EXPECT_EQ(report.replaced, 2);
  Restart();
  EXPECT_EQ(PlayerPrefsG::GetInt("GemsKey", -1), 50);
  EXPECT_EQ(PlayerPrefsG::GetInt("LevelState", -1), 13);

  // Again: what passes is in place, what was replaced stays aside.
  report = PlayerPrefsG::RestoreSetAside();
  EXPECT_EQ(report.restored, 0);
  EXPECT_EQ(report.keptAside, 4) << "the other key material's level and gems 5";
  Restart();
  EXPECT_EQ(PlayerPrefsG::GetInt("GemsKey", -1), 50);

  // The other key material's progress comes back with it, the newest copy of each entry.
  Use(OtherPassword());
  report = PlayerPrefsG::RestoreSetAside();
  EXPECT_EQ(report.restored, 2);
  Restart();
  EXPECT_EQ(PlayerPrefsG::GetInt("GemsKey", -1), 5);
  EXPECT_EQ(PlayerPrefsG::GetInt("LevelState", -1), 2);
  UseBuiltIn();
  report = PlayerPrefsG::RestoreSetAside();
  Restart();
  EXPECT_EQ(PlayerPrefsG::GetInt("GemsKey", -1), 50);
  EXPECT_EQ(PlayerPrefsG::GetInt("LevelState", -1), 13);
}

}  // namespace
