#pragma once
// Which skins the player owns and uses: per category (balls, tubes, backgrounds) a locked flag per item
// and the selected item. Kept in the protected store as one status string per category, one character
// per item: "0" locked, "1" unlocked, "2" unlocked and selected. The shop unlocks and selects through
// SetSelectedItem, which applies the choice at once, announces it (changed) and saves it.
//
// The manager is made on first use (a scene object "ThemesManager" that is kept across scene loads)
// and lives until the app ends.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/Component.h"
#include "engine/Event.h"
#include "ui/themes/Category.h"

class ThemesManager : public engine::ComponentT<ThemesManager> {
 public:
  // The store keys of the three status strings.
  static inline const std::string ballsKey = "BallsStatus";
  static inline const std::string tubesKey = "TubesStatus";
  static inline const std::string backgroundsKey = "BackgroundsStatus";
  // Items per category.
  static constexpr int32_t ballsSetsCount = 3;
  static constexpr int32_t tubesCount = 4;
  static constexpr int32_t backgroundsCount = 6;

  // After every selection, once it is applied (a background is shown) and before it is saved, with
  // the category and the item: the board empties the matching pool so new tubes or balls are made
  // from the new templates; the shop refreshes.
  static inline engine::Event<::Category, int32_t> changed;

  // The manager, made (and loaded) on the first call.
  static ThemesManager* instance();
  // The manager if it has been made, without making it (for readers that must not create it).
  static ThemesManager* Existing();

  // One flag per item, true = locked. A stored string longer than the catalogue gives longer arrays;
  // only the catalogue's items are ever saved back.
  std::vector<bool> backgroundsStatus;
  std::vector<bool> tubesStatus;
  std::vector<bool> ballsStatus;
  int32_t selectedBackground = 0;
  int32_t selectedTube = 0;
  int32_t selectedBall = 0;

  // Reads the three status strings; a missing one reads as "2" (item 0 selected, the rest locked).
  void LoadData();
  // Writes the three status strings; the selected item is written as "2" and so stays unlocked.
  void SaveData();
  // Selects (and so unlocks) an item: a background is applied at once; then changed, then saves. An
  // index outside the category's items is refused with a warning and changes nothing.
  void SetSelectedItem(::Category category, int32_t index);

  // The number of items a category has in the catalogue (3, 4 or 6).
  static int32_t ItemsCount(::Category category);
  // A status string as it would be saved now ("2010" and so on).
  std::string StatusString(::Category category) const;
  // The flags and selection of one category.
  std::vector<bool>& Status(::Category category);
  int32_t Selected(::Category category) const;

  // Selections, status strings and locks, for the state dump.
  nlohmann::json DumpState() const;

  // The category named by a word of the script commands: "balls", "tubes", "backgrounds".
  static const char* CategoryName(::Category category);
  static std::optional<::Category> ParseCategory(const std::string& word);

  void Awake() override;
  void OnDestroy() override;
  std::string TypeName() const override { return "ThemesManager"; }
  void DumpSummary(nlohmann::json& out) const override;

 private:
  static const std::string& Key(::Category category);
  int32_t& SelectedRef(::Category category);
  void LoadCategory(::Category category);
};
