/*
 * Builds and runs the scrolling map of a path's levels: mirrored pages of road, one button per
 * level, a glow on the highest level reached, and a header for switching paths. Build makes the
 * templates once; BuildMap then clones them to fit the current path and view size, and sets ready,
 * without which updating and scrolling do nothing. Scrolling runs through scrollNormalizedValue, 1
 * at level 1 and 0 at the end of the road: drags, the wheel and glides change it through Scroll,
 * and OnScrollLevels applies it to the container, the backgrounds and the culling. Layout is
 * computed in world units and multiplied by kCanvasPerWorld when written to transforms.
 */
#include "ui/LevelsMap.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "board/GameplayManager.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Localization.h"
#include "engine/Mathf.h"
#include "engine/Screen.h"
#include "engine/Sprites.h"
#include "engine/Templates.h"
#include "engine/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "progress/GameSettings.h"
#include "services/ServicesUi.h"
#include "ui/LevelButtonAction.h"
#include "ui/MapBackground.h"

using engine::GameObject;
using engine::RectTransform;
using engine::Vector2;
using engine::Vector3;

// Level positions on one page of road: x as a fraction of the page's width from the left, y as a
// fraction of pathHeight down from the page's top. The last y is above 1, so that level stands
// slightly inside the next page. BuildRoadPage and LevelPosition both read this table, which keeps
// stones and buttons together.
const std::array<Vector2, LevelsMap::levelsPerPage> LevelsMap::points = {{
    {0.549074f, 0.032065f}, {0.723148f, 0.060566f}, {0.844445f, 0.097599f}, {0.862037f, 0.133179f},
    {0.749074f, 0.166581f}, {0.566667f, 0.149699f}, {0.437037f, 0.106131f}, {0.237037f, 0.092879f},
    {0.124074f, 0.127189f}, {0.160185f, 0.166218f}, {0.326852f, 0.188365f}, {0.556481f, 0.203251f},
    {0.635185f, 0.244278f}, {0.432407f, 0.247545f}, {0.205556f, 0.231752f}, {0.162037f, 0.274231f},
    {0.264815f, 0.310900f}, {0.451852f, 0.329235f}, {0.701852f, 0.329235f}, {0.900000f, 0.353742f},
    {0.861111f, 0.397673f}, {0.676852f, 0.412922f}, {0.485185f, 0.395858f}, {0.233333f, 0.376434f},
    {0.101852f, 0.408928f}, {0.175000f, 0.445053f}, {0.358333f, 0.458850f}, {0.576852f, 0.454493f},
    {0.850000f, 0.470286f}, {0.671296f, 0.495701f}, {0.451852f, 0.495882f}, {0.237037f, 0.508408f},
    {0.124074f, 0.543807f}, {0.296296f, 0.562687f}, {0.517593f, 0.551069f}, {0.733333f, 0.540177f},
    {0.799074f, 0.587920f}, {0.607407f, 0.610248f}, {0.389815f, 0.603895f}, {0.177778f, 0.608615f},
    {0.117593f, 0.653998f}, {0.249074f, 0.688126f}, {0.485185f, 0.691938f}, {0.701852f, 0.685766f},
    {0.904630f, 0.715356f}, {0.795370f, 0.762918f}, {0.552778f, 0.766730f}, {0.296296f, 0.746943f},
    {0.117593f, 0.764370f}, {0.236111f, 0.805215f}, {0.484259f, 0.810842f}, {0.733333f, 0.810298f},
    {0.886111f, 0.850054f}, {0.735185f, 0.887813f}, {0.517593f, 0.877828f}, {0.288889f, 0.891988f},
    {0.250926f, 0.932833f}, {0.483333f, 0.948081f}, {0.764815f, 0.935011f}, {0.914815f, 0.957703f},
    {0.818519f, 1.000000f}, {0.610185f, 1.016817f},
}};

