/*
 * Holds which ball, tube and background skins are locked and which is selected, and keeps each
 * category in the player prefs as a string with one character per item: '0' locked, '1' unlocked,
 * '2' selected. One manager, held in Slot(), loads the three strings when it claims the slot.
 * SetSelectedItem changes the selection in memory, tells the board's assets and the listeners,
 * then saves. In the status vectors true means locked, and the selected item is kept unlocked.
 */
#include "ui/themes/ThemesManager.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>
#include <optional>

#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Object.h"
#include "progress/PlayerPrefsG.h"
#include "ui/themes/AssetsManager.h"

namespace {

// A function-local static is constructed at first use, so the slot is ready even for a caller that
// runs during static initialisation.
engine::Ref<ThemesManager>& Slot() {
  static engine::Ref<ThemesManager> slot;
  return slot;
}

// Loading, saving, parsing and the state dump all walk this list. A new category needs an entry
// here as well as a case in the switches below.
constexpr Category kCategories[] = {Category::Balls, Category::Tubes, Category::Bgs};

}  // namespace

// These words are log text, keys of the state dump and the input ParseCategory accepts, so
// changing one changes all three.
const char* ThemesManager::CategoryName(Category category) {
  switch (category) {
    case Category::Balls:
      return "balls";
    case Category::Tubes:
      return "tubes";
    case Category::Bgs:
      return "backgrounds";
  }
  return "?";
}

// The match is exact and case-sensitive: "backgrounds" gives Bgs, while "Balls" or "bgs" gives
// nullopt.
std::optional<Category> ThemesManager::ParseCategory(const std::string& word) {
  for (Category category : kCategories)
    if (word == CategoryName(category)) return category;
  return std::nullopt;
}

ThemesManager* ThemesManager::instance() {
  if (ThemesManager* existing = Slot().get()) return existing;
  engine::GameObject* go = engine::GameObject::Create("ThemesManager");
  engine::DontDestroyOnLoad(go);
  auto* manager = go->AddComponent<ThemesManager>();
  // Awake claims the slot and loads; inside a construction scope it comes later, so do it here.
  if (!Slot().get()) {
    // When Awake does come later it finds itself in the slot and returns, so the data is not
    // loaded twice.
    Slot() = engine::Ref<ThemesManager>(manager);
    manager->LoadData();
  }
  return manager;
}

// Unlike instance(), creates nothing and may return null.
ThemesManager* ThemesManager::Existing() {
  return Slot().get();
}

void ThemesManager::Awake() {
  if (ThemesManager* existing = Slot().get()) {
    // A second manager removes its whole object and loads nothing, leaving the first one's
    // selections untouched.
    if (existing != this) engine::Destroy(gameObject());
    return;
  }
  Slot() = engine::Ref<ThemesManager>(this);
  LoadData();
}

void ThemesManager::OnDestroy() {
  // Only the owner empties the slot; otherwise a duplicate being destroyed would unhook the live
  // manager.
  if (Slot().get() == this) Slot().reset();
}

int32_t ThemesManager::ItemsCount(Category category) {
  switch (category) {
    case Category::Balls:
      return ballsSetsCount;
    case Category::Tubes:
      return tubesCount;
    case Category::Bgs:
      return backgroundsCount;
  }
  return 0;
}

// A reference must always be returned, so backgrounds double as the answer for a value outside the
// enum. Status and SelectedRef follow the same pattern.
const std::string& ThemesManager::Key(Category category) {
  switch (category) {
    case Category::Balls:
      return ballsKey;
    case Category::Tubes:
      return tubesKey;
    case Category::Bgs:
      break;
  }
  return backgroundsKey;
}

std::vector<bool>& ThemesManager::Status(Category category) {
  switch (category) {
    case Category::Balls:
      return ballsStatus;
    case Category::Tubes:
      return tubesStatus;
    case Category::Bgs:
      break;
  }
  return backgroundsStatus;
}

int32_t& ThemesManager::SelectedRef(Category category) {
  switch (category) {
    case Category::Balls:
      return selectedBall;
    case Category::Tubes:
      return selectedTube;
    case Category::Bgs:
      break;
  }
  return selectedBackground;
}

int32_t ThemesManager::Selected(Category category) const {
  // The cast only lets the const reader share SelectedRef's switch; nothing is written through it.
  return const_cast<ThemesManager*>(this)->SelectedRef(category);
}

void ThemesManager::LoadData() {
  for (Category category : kCategories) LoadCategory(category);
}

