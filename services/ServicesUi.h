#pragma once
// Small builders for the services' own dialogs and overlays (engine UI): a centred rectangle, a label,
// a button with its caption. Names are the objects' names, so scripts can press buttons by name.
#include <string>

#include "engine/Color.h"
#include "engine/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace services_ui {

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

}  // namespace services_ui
