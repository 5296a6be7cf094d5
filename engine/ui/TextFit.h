#pragma once
// Keeps a label inside its rectangle: the font size is the largest from `maxFontSize` down to
// `minFontSize` at which every line fits the width and all lines fit the height, so a long caption
// or a longer translation shrinks instead of running over a button's edge. It fits again whenever
// the text or the rectangle changes.
#include <string>

#include "engine/Component.h"
#include "engine/Vector2.h"

namespace engine {

class Text;

class TextFit : public ComponentT<TextFit> {
 public:
  int maxFontSize = 48;
  int minFontSize = 12;

  // Whether the label's text, at its current size, lies inside its rectangle.
  static bool Fits(const Text& label);
  // Sets the label's size now.
  void Fit();

  void OnEnable() override { Fit(); }
  void LateUpdate() override;
  std::string TypeName() const override { return "TextFit"; }
  void DumpSummary(nlohmann::json& out) const override;

 private:
  std::string fittedText_;
  Vector2 fittedSize_;
  int fittedMax_ = 0;
};

}  // namespace engine
