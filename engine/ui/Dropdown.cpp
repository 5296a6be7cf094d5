/*
 * Keeps an index into a list of options and builds the popup from scratch each time it opens. Show
 * creates a separate root object holding a canvas, a blocker and a scrolling list with one toggle
 * per option; the toggles and the blocker call back into this dropdown. The popup is not a child
 * of the dropdown, so list_ is the link to it: it tells whether the list is open and lets Hide
 * take it down.
 */
#include "engine/ui/Dropdown.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Toggle.h"

namespace engine {

namespace {
// In front of every canvas the game makes.
constexpr int kListSortingOrder = 30000;

RectTransform* MakeChild(const std::string& name, Transform* parent) {
  GameObject* go = GameObject::CreateWith<RectTransform>(name, parent);
  return static_cast<RectTransform*>(go->transform());
}
}  // namespace

// With three options, 7 becomes 2, and if 2 was already chosen no event runs. The caption is
// rewritten even then, because the option's text may have changed while the index did not.
void Dropdown::Set(int v, bool notify) {
  if (options.empty()) {
    value_ = 0;
    RefreshShownValue();
    return;
  }
  v = std::clamp(v, 0, int(options.size()) - 1);
  if (v == value_) {
    RefreshShownValue();
    return;
  }
  value_ = v;
  RefreshShownValue();
  if (notify) onValueChanged.Invoke(value_);
}

// The options vector is public and can shrink behind value_, so the index is checked here; out of
// range gives an empty caption.
void Dropdown::RefreshShownValue() {
  if (Text* caption = captionText.get())
    caption->set_text(value_ >= 0 && value_ < int(options.size()) ? options[value_].text : std::string());
}

void Dropdown::AddOptions(const std::vector<std::string>& texts) {
  for (const std::string& t : texts) options.push_back({t, nullptr});
  RefreshShownValue();
}

void Dropdown::AddOptions(const std::vector<OptionData>& more) {
  options.insert(options.end(), more.begin(), more.end());
  RefreshShownValue();
}

// Resets the index directly, so onValueChanged does not run even if another option was chosen.
void Dropdown::ClearOptions() {
  options.clear();
  value_ = 0;
  RefreshShownValue();
}

void Dropdown::OnPointerClick(PointerEventData&) {
  if (!IsInteractable()) return;
  Show();
}

void Dropdown::Show() {
  if (IsExpanded() || !IsInteractable()) return;
  auto* rt = dynamic_cast<RectTransform*>(transform());
  Canvas* root = rt ? rt->rootCanvas() : nullptr;
  if (!root) {
    Debug::LogWarning("Dropdown '" + name() + "' is not on a canvas; its list cannot open");
    return;
  }
  // The list gets a canvas of its own, scaled like the dropdown's, in front of everything.
  GameObject* listRoot = GameObject::CreateWith<RectTransform>("Dropdown List", nullptr);
  auto* canvas = listRoot->AddComponent<Canvas>();
  canvas->sortingOrder = kListSortingOrder;
  canvas->uiScaleMode = root->uiScaleMode;
  canvas->referenceResolution = root->referenceResolution;
  canvas->matchWidthOrHeight = root->matchWidthOrHeight;
  canvas->constantScaleFactor = root->constantScaleFactor;
  canvas->referencePixelsPerUnit = root->referencePixelsPerUnit;
  // Must follow the copied settings and precede the reading of the scale, since everything below
  // is measured with it.
  canvas->Refresh();
  list_.go = listRoot;
  float s = canvas->scaleFactor();

  // A tap anywhere outside the list closes it.
  RectTransform* blocker = MakeChild("Blocker", listRoot->transform());
  // Created before the list, so as the earlier sibling it lies behind and gets just the taps that
  // miss the list.
  blocker->StretchToParent();
  auto* blockerImage = blocker->gameObject()->AddComponent<Image>();
  blockerImage->color = Color::clear();
  auto* blockerButton = blocker->gameObject()->AddComponent<Button>();
  blockerButton->transition = Selectable::Transition::None;
  blockerButton->onClick.AddListener(this, &Dropdown::Hide);

  // Below the dropdown when it fits there, else where there is more room.
  Rect own = rt->GetScreenRect();
  // From pixels to canvas units: at a scale of 2, a width of 400 pixels is 200 units.
  own = {own.x / s, own.y / s, own.width / s, own.height / s};
  float screenHeight = float(Screen::height()) / s;
  float content = itemHeight * float(options.size());
  float below = own.y, above = screenHeight - own.yMax();
  // With 20 rows of 90 the content is 1800, capped at 900. Given 600 below and 1000 above, it
  // opens upwards, 900 high; given 400 below and 300 above, it opens downwards, 400 high.
  bool down = below >= std::min(content, maxListHeight) || below >= above;
  // Leaves space for at least one row when the dropdown sits at the screen's edge.
  float room = std::max(down ? below : above, itemHeight);
  float height = std::min({content, maxListHeight, room});

  RectTransform* list = MakeChild("List", listRoot->transform());
  // The pivot is the edge that touches the dropdown: the top one hangs the list from its bottom
  // edge, the bottom one grows it up from its top edge.
  list->SetLayout({0, 0}, {0, 0}, {0, down ? 1.0f : 0.0f}, {own.x, down ? own.y : own.yMax()},
                  {own.width, height});
  auto* listImage = list->gameObject()->AddComponent<Image>();
  listImage->color = listColor;
  list->gameObject()->AddComponent<RectMask2D>();
  auto* scroll = list->gameObject()->AddComponent<ScrollRect>();
  scroll->movementType = ScrollRect::MovementType::Clamped;

  RectTransform* contentRt = MakeChild("Content", list);
  contentRt->SetLayout({0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, content});
  scroll->content = contentRt;

  Text* caption = captionText.get();
  int fontSize = itemFontSize > 0 ? itemFontSize : (caption ? caption->fontSize : 32);
  for (int i = 0; i < int(options.size()); ++i) {
    RectTransform* item = MakeChild("Item " + std::to_string(i) + ": " + options[i].text, contentRt);
    // Rows are placed down from the content's top edge, so at a height of 90 row 2 sits at -180.
    item->SetLayout({0, 1}, {1, 1}, {0.5f, 1}, {0, -itemHeight * float(i)}, {0, itemHeight});
    auto* background = item->gameObject()->AddComponent<Image>();
    background->color = i == value_ ? selectedItemColor : itemColor;
    auto* toggle = item->gameObject()->AddComponent<Toggle>();
    // Set silently and before the listener is added, so building the list does not count as a
    // choice.
    toggle->SetIsOnWithoutNotify(i == value_);
    // The new state is ignored: a flip either way selects the row, so tapping the one already
    // chosen closes the list too.
    toggle->onValueChanged.AddListener(this, [this, i](bool) { OnSelectItem(i); });

    RectTransform* label = MakeChild("Item Label", item);
    // Stretched to the row but narrower by one font size, which leaves half of it free on each
    // side: 16 units at size 32.
    label->SetLayout({0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-2 * fontSize * 0.5f, 0});
    auto* text = label->gameObject()->AddComponent<Text>();
    text->set_text(options[i].text);
    text->fontSize = fontSize;
    text->alignment = TextAnchor::MiddleLeft;
    text->color = itemTextColor;
    text->wrap = false;
    text->raycastTarget = false;
  }
  // Show the chosen item.
  if (content > height && value_ >= 0 && value_ < int(options.size()))
    scroll->set_verticalNormalizedPosition(
        1 - std::clamp(itemHeight * float(value_) / (content - height), 0.0f, 1.0f));
}

void Dropdown::Hide() {
  GameObject* go = list_.go.get();
  // Emptied before the objects are deactivated, so a nested call returns early and IsExpanded is
  // already false.
  list_.go.reset();
  if (!go) return;
  // Gone from the screen at once; the objects go at the end of the frame.
  go->SetActive(false);
  Destroy(go);
}

// Listeners of onValueChanged run while the list is still open; picking the current value runs
// none but still closes it.
void Dropdown::OnSelectItem(int index) {
  set_value(index);
  Hide();
}

void Dropdown::Awake() {
  Selectable::Awake();
  if (!options.empty()) value_ = std::clamp(value_, 0, int(options.size()) - 1);
  RefreshShownValue();
}

void Dropdown::OnDisable() {
  // The list is a root object of its own, so disabling the dropdown's object would otherwise leave
  // it on screen.
  Hide();
  Selectable::OnDisable();
}

void Dropdown::RemapReferences(const CloneMap& map) {
  Selectable::RemapReferences(map);
  captionText.Remap(map);
  onValueChanged.Remap(map);
}

void Dropdown::DumpSummary(nlohmann::json& out) const {
  Selectable::DumpSummary(out);
  out["value"] = value_;
  if (value_ >= 0 && value_ < int(options.size())) out["option"] = options[value_].text;
  out["options"] = int(options.size());
  if (IsExpanded()) out["expanded"] = true;
}

}  // namespace engine
