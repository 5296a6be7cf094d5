#include "engine/ui/TextFit.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace engine {

namespace {
// Layout arithmetic leaves a hair of rounding; a line exactly as wide as the box fits.
constexpr float kSlack = 0.01f;
}  // namespace

bool TextFit::Fits(const Text& label) {
  RectTransform* rt = label.rectTransform();
  if (!rt) return true;
  const Rect r = rt->rect();
  if (label.preferredHeight() > r.height + kSlack) return false;
  for (const TextRunBox& b : label.LayoutRuns())
    if (b.box.x < r.x - kSlack || b.box.xMax() > r.xMax() + kSlack) return false;
  return true;
}

void TextFit::Fit() {
  Text* label = GetComponent<Text>();
  if (!label) return;
  const int top = std::max(maxFontSize, 1);
  const int bottom = std::clamp(minFontSize, 1, top);
  // Sizes are few (tens), so a straight walk down is clear and cheap; it runs only on a change.
  label->fontSize = top;
  while (label->fontSize > bottom && !Fits(*label)) --label->fontSize;
  fittedText_ = label->text();
  fittedMax_ = maxFontSize;
  if (RectTransform* rt = label->rectTransform()) fittedSize_ = rt->rect().size();
}

void TextFit::LateUpdate() {
  const Text* label = GetComponent<Text>();
  if (!label) return;
  const RectTransform* rt = label->rectTransform();
  const Vector2 size = rt ? rt->rect().size() : Vector2{};
  if (label->text() != fittedText_ || !(size == fittedSize_) || maxFontSize != fittedMax_) Fit();
}

void TextFit::DumpSummary(nlohmann::json& out) const {
  out["maxFontSize"] = maxFontSize;
  out["minFontSize"] = minFontSize;
}

}  // namespace engine
