/*
 * Answers the board's questions about skins by looking up three catalogue lists with the indices
 * that ThemesManager holds. OnBgSetsChanged is where a background takes effect: it sets the
 * picture, the camera colour and darkTheme, then announces the change. GetBallSprite and
 * GetCurrentTubePrefab read darkTheme, so their answers follow the background last applied, not
 * the one last selected. Awake claims the single slot and subscribes, Start applies the first
 * background, and LateUpdate refits the picture to the camera every frame.
 */
#include "ui/themes/AssetsManager.h"

#include <fmt/format.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>
#include <utility>
#include <vector>

#include "engine/Camera.h"
#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/SpriteRenderer.h"
#include "engine/StateDump.h"
#include "engine/Transform.h"
#include "progress/GameSettings.h"
#include "ui/themes/ThemesManager.h"

namespace {

// Says once per ball set and colour that the catalogue has no picture for it, so a board full of such
// balls does not fill the log.
void ReportMissingBall(int set, int color, const char* what) {
  // Kept for the whole run. The key leaves out `what`, so just the first problem reported for a
  // set and colour reaches the log.
  static std::set<std::pair<int, int>> reported;
  if (!reported.insert({set, color}).second) return;
  engine::Debug::LogError(
      fmt::format("AssetsManager: ball set {} has no {} for colour {}", set, what, color));
}

}  // namespace

void AssetsManager::Awake() {
  // A copy that fails to claim the slot stops here, so it adds no second listener and does not
  // replace the dump section.
  if (!instance.Claim(this)) return;
  // Remote configuration may switch the light background on at any moment.
  GameSettings::remoteValuesApplied.AddListener(this, [this](const std::vector<std::string>& keys) {
    if (std::find(keys.begin(), keys.end(), "light_background_android") != keys.end()) OnBgSetsChanged();
  });
  // The manager is looked up at each dump instead of being captured, so the callback holds no
  // pointer to a destroyed one; the section is null while there is none.
  engine::StateDump::Register("skins", [] {
    if (AssetsManager* assets = AssetsManager::instance.get()) return assets->DumpState();
    return nlohmann::json(nullptr);
  });
}

void AssetsManager::Start() {
  // A duplicate that lost the claim in Awake must not apply its own catalogue.
  if (instance.get() == this) OnBgSetsChanged();
}

void AssetsManager::OnDestroy() {
  instance.Release(this);
}

void AssetsManager::LateUpdate() {
  engine::SpriteRenderer* renderer = bgSprite.get();
  const engine::Camera* camera = engine::Camera::main();
  if (!renderer || !renderer->enabled() || !renderer->sprite() || !camera) return;
  const engine::Vector2 size = renderer->sprite()->worldSize();
  // An empty picture would make the divisions below divide by zero.
  if (size.x <= 0 || size.y <= 0) return;
  // Cover the view (cropping the picture rather than showing the clear colour at its sides), and never
  // shrink it below its own size.
  const engine::Vector2 half = camera->halfExtents();
  // One scale serves both axes, so the picture keeps its proportions. For a view of 8 by 20 and a
  // picture of 10 by 16 the ratios are 0.8 and 1.25; the scale is 1.25, and the picture becomes
  // 12.5 by 20 with its sides cropped.
  const float scale = std::max({1.0f, 2 * half.x / size.x, 2 * half.y / size.y});
  engine::Transform* t = renderer->transform();
  const engine::Vector3 at = camera->transform()->position();
  // The picture follows the camera in x and y but keeps its own z, and so its depth.
  t->set_position({at.x, at.y, t->position().z});
  t->set_localScale({scale, scale, 1});
}

// These three getters go through ThemesManager::instance(), which creates the manager when there
// is none. Code that must not have that effect has to check Existing() first.
int AssetsManager::currentSelectedBallItem() const {
  return ThemesManager::instance()->selectedBall;
}
int AssetsManager::currentSelectedTubeItem() const {
  return ThemesManager::instance()->selectedTube;
}
int AssetsManager::currentSelectedBgItem() const {
  return ThemesManager::instance()->selectedBackground;
}

// With six backgrounds, selection 0 shows index 5 while the remote flag is 1, and selection 3
// stays 3. The stored selection is not touched. An empty catalogue can give 0, which
// OnBgSetsChanged rejects by its range check.
int AssetsManager::ShownBackgroundIndex() const {
  int t = currentSelectedBgItem();
  if (t == 0 && GameSettings::light_background_android == 1 && !themesSets.empty())
    t = int(themesSets.size()) - 1;
  return t;
}

void AssetsManager::OnBgSetsChanged() {
  const int t = ShownBackgroundIndex();
  // A bad index leaves the picture, the camera colour and darkTheme as they were, and nothing is
  // announced.
  if (t < 0 || t >= int(themesSets.size())) {
    engine::Debug::LogError(fmt::format("AssetsManager: no background {} in the catalogue ({} backgrounds)",
                                        t, themesSets.size()));
    return;
  }
  const ThemesSets& theme = themesSets[size_t(t)];
  if (engine::SpriteRenderer* renderer = bgSprite.get()) {
    // A theme without a picture is a plain colour: the renderer is hidden and the camera's clear
    // colour set below fills the view.
    if (!theme.themeSprite) {
      renderer->set_enabled(false);
    } else {
      renderer->set_enabled(true);
      renderer->set_sprite(theme.themeSprite);
      renderer->set_color(theme.color);
    }
  }
  // Compared before darkTheme is overwritten. As the field starts out true, a first background
  // that is dark reports no change of kind and a light one does.
  const bool kindChanged = darkTheme != theme.isDarkTheme;
  darkTheme = theme.isDarkTheme;
  if (engine::Camera* camera = engine::Camera::main()) camera->set_backgroundColor(theme.color);
  // Sent last, so a listener that asks for tube templates or ball pictures gets answers for the
  // new background.
  changed.Invoke(BackgroundChange{t, darkTheme, kindChanged});
}