namespace {

namespace ui = services_ui;

// The stones of the road, one chain per level: chain i of a page leads from the level before into
// level i + 1 of the page (chain 0 comes from the previous page). Stones stand about this far apart.
constexpr float kStoneSpacing = 66;
constexpr float kStoneSize = 40;
// The path backgrounds' tints, by path index: indigo, teal, plum, deep blue, green.
const engine::Color kPathColours[] = {
    engine::Color::FromBytes(0x3A, 0x44, 0xB8), engine::Color::FromBytes(0x1F, 0x8A, 0x9E),
    engine::Color::FromBytes(0x8A, 0x3A, 0xA8), engine::Color::FromBytes(0x24, 0x52, 0xB0),
    engine::Color::FromBytes(0x2E, 0x94, 0x58)};
// The background layers' heights per page of road, in canvas units: the path's tint scrolls at a
// third of the road's pace, the sparkles at two thirds.
constexpr float kBackRepeat = LevelsMap::pathHeight * LevelsMap::kCanvasPerWorld / 3;
constexpr float kSparkleRepeat = LevelsMap::pathHeight * LevelsMap::kCanvasPerWorld * 2 / 3;

// A point of the road in page canvas units (x from the page's centre, y down from its top), for a
// page 1080 units wide; `shift` is in pages and `mirror` flips x, for the neighbouring pages.
Vector2 PagePoint(int i, float shift, bool mirror) {
  Vector2 p = LevelsMap::points[size_t(i)];
  // Point 0 has x 0.549, so it lies 53 units right of the centre, or 53 units left of it when
  // mirrored.
  const float x = mirror ? 1 - p.x : p.x;
  return {(x - 0.5f) * 1080.0f, -(p.y + shift) * LevelsMap::pathHeight * LevelsMap::kCanvasPerWorld};
}

// Gives p1 at t = 0 and p2 at t = 1; p0 and p3 only shape the bend. The direction at p1 follows p2
// - p0, which the neighbouring chain shares, so two chains meet without a corner.
Vector2 CatmullRom(Vector2 p0, Vector2 p1, Vector2 p2, Vector2 p3, float t) {
  const float t2 = t * t, t3 = t2 * t;
  return (p1 * 2 + (p2 - p0) * t + (p0 * 2 - p1 * 5 + p2 * 4 - p3) * t2 + (p1 * 3 - p0 - p2 * 3 + p3) * t3) *
         0.5f;
}

// One page of road: 62 chains of stones along a smooth curve through the level positions, which
// runs on into the (mirrored) pages above and below so the pages join without a kink.
GameObject* BuildRoadPage(engine::Transform* parent) {
  GameObject* page = GameObject::CreateWith<RectTransform>("MapPath", parent);
  static_cast<RectTransform*>(page->transform())
      ->SetLayout({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 1}, {0, 0}, {1080, 0});
  std::vector<Vector2> q;  // the curve's points: two from the page above, the page's own, two below
  // The last two points of the page above, moved up by one page and mirrored. Chain 0 starts at
  // the second of them, and the first gives the direction there.
  q.push_back(PagePoint(60, -1, true));
  q.push_back(PagePoint(61, -1, true));
  for (int i = 0; i < LevelsMap::levelsPerPage; ++i) q.push_back(PagePoint(i, 0, false));
  q.push_back(PagePoint(0, 1, true));
  q.push_back(PagePoint(1, 1, true));
  auto sprite = engine::Sprites::Find("map_road_stone");
  for (int i = 0; i < LevelsMap::levelsPerPage; ++i) {
    // Chain i runs from q[i + 1] to q[i + 2].
    const Vector2 p0 = q[size_t(i)], p1 = q[size_t(i) + 1], p2 = q[size_t(i) + 2], p3 = q[size_t(i) + 3];
    // BuildMap finds chain i as child i of the page and switches it by level, so the page must
    // have no other children and the chains must stay in this order.
    GameObject* chain = GameObject::CreateWith<RectTransform>("Road-" + std::to_string(i), page->transform());
    static_cast<RectTransform*>(chain->transform())
        ->SetLayout({0.5f, 1}, {0.5f, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    // The curve's length, sampled, gives the number of stones.
    float length = 0;
    Vector2 last = p1;
    for (int s = 1; s <= 16; ++s) {
      Vector2 next = CatmullRom(p0, p1, p2, p3, float(s) / 16);
      length += (next - last).magnitude();
      last = next;
    }
    // The two ends of a chain are left free for the level buttons. A curve of 330 units makes 5
    // gaps and thus 4 stones, at t = 0.2, 0.4, 0.6 and 0.8; a very short one still gets one stone.
    const int stones = std::max(1, int(std::lround(length / kStoneSpacing)) - 1);
    for (int s = 1; s <= stones; ++s) {
      const Vector2 at = CatmullRom(p0, p1, p2, p3, float(s) / float(stones + 1));
      GameObject* stone = GameObject::CreateWith<RectTransform>("Stone", chain->transform());
      static_cast<RectTransform*>(stone->transform())
          ->SetLayout({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, at, {kStoneSize, kStoneSize});
      auto* image = stone->AddComponent<engine::Image>();
      image->sprite = sprite;
      // Without the stone picture the image is tinted instead, so the road can still be made out.
      if (!sprite) image->color = engine::Color::FromBytes(0xE4, 0xDD, 0xFF);
      image->raycastTarget = false;
    }
  }
  return page;
}

}  // namespace

// ----------------------------------------------------------------------------------------------------
// Building the scene objects

LevelsMap* LevelsMap::Build(engine::Transform* parent) {
  engine::ConstructionScope scope;
  RectTransform* root = ui::DialogRoot(kRootName, parent, kSortingOrder);
  root->gameObject()->AddComponent<engine::RectMask2D>();
  auto* map = root->gameObject()->AddComponent<LevelsMap>();

  // The paths share one tile picture and differ by tint. The two lists are indexed by path in
  // SetPathTitle and should grow together.
  for (int i = 0; i < 5; ++i) {
    map->pathsBackground.push_back(engine::Sprites::Find("map_bg_tile"));
    map->pathsBackgroundColor.push_back(kPathColours[i]);
  }
  // The back layer catches the pointer, so a touch on the map never reaches the board below.
  map->bg1 = MapBackground::Build("MapBackground1", root, map->pathsBackground[0], kBackRepeat, true);
  map->bg2 = MapBackground::Build("MapBackground2", root, engine::Sprites::Find("map_sparkles"),
                                  kSparkleRepeat, false);

  // The road scrolls in the view under the header, so no level ever hides behind it.
  RectTransform* view = ui::Rect(kViewName, root, {0, 0}, {0, 0});
  view->SetLayout({0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  // Lowers the view's top edge by the header's inset. MeasureView measures this rectangle, so
  // screenHeight is the height of the view and not of the whole screen.
  view->set_offsetMax({0, -kHeaderInset});
  view->gameObject()->AddComponent<engine::RectMask2D>();
  map->view = view;
  GameObject* container = GameObject::CreateWith<RectTransform>(kContainerName, view);
  static_cast<RectTransform*>(container->transform())
      ->SetLayout({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  map->levelsContainer = container;
  // The road, the glow and the first button are created in this order, which is also their order
  // as siblings; BuildMap keeps the cloned pages next to the first one.
  map->path = BuildRoadPage(container->transform());

  RectTransform* glowRect = ui::Rect(kGlowName, container->transform(), {0, 0},
                                     {LevelButtonAction::kSize * 1.6f, LevelButtonAction::kSize * 1.6f});
  engine::Image* glowImage = ui::ArtImage(glowRect, "level_glow");
  glowImage->color = engine::Color::FromBytes(0xFF, 0xE6, 0x80, 0xD0);
  glowImage->raycastTarget = false;
  map->glow = glowRect;

  LevelButtonAction* first = LevelButtonAction::Build(container->transform());
  first->map = map;
  map->levelObject = first;

  // The end piece under the last page: room to scroll the last levels up from the screen's foot.
  RectTransform* footerRect = ui::Rect(kFooterName, container->transform(), {0, 0}, {1080, 0});
  // The footer has no height yet: it depends on the view's size, so BuildMap computes it and
  // Update applies it.
  map->footer = footerRect->gameObject();
  // A cup at the end of the road, clear of the last level just above the footer.
  ui::ArtImage(ui::Rect("MapTrophy", footerRect, {0, -560}, {320, 320}, {0.5f, 1}), "map_trophy")
      ->raycastTarget = false;

  // The header: the path's title between the previous and next path buttons, on the HUD bar.
  RectTransform* header = ui::Rect(kHeaderName, root, {0, 0}, {0, kHeaderHeight}, {0.5f, 1});
  header->SetLayout({0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, kHeaderHeight});
  ui::ArtImage(header, "hud_bar", true, engine::Color::FromBytes(0x1A, 0x1F, 0x52, 0xE0));
  map->Ui = header->gameObject();
  map->pathTitle = ui::OutlinedLabel(kTitleName, header, {0, -6}, {460, 120}, "", 80, engine::Color::white(),
                                     ui::Blue().outline);
  map->prevPathButton =
      ui::RoundButton(kPrevPathName, header, {-310, -6}, 136, ui::Blue(), "icon_arrow_left");
  map->nextPathButton =
      ui::RoundButton(kNextPathName, header, {310, -6}, 136, ui::Blue(), "icon_arrow_right");
  map->prevPathButton->onClick.AddListener(map, [map] { map->ChangePath(false); });
  map->nextPathButton->onClick.AddListener(map, [map] { map->ChangePath(true); });

  // The lock of a path not open yet, under the header: a padlock and the level that opens it.
  RectTransform* lock = ui::Rect(kLockName, header, {0, -340}, {900, 250}, {0.5f, 1});
  ui::ArtImage(lock, "panel_dark", true, engine::Color::FromBytes(0x10, 0x14, 0x3C, 0xE0));
  ui::ArtImage(ui::Rect("Icon", lock, {-330, 0}, {150, 150}), "icon_lock")->raycastTarget = false;
  map->pathLockText =
      ui::FittedLabel(ui::Rect(kLockTextName, lock, {90, 0}, {600, 200}), "", 64, engine::Color::white());
  map->pathLock = lock->gameObject();
  lock->gameObject()->SetActive(false);
  return map;
}

void LevelsMap::RegisterTemplate() {
  engine::Templates::Register(kTemplateName,
                              [](engine::Transform* parent) { return Build(parent)->gameObject(); });
}

// The rectangle the map is laid out in: the view under the header, or the map's own when there is
// no view. The result is null if the map's transform is not a RectTransform either.
RectTransform* LevelsMap::rootRect() const {
  if (RectTransform* v = view.get()) return v;
  return dynamic_cast<RectTransform*>(transform());
}

// ----------------------------------------------------------------------------------------------------
// The map of a path

int LevelsMap::PathLevelCount(bool reload) const {
  // Counts the levels of the selected path from the list held by the board. Without a reload a
  // path that was never read counts 0, which is how UpdateLevels notices that it must be loaded.
  // No board, or a path index outside kLevelResources, also gives 0.
  GameplayManager* board = GameplayManager::Instance.get();
  if (!board) return 0;
  const int index = GameSettings::SelectedPathIndex();
  if (index < 0 || index >= int(std::size(GameplayManager::kLevelResources))) return 0;
  if (int(board->levelsMappingPaths.size()) <= index) board->levelsMappingPaths.resize(size_t(index) + 1);
  // Reading the path again clears a board in play into its pools first, so no tube is left behind.
  if (reload)
    board->levelsMappingPaths[size_t(index)] = board->LoadLevelsPath(GameplayManager::kLevelResources[index]);
  return int(board->levelsMappingPaths[size_t(index)].size());
}

void LevelsMap::MeasureView() {
  RectTransform* rt = rootRect();
  const engine::Rect r = rt ? rt->rect() : engine::Rect{0, 0, 1080, 1920};
  // Kept in canvas units, just as rect() gives them, because Update compares them exactly to
  // notice a new size. The sizes below are world units, with a floor of one canvas unit so that
  // later divisions never meet a zero height.
  builtFor_ = {r.width, r.height};
  screenWidth = std::max(1.0f, r.width) / kCanvasPerWorld;
  screenHeight = std::max(1.0f, r.height) / kCanvasPerWorld;
}

// The place of a level in the container, in world units, with y falling along the road; level must
// be at least 1. Level 1 stands at the horizontal centre. Level 63 is the first of the second
// page: e = 62, m = 1, so it takes points[0] with x mirrored from 0.549 to 0.451 and y one
// pathHeight further down. The mirroring must match the page scales set in BuildMap.
Vector3 LevelsMap::LevelPosition(int level) const {
  const int e = level - 1;
  if (e == 0) return {0, screenHeight / 2 - points[0].y * pathHeight, 0};
  const int m = e / levelsPerPage;
  const Vector2 p = points[size_t(e % levelsPerPage)];
  const float px = (m % 2 == 1) ? 1 - p.x : p.x;
  return {px * screenWidth - screenWidth / 2, screenHeight / 2 - (p.y + float(m)) * pathHeight, 0};
}

// Removes what the last build cloned. Entry 0 of both lists is the template itself, so the loops
// start at 1 and the template survives for the next build.
void LevelsMap::ClearBuilt() {
  for (size_t i = 1; i < levels.size(); ++i)
    if (LevelButtonAction* b = levels[i].get()) engine::Engine::Current().DestroyImmediate(b->gameObject());
  for (size_t d = 1; d < pages.size(); ++d)
    if (GameObject* p = pages[d].get()) engine::Engine::Current().DestroyImmediate(p);
  levels.clear();
  pages.clear();
  if (LevelButtonAction* first = levelObject.get()) {
    // Back to the template's own look: one digit, unscaled.
    for (size_t i = 1; i < first->digitObjects.size(); ++i)
      if (GameObject* d = first->digitObjects[i].get()) engine::Engine::Current().DestroyImmediate(d);
    if (!first->digitObjects.empty()) first->digitObjects.resize(1);
    // FillLevelAction multiplies the ratio into the scale it finds, and clones take over the
    // template's scale. Without this reset the buttons would grow or shrink with every rebuild.
    first->transform()->set_localScale({1, 1, 1});
    first->lastScale = -1;
  }
}

// Lays out the whole map for the selected path; reloadPath makes the board read the level list
// again. The order is binding: old clones go first, then the view is measured, then pages, buttons
// and glow are placed from those sizes, and scrolling comes last. If a template is missing it logs
// an error and changes nothing.
void LevelsMap::BuildMap(bool reloadPath) {
  GameObject* container = levelsContainer.get();
  GameObject* page = path.get();
  LevelButtonAction* first = levelObject.get();
  if (!container || !page || !first) {
    engine::Debug::LogError("LevelsMap: the map's road, container or first button is missing");
    return;
  }
  ClearBuilt();
  MeasureView();
  const float ratio = screenWidth / defaulScreenWidth;
  const float k = kCanvasPerWorld;
  // Culling or an empty path may have switched the template page off; it is turned on again before
  // it is copied.
  page->SetActive(true);
  // The page is stretched in width only. Its height is the fixed pathHeight, so a wider view does
  // not move the levels apart vertically.
  page->transform()->set_localScale({ratio, 1, 1});

  levelsCount = PathLevelCount(reloadPath);
  // A fraction, not a whole number: 100 levels make 1.61 pages, so the loop below adds one copy,
  // and 124 levels make exactly 2 and also add one.
  pagesCount = float(levelsCount) / float(levelsPerPage);
  if (MapBackground* b = bg1.get()) b->SetPagesCount(pagesCount);
  if (MapBackground* b = bg2.get()) b->SetPagesCount(pagesCount);

  // Pages of road: the first where the template stands, then one under another, every odd one
  // mirrored.
  page->transform()->set_localPosition({0, screenHeight / 2 * k, 0});
  pages.emplace_back(page);
  for (int d = 1; pagesCount > float(d); ++d) {
    GameObject* copy = engine::Instantiate(page, container->transform());
    copy->name = "MapPath-" + std::to_string(d + 1);
    copy->transform()->set_localPosition({0, (screenHeight / 2 - float(d) * pathHeight) * k, 0});
    copy->transform()->set_localScale({d % 2 == 1 ? -ratio : ratio, 1, 1});
    // Puts the copies directly behind the first page among the siblings, ahead of the glow and the
    // buttons.
    copy->transform()->SetSiblingIndex(page->transform()->GetSiblingIndex() + d);
    pages.emplace_back(copy);
  }
  // The road leads into each level of the path from the one before; no further, and not into level 1.
  for (size_t d = 0; d < pages.size(); ++d) {
    GameObject* p = pages[d].get();
    for (int i = 0; i < p->transform()->childCount(); ++i) {
      // With 100 levels, child 37 of the second page leads into level 62 + 37 + 1 = 100 and stays
      // on, while child 38 and those after it are switched off.
      const int level = int(d) * levelsPerPage + i + 1;
      p->transform()->GetChild(i)->gameObject()->SetActive(level >= 2 && level <= levelsCount);
    }
  }
  if (pagesCount <= 0) page->SetActive(false);

  // Buttons.
  levels.emplace_back(first);
  for (int e = 1; e < levelsCount; ++e) {
    // The copies are taken while the template is still unscaled and has a single digit. That is
    // why the template is filled as level 1 only after this loop; filled earlier, its scale of up
    // to 1.3 times the ratio would be multiplied into every copy.
    GameObject* go = engine::Instantiate(first->gameObject(), container->transform());
    auto* button = go->GetComponent<LevelButtonAction>();
    button->map = this;
    button->FillLevelAction(e + 1, ratio);
    go->transform()->set_localPosition(LevelPosition(e + 1) * k);
    go->name = "level-" + std::to_string(e + 1);
    levels.emplace_back(button);
  }
  first->gameObject()->SetActive(levelsCount > 0);
  first->FillLevelAction(1, ratio);
  first->transform()->set_localPosition(LevelPosition(1) * k);
  PlaceGlow();

  footerSize = screenWidth * 0.68f * 16 / 9;
  // How far the container travels from top to end: the road plus the footer, less the one view
  // that is already visible. It is 0 when everything fits.
  scrollEnd = std::max(0.0f, pagesCount * pathHeight - screenHeight + footerSize);
  // Makes the next Update place the footer for the new scrollEnd and footerSize.
  footerSet = false;
  // Must be set before OnScrollLevels, which returns at once while the map is not ready.
  ready = true;
  scrollNormalizedValue = 1;
  OnScrollLevels();
  // Also scrolls to the highest level reached, so the position set above is just the start of that
  // move.
  SetPathTitle();
}

// The level to mark, or 0 for none when the path is locked or empty. A highest level past the end
// of the path gives the last level; the warning is logged once per such value, since PlaceGlow and
// DumpSummary both call this repeatedly.
int LevelsMap::GlowLevel() const {
  const int maxLevel = GameSettings::MaxLevel();
  if (maxLevel <= 0 || levelsCount <= 0) return 0;
  if (maxLevel > levelsCount) {
    if (reportedMaxLevel_ != maxLevel) {
      reportedMaxLevel_ = maxLevel;
      engine::Debug::LogWarning("LevelsMap: the highest level reached, " + std::to_string(maxLevel) +
                                ", is past the end of the path (" + std::to_string(levelsCount) +
                                " levels); the map marks its last level");
    }
    return levelsCount;
  }
  return maxLevel;
}

// Call it after the buttons are filled and placed, because the glow copies the position and
// lastScale of its button.
void LevelsMap::PlaceGlow() {
  engine::Transform* g = glow.get();
  if (!g) return;
  const int level = GlowLevel();
  LevelButtonAction* button = level > 0 ? ButtonOf(level) : nullptr;
  if (!button) {
    g->set_localPosition({100, 100, 100});  // out of sight
    g->gameObject()->SetActive(false);
    return;
  }
  g->gameObject()->SetActive(true);
  g->set_localPosition(button->transform()->localPosition());
  const float s = button->lastScale > 0 ? button->lastScale : 1;
  g->set_localScale({s, s, 1});
}

// Levels count from 1 and the list from 0. The result is null outside the list or when the button
// is gone, so callers must check it.
LevelButtonAction* LevelsMap::ButtonOf(int level) const {
  if (level < 1 || level > int(levels.size())) return nullptr;
  return levels[size_t(level) - 1].get();
}

// Refreshes the buttons after progress or the selected path has changed. When the number of levels
// is the same the existing buttons are reused, and the ratio of -1 keeps the scale they got from
// BuildMap.
void LevelsMap::UpdateLevels() {
  if (!ready) return;
  // A path with another number of levels gets a map of its own.
  if (PathLevelCount(false) != levelsCount) {
    BuildMap(true);
    return;
  }
  const float ratio = -1;
  for (size_t i = 0; i < levels.size(); ++i)
    if (LevelButtonAction* b = levels[i].get()) b->FillLevelAction(int(i) + 1, ratio);
  PlaceGlow();
  SetPathTitle();
}

// The ends of the range are kept by SetPathTitle, which disables the arrow at the first and the
// last path; UpdateLevels calls it after the step.
void LevelsMap::ChangePath(bool next) {
  GameSettings::SelectedPathIndex(GameSettings::SelectedPathIndex() + (next ? 1 : -1));
  UpdateLevels();
}

void LevelsMap::SetPathTitle() {
  engine::StringTable table = engine::Localization::GetTable("Map");
  if (engine::Text* t = pathTitle.get()) t->set_text(table.GetLocalizedString(GameSettings::PathTitle()));
  if (engine::Button* b = nextPathButton.get()) b->set_interactable(!GameSettings::IsLastPath());
  if (engine::Button* b = prevPathButton.get()) b->set_interactable(!GameSettings::IsFirstPath());
  const int index = GameSettings::SelectedPathIndex();
  // A path without a background entry keeps the picture shown before, and one without a tint gets
  // white.
  if (MapBackground* b = bg1.get(); b && index >= 0 && index < int(pathsBackground.size()))
    b->SetSprite(pathsBackground[size_t(index)], index < int(pathsBackgroundColor.size())
                                                     ? pathsBackgroundColor[size_t(index)]
                                                     : engine::Color::white());
  const int maxLevel = GameSettings::MaxLevel();
  if (GameObject* lock = pathLock.get()) lock->SetActive(maxLevel == 0);
  if (engine::Text* t = pathLockText.get())
    t->set_text(table.GetLocalizedString("UnlockAfter", {std::to_string(GameSettings::PathUnlockAt())}));
  // Keeps the target on the path: with level 150 reached on a path of 100 it scrolls to 100. On a
  // locked path it passes 0, which ScrollToLevel accepts and shows as the top.
  ScrollToLevel(std::min(maxLevel, std::max(levelsCount, 1)));
}

// ----------------------------------------------------------------------------------------------------
// Scrolling

float LevelsMap::GetLevelScrollValue(int levelNumber) const {
  // The first nine levels are shown with the map at its very top.
  if (levelNumber < 10) return 1;
  const float f = (footerSize + screenHeight) / pathHeight;
  const float span = pagesCount - 0.5f * f;
  if (span <= 0) return 1;  // the whole road fits on the screen
  const int e = levelNumber - 1;
  // All lengths are in pages of road. With f = 1 and 2.5 pages the span is 2, and level 63, at
  // 1.032 pages, gives 1 - (1.032 - 0.25) / 2 = 0.609. The clamp catches levels near either end,
  // where the map cannot scroll further.
  const float v = 1 - (float(e / levelsPerPage) + points[size_t(e % levelsPerPage)].y - 0.25f * f) / span;
  return std::clamp(v, 0.0f, 1.0f);
}

void LevelsMap::ScrollToLevel(int levelNumber) {
  if (levelNumber < 0 || (levelsCount > 0 && levelNumber > levelsCount)) {
    engine::Debug::LogWarning("LevelsMap: no level " + std::to_string(levelNumber) + " on this path (" +
                              std::to_string(levelsCount) + " levels); the map shows the nearest");
    levelNumber = std::clamp(levelNumber, 1, std::max(1, levelsCount));
  }
  // Restarts the fading glide that FixedUpdate runs; scrollChange below sets its pace.
  scrollStopTimer = 1;
  const float target = GetLevelScrollValue(levelNumber);
  const float value = scrollNormalizedValue;
  // A distant target is not glided to all the way: the map jumps to 0.1 before it and glides the
  // rest. From 1 to a target of 0.4 it jumps to 0.5.
  if (std::fabs(target - value) > 0.1f)
    scrollNormalizedValue = std::clamp(target < value ? target + 0.1f : target - 0.1f, 0.0f, 1.0f);
  lastTouchPosition = -1;
  // FixedUpdate adds this value times a timer that falls from 1 to 0. At steps of 0.02 seconds the
  // timers add up to 25.5, and 25.5 * 0.0393 is about 1, so the glide covers just the distance
  // left.
  scrollChange = (target - scrollNormalizedValue) * 0.0393f;
  OnScrollLevels();
  // Update ignores taps until this second has run out, so the moving map does not start a level.
  timeToBeActive = 1;
}

void LevelsMap::Scroll(float delta) {
  // A NaN would pass through the clamp and stay in the scroll value, so such a delta is dropped.
  if (!std::isfinite(delta)) return;
  scrollNormalizedValue = std::clamp(scrollNormalizedValue + delta, 0.0f, 1.0f);
  // The transforms are not touched here. Update applies the value once per frame, however many
  // fixed steps or drags changed it.
  shouldRefreshScroll = true;
}

void LevelsMap::OnScrollLevels() {
  if (!ready) return;
  scrollNormalizedValue = std::clamp(scrollNormalizedValue, 0.0f, 1.0f);
  if (GameObject* c = levelsContainer.get())
    c->transform()->set_localPosition({0, scrollEnd * (1 - scrollNormalizedValue) * kCanvasPerWorld, 0});
  if (MapBackground* b = bg1.get()) b->SetScroll(1 - scrollNormalizedValue);
  if (MapBackground* b = bg2.get()) b->SetScroll(1 - scrollNormalizedValue);
  Cull();
  scrolled.Invoke(scrollNormalizedValue);
}

// Only what is near the view stays active: a path of a thousand levels would otherwise walk every
// button and stone of its seventeen pages each frame.
void LevelsMap::Cull() {
  // The container has moved up by this much, so in its coordinates the view's window has moved
  // down by the same amount.
  const float offset = scrollEnd * (1 - scrollNormalizedValue);
  const float top = screenHeight / 2 - offset, bottom = -screenHeight / 2 - offset;  // in the container
  const float margin = 2;  // world units beyond the view's edges
  for (size_t d = 0; d < pages.size(); ++d) {
    GameObject* p = pages[d].get();
    // The first page of an empty path was switched off by BuildMap and must not be turned on again
    // here; the levelsCount test in the next loop does the same for the first button.
    if (!p || (d == 0 && pagesCount <= 0)) continue;
    const float pageTop = screenHeight / 2 - float(d) * pathHeight + 1;
    const float pageBottom = pageTop - pathHeight - 2;  // the road runs a little into the next page
    const bool near = pageBottom < top + margin && pageTop > bottom - margin;
    if (p->activeSelf() != near) p->SetActive(near);
  }
  for (size_t i = 0; i < levels.size() && int(i) < levelsCount; ++i) {
    LevelButtonAction* b = levels[i].get();
    if (!b) continue;
    const float y = b->transform()->localPosition().y / kCanvasPerWorld;
    const bool near = y < top + margin && y > bottom - margin;
    if (b->gameObject()->activeSelf() != near) b->gameObject()->SetActive(near);
  }
}

// ----------------------------------------------------------------------------------------------------
// The frame

void LevelsMap::Start() {
  // The first build takes the level list the board already holds, so a board in play is left
  // alone.
  BuildMap(false);
}

void LevelsMap::ReadPointer(bool& down, bool& held, bool& up, Vector3& position) const {
  // A touch takes precedence over the mouse. On its first frame a touch is both down and held, so
  // Update records the start of the press and of the drag together.
  if (engine::Input::touchCount() > 0) {
    const engine::Touch t = engine::Input::GetTouch(0);
    position = {t.position.x, t.position.y, 0};
    down = t.phase == engine::TouchPhase::Began;
    up = t.phase == engine::TouchPhase::Ended || t.phase == engine::TouchPhase::Canceled;
    held = !up;
    return;
  }
  position = engine::Input::mousePosition();
  down = engine::Input::GetMouseButtonDown(0);
  up = engine::Input::GetMouseButtonUp(0);
  held = engine::Input::GetMouseButton(0);
}

void LevelsMap::Update() {
  if (!ready) return;
  if (RectTransform* rt = rootRect()) {
    const engine::Rect r = rt->rect();
    if (r.width != builtFor_.x || r.height != builtFor_.y) {  // the screen changed: lay out again
      // BuildMap ends by scrolling to the highest level. The old value is put back afterwards, and
      // the timer at 0 stops the glide that BuildMap started.
      const float value = scrollNormalizedValue;
      BuildMap(false);
      scrollNormalizedValue = value;  // where the player was, not a jump to the highest level
      scrollStopTimer = 0;
      OnScrollLevels();
    }
  }
  if (!footerSet) {
    footerSet = true;
    if (GameObject* f = footer.get()) {
      auto* fr = static_cast<RectTransform*>(f->transform());
      // With the pivot at the bottom, this places the footer's lower edge on the view's lower edge
      // when the map is scrolled to its end.
      fr->set_pivot({0.5f, 0});
      fr->set_sizeDelta({1080, footerSize * kCanvasPerWorld});
      f->transform()->set_localPosition({0, -(scrollEnd + screenHeight / 2) * kCanvasPerWorld, 0});
    }
  }
  if (timeToBeActive > 0) timeToBeActive -= engine::Time::deltaTime;

  bool down = false, held = false, up = false;
  Vector3 pointer;
  ReadPointer(down, held, up, pointer);
  const float width = float(std::max(1, engine::Screen::width()));
  const float height = float(std::max(1, engine::Screen::height()));
  if (down) {
    // A press on other UI (a popup over the map, the page's own buttons) is not the map's.
    GameObject* hit = engine::EventSystem::RaycastTop({pointer.x, pointer.y});
    // Hitting nothing counts as a press on the map. The decision is made once, when the press
    // begins, and holds until release.
    pressIgnored_ = hit && hit != gameObject() && !hit->transform()->IsChildOf(transform());
    // The header belongs to the map's own tree, so it needs a test of its own; without it a press
    // on an arrow would also drag the road.
    if (hit && hit->transform()->IsChildOf(Ui ? Ui->transform() : nullptr)) pressIgnored_ = true;
    touchStart = pointer;
  }
  if (pressIgnored_) {
    // The release of an ignored press ends here too, so it never reaches the tap test below.
    if (up || !held) pressIgnored_ = false;
    return;
  }
  if (up) {
    // Distance is measured in screen widths, and 0.01 is the square of 0.1: on a screen 1080
    // pixels wide, a release less than 108 pixels from the start is a tap.
    const Vector3 d = (pointer - touchStart) / width;
    if (d.sqrMagnitude() < 0.01f && (pointer.y < 1000 || pointer.x > 100) && pointer.y > 100 &&
        timeToBeActive <= 0)
      ClickAtPosition({pointer.x, pointer.y});
  }
  if (held && !up) {
    const float a = pointer.y / height;
    // On the first held frame there is no earlier position to compare with, so it is only
    // recorded.
    if (lastTouchPosition > -1) {
      // Moving the finger up makes this negative, which leads further along the road. With
      // scrollEnd three times the view's height, a move of 0.2 of the screen changes the value by
      // 0.05.
      scrollChange = (lastTouchPosition - a) * screenHeight / (screenHeight + scrollEnd);
      scrollStopTimer = 1;
      Scroll(scrollChange);
    }
    lastTouchPosition = a;
    const Vector3 d = (pointer - touchStart) / width;
    // Once the finger has gone a tenth of the width, the start is moved off the screen, so
    // returning to the first point does not turn the drag into a tap.
    if (touchStart.x > 0 && d.sqrMagnitude() > 0.01f) touchStart = {-100, -100, 0};
  } else if (lastTouchPosition > 0) {
    // Lets FixedUpdate go on with the last drag speed as a glide. A finger that rested before
    // release left a change of 0, and then nothing glides.
    lastTouchPosition = -1;
    scrollChange = std::clamp(scrollChange, -kMaxGlide, kMaxGlide);
  }
  const Vector2 wheel = engine::Input::mouseScrollDelta();
  if (wheel.y != 0 && !held) {
    scrollStopTimer = 0;  // the wheel stops a glide
    Scroll(wheel.y * kWheelStep * screenHeight / (screenHeight + scrollEnd));
  }
  if (shouldRefreshScroll) {
    shouldRefreshScroll = false;
    OnScrollLevels();
  }
}

void LevelsMap::FixedUpdate() {
  // A glide runs only while no finger drags the map; -1 is the mark for that.
  if (!ready || scrollStopTimer <= 0 || lastTouchPosition != -1) return;
  // The timer is read before it is lowered, so the first step moves by the full scrollChange and
  // the later ones by less and less.
  const float timer = scrollStopTimer;
  scrollStopTimer = std::clamp(scrollStopTimer - engine::Time::deltaTime, 0.0f, 1.0f);
  Scroll(timer * scrollChange);
}

void LevelsMap::ClickAtPosition(Vector2 screenPoint) {
  GameObject* hit = engine::EventSystem::RaycastTop(screenPoint);
  // A locked button does not catch the ray, so the hit is then something without the tag and the
  // tap does nothing.
  if (!hit || !hit->CompareTag(LevelButtonAction::kTag)) return;
  if (auto* button = hit->GetComponent<LevelButtonAction>()) button->LoadLevelButton();
}

// ----------------------------------------------------------------------------------------------------
// Showing and hiding

void LevelsMap::OnEnable() {
  for (auto& o : shouldHide)
    if (GameObject* go = o.get()) go->SetActive(false);
  if (GameObject* u = Ui.get()) u->SetActive(true);
  if (ready) {
    // Starting from the top makes the move to the highest level run down the road each time the
    // map is shown again. Before the first build there is nothing to refresh.
    scrollNormalizedValue = 1;
    UpdateLevels();
  }
}

void LevelsMap::OnDisable() {
  // Whatever is listed in shouldHide is switched on here without regard to its earlier state, so
  // the list is for objects that belong on screen whenever the map is closed.
  for (auto& o : shouldHide) {
    GameObject* go = o.get();
    if (!go) return;  // the rest went with the scene; the header stays as it is
    go->SetActive(true);
  }
  if (GameObject* u = Ui.get()) u->SetActive(false);
}

void LevelsMap::RemapReferences(const engine::CloneMap& map) {
  bg1.Remap(map);
  bg2.Remap(map);
  view.Remap(map);
  path.Remap(map);
  levelsContainer.Remap(map);
  levelObject.Remap(map);
  glow.Remap(map);
  for (auto& o : shouldHide) o.Remap(map);
  footer.Remap(map);
  Ui.Remap(map);
  nextPathButton.Remap(map);
  prevPathButton.Remap(map);
  pathTitle.Remap(map);
  pathLock.Remap(map);
  pathLockText.Remap(map);
  for (auto& l : levels) l.Remap(map);
  for (auto& p : pages) p.Remap(map);
  // The events are remapped along with the references. A new Ref or event member needs its line in
  // this list.
  levelChosen.Remap(map);
  livesNeeded.Remap(map);
  scrolled.Remap(map);
}

void LevelsMap::DumpSummary(nlohmann::json& out) const {
  out["ready"] = ready;
  out["path"] = GameSettings::SelectedPathIndex();
  out["pathTitle"] = pathTitle ? pathTitle->text() : "";
  out["locked"] = pathLock && pathLock->activeSelf();
  if (pathLock && pathLock->activeSelf() && pathLockText) out["lockText"] = pathLockText->text();
  out["levels"] = levelsCount;
  // Counts the first page even when the path is empty, as BuildMap lists it in any case.
  out["pages"] = pages.size();
  out["scroll"] = scrollNormalizedValue;
  out["glowLevel"] = GlowLevel();
  out["prevPath"] = prevPathButton && prevPathButton->interactable();
  out["nextPath"] = nextPathButton && nextPathButton->interactable();
  const int maxLevel = GameSettings::MaxLevel();
  const float screenH = float(engine::Screen::height()), screenW = float(engine::Screen::width());
  nlohmann::json visible = nlohmann::json::array();
  for (const auto& ref : levels) {
    const LevelButtonAction* b = ref.get();
    // Culled buttons are inactive and drop out here; the rectangle test below then removes those
    // kept active just beyond the screen.
    if (!b || !b->gameObject()->activeInHierarchy()) continue;
    const engine::Rect r = b->ScreenRect();
    if (r.xMax() < 0 || r.x > screenW || r.yMax() < 0 || r.y > screenH) continue;
    nlohmann::json entry = {
        {"level", b->levelNumber},
        {"name", b->gameObject()->name},
        {"number", b->ShownNumber()},
        {"locked", !b->unlocked()},
        {"current", b->levelNumber == maxLevel},
        {"rect", {std::lround(r.x), std::lround(r.y), std::lround(r.width), std::lround(r.height)}}};
    // The container is switched on for levels below the highest one reached, so other entries
    // carry no stars key at all.
    if (b->StarsContainer && b->StarsContainer->activeSelf()) {
      const std::array<bool, 3> stars = GameSettings::GetLevelStars(b->levelNumber);
      entry["stars"] = {stars[0], stars[1], stars[2]};
    }
    visible.push_back(std::move(entry));
  }
  out["visibleLevels"] = std::move(visible);
}
