/*
 * Builds a hidden card with a title and a button out of engine objects, then shows and hides it as
 * levels come and go. Build makes the tree and stores the references that the other methods work
 * through; Start subscribes to the board, whose level event leads to Open, and the button's click
 * leads to Close, which tells the listeners of onClosed. Open or closed is not kept in a field of
 * its own: it is the active flag of the panel, while the root that carries this component stays
 * active.
 */
#include "ui/TemplateScreen.h"

#include <nlohmann/json.hpp>

#include "board/GameplayManager.h"
#include "engine/Color.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Templates.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "progress/GameSettings.h"

using engine::Color;
using engine::GameObject;
using engine::RectTransform;
using engine::Vector2;

namespace {

RectTransform* MakeRect(const std::string& name, engine::Transform* parent, Vector2 position, Vector2 size) {
  GameObject* go = GameObject::CreateWith<RectTransform>(name, parent);
  // The downcast relies on CreateWith<RectTransform> having given the object that kind of
  // transform.
  auto* rt = static_cast<RectTransform*>(go->transform());
  rt->SetLayout({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, position, size);
  return rt;
}

engine::Text* MakeLabel(RectTransform* rt, const std::string& text, int fontSize, Color color) {
  auto* label = rt->gameObject()->AddComponent<engine::Text>();
  label->fontSize = fontSize;
  label->alignment = engine::TextAnchor::MiddleCenter;
  label->bold = true;
  label->color = color;
  label->raycastTarget = false;  // the panel or the button under it takes the press
  label->set_text(text);
  return label;
}

}  // namespace

TemplateScreen* TemplateScreen::Build(engine::Transform* parent) {
  engine::ConstructionScope scope;  // Awake and OnEnable once every field below is set
  GameObject* root = GameObject::CreateWith<RectTransform>(kTemplateName, parent);
  auto* rootRect = static_cast<RectTransform*>(root->transform());
  // The sorting order is set just for a root canvas; under a parent, the draw order is left to the
  // tree the screen joins.
  if (parent) {
    rootRect->StretchToParent();
  } else {
    auto* canvas = root->AddComponent<engine::Canvas>();
    canvas->sortingOrder = kSortingOrder;
    canvas->referenceResolution = {1080, 1920};
  }
  auto* screen = root->AddComponent<TemplateScreen>();

  // A dark card in the middle of the screen; it catches taps so the board under it gets none.
  RectTransform* panelRect = MakeRect(kPanelName, rootRect, {0, 0}, {840, 560});
  auto* card = panelRect->gameObject()->AddComponent<engine::Image>();
  card->color = Color::FromBytes(0x1A, 0x1F, 0x52, 0xF0);

  // Measured from the card's centre, the title spans 50 to 190 and the button below it -215 to
  // -65, so they stay apart and inside the card's -280 to 280. The text is empty until Open sets
  // it.
  screen->title = MakeLabel(MakeRect(kTitleName, panelRect, {0, 120}, {760, 140}), "", 72, Color::white());

  RectTransform* buttonRect = MakeRect(kCloseButtonName, panelRect, {0, -140}, {420, 150});
  auto* face = buttonRect->gameObject()->AddComponent<engine::Image>();
  face->color = Color::FromBytes(0x2F, 0x6B, 0xE8);
  auto* button = buttonRect->gameObject()->AddComponent<engine::Button>();
  MakeLabel(MakeRect("Label", buttonRect, {0, 0}, {420, 150}), "OK", 56, Color::white());
  // Bound to the screen itself, so a copy of the tree closes its own copy and a destroyed screen is
  // never called.
  button->onClick.AddListener(screen, &TemplateScreen::Close);

  screen->panel = panelRect->gameObject();
  screen->closeButton = button;
  panelRect->gameObject()->SetActive(false);
  return screen;
}

void TemplateScreen::RegisterTemplate() {
  engine::Templates::Register(kTemplateName,
                              [](engine::Transform* parent) { return Build(parent)->gameObject(); });
}

// The title is set before the panel appears, so the previous text does not show. On an open screen
// this just replaces the title.
void TemplateScreen::Open(const std::string& titleText) {
  if (engine::Text* t = title.get()) t->set_text(titleText);
  if (GameObject* p = panel.get()) p->SetActive(true);
}

// The isOpen test also proves panel is not null, and it keeps a second press from raising onClosed
// twice. Hiding comes first, so a listener that calls Open again is not undone.
void TemplateScreen::Close() {
  if (!isOpen()) return;
  panel->SetActive(false);
  onClosed.Invoke();
}

bool TemplateScreen::isOpen() const {
  GameObject* p = panel.get();
  return p && p->activeSelf();
}

// The board is looked up once, here. Without one, nothing is subscribed and the screen waits for a
// direct call of Open.
void TemplateScreen::Start() {
  if (GameplayManager* board = GameplayManager::Instance.get())
    board->levelLoaded.AddListener(this, [this](const GameplayManager::LevelLoaded&) { OnLevelLoaded(); });
}

// The number comes from GameSettings and not from the event, so it must be current before the
// board raises levelLoaded.
void TemplateScreen::OnLevelLoaded() {
  Open("Level " + std::to_string(GameSettings::CurrentLevel()));
}

// A reference field added to the class must be added here too, or a copied screen would go on
// pointing at the original's objects.
void TemplateScreen::RemapReferences(const engine::CloneMap& map) {
  panel.Remap(map);
  title.Remap(map);
  closeButton.Remap(map);
  onClosed.Remap(map);
}

void TemplateScreen::DumpSummary(nlohmann::json& out) const {
  out["open"] = isOpen();
  if (const engine::Text* t = title.get()) out["title"] = t->text();
}
