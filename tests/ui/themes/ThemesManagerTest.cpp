// The status strings of the three skin categories: first start, stored strings read and padded,
// selection and what it saves, bad strings and bad indices.
#include <string>
#include <vector>

#include "tests/ui/themes/SkinsFixture.h"

namespace {

using ThemesManagerTest = SkinsFixture;

// Builds a status list from numbers, where 1 means locked and 0 unlocked: {0, 1, 1} is item 0 free
// and the other two locked. The stored strings run the other way, with "0" for locked.
std::vector<bool> Locked(std::initializer_list<int> flags) {
  std::vector<bool> out;
  for (int f : flags) out.push_back(f != 0);
  return out;
}

TEST_F(ThemesManagerTest, FirstStartSelectsItemZeroAndLocksTheRest) {
  ThemesManager* themes = ThemesManager::instance();
  EXPECT_EQ(themes->gameObject()->name, "ThemesManager");
  EXPECT_EQ(ThemesManager::instance(), themes);  // made once
  EXPECT_EQ(themes->ballsStatus, Locked({0, 1, 1}));
  EXPECT_EQ(themes->tubesStatus, Locked({0, 1, 1, 1}));
  // Six flags, although the skins catalogue holds seven backgrounds: the light one is never
  // selected by the player and has no status.
  EXPECT_EQ(themes->backgroundsStatus, Locked({0, 1, 1, 1, 1, 1}));
  EXPECT_EQ(themes->selectedBall, 0);
  EXPECT_EQ(themes->selectedTube, 0);
  EXPECT_EQ(themes->selectedBackground, 0);
  // Nothing is written until something is selected.
  EXPECT_EQ(Stored(ThemesManager::ballsKey), "<none>");
  themes->SaveData();
  // In a stored string "2" is the selected item, "1" an unlocked one and "0" a locked one, so a
  // first start saves a 2 followed by zeros.
  EXPECT_EQ(Stored("BallsStatus"), "200");
  EXPECT_EQ(Stored("TubesStatus"), "2000");
  EXPECT_EQ(Stored("BackgroundsStatus"), "200000");
}

TEST_F(ThemesManagerTest, StoredStringsAreReadPaddedAndSavedBack) {
  struct Case {
    const char* name;
    Category category;
    std::string stored;
    std::vector<bool> locked;
    int selected;
    std::string saved;  // after SaveData
  };
  // Saving writes one 2 and as many characters as the category has items. "221000" selects item 1
  // and saves "121000", item 0 staying unlocked. "12010" keeps five flags in memory but saves only
  // "120". Any character other than "0" unlocks, so "2x?" becomes "211".
  const std::vector<Case> cases = {
      {"short ball string is padded", Category::Balls, "21", Locked({0, 0, 1}), 0, "210"},
      {"selection in the middle", Category::Tubes, "1020", Locked({0, 1, 0, 1}), 2, "1020"},
      {"several 2s: the last wins", Category::Bgs, "221000", Locked({0, 0, 0, 1, 1, 1}), 1, "121000"},
      {"other characters unlock", Category::Balls, "2x?", Locked({0, 0, 0}), 0, "211"},
      {"longer than the catalogue", Category::Balls, "12010", Locked({0, 0, 1, 0, 1}), 1, "120"},
      {"everything unlocked", Category::Bgs, "111112", Locked({0, 0, 0, 0, 0, 0}), 5, "111112"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string& key = c.category == Category::Balls   ? ThemesManager::ballsKey
                             : c.category == Category::Tubes ? ThemesManager::tubesKey
                                                             : ThemesManager::backgroundsKey;
    PlayerPrefsG::SetString(key, c.stored);
    ThemesManager* themes = ThemesManager::instance();
    // The manager is made once and reads the strings only on first use, so each later case has to
    // load its string explicitly.
    themes->LoadData();
    EXPECT_EQ(themes->Status(c.category), c.locked);
    EXPECT_EQ(themes->Selected(c.category), c.selected);
    themes->SaveData();
    EXPECT_EQ(Stored(key), c.saved);
    PlayerPrefsG::DeleteKey(key);
  }
}

TEST_F(ThemesManagerTest, SelectingAnItemUnlocksItAndSavesOneTwo) {
  // The string is stored before the first call of instance(), which reads it. Item 2 then takes
  // the 2 and item 0 drops to 1: "2010" becomes "1020".
  PlayerPrefsG::SetString("TubesStatus", "2010");
  ThemesManager* themes = ThemesManager::instance();
  themes->SetSelectedItem(Category::Tubes, 2);
  EXPECT_EQ(Stored("TubesStatus"), "1020");
  EXPECT_EQ(themes->selectedTube, 2);
  // A locked item becomes unlocked for good by being selected.
  themes->SetSelectedItem(Category::Tubes, 3);
  EXPECT_EQ(Stored("TubesStatus"), "1012");
  themes->SetSelectedItem(Category::Tubes, 0);
  EXPECT_EQ(Stored("TubesStatus"), "2011");
  // The other categories are saved alongside, as they stand.
  EXPECT_EQ(Stored("BallsStatus"), "200");
  EXPECT_EQ(Stored("BackgroundsStatus"), "200000");
}

TEST_F(ThemesManagerTest, ShopUnlockThroughTheFlagsIsSavedWithTheNextSelection) {
  ThemesManager* themes = ThemesManager::instance();
  // Changing a flag writes nothing by itself; it waits for the next save. Selecting item 1 then
  // writes all three flags: 0 unlocked, 1 selected, 2 unlocked.
  themes->ballsStatus[2] = false;  // the shop's lottery unlocked item 2
  themes->SetSelectedItem(Category::Balls, 1);
  EXPECT_EQ(Stored("BallsStatus"), "121");  // item 0 stays unlocked
}

TEST_F(ThemesManagerTest, SelectionSurvivesARestart) {
  ThemesManager::instance()->SetSelectedItem(Category::Bgs, 4);
  ThemesManager::instance()->SetSelectedItem(Category::Balls, 2);
  // The old engine goes before the new one is made. The in-memory preferences are not reopened in
  // between, so they carry the selection across as stored data would.
  engine_.reset();  // the app ends; the manager goes with it
  engine_ = std::make_unique<engine::Engine>();
  ThemesManager* again = ThemesManager::instance();
  EXPECT_EQ(again->selectedBackground, 4);
  EXPECT_EQ(again->selectedBall, 2);
  EXPECT_EQ(again->backgroundsStatus, Locked({0, 1, 1, 1, 0, 1}));
}

TEST_F(ThemesManagerTest, IndexOutsideTheCategoryIsRefusedAndChangesNothing) {
  ThemesManager* themes = ThemesManager::instance();
  themes->SetSelectedItem(Category::Tubes, 1);
  // Tubes have items 0 to 3, so 4 is the first index too high and -1 the first too low. Index 3 is
  // then refused for balls, which have only three: the limit belongs to the category.
  for (int bad : {-1, 4, 99}) {
    themes->SetSelectedItem(Category::Tubes, bad);
    EXPECT_TRUE(Warned("no tubes item " + std::to_string(bad)));
  }
  themes->SetSelectedItem(Category::Balls, 3);
  EXPECT_EQ(themes->selectedTube, 1);
  EXPECT_EQ(themes->selectedBall, 0);
  EXPECT_EQ(Stored("TubesStatus"), "1200");
  EXPECT_EQ(Stored("BallsStatus"), "200");
}

TEST_F(ThemesManagerTest, StringThatSelectsNothingUsableKeepsTheSelectionUsable) {
  struct Case {
    std::string stored;
    std::string saved;
  };
  // A "2" beyond the catalogue would point the board at a set that does not exist; an empty or
  // all-locked string would leave the selected item locked.
  const Case cases[] = {{"0002", "200"}, {"", "200"}, {"010", "210"}, {"111", "211"}};
  // Each load must end with item 0 selected and unlocked. "0002" marks item 3, which balls do not
  // have, and is saved as "200"; "010" keeps item 1 unlocked and becomes "210".
  for (const Case& c : cases) {
    SCOPED_TRACE("stored \"" + c.stored + "\"");
    // Earlier cases log the same key, so the captured lines are cleared first; otherwise an old
    // warning would satisfy the check below.
    engine::Debug::ClearCaptured();
    PlayerPrefsG::SetString("BallsStatus", c.stored);
    ThemesManager* themes = ThemesManager::instance();
    // The same manager serves every case, so the selection is set to 0 before loading a string
    // that names no usable one.
    themes->selectedBall = 0;
    themes->LoadData();
    EXPECT_EQ(themes->selectedBall, 0);
    EXPECT_FALSE(themes->ballsStatus[0]);
    EXPECT_TRUE(Warned("BallsStatus"));
    themes->SaveData();
    EXPECT_EQ(Stored("BallsStatus"), c.saved);
  }
}

TEST_F(ThemesManagerTest, StoredStringsAreReadOnFirstUse) {
  PlayerPrefsG::SetString("TubesStatus", "0102");
  PlayerPrefsG::SetString("BackgroundsStatus", "112111");
  ThemesManager* themes = ThemesManager::instance();
  EXPECT_EQ(themes->selectedTube, 3);
  // Item 0 may itself be locked when another item is selected: "0102" frees items 1 and 3 only.
  // Balls have no stored string and fall back to item 0.
  EXPECT_EQ(themes->tubesStatus, Locked({1, 0, 1, 0}));
  EXPECT_EQ(themes->selectedBackground, 2);
  EXPECT_EQ(themes->selectedBall, 0);
}

}  // namespace
