#include "scenes/MenuWiring.h"

#include "decor/MainMenuTubeAnimation.h"
#include "decor/MenuDecoration.h"
#include "decor/MenuParticle.h"
#include "engine/GameObject.h"
#include "engine/Localization.h"
#include "engine/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "ui/LevelsMap.h"
#include "ui/ShopHandler.h"
#include "ui/UIManager.h"

using engine::GameObject;

namespace {

// The start screen's free band between its subtitle and the level over the play button, in canvas
// units from the screen's middle, and the tube's unit (a ball's slot) that fits it.
constexpr float kTubeY = 178;
constexpr float kTubeUnit = 74;

// A stretched layer for the decoration's particles at `index` among `parent`'s children.
engine::Transform* DecorLayer(engine::Transform* parent, int index) {
  GameObject* go = GameObject::CreateWith<engine::RectTransform>("DecorLayer", parent);
  static_cast<engine::RectTransform*>(go->transform())->StretchToParent();
  go->transform()->SetSiblingIndex(index);
  return go->transform();
}

void PlaceLevelsMap(UIManager& ui) {
  engine::RectTransform* holder = ui.levelsMapHolder.get();
  if (!holder) return;
  LevelsMap* map = LevelsMap::Build(holder);
  UIManager* screen = &ui;
  map->levelChosen.AddListener(screen, [screen](int) { screen->LoadCurrentLevel(false); });
  map->livesNeeded.AddListener(screen, [screen] { screen->OnEnableLivesPopup(); });
  map->scrolled.AddListener(screen, [screen](float) { screen->OnScrollLevels(); });
  // The map's header takes the place of the page's bar and its title.
  if (GameObject* page = ui.LevelsPageContainer.get())
    if (engine::Transform* bar = page->transform()->Find("LevelsBar"))
      map->shouldHide.emplace_back(bar->gameObject());
  // A language chosen while the map shows (a script can) re-titles it; otherwise it is re-titled
  // when it next opens.
  engine::Localization::selectedLocaleChanged.AddListener(map, [map](int) {
    if (map->ready && map->gameObject()->activeInHierarchy()) map->UpdateLevels();
  });
}

void PlaceShop(UIManager& ui) {
  ShopHandler* shop = ShopHandler::Build();
  ui.shop = shop->gameObject();
  UIManager* screen = &ui;
  // Gems are only spent in the shop; the start screen under it shows the balance left. A skin chosen
  // there is applied by the skins at once, and the next board is built from it.
  shop->closed.AddListener(screen, [screen] {
    screen->UpdateGemsUI();
    screen->ShowStartCounters(true);
  });
}

void PlaceDecoration(UIManager& ui) {
  GameObject* start = ui.StartScreen.get();
  if (!start) return;
  MenuDecoration* deco = MenuDecoration::Build(start->transform());
  // Right over the start screen's veil (which dims the board's background) and under every widget:
  // under the veil the decoration would be dimmed with the board.
  engine::Transform* veil = start->transform()->Find("StartVeil");
  deco->transform()->SetSiblingIndex(veil ? veil->GetSiblingIndex() + 1 : 0);
  // The particles and bubbles move to the win screen while it shows, else they stay on the start
  // screen: each time into a layer of their own under the screen's widgets (on the start screen the
  // decoration itself, on the win screen right over its backdrop), never over a button's face.
  GameObject* win = ui.WinScreen.get();
  engine::Transform* winLayer = nullptr;
  if (win) winLayer = DecorLayer(win->transform(), win->transform()->childCount() > 0 ? 1 : 0);
  GameObject* page = ui.LevelsPageContainer.get();
  deco->SetScreenContainers(deco->transform(), winLayer, page ? page->transform() : nullptr);
  ui.menuParticleRefresh.AddListener(deco, [] { MenuParticle::Refresh(); });
  // The pouring tube stands between the subtitle and the play button's level line, a little smaller
  // than the decoration draws it on a screen of its own, so it covers neither.
  if (MainMenuTubeAnimation* tube = deco->tubeAnimation.get()) {
    tube->transform()->set_localPosition({0, kTubeY, 0});
    tube->transform()->set_localScale({kTubeUnit, kTubeUnit, 1});
  }
  if (engine::Transform* play = start->transform()->Find(UIManager::kPlayButton))
    MenuDecoration::AddButtonPulse(play->gameObject());
}

}  // namespace

void MenuWiring::Connect(UIManager& ui) {
  PlaceLevelsMap(ui);
  PlaceShop(ui);
  PlaceDecoration(ui);
}
