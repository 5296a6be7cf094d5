#pragma once
// Small builders for the services' own dialogs and overlays (engine UI): a centred rectangle, a label,
// a button with its caption, and the same in the game's art (sliced button faces, round icon
// buttons, the popup frame with its title ribbon). Names are the objects' names, so scripts can
// press buttons by name.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Color.h"
#include "engine/GameObject.h"
#include "engine/Localization.h"
#include "engine/Sprites.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Outline.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextFit.h"
#include "progress/LanguagesMapping.h"

namespace services_ui {

// The text of an entry of the "Map" table in a language (the selected one unless a locale index is
// given), with "{0}", "{1}" filled in; `english` when the table or the entry is not there, so a run
// without the string tables still reads well.
inline std::string Tr(const std::string& key, std::string_view english, int locale = -1,
                      const std::vector<std::string>& args = {}) {
  const engine::StringTable table =
      locale < 0 ? engine::Localization::GetTable("Map") : engine::Localization::GetTable("Map", locale);
  return engine::StringTable::Format(table.GetEntry(key).value_or(std::string(english)), args);
}

// The locale of the device's own language, for the texts that follow the device rather than the
// player's choice (the consent forms stand for the platform's own).
inline int DeviceLocale() {
  return int(languages::GuessFromDevice());
}

// The root object of a dialog: it fills its parent, or, with none, is a canvas of its own drawn at
// this sorting order over the game.
inline engine::RectTransform* DialogRoot(const std::string& name, engine::Transform* parent,
                                         int sortingOrder) {
  engine::GameObject* root = engine::GameObject::CreateWith<engine::RectTransform>(name, parent);
  auto* rect = static_cast<engine::RectTransform*>(root->transform());
  if (parent) {
    rect->StretchToParent();
  } else {
    auto* canvas = root->AddComponent<engine::Canvas>();
    canvas->sortingOrder = sortingOrder;
    canvas->referenceResolution = {1080, 1920};
  }
  return rect;
}

inline engine::RectTransform* Rect(const std::string& name, engine::Transform* parent,
                                   engine::Vector2 position, engine::Vector2 size,
                                   engine::Vector2 anchor = {0.5f, 0.5f}) {
  engine::GameObject* go = engine::GameObject::CreateWith<engine::RectTransform>(name, parent);
  auto* rt = static_cast<engine::RectTransform*>(go->transform());
  rt->SetLayout(anchor, anchor, {0.5f, 0.5f}, position, size);
  return rt;
}

inline engine::Image* Panel(engine::RectTransform* rt, engine::Color color) {
  auto* image = rt->gameObject()->AddComponent<engine::Image>();
  image->color = color;
  return image;
}

inline engine::Text* Label(engine::RectTransform* rt, const std::string& text, int fontSize,
                           engine::Color color, bool bold = true,
                           engine::TextAnchor alignment = engine::TextAnchor::MiddleCenter) {
  auto* label = rt->gameObject()->AddComponent<engine::Text>();
  label->fontSize = fontSize;
  label->alignment = alignment;
  label->bold = bold;
  label->color = color;
  label->raycastTarget = false;
  label->set_text(text);
  return label;
}

inline engine::Button* Button(const std::string& name, engine::Transform* parent, engine::Vector2 position,
                              engine::Vector2 size, const std::string& caption, engine::Color face,
                              int fontSize = 48, engine::Vector2 anchor = {0.5f, 0.5f}) {
  engine::RectTransform* rt = Rect(name, parent, position, size, anchor);
  engine::Image* image = Panel(rt, face);
  auto* button = rt->gameObject()->AddComponent<engine::Button>();
  button->targetGraphic = image;
  Label(Rect("Label", rt, {0, 0}, size), caption, fontSize, engine::Color::white());
  return button;
}

// ---- The game's art (assets/art/ui, laid out at one sprite pixel per canvas unit) ----

// Text colours of the art: on the light popup body, a second line there, and white on buttons.
inline engine::Color PopupInk() {
  return engine::Color::FromBytes(0x2B, 0x32, 0x70);
}
inline engine::Color PopupMuted() {
  return engine::Color::FromBytes(0x5E, 0x65, 0x75);
}

// A button colour family: its faces are btn_<name> and btn_round_<name>, its labels are outlined in
// the family's dark shade.
struct ButtonFamily {
  const char* name;
  engine::Color outline;
};
inline ButtonFamily Green() {
  return {"green", engine::Color::FromBytes(0x11, 0x60, 0x2A)};
}
inline ButtonFamily Blue() {
  return {"blue", engine::Color::FromBytes(0x11, 0x2A, 0x74)};
}
inline ButtonFamily Orange() {
  return {"orange", engine::Color::FromBytes(0x9E, 0x3A, 0x00)};
}
inline ButtonFamily Red() {
  return {"red", engine::Color::FromBytes(0x78, 0x0E, 0x20)};
}

// A picture of the art on the element; `fallback` is the plain colour drawn when the sprite is
// missing (a run without the art), so the element still shows where it is.
inline engine::Image* ArtImage(engine::RectTransform* rt, const std::string& sprite, bool sliced = false,
                               engine::Color fallback = engine::Color::clear()) {
  engine::Image* image = Panel(rt, engine::Color::white());
  image->sprite = engine::Sprites::Find(sprite);
  if (!image->sprite) image->color = fallback;
  image->type = sliced ? engine::Image::Type::Sliced : engine::Image::Type::Simple;
  image->preserveAspect = !sliced;
  return image;
}

// The art's state tints: a cool hover, a slightly darker press, and a greyed face when disabled.
inline void ArtTints(engine::Selectable* selectable) {
  selectable->colors.normalColor = {1, 1, 1, 1};
  selectable->colors.highlightedColor = {0.92f, 0.94f, 1, 1};
  selectable->colors.pressedColor = {0.9f, 0.9f, 0.93f, 1};
  selectable->colors.disabledColor = {0.62f, 0.64f, 0.7f, 0.8f};
}

// A face with a pressed picture of the art ("<face>_pressed") shows it while held, on top of the tints.
inline void ArtPressedFace(engine::Selectable* selectable, const std::string& face) {
  if (auto pressed = engine::Sprites::Find(face + "_pressed")) {
    selectable->transition = engine::Selectable::Transition::ColorTintAndSpriteSwap;
    selectable->spriteState.pressedSprite = pressed;
  }
}

// A bold label shrunk to fit its box, with an outline in `outline` round it and a drop shadow below
// (the object `name`, with an Outline).
inline engine::Text* OutlinedLabel(const std::string& name, engine::Transform* parent,
                                   engine::Vector2 position, engine::Vector2 size, const std::string& text,
                                   int maxFontSize, engine::Color color, engine::Color outline) {
  engine::Text* label = Label(Rect(name, parent, position, size), text, maxFontSize, color);
  label->wrap = false;
  label->gameObject()->AddComponent<engine::Outline>()->effectColor = outline;
  auto* fit = label->gameObject()->AddComponent<engine::TextFit>();
  fit->maxFontSize = maxFontSize;
  fit->minFontSize = std::max(12, maxFontSize / 3);
  fit->Fit();
  return label;
}

// A plain label (no outline) that shrinks to fit its box; it wraps unless told otherwise.
inline engine::Text* FittedLabel(engine::RectTransform* rt, const std::string& text, int maxFontSize,
                                 engine::Color color, bool bold = true,
                                 engine::TextAnchor alignment = engine::TextAnchor::MiddleCenter) {
  engine::Text* label = Label(rt, text, maxFontSize, color, bold, alignment);
  auto* fit = rt->gameObject()->AddComponent<engine::TextFit>();
  fit->maxFontSize = maxFontSize;
  fit->minFontSize = std::max(12, maxFontSize / 3);
  fit->Fit();
  return label;
}

// A long button of the art: the family's face sliced to `size` (at least the face's 144 units tall,
// so its round ends keep their shape) and the caption in the face's label box, outlined and shrunk
// to fit. Its caption is the child "Label".
inline engine::Button* ArtButton(const std::string& name, engine::Transform* parent, engine::Vector2 position,
                                 engine::Vector2 size, const std::string& caption, ButtonFamily family,
                                 int fontSize = 56, engine::Vector2 anchor = {0.5f, 0.5f}) {
  engine::RectTransform* rt = Rect(name, parent, position, size, anchor);
  engine::Image* face = ArtImage(rt, std::string("btn_") + family.name, true, family.outline);
  auto* button = rt->gameObject()->AddComponent<engine::Button>();
  button->targetGraphic = face;
  ArtTints(button);
  ArtPressedFace(button, std::string("btn_") + family.name);
  // The face's label box: 40 units in from the sides, 36 above the bottom (over the lip), 20 below the top.
  const engine::Vector2 box{size.x - 80, size.y - 56};
  OutlinedLabel("Label", rt, {0, 8}, box, caption, fontSize, engine::Color::white(), family.outline);
  return button;
}

// A round icon button of the art: the family's round face scaled to `diameter` with the white glyph
// `icon` at `iconScale` of it, a little above the centre as the face's box asks.
inline engine::Button* RoundButton(const std::string& name, engine::Transform* parent,
                                   engine::Vector2 position, float diameter, ButtonFamily family,
                                   const std::string& icon, float iconScale = 0.6f,
                                   engine::Vector2 anchor = {0.5f, 0.5f}) {
  engine::RectTransform* rt = Rect(name, parent, position, {diameter, diameter}, anchor);
  engine::Image* face = ArtImage(rt, std::string("btn_round_") + family.name, false, family.outline);
  auto* button = rt->gameObject()->AddComponent<engine::Button>();
  button->targetGraphic = face;
  ArtTints(button);
  ArtPressedFace(button, std::string("btn_round_") + family.name);
  const float glyph = diameter * iconScale;
  ArtImage(Rect("Icon", rt, {0, diameter * 6 / 160}, {glyph, glyph}), icon)->raycastTarget = false;
  return button;
}

// A popup of the art: the sliced frame, and the blue title ribbon across its top edge, 80 units
// wider than the frame, with the title outlined in the ribbon's label box.
struct Popup {
  engine::RectTransform* frame = nullptr;
  engine::Text* title = nullptr;
};
inline Popup PopupFrame(const std::string& name, engine::Transform* parent, engine::Vector2 position,
                        engine::Vector2 size, const std::string& title) {
  Popup popup;
  popup.frame = Rect(name, parent, position, size);
  ArtImage(popup.frame, "popup_frame", true, engine::Color::white());
  engine::RectTransform* ribbon = Rect("Ribbon", popup.frame, {0, size.y / 2 - 20}, {size.x + 80, 200});
  ArtImage(ribbon, "ribbon_blue", true, Blue().outline)->raycastTarget = false;
  // The ribbon's label box: 150 units in from each tail, 80 above its lower edge, 44 below its top.
  popup.title = OutlinedLabel("Title", ribbon, {0, 18}, {size.x + 80 - 300, 76}, title, 64,
                              engine::Color::white(), Blue().outline);
  return popup;
}

}  // namespace services_ui
