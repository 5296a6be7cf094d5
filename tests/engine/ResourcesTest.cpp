/*
 * Checks how Resources turns a name into a text, using a small assets tree built for each test. A
 * name is tried against texts held in memory and then against files, with an extension added if
 * needed and the sub-folders searched after the root. Folder overrides, refused names and the log
 * lines for failures are covered as well. Root, overrides and added texts are static state, so the
 * fixture sets the root before each test and resets all three afterwards.
 */
#include "engine/Resources.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

#include "engine/Debug.h"

namespace {

using engine::Debug;
using engine::Resources;
namespace fs = std::filesystem;

// An assets folder of its own with a few files in the places the game uses.
class AssetsFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/resources-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    root_ = dir_ / "assets";
    // Files that compete for a name hold different texts, so the text loaded tells which one won.
    Put("both.txt", "root txt");
    Put("both.json", "root json");
    Put("jsononly.json", "root json only");
    Put("plain", "root no extension");
    Put("shadowed.txt", "root wins");
    Put("levels/shadowed.txt", "levels loses");
    Put("levels/Levels.txt", "[1,2][2,1]");
    Put("strings/Map.json", "{}");
    Put("text/Note", "a note");
    // The literal is split after the mark because a hex escape takes in as many hex digits as
    // follow, and the "a" of "after" is one.
    Put("bom.txt",
        "\xEF\xBB\xBF"
        "after the mark");
    Put("empty.txt", "");
    fs::create_directories(root_ / "folder.txt");  // a folder is never a resource
    Put("folder.json", "the file next to the folder");
    // This lies next to the root, so "../secret" would reach a real file if such names were
    // followed.
    std::ofstream(dir_ / "secret.txt") << "outside the assets folder";
    Resources::SetRoot(root_);
    Debug::SetEcho(false);
    Debug::ClearCaptured();
  }
  void TearDown() override {
    Resources::ClearTexts();
    Resources::ClearFolderOverrides();
    Resources::SetRoot("assets");
    fs::remove_all(dir_);
  }
  // Writes below root_ unless a base is given, and creates the folders on the way. Binary mode
  // keeps the bytes exactly as passed.
  void Put(const std::string& relative, const std::string& text, const fs::path& base = {}) {
    const fs::path path = (base.empty() ? root_ : base) / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  fs::path dir_, root_;
};

TEST_F(AssetsFolder, NamesResolveInTheDocumentedOrder) {
  struct Case {
    const char* name;
    const char* text;
  };
  const Case cases[] = {
      {"both", "root txt"},                 // .txt before .json
      {"jsononly", "root json only"},       // then .json
      {"plain", "root no extension"},       // then the name as it is
      {"both.json", "root json"},           // an extension in the name is the name as it is
      {"shadowed", "root wins"},            // the assets folder before its sub-folders
      {"Levels", "[1,2][2,1]"},             // then levels/
      {"Map", "{}"},                        // strings/
      {"Note", "a note"},                   // text/
      {"levels/Levels", "[1,2][2,1]"},      // a folder in the name
      {"levels/shadowed", "levels loses"},  // looks only there
      {"bom", "after the mark"},            // a byte-order mark is not text
      {"empty", ""},                        // empty is found, not missing
      {"folder", "the file next to the folder"},
  };
  for (const Case& c : cases) {
    const auto text = Resources::LoadText(c.name);
    ASSERT_TRUE(text.has_value()) << c.name;
    EXPECT_EQ(*text, c.text) << c.name;
    EXPECT_TRUE(Resources::Exists(c.name)) << c.name;
  }
  // Finding a resource logs nothing, not even for the empty text or the name that is also a
  // folder.
  EXPECT_TRUE(Debug::Captured().empty());
  // FindFile tries only the extensions it is given, so the same name is found with .txt and not
  // with .png.
  EXPECT_EQ(Resources::FindFile("Levels", {".txt"}), root_ / "levels" / "Levels.txt");
  EXPECT_EQ(Resources::FindFile("Levels", {".png"}), std::nullopt);
}