std::shared_ptr<const engine::Sprite> AssetsManager::GetBallSprite(BallColor color) const {
  const int set = currentSelectedBallItem();
  if (set < 0 || set >= int(ballsSets.size())) {
    ReportMissingBall(set, int(color), "set in the catalogue");
    return nullptr;
  }
  const BallsSet& balls = ballsSets[size_t(set)];
  auto generic = [&]() -> const BallColorMapping* {
    for (const BallColorMapping& m : balls.ballColorMappings)
      if (m.itemType == ItemType::Generic) return &m;
    return nullptr;
  };
  // A black ball would vanish on a dark background and a white one on a light background.
  if ((color == BallColor::Black && darkTheme) || (color == BallColor::White && !darkTheme)) {
    // Swaps the colour and lets the lookup below run as usual, so the result is the first mapping
    // of the generic entry's colour. Without a generic entry the ball keeps its own colour and
    // picture.
    if (const BallColorMapping* g = generic())
      color = g->ballColor;
    else
      ReportMissingBall(set, int(color), "generic look");
  }
  // The first match wins, so the order of the mappings matters when a colour is listed twice.
  for (const BallColorMapping& m : balls.ballColorMappings)
    if (m.ballColor == color) return m.ballSprite;
  // An invisible ball could never be sorted: show the generic look rather than nothing.
  ReportMissingBall(set, int(color), "picture");
  const BallColorMapping* g = generic();
  return g ? g->ballSprite : nullptr;
}

std::string AssetsManager::GetCurrentBallPrefab() const {
  const int set = currentSelectedBallItem();
  if (set < 0 || set >= int(ballsSets.size())) {
    engine::Debug::LogError(fmt::format("AssetsManager: no ball set {} in the catalogue", set));
    return {};
  }
  return ballsSets[size_t(set)].ballPrefab;
}

std::string AssetsManager::GetCurrentTubePrefab() const {
  const int set = currentSelectedTubeItem();
  if (set < 0 || set >= int(tubesSets.size())) {
    engine::Debug::LogError(fmt::format("AssetsManager: no tube set {} in the catalogue", set));
    return {};
  }
  // Depends on darkTheme, so after a change of background OnBgSetsChanged has to run before new
  // tubes are made.
  return darkTheme ? tubesSets[size_t(set)].darkSetPrefab : tubesSets[size_t(set)].lightSetPrefab;
}

std::string AssetsManager::GetMaskedTubePrefab() const {
  const int set = currentSelectedTubeItem();
  if (set < 0 || set >= int(tubesSets.size())) {
    engine::Debug::LogError(fmt::format("AssetsManager: no tube set {} in the catalogue", set));
    return {};
  }
  // The placeholder has one template for both kinds of background.
  return tubesSets[size_t(set)].maskedSetPrefab;
}

// Go by the values, not the labels: Gray yields a pale violet and LightBlue a full cyan.
engine::Color AssetsManager::GetColorForBall(BallColor ballColor) {
  switch (ballColor) {
    case BallColor::Green:
      return {0, 1, 0, 1};
    case BallColor::Blue:
      return {0, 0, 1, 1};
    case BallColor::Yellow:
      return {1, 0.92156863f, 0.015686275f, 1};
    case BallColor::Magenta:
      return {1, 0, 1, 1};
    case BallColor::Orange:
      return {1, 0.46078432f, 0.007843138f, 1};
    case BallColor::Gray:
      return {0.8f, 0.6f, 1, 1};
    case BallColor::LightBlue:
      return {0, 1, 1, 1};
    case BallColor::LightPink:
      return {0.95f, 0.85f, 0.9f, 1};
    case BallColor::Black:
      return {0.2f, 0.2f, 0.2f, 1};
    case BallColor::White:
      return {1, 1, 1, 1};
    case BallColor::LightYellow:
      return {1, 0.9529412f, 0.40941173f, 1};
    default:
      return engine::Color::clear();
  }
}

nlohmann::json AssetsManager::DumpState() const {
  // Reading the dump must not make the themes manager (nor write log lines), so the selections are
  // only reported once it exists.
  nlohmann::json out;
  out["darkTheme"] = darkTheme;
  const engine::SpriteRenderer* renderer = bgSprite.get();
  out["backgroundSprite"] =
      renderer && renderer->enabled() && renderer->sprite() ? renderer->sprite()->name : "";
  out["sets"] = {
      {"balls", ballsSets.size()}, {"tubes", tubesSets.size()}, {"backgrounds", themesSets.size()}};
  const ThemesManager* themes = ThemesManager::Existing();
  if (!themes) return out;
  out["background"] = ShownBackgroundIndex();
  // The template getters log an error for an index outside the catalogue, so the range is tested
  // before they are called.
  auto within = [](int index, size_t count) { return index >= 0 && size_t(index) < count; };
  if (within(themes->selectedBall, ballsSets.size())) out["ballPrefab"] = GetCurrentBallPrefab();
  if (within(themes->selectedTube, tubesSets.size())) {
    out["tubePrefab"] = GetCurrentTubePrefab();
    out["maskedTubePrefab"] = GetMaskedTubePrefab();
  }
  out["themes"] = themes->DumpState();
  return out;
}

void AssetsManager::DumpSummary(nlohmann::json& out) const {
  out["darkTheme"] = darkTheme;
  // ShownBackgroundIndex would create the themes manager, hence the check.
  if (ThemesManager::Existing()) out["background"] = ShownBackgroundIndex();
}

void AssetsManager::RemapReferences(const engine::CloneMap& map) {
  bgSprite.Remap(map);
}
