#pragma once
// Where the screens around a level meet the game screen: the levels map inside the levels page, the
// skin shop over the start screen, the start screen's decoration, and the language selector's reach
// into the components that draw texts of their own. Each of them raises events and knows nothing of
// UIManager; the scene connects them here, in one visible place.
class UIManager;

class MenuWiring {
 public:
  // Builds and connects, for the game screen `ui` (call once its tree is built, after the win
  // screen is placed, so the decoration's particles can follow it):
  //   LevelsMap in ui.levelsMapHolder:  levelChosen -> UIManager::LoadCurrentLevel(false)
  //                                     livesNeeded -> UIManager::OnEnableLivesPopup
  //                                     scrolled    -> UIManager::OnScrollLevels
  //                                     shouldHide  =  the levels page's own bar (the map has a header)
  //   ShopHandler (own canvas):         ui.shop; closed -> UIManager::UpdateGemsUI and
  //                                     ShowStartCounters(true) (OpenShop hid them)
  //   MenuDecoration (start screen, right over its veil, under its widgets):
  //                                     containers = start screen, win screen, levels page;
  //                                     UIManager::menuParticleRefresh -> MenuParticle::Refresh;
  //                                     the play button pulses
  //   UIManager::languageChanged     -> the map's title and lock line, the shop's texts when shown
  static void Connect(UIManager& ui);
};