TEST_F(AssetsFolder, AMissingResourceGivesNothingAndOneLineNamingIt) {
  EXPECT_EQ(Resources::LoadText("classic"), std::nullopt);
  ASSERT_EQ(Debug::Captured().size(), 1u);
  EXPECT_NE(Debug::Captured()[0].text.find("\"classic\""), std::string::npos) << Debug::Captured()[0].text;
  // Exists is silent about a missing name. The count goes from 1 to 2 below because of the second
  // LoadText alone.
  EXPECT_FALSE(Resources::Exists("classic"));
  EXPECT_EQ(Resources::LoadText("strings/Levels"), std::nullopt);  // only in levels/
  EXPECT_EQ(Debug::Captured().size(), 2u);
}

TEST_F(AssetsFolder, NamesThatWouldLeaveTheAssetsFolderAreRefused) {
  // Some of these, such as "levels//Levels" and "./Levels", would lead to a real file inside the
  // root if the system resolved them. They are refused for their form, not for where they end up.
  for (const char* name : {"", "/etc/passwd", "../secret", "levels/../../secret", "levels//Levels",
                           "./Levels", "levels/", "a\\b", "levels/.."}) {
    Debug::ClearCaptured();
    EXPECT_EQ(Resources::LoadText(name), std::nullopt) << name;
    EXPECT_FALSE(Resources::Exists(name)) << name;
    EXPECT_EQ(Resources::FindFile(name, {".txt", ""}), std::nullopt) << name;
    // The three calls on one refused name add a single line between them.
    EXPECT_EQ(Debug::Captured().size(), 1u) << name;
  }
}

TEST_F(AssetsFolder, AFolderOverrideReplacesThatFolderOnly) {
  const fs::path other = dir_ / "my-levels";
  Put("Levels.txt", "[3][3]", other);
  Resources::SetFolderOverride("levels", other);
  EXPECT_EQ(Resources::LoadText("Levels"), "[3][3]");
  EXPECT_EQ(Resources::LoadText("levels/Levels"), "[3][3]");
  EXPECT_EQ(Resources::LoadText("levels/shadowed"), std::nullopt);  // replaced, not merged
  // Map comes from strings/ and shadowed from the root, so neither is touched by the override of
  // levels/.
  EXPECT_EQ(Resources::LoadText("Map"), "{}");
  EXPECT_EQ(Resources::LoadText("shadowed"), "root wins");
  // An empty path takes the override away, and the original folder is used again.
  Resources::SetFolderOverride("levels", "");
  EXPECT_EQ(Resources::LoadText("Levels"), "[1,2][2,1]");
}

TEST_F(AssetsFolder, TextsInMemoryComeBeforeFiles) {
  Resources::AddText("Levels", "[9]");
  Resources::AddText("levels/casual", "[8]");
  Resources::AddText("strings/Map.json", "{\"a\":1}");
  EXPECT_EQ(Resources::LoadText("Levels"), "[9]");
  EXPECT_EQ(Resources::LoadText("levels/Levels"), "[1,2][2,1]");  // the name given is the name found
  // A bare name also finds a text stored under a sub-folder: "casual" leads to "levels/casual",
  // the same search as for files.
  EXPECT_EQ(Resources::LoadText("casual"), "[8]");
  EXPECT_EQ(Resources::LoadText("levels/casual"), "[8]");
  // The stored key has folder and extension, yet the bare name reaches it and it wins over the
  // "{}" in strings/Map.json.
  EXPECT_EQ(Resources::LoadText("Map"), "{\"a\":1}");
  EXPECT_TRUE(Resources::Exists("casual"));
  // Removing the text uncovers the file of the same name, which was hidden and not changed.
  Resources::RemoveText("Levels");
  EXPECT_EQ(Resources::LoadText("Levels"), "[1,2][2,1]");
  Resources::ClearTexts();
  EXPECT_EQ(Resources::LoadText("casual"), std::nullopt);
}

}  // namespace