void ThemesManager::LoadCategory(Category category) {
  const int32_t n = ItemsCount(category);
  // A missing entry reads as "2" and short strings are padded with '0'. With four items a new
  // player gets "2000": item 0 selected, the others locked. Items added to the catalogue later
  // start locked in the same way.
  std::string s = PlayerPrefsG::GetString(Key(category), "2");
  while (int32_t(s.size()) < n) s += '0';

  std::vector<bool>& status = Status(category);
  int32_t& selected = SelectedRef(category);
  status.assign(s.size(), false);
  bool anySelected = false;
  int32_t beyond = -1;  // the last selection past the catalogue
  for (size_t i = 0; i < s.size(); ++i) {
    // Only '0' locks an item; any other character counts as unlocked. If several '2's lie within
    // the catalogue the last one wins. With three items "1202" selects item 1 and reports item 3
    // as ignored.
    status[i] = s[i] == '0';
    if (s[i] != '2') continue;
    // A selection beyond the catalogue cannot be shown; the item only counts as unlocked.
    if (int32_t(i) >= n) {
      beyond = int32_t(i);
      continue;
    }
    selected = int32_t(i);
    anySelected = true;
  }
  // One line per string, however it is wrong.
  if (!anySelected) {
    // Saving always writes one "2", so this string was not written by the game: keep the selection
    // there is, and keep it usable.
    if (selected < 0 || selected >= n) selected = 0;
    const std::string past = beyond >= 0 ? fmt::format(" of its {} (item {} is past them)", n, beyond) : "";
    engine::Debug::LogWarning(fmt::format("ThemesManager: {} \"{}\" selects no item{}; item {} is used",
                                          Key(category), s, past, selected));
    // The fallback item may have been stored as locked, and the selected item must not be.
    status[size_t(selected)] = false;
  } else if (beyond >= 0) {
    engine::Debug::LogWarning(
        fmt::format("ThemesManager: {} \"{}\" selects item {} of {}; ignored", Key(category), s, beyond, n));
  }
}

// Writes exactly one character per catalogue item: selection 1 with status {false, false, true}
// gives "120". Entries the vector lacks count as locked, and stored characters past the catalogue
// are dropped.
std::string ThemesManager::StatusString(Category category) const {
  const int32_t n = ItemsCount(category);
  const std::vector<bool>& status = const_cast<ThemesManager*>(this)->Status(category);
  const int32_t selected = Selected(category);
  std::string s;
  s.reserve(size_t(n));
  for (int32_t i = 0; i < n; ++i) {
    if (i == selected)
      s += '2';
    else
      s += (size_t(i) >= status.size() || status[size_t(i)]) ? '0' : '1';
  }
  return s;
}

void ThemesManager::SaveData() {
  for (Category category : kCategories) {
    const int32_t n = ItemsCount(category);
    std::vector<bool>& status = Status(category);
    if (int32_t(status.size()) < n) status.resize(size_t(n), true);
    const int32_t selected = Selected(category);
    // Clearing the lock here lets the item stay unlocked once another is chosen: from "210",
    // selecting item 1 stores "120".
    if (selected >= 0 && selected < n) status[size_t(selected)] = false;
    PlayerPrefsG::SetString(Key(category), StatusString(category));
  }
}

// An index outside the catalogue changes nothing and raises no event. The lock is not checked
// here: choosing a locked item unlocks it through SaveData.
void ThemesManager::SetSelectedItem(Category category, int32_t index) {
  const int32_t n = ItemsCount(category);
  if (index < 0 || index >= n) {
    engine::Debug::LogWarning(fmt::format("ThemesManager: no {} item {} (there are {}); nothing selected",
                                          CategoryName(category), index, n));
    return;
  }
  switch (category) {
    case Category::Bgs:
      selectedBackground = index;
      // The selection is assigned first because the assets manager reads it back to decide which
      // background to show. Without an assets manager the choice is still announced and saved.
      if (AssetsManager* assets = AssetsManager::instance.get()) assets->OnBgSetsChanged();
      break;
    case Category::Tubes:
      selectedTube = index;
      break;
    case Category::Balls:
      selectedBall = index;
      break;
  }
  // Listeners run before the save, so they see the new selection in memory while the stored string
  // is still the old one.
  changed.Invoke(category, index);
  SaveData();
}

nlohmann::json ThemesManager::DumpState() const {
  nlohmann::json out = nlohmann::json::object();
  for (Category category : kCategories) {
    const std::vector<bool>& status = const_cast<ThemesManager*>(this)->Status(category);
    nlohmann::json locked = nlohmann::json::array();
    // Walks the whole status vector, which can be longer than the catalogue after loading a longer
    // string, so an index here may lie past the end of the "status" text.
    for (size_t i = 0; i < status.size(); ++i)
      if (status[i]) locked.push_back(int(i));
    out[CategoryName(category)] = {
        {"selected", Selected(category)}, {"status", StatusString(category)}, {"locked", locked}};
  }
  return out;
}

void ThemesManager::DumpSummary(nlohmann::json& out) const {
  out["balls"] = StatusString(Category::Balls);
  out["tubes"] = StatusString(Category::Tubes);
  out["backgrounds"] = StatusString(Category::Bgs);
}
