#include "scenes/MenuWiring.h"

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
    if (engine::Transform* bar = page->transform()->Find("LevelsBar")) map->shouldHide.emplace_back(bar->gameObject());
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
  shop->closed.AddListener(screen, [screen] { screen->UpdateGemsUI(); });
}

void PlaceDecoration(UIManager& ui) {
  GameObject* start = ui.StartScreen.get();
  if (!start) return;
  MenuDecoration* deco = MenuDecoration::Build(start->transform());
  // Right over the start screen's veil (which dims the board's background) and under every widget:
  // under the veil the decoration would be dimmed with the board.
  engine::Transform* veil = start->transform()->Find("StartVeil");
  deco->transform()->SetSiblingIndex(veil ? veil->GetSiblingIndex() + 1 : 0);
  GameObject* win = ui.WinScreen.get();
  GameObject* page = ui.LevelsPageContainer.get();
  deco->SetScreenContainers(start->transform(), win ? win->transform() : nullptr,
                            page ? page->transform() : nullptr);
  ui.menuParticleRefresh.AddListener(deco, [] { MenuParticle::Refresh(); });
  if (engine::Transform* play = start->transform()->Find(UIManager::kPlayButton))
    MenuDecoration::AddButtonPulse(play->gameObject());
}

}  // namespace

void MenuWiring::Connect(UIManager& ui) {
  PlaceLevelsMap(ui);
  PlaceShop(ui);
  PlaceDecoration(ui);
}
