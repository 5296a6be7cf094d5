#include "scenes/LoadingScene.h"

#include "engine/Engine.h"
#include "engine/SceneManager.h"
#include "scenes/SkinLooks.h"
#include "services/ServicesUi.h"
#include "ui/Loading.h"

using engine::Color;
using engine::Vector2;
using namespace services_ui;

namespace {

// The title picture: three sorted tubes of the first sets, as on the board (STYLE.md: a tube is
// 160 x 576 sprite pixels for four balls, ball slots 128 apart, the lowest 89.6 above the bottom).
constexpr float kTubeWidth = 160;
constexpr float kTubeHeight = 576;
constexpr float kSlot = 128;
constexpr float kLowestSlot = 89.6f;
constexpr float kBall = 116;
constexpr float kTubeGap = 230;
constexpr const char* kTubeColors[] = {"magenta", "yellow", "lightblue"};

void Tube(engine::RectTransform* parent, float x, const char* color) {
  engine::RectTransform* tube = Rect("Tube", parent, {x, 0}, {kTubeWidth, kTubeHeight});
  ArtImage(tube, "tube_set1_dark", false, Color::FromBytes(0xFF, 0xFF, 0xFF, 0x40))->raycastTarget = false;
  // Four balls of one colour: a sorted tube, drawn in front of the glass as the board draws them.
  for (int slot = 0; slot < 4; ++slot) {
    const float y = -kTubeHeight / 2 + kLowestSlot + kSlot * float(slot);
    ArtImage(Rect("Ball", tube, {0, y}, {kBall, kBall}), std::string("ball_set1_") + color)->raycastTarget =
        false;
  }
}

}  // namespace

void LoadingScene::Register() {
  engine::SceneManager::AddToBuildList(kName, [] { Build(); });
  Loading::RegisterDumpSection();
}

void LoadingScene::Build() {
  SkinLooks::EnsureSprites();
  engine::ConstructionScope scope;  // Awake once the caption is wired
  engine::RectTransform* root = DialogRoot(kCanvasName, nullptr, kSortingOrder);

  // The background of the board, over the whole screen: it also takes every tap meant for the game
  // being set up beneath.
  engine::RectTransform* background = Rect("Background", root, {0, 0}, {0, 0});
  background->StretchToParent();
  ArtImage(background, "bg_1", false, Color::FromBytes(0x1A, 0x1F, 0x52))->preserveAspect = false;

  engine::RectTransform* logo = Rect("Logo", root, {0, 300}, {3 * kTubeWidth + 2 * kTubeGap, kTubeHeight});
  for (int i = 0; i < 3; ++i) Tube(logo, kTubeGap * float(i - 1), kTubeColors[i]);

  // The game's name is its brand, the same in every language.
  OutlinedLabel(kTitleName, root, {0, -130}, {900, 200}, "Ball Sort", 150, Color::white(), Blue().outline);

  engine::RectTransform* pill = Rect("CaptionPill", root, {0, -420}, {520, 120});
  ArtImage(pill, "panel_pill", true, Color::FromBytes(0x1A, 0x1F, 0x52))->raycastTarget = false;
  engine::Text* caption =
      FittedLabel(Rect(kCaptionName, pill, {0, 0}, {460, 96}), "", 56, Color::FromBytes(0xFF, 0xD5, 0x4A));
  caption->wrap = false;

  auto* loading = root->gameObject()->AddComponent<Loading>();
  loading->text = caption;
}
