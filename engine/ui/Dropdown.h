#pragma once
// A choice of one among a list of texts. The caption shows the chosen option; a tap opens the list
// over everything else (its own canvas in front of all others, with a blocker behind it that closes
// the list when tapped outside), scrolled to the chosen item; tapping an item chooses it and closes
// the list. Items are named "Item <index>: <text>", so automation can press them by name.
// `value` is always a valid index while there are options (setting it clamps), and onValueChanged
// runs only when it actually changes.
#include <memory>
#include <string>
#include <vector>

#include "engine/Color.h"
#include "engine/Object.h"
#include "engine/Sprite.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIEvent.h"

namespace engine {

class Dropdown : public ComponentT<Dropdown, Selectable> {
 public:
  struct OptionData {
    std::string text;
    std::shared_ptr<const Sprite> image;
  };

  std::vector<OptionData> options;
  Ref<Text> captionText;
  UIEvent<int> onValueChanged;

  // How the open list looks, in canvas units.
  float itemHeight = 90;
  float maxListHeight = 900;
  int itemFontSize = 0;  // 0: the caption's size
  Color listColor{0.12f, 0.12f, 0.16f, 0.96f};
  Color itemColor{0.2f, 0.2f, 0.26f, 1};
  Color selectedItemColor{0.32f, 0.42f, 0.7f, 1};
  Color itemTextColor = Color::white();

  int value() const { return value_; }
  void set_value(int v) { Set(v, true); }
  void SetValueWithoutNotify(int v) { Set(v, false); }
  // Writes the chosen option's text into the caption.
  void RefreshShownValue();
  void AddOptions(const std::vector<std::string>& texts);
  void AddOptions(const std::vector<OptionData>& more);
  void ClearOptions();

  void Show();
  void Hide();
  bool IsExpanded() const { return bool(list_.go); }
  // The open list's root object, or nullptr.
  GameObject* listObject() const { return list_.go.get(); }

  unsigned handledPointerEvents() const override {
    return Selectable::handledPointerEvents() | kPointerClick;
  }
  void OnPointerClick(PointerEventData& data) override;

  void Awake() override;
  void OnDisable() override;
  void RemapReferences(const CloneMap& map) override;
  std::string TypeName() const override { return "Dropdown"; }
  void DumpSummary(nlohmann::json& out) const override;

 private:
  // The open list belongs to one dropdown; a copy of the dropdown starts closed.
  struct ListHandle {
    Ref<GameObject> go;
    ListHandle() = default;
    ListHandle(const ListHandle&) {}
    ListHandle& operator=(const ListHandle&) { return *this; }
  };

  void Set(int v, bool notify);
  void OnSelectItem(int index);

  int value_ = 0;
  ListHandle list_;
};

}  // namespace engine
