#pragma once
// The desktop's keys for the game screens. Each key stands for a button and presses it only when a
// tap on that button's middle would reach it now: a popup, the win screen, an ad or a dialog over
// it, a hidden button or one that takes no presses leave the key without effect, and what the button
// itself refuses (during a pour, in the seconds after a win) the key gets refused the same way.
//
//   Escape  the close button of the popup on top; with none, the shop's or the levels page's close
//           button, or on the game screen the home button (back to the menu, with its popup)
//   Ctrl+Z  the undo button
//   H       the hint button
//   R       the restart button (with its popup)
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "engine/Component.h"

class GameKeys : public engine::ComponentT<GameKeys> {
 public:
  static constexpr const char* kName = "GameKeys";

  // The buttons Escape tries, the popups' close buttons first; the one a tap would reach is pressed.
  static const std::vector<std::string>& EscapeButtons();

  // Builds the component on an object of its own.
  static GameKeys* Build();

  // Presses the button of this name as a tap on its middle would, when such a tap reaches it now.
  static bool PressReachable(const std::string& buttonName);

  // The button the last key pressed (empty when the key reached none), for the dump and tests.
  std::string lastPressed;

  void Update() override;
  std::string TypeName() const override { return "GameKeys"; }
  void DumpSummary(nlohmann::json& out) const override;

 private:
  void Press(const std::string& buttonName);
};
