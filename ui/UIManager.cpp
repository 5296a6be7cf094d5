#include "ui/UIManager.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "board/GameplayManager.h"
#include "board/StackObject.h"
#include "engine/AnimationClip.h"
#include "engine/Animator.h"
#include "engine/Camera.h"
#include "engine/Color.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Localization.h"
#include "engine/ParticleSystem.h"
#include "engine/Screen.h"
#include "engine/Script.h"
#include "engine/SpriteRenderer.h"
#include "engine/Sprites.h"
#include "engine/StateDump.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "platform/PlatformServices.h"
#include "progress/GameSettings.h"
#include "progress/GemsManager.h"
#include "progress/LivesManager.h"
#include "progress/SoundManager.h"
#include "services/MaxManager.h"
#include "services/RateUs.h"
#include "services/RemoteConfigSequence.h"
#include "services/ServicesUi.h"
#include "services/consent/PrivacySettingsButton.h"
#include "ui/ShopHandler.h"
#include "ui/TutorialManager.h"

using engine::Color;
using engine::GameObject;
using engine::Ref;
using engine::RectTransform;
using engine::Vector2;
using nlohmann::json;
using namespace services_ui;

namespace {

constexpr const char* kMapTable = "Map";
// The timed call that goes on to the next level when no win screen is there to do it.
constexpr const char* kNextLevelMethod = "LoadNextLevelAction";
const Color kWhite{1, 1, 1, 1};
const Color kRed{1, 0, 0, 1};
// Dark ink behind counts and the HUD's own labels.
const Color kHudOutline = Color::FromBytes(0x10, 0x14, 0x3A);
// Where the tutorial's helper text sits on its panel when a ball is shown at its left.
constexpr engine::Vector2 kHelperTextBeside{56, 0};

// ---- building blocks --------------------------------------------------------------------------------

// A root canvas of its own at a sorting order, stretched over the screen.
RectTransform* CanvasRoot(const std::string& name, int sortingOrder) {
  return DialogRoot(name, nullptr, sortingOrder);
}

// A rect anchored at a point of its parent (0..1 on each axis), its centre `position` from there.
RectTransform* At(const std::string& name, engine::Transform* parent, Vector2 anchor, Vector2 position,
                  Vector2 size) {
  return Rect(name, parent, position, size, anchor);
}

// A rect stretched over its parent with the given insets (left, bottom, right, top).
RectTransform* Stretch(const std::string& name, engine::Transform* parent, float left = 0, float bottom = 0,
                       float right = 0, float top = 0) {
  GameObject* go = GameObject::CreateWith<RectTransform>(name, parent);
  auto* rt = static_cast<RectTransform*>(go->transform());
  rt->SetLayout({0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  rt->set_offsetMin({left, bottom});
  rt->set_offsetMax({-right, -top});
  return rt;
}

engine::Image* Picture(RectTransform* rt, const std::string& sprite, bool sliced = false) {
  engine::Image* image = ArtImage(rt, sprite, sliced, Color::FromBytes(0x2B, 0x32, 0x70, 0xC0));
  image->raycastTarget = false;
  return image;
}

// A HUD counter: the dark pill with its icon over the left end and the value in the rest.
struct Pill {
  RectTransform* rect = nullptr;
  engine::Text* value = nullptr;
  RectTransform* icon = nullptr;
};
Pill CounterPill(const std::string& name, engine::Transform* parent, Vector2 anchor, Vector2 position,
                 Vector2 size, const std::string& icon, float iconSize) {
  Pill pill;
  pill.rect = At(name, parent, anchor, position, size);
  Picture(pill.rect, "panel_pill", true);
  pill.icon = Rect(name + "Icon", pill.rect, {-size.x / 2 + iconSize * 0.35f, 0}, {iconSize, iconSize});
  Picture(pill.icon, icon);
  const float left = -size.x / 2 + iconSize * 0.75f;
  const float right = size.x / 2 - 28;
  pill.value = OutlinedLabel(name + "Value", pill.rect, {(left + right) / 2, 2}, {right - left, size.y - 30}, "",
                             52, kWhite, kHudOutline);
  return pill;
}

// A count in a dark disc at a round button's top right corner, overlapping its rim.
engine::Text* CountBadge(engine::Transform* button, float diameter) {
  RectTransform* badge = Rect("Badge", button, {diameter * 0.36f, diameter * 0.36f}, {76, 76});
  engine::Image* disc = Picture(badge, "badge_count");
  // The red disc darkened: white and red counts both read on it.
  disc->color = Color::FromBytes(0x3A, 0x3E, 0x70);
  return OutlinedLabel("Count", badge, {0, 1}, {48, 46}, "", 40, kWhite, kHudOutline);
}

// One popup: a shade that takes every tap, the frame with its ribbon title, a well with the popup's
// picture, a line of text (and room for a second), and its close button at the top right corner.
struct PopupParts {
  RectTransform* root = nullptr;
  RectTransform* frame = nullptr;
  engine::Text* title = nullptr;
  engine::Text* line = nullptr;
  engine::Text* second = nullptr;
  engine::Button* close = nullptr;
};
constexpr Vector2 kPopupSize{880, 900};

PopupParts BuildPopup(const std::string& name, engine::Transform* parent, const std::string& icon,
                      const char* faceFamily) {
  PopupParts p;
  p.root = Stretch(name, parent);
  Panel(Stretch("Shade", p.root), Color::FromBytes(0x05, 0x07, 0x1C, 0xB8));
  const Popup frame = PopupFrame(name + "Frame", p.root, {0, 40}, kPopupSize, "");
  p.frame = frame.frame;
  p.title = frame.title;
  // The picture in a sunken well: a white glyph on a round face, or a coloured icon as it is.
  RectTransform* well = Rect("Well", p.frame, {0, 170}, {300, 250});
  Picture(well, "panel_inset", true);
  if (faceFamily) {
    RectTransform* face = Rect("Face", well, {0, 0}, {190, 190});
    Picture(face, std::string("btn_round_") + faceFamily);
    Picture(Rect("Icon", face, {0, 7}, {118, 118}), icon);
  } else {
    Picture(Rect("Icon", well, {0, 0}, {170, 170}), icon);
  }
  p.line = FittedLabel(Rect("Line", p.frame, {0, -25}, {740, 110}), "", 50, PopupInk());
  p.second = FittedLabel(Rect("Second", p.frame, {0, -130}, {740, 64}), "", 40, PopupMuted(), false);
  p.second->gameObject()->SetActive(false);
  p.close = RoundButton(name + "Close", p.frame, {kPopupSize.x / 2 - 40, kPopupSize.y / 2 - 60}, 120, Red(),
                        "icon_close", 0.56f);
  p.root->gameObject()->SetActive(false);
  return p;
}

// A rewarded-video button: orange, the video badge at its left end.
engine::Button* WatchButton(const std::string& name, engine::Transform* parent, Vector2 position, Vector2 size,
                            const std::string& caption) {
  engine::Button* b = ArtButton(name, parent, position, size, caption, Orange(), 56);
  Picture(Rect("Video", b->transform(), {-size.x / 2 + 30, size.y / 2 - 24}, {92, 92}), "badge_video");
  return b;
}

std::shared_ptr<engine::AnimationClip> GainClip() {
  auto clip = std::make_shared<engine::AnimationClip>("Gain", 0.6f, false);
  const engine::AnimationCurve pulse({{0, 1}, {0.15f, 1.45f}, {0.3f, 0.9f}, {0.45f, 1.15f}, {0.6f, 1}});
  clip->AddTrack("", engine::AnimatedProperty::LocalScaleX, pulse);
  clip->AddTrack("", engine::AnimatedProperty::LocalScaleY, pulse);
  return clip;
}

bool Shown(const Ref<GameObject>& go) {
  return go && go->activeSelf();
}
void SetShown(const Ref<GameObject>& go, bool shown) {
  if (GameObject* g = go.get()) g->SetActive(shown);
}
template <class T>
void SetShownOf(const Ref<T>& c, bool shown) {
  if (T* t = c.get()) t->gameObject()->SetActive(shown);
}

// Whether a popup that takes the board's taps away is shown (the rate prompt leaves them alone).
bool BlockingPopupShown(const UIManager& ui) {
  for (const Ref<GameObject>* popup : {&ui.GetMoreLivePopup, &ui.extraTubePopup, &ui.backToMenuPopup, &ui.restartPopup,
                                       &ui.undoPopup, &ui.hintsPopup, &ui.extraHintsPopup, &ui.NoInternetPopup})
    if (Shown(*popup)) return true;
  return false;
}

// A board set up while a popup is still open over it (a restart paid by a video that ended after
// another popup had opened) or while the game is paused takes no taps until that is over.
void KeepInputOffWhileCovered(const UIManager& ui, GameplayManager* board) {
  if (board && (BlockingPopupShown(ui) || engine::Time::timeScale == 0)) board->AllStackCollidersStatus(false);
}

json ColorJson(const Color& c) {
  return json::array({c.r, c.g, c.b, c.a});
}

}  // namespace

// ------------------------------------------------------------------------------------------------------
// Building the screens

UIManager* UIManager::Build() {
  engine::ConstructionScope scope;  // Awake once every reference below is set
  GameObject* go = GameObject::Create(kName);
  auto* ui = go->AddComponent<UIManager>();
  auto button = [ui](engine::Button* b) {
    ui->buttons_.emplace_back(b);
    return b;
  };
  auto localized = [ui](engine::Text* label, const std::string& key) {
    ui->localized_.push_back({Ref<engine::Text>(label), key});
    return label;
  };

  // ---- the game's HUD -----------------------------------------------------------------------------
  RectTransform* hud = CanvasRoot(kHudName, kHudOrder);
  ui->hud_ = hud->gameObject();
  {
    // The top bar: home, gems, the level and its moves, lives with their timer.
    GameObject* barGo = GameObject::CreateWith<RectTransform>("HudBar", hud);
    auto* bar = static_cast<RectTransform*>(barGo->transform());
    bar->SetLayout({0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 236});
    Picture(bar, "hud_bar", true);

    // The level number with its caption, and the moves counter under them (its colour tags come
    // from the stars logic).
    RectTransform* level = At("HudLevel", bar, {0.5f, 1}, {0, -76}, {260, 132});
    localized(OutlinedLabel("HudLevelCaption", level, {0, 40}, {240, 40}, "Level", 34,
                            Color::FromBytes(0xC8, 0xD2, 0xFF), kHudOutline),
              "HudLevel");
    ui->CurrentLevelTxt = OutlinedLabel("HudLevelValue", level, {0, -18}, {240, 80}, "", 72, kWhite, kHudOutline);
    RectTransform* moves = At("HudMoves", bar, {0.5f, 1}, {0, -188}, {320, 68});
    Picture(moves, "panel_pill", true);
    ui->currentLvlMovesTxt = OutlinedLabel("HudMovesValue", moves, {52, 2}, {170, 44}, "", 40, kWhite, kHudOutline);
    localized(OutlinedLabel("HudMovesCaption", moves, {-80, 2}, {120, 40}, "Moves", 30,
                            Color::FromBytes(0xC8, 0xD2, 0xFF), kHudOutline),
              "HudMoves");

    engine::Button* home = button(RoundButton(kHomeButton, bar, {88, -96}, 128, Blue(), "icon_home", 0.6f, {0, 1}));
    home->onClick.AddListener(ui, &UIManager::OnOpenBacktoMenuPopup);

    Pill gems = CounterPill("HudGems", bar, {0, 1}, {300, -96}, {236, 92}, "gem_badge", 104);
    ui->ingameGemsTxt = gems.value;

    // Lives: five hearts, each with its empty-slot marker over it, the count and the timer.
    RectTransform* lives = At("HudLives", bar, {1, 1}, {-222, -80}, {404, 92});
    Picture(lives, "panel_pill", true);
    RectTransform* heart = Rect("HudLivesHeart", lives, {-176, 0}, {96, 96});
    Picture(heart, "icon_heart");
    auto* gain = heart->gameObject()->AddComponent<engine::Animator>();
    gain->AddState("Idle", nullptr);
    gain->AddState("Gain", GainClip());
    gain->AddParameter("Gain", engine::AnimatorParameterType::Trigger);
    gain->AddAnyStateTransition("Gain").conditions.push_back({engine::AnimatorConditionMode::If, "Gain", 0});
    engine::AnimatorTransition& back = gain->AddTransition("Gain", "Idle");
    back.hasExitTime = true;
    ui->GainLiveAnim = gain;
    for (int i = 0; i < GameSettings::MaxLivesCount; ++i) {
      RectTransform* slot = Rect("Life" + std::to_string(i), lives, {-96 + i * 46.0f, 0}, {44, 44});
      Picture(slot, "icon_heart");
      RectTransform* empty = Rect("Empty", slot, {0, 0}, {44, 44});
      Picture(empty, "icon_heart_empty");
      empty->gameObject()->SetActive(false);
      ui->LivesUI.emplace_back(empty->gameObject());
    }
    ui->livesCountTxt = OutlinedLabel("HudLivesCount", lives, {150, 2}, {92, 50}, "", 40, kWhite, kHudOutline);
    RectTransform* timer = At("HudLivesTimer", bar, {1, 1}, {-222, -178}, {240, 50});
    Picture(Rect("Clock", timer, {-96, 0}, {44, 44}), "icon_clock");
    ui->LivesTimer = FittedLabel(Rect("HudLivesTimerValue", timer, {24, 0}, {180, 46}), "", 38, kWhite);
    ui->LivesTimer->wrap = false;
    RectTransform* fullHolder = Rect("HudLivesFull", timer, {24, 0}, {180, 46});
    localized(OutlinedLabel("HudLivesFullText", fullHolder, {0, 0}, {180, 46}, "Full", 38,
                            Color::FromBytes(0x9C, 0xF5, 0x9A), kHudOutline),
              "HudLivesFull");
    ui->livesTimerFull = fullHolder->gameObject();

    // The action row above the banner: restart, undo with its count, hint with its count, pause.
    RectTransform* row = At("HudActions", hud, {0.5f, 0}, {0, 262}, {1000, 170});
    engine::Button* restart = button(RoundButton(kRestartButton, row, {-360, 0}, 150, Blue(), "icon_restart"));
    restart->onClick.AddListener(ui, &UIManager::OnOpenRestartPopup);
    engine::Button* undo = button(RoundButton(kUndoButton, row, {-120, 0}, 150, Blue(), "icon_undo"));
    undo->onClick.AddListener(ui, &UIManager::UndoBehaviour);
    ui->UndoCountTxt = CountBadge(undo->transform(), 150);
    engine::Button* hint = button(RoundButton(kHintButton, row, {120, 0}, 150, Orange(), "icon_hint"));
    hint->onClick.AddListener(ui, [ui] {
      if (ui->inGameButtonsDisabled) return;
      ui->PlayClick();
      if (ui->hintButtonPressed.listenerCount() == 0)
        engine::Debug::Log("UIManager: the hint button has no hint component to ask in this scene");
      ui->hintButtonPressed.Invoke();
    });
    ui->hintsCountTxt = CountBadge(hint->transform(), 150);
    ui->hintButton = hint->gameObject();
    hint->gameObject()->SetActive(false);
    engine::Button* pause = button(RoundButton(kPauseButton, row, {360, 0}, 150, Blue(), "icon_pause"));
    pause->onClick.AddListener(ui, &UIManager::GamePauseAction);
    ui->pauseIcon_ = pause->transform()->Find("Icon")->gameObject()->GetComponent<engine::Image>();
    ui->pauseFace_ = engine::Sprites::Find("icon_pause");
    ui->playFace_ = engine::Sprites::Find("icon_play");

    // Shown while the game is paused, in the middle of the board.
    RectTransform* paused = At("HudPaused", hud, {0.5f, 0.5f}, {0, 0}, {560, 150});
    Picture(paused, "panel_dark", true);
    localized(OutlinedLabel("HudPausedText", paused, {0, 0}, {480, 90}, "HudPaused", 64, kWhite, kHudOutline),
              "HudPaused");
    paused->gameObject()->SetActive(false);
    ui->pausedBanner_ = paused->gameObject();
  }
  hud->gameObject()->SetActive(false);

  // ---- the tutorial helper line, under the top bar ------------------------------------------------
  RectTransform* tutorial = CanvasRoot(kTutorialName, kTutorialOrder);
  ui->tutorialCanvas_ = tutorial->gameObject();
  {
    // Low enough to clear the top bar, short enough to clear the rims of a top row of tubes.
    RectTransform* line = At("TutorialLine", tutorial, {0.5f, 1}, {0, -315}, {940, 120});
    Picture(line, "panel_dark", true);
    RectTransform* ballRect = Rect("TutorialBall", line, {-390, 0}, {92, 92});
    ui->TutorialHelperImage = Picture(ballRect, "ball_set1_orange");
    ballRect->gameObject()->SetActive(false);
    ui->TutorialHelperTxt = FittedLabel(Rect("TutorialText", line, kHelperTextBeside, {760, 96}), "", 48, kWhite);
    ui->TutorialHelperTxt->gameObject()->SetActive(false);
    ui->tutorialLine_ = line->gameObject();
    line->gameObject()->SetActive(false);
  }

  // ---- the start screen -----------------------------------------------------------------------------
  RectTransform* start = CanvasRoot(kStartScreenName, kStartScreenOrder);
  ui->StartScreen = start->gameObject();
  {
    // A veil over the background: the board is cleared while the menu shows.
    Panel(Stretch("StartVeil", start), Color::FromBytes(0x0C, 0x10, 0x34, 0x8C));

    Pill gems = CounterPill("StartGems", start, {0, 1}, {176, -90}, {260, 96}, "gem_badge", 108);
    ui->menuGemsTxt = gems.value;
    Pill lives = CounterPill("StartLives", start, {1, 1}, {-176, -90}, {260, 96}, "icon_heart", 100);
    ui->StartScreenLivesTxt = lives.value;

    // The title: three balls over the game's name.
    RectTransform* title = At("StartTitle", start, {0.5f, 0.5f}, {0, 560}, {900, 420});
    const char* balls[] = {"ball_set1_blue", "ball_set1_orange", "ball_set1_green", "ball_set1_magenta"};
    for (int i = 0; i < 4; ++i)
      Picture(Rect(std::string("TitleBall") + char('1' + i), title, {(i - 1.5f) * 150, 130 + (i % 2) * 30.0f},
                   {130, 130}),
              balls[i]);
    localized(OutlinedLabel("StartTitleText", title, {0, -40}, {880, 170}, "Ball Sort", 150, kWhite,
                            Color::FromBytes(0x2A, 0x18, 0x70)),
              "StartTitle");
    localized(OutlinedLabel("StartSubtitle", title, {0, -160}, {800, 64}, "Sort the colours", 48,
                            Color::FromBytes(0xFF, 0xE6, 0x80), kHudOutline),
              "StartSubtitle");

    // Play, with the level it opens above it, then the levels page and the shop.
    ui->playLevelTxt_ = OutlinedLabel("StartPlayLevel", start, {0, -40}, {600, 70}, "", 56, kWhite, kHudOutline);
    engine::Button* play = button(ArtButton(kPlayButton, start, {0, -170}, {600, 190}, "Play", Green(), 84));
    play->onClick.AddListener(ui, &UIManager::StartButtonAction);
    localized(play->transform()->Find("Label")->gameObject()->GetComponent<engine::Text>(), "StartPlay");
    engine::Button* levels = button(ArtButton(kLevelsButton, start, {-130, -380}, {400, 150}, "Levels", Blue(), 58));
    levels->onClick.AddListener(ui, &UIManager::LevelsPageButton);
    localized(levels->transform()->Find("Label")->gameObject()->GetComponent<engine::Text>(), "StartLevels");
    Picture(Rect("MapIcon", levels->transform(), {-150, 8}, {84, 84}), "icon_map");
    // The caption shares the face with the map icon: its box starts right of the icon, so a long
    // word (Arabic, Russian) shrinks to fit beside it instead of running under it.
    if (auto* t = static_cast<RectTransform*>(levels->transform()->Find("Label"))) {
      t->set_anchoredPosition({30, 8});
      t->set_sizeDelta({260, t->sizeDelta().y});
    }
    engine::Button* shopButton = button(RoundButton(kShopButton, start, {200, -380}, 150, Orange(), "icon_shop"));
    shopButton->onClick.AddListener(ui, &UIManager::OpenShop);

    // Settings: sound, music, the language, and the privacy choices.
    engine::Button* sound = button(RoundButton(kSoundButton, start, {-300, -600}, 130, Blue(), "icon_sound_on"));
    sound->onClick.AddListener(ui, &UIManager::SoundsButton);
    ui->SoundsBtnSprite = sound->transform()->Find("Icon")->gameObject()->GetComponent<engine::Image>();
    ui->SoundsOnSprite = engine::Sprites::Find("icon_sound_on");
    ui->SoundsOffSprite = engine::Sprites::Find("icon_sound_off");
    engine::Button* music = button(RoundButton(kMusicButton, start, {-150, -600}, 130, Blue(), "icon_music_on"));
    music->onClick.AddListener(ui, &UIManager::MusicButton);
    ui->MusicBtnSprite = music->transform()->Find("Icon")->gameObject()->GetComponent<engine::Image>();
    ui->MusicOnSprite = engine::Sprites::Find("icon_music_on");
    ui->MusicOffSprite = engine::Sprites::Find("icon_music_off");

    RectTransform* language = Rect(kLanguageDropdown, start, {150, -600}, {400, 110});
    engine::Image* languageFace = ArtImage(language, "panel_pill", true, kHudOutline);
    auto* dropdown = language->gameObject()->AddComponent<engine::Dropdown>();
    dropdown->targetGraphic = languageFace;
    ArtTints(dropdown);
    Picture(Rect("Globe", language, {-150, 0}, {72, 72}), "icon_globe");
    Picture(Rect("Chevron", language, {160, 0}, {48, 48}), "icon_chevron_down");
    engine::Text* caption = FittedLabel(Rect("Caption", language, {4, 2}, {220, 70}), "", 44, kWhite);
    caption->wrap = false;
    dropdown->captionText = caption;
    dropdown->itemFontSize = 44;
    dropdown->itemHeight = 96;
    std::vector<std::string> names;
    for (const engine::Locale& locale : engine::Localization::AvailableLocales()) names.push_back(locale.nativeName);
    dropdown->AddOptions(names);
    ui->languageDropDown = dropdown;

    // The privacy button, laid out in its holder's top right corner by its own builder.
    if (GameObject* old = GameObject::Find(PrivacySettingsButton::kName)) {
      // A corner copy from a run without a start screen goes: the start screen holds it now.
      engine::Destroy(old->transform()->root()->gameObject());
    }
    RectTransform* privacyHolder = Rect("StartPrivacy", start, {0, -760}, {408, 134});
    ui->privacyButton_ = PrivacySettingsButton::Build(privacyHolder);

    // The hidden cheat: two invisible corners of the start screen, left and right.
    for (auto [name, letter, anchor] : {std::tuple{kCheatLeft, "L", Vector2{0, 0}},
                                        std::tuple{kCheatRight, "R", Vector2{1, 0}}}) {
      RectTransform* corner = At(name, start, anchor, {anchor.x > 0 ? -70.0f : 70.0f, 70}, {140, 140});
      engine::Image* spot = Panel(corner, Color::clear());
      auto* b = corner->gameObject()->AddComponent<engine::Button>();
      b->targetGraphic = spot;
      b->transition = engine::Selectable::Transition::None;
      const std::string value = letter;
      b->onClick.AddListener(ui, [ui, value] { ui->Cheat(value); });
    }
  }

  // ---- the levels page --------------------------------------------------------------------------------
  RectTransform* page = CanvasRoot(kLevelsPageName, kLevelsPageOrder);
  ui->LevelsPageContainer = page->gameObject();
  {
    Panel(Stretch("LevelsBackdrop", page), Color::FromBytes(0x14, 0x1A, 0x4A, 0xF4));
    GameObject* barGo = GameObject::CreateWith<RectTransform>("LevelsBar", page);
    auto* bar = static_cast<RectTransform*>(barGo->transform());
    bar->SetLayout({0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 236});
    Picture(bar, "hud_bar", true);
    RectTransform* ribbon = At("LevelsRibbon", bar, {0.5f, 1}, {0, -110}, {620, 172});
    Picture(ribbon, "ribbon_blue", true);
    localized(OutlinedLabel("LevelsTitle", ribbon, {0, 16}, {360, 70}, "Levels", 60, kWhite, Blue().outline),
              "LevelsPageTitle");
    // The map fills the whole page with a header of its own (the path's title between its path
    // buttons), so the page's bar is hidden while it shows. The close button comes after the map's
    // holder, over the map, in the top left corner: clear of the map's path buttons at +-310.
    ui->levelsMapHolder = Stretch("LevelsMapHolder", page);
    engine::Button* close =
        button(RoundButton(kLevelsCloseButton, page, {84, -104}, 120, Red(), "icon_close", 0.56f, {0, 1}));
    close->onClick.AddListener(ui, &UIManager::DisableLevelsPageButton);
  }
  page->gameObject()->SetActive(false);

  // ---- the popups -----------------------------------------------------------------------------------
  RectTransform* popups = CanvasRoot(kPopupsName, kPopupsOrder);
  ui->popupsCanvas_ = popups->gameObject();
  {
    const float buttonsY = -270;
    auto single = [&](const std::string& name, const std::string& icon, const char* family,
                      const std::string& titleKey, const std::string& lineKey) {
      PopupParts p = BuildPopup(name, popups, icon, family);
      localized(p.title, titleKey);
      localized(p.line, lineKey);
      button(p.close);
      return p;
    };

    PopupParts lives = single("LivesPopup", "icon_heart", nullptr, "NoLivesTitle", "NoLivesText");
    lives.close->onClick.AddListener(ui, &UIManager::OnCloseLivesPopup);
    engine::Button* watchLife = button(WatchButton("LivesPopupWatch", lives.frame, {0, buttonsY}, {520, 160}, "Watch"));
    localized(watchLife->transform()->Find("Label")->gameObject()->GetComponent<engine::Text>(), "PopupWatch");
    watchLife->onClick.AddListener(ui, &UIManager::OnClickGetMoreLivesPopup);
    ui->GetMoreLivePopup = lives.root->gameObject();

    PopupParts tube = single("ExtraTubePopup", "icon_extra_tube", "green", "ExtraTubeTitle", "ExtraTubeText");
    tube.close->onClick.AddListener(ui, &UIManager::OnCloseExtraTubePopup);
    engine::Button* watchTube = button(WatchButton("ExtraTubePopupWatch", tube.frame, {0, buttonsY}, {520, 160}, "Watch"));
    localized(watchTube->transform()->Find("Label")->gameObject()->GetComponent<engine::Text>(), "PopupWatch");
    watchTube->onClick.AddListener(ui, &UIManager::OnClickAddTube);
    ui->extraTubePopup = tube.root->gameObject();

    auto confirm = [&](const std::string& name, const std::string& icon, const std::string& titleKey,
                       const std::string& confirmKey, auto confirmAction, auto cancelAction) {
      PopupParts p = single(name, icon, "red", titleKey, "LoseLifeText");
      p.close->onClick.AddListener(ui, cancelAction);
      engine::Button* stay = button(ArtButton(name + "Cancel", p.frame, {-200, buttonsY}, {360, 150}, "Cancel", Blue()));
      localized(stay->transform()->Find("Label")->gameObject()->GetComponent<engine::Text>(), "PopupCancel");
      stay->onClick.AddListener(ui, cancelAction);
      engine::Button* ok = button(ArtButton(name + "Confirm", p.frame, {200, buttonsY}, {360, 150}, "", Red()));
      localized(ok->transform()->Find("Label")->gameObject()->GetComponent<engine::Text>(), confirmKey);
      ok->onClick.AddListener(ui, confirmAction);
      return p;
    };
    ui->backToMenuPopup = confirm("BackToMenuPopup", "icon_home", "LeaveTitle", "PopupLeave",
                                  &UIManager::OnBackToStartScreen, &UIManager::OnCloseBacktoMenuPopup)
                              .root->gameObject();
    ui->restartPopup = confirm("RestartPopup", "icon_restart", "RestartTitle", "PopupRestart",
                               &UIManager::GameRestartAction, &UIManager::OnCloseRestartPopup)
                           .root->gameObject();

    PopupParts undo = single("UndoPopup", "icon_undo", "blue", "NoUndosTitle", "NoUndosText");
    undo.close->onClick.AddListener(ui, &UIManager::OnCloseUndoPopup);
    engine::Button* watchUndo = button(WatchButton("UndoPopupWatch", undo.frame, {0, buttonsY}, {520, 160}, "Watch"));
    localized(watchUndo->transform()->Find("Label")->gameObject()->GetComponent<engine::Text>(), "PopupWatch");
    watchUndo->onClick.AddListener(ui, &UIManager::OnClickGetMoreUndo);
    ui->undoPopup = undo.root->gameObject();

    // No hint from here: a second line and an undo offer filled in by the hint logic.
    PopupParts hints = single("HintsPopup", "icon_hint", "orange", "NoHintTitle", "NoHintText");
    hints.close->onClick.AddListener(ui, &UIManager::OnCloseHintsPopup);
    ui->hintsPopupSecondTxt_ = hints.second;
    engine::Button* ok = button(ArtButton("HintsPopupOk", hints.frame, {0, buttonsY}, {320, 150}, "OK", Green()));
    localized(ok->transform()->Find("Label")->gameObject()->GetComponent<engine::Text>(), "PopupOk");
    ok->onClick.AddListener(ui, &UIManager::OnCloseHintsPopup);
    engine::Button* undoBack =
        button(ArtButton("HintsPopupUndoBack", hints.frame, {-180, buttonsY}, {380, 150}, "", Blue(), 44));
    ui->hintsPopupUndoCaption_ = undoBack->transform()->Find("Label")->gameObject()->GetComponent<engine::Text>();
    // The offer is a long sentence in every language: on two lines it stays readable on the button.
    for (engine::Text* t : undoBack->gameObject()->GetComponentsInChildren<engine::Text>(true)) t->wrap = true;
    undoBack->onClick.AddListener(ui, [ui] {
      std::function<void()> action = ui->hintsPopupUndoAction;
      ui->OnCloseHintsPopup();
      if (action) action();
    });
    ui->hintsPopupUndoButton_ = undoBack->gameObject();
    undoBack->gameObject()->SetActive(false);
    ui->hintsPopup = hints.root->gameObject();

    PopupParts extraHints = single("ExtraHintsPopup", "icon_hint", "orange", "NoHintsLeftTitle", "NoHintsLeftText");
    extraHints.close->onClick.AddListener(ui, &UIManager::OnCloseExtraHintsPopup);
    engine::Button* watchHints =
        button(WatchButton("ExtraHintsPopupWatch", extraHints.frame, {0, buttonsY}, {520, 160}, "Watch"));
    localized(watchHints->transform()->Find("Label")->gameObject()->GetComponent<engine::Text>(), "PopupWatch");
    watchHints->onClick.AddListener(ui, &UIManager::OnClickGetMoreHintsPopup);
    ui->extraHintsPopup = extraHints.root->gameObject();

    PopupParts noVideo = single("NoVideoPopup", "icon_no_connection", "blue", "NoVideoTitle", "NoVideoText");
    noVideo.close->onClick.AddListener(ui, &UIManager::OnCloseNoInternet);
    engine::Button* okVideo = button(ArtButton("NoVideoPopupOk", noVideo.frame, {0, buttonsY}, {400, 150}, "OK", Green()));
    localized(okVideo->transform()->Find("Label")->gameObject()->GetComponent<engine::Text>(), "PopupOk");
    okVideo->onClick.AddListener(ui, &UIManager::OnCloseNoInternet);
    ui->NoInternetPopup = noVideo.root->gameObject();

    // The rate prompt: the services' own popup, laid over the game's popups.
    RateUs* rate = RateUs::Build(popups);
    ui->ratePopup = rate->gameObject();
  }

  // ---- world objects: the hint arrows and the lost-life sparkle ---------------------------------------
  for (auto [name, sprite, field] : {std::tuple{"HintUp", "hint_arrow_up", &UIManager::hintUp},
                                     std::tuple{"HintDown", "hint_arrow_down", &UIManager::hintDown}}) {
    GameObject* arrow = GameObject::Create(name, go->transform());
    auto* picture = arrow->AddComponent<engine::SpriteRenderer>();
    picture->set_sprite(std::string_view(sprite));
    picture->set_sortingOrder(kHintArrowOrder);
    arrow->SetActive(false);
    ui->*field = arrow;
  }
  GameObject* sparkle = GameObject::Create("LoseLiveParticle", go->transform());
  auto* particle = sparkle->AddComponent<engine::ParticleSystem>();
  particle->playOnAwake = false;
  particle->looping = false;
  particle->duration = 0.6f;
  particle->startLifetime = {0.4f, 0.8f};
  particle->startSpeed = {1.0f, 2.4f};
  particle->startSize = {0.12f, 0.26f};
  particle->startColor = {Color::FromBytes(0xFF, 0x9A, 0xA2), Color::FromBytes(0xE8, 0x38, 0x4A)};
  particle->rateOverTime = 0;
  particle->bursts = {{0, 14, 1, 0.01f, 1}};
  particle->simulationSpace = engine::ParticleSpace::World;
  particle->colorOverLifetimeEnabled = true;
  particle->colorOverLifetimeEnd = {1, 1, 1, 0};
  particle->sprite = engine::Sprites::Find("particle_sparkle");
  particle->sortingOrder = kHintArrowOrder + 1;
  ui->LoseLiveParticle = particle;
  return ui;
}

// ------------------------------------------------------------------------------------------------------
// Creation and first frame

void UIManager::Awake() {
  if (!Instance.Claim(this)) return;
  RegisterMethod(kNextLevelMethod, [this] {
    inGameButtonsDisabled = false;
    LoadNextLevelAction();
  });
  SetCameraSize();
  engine::StateDump::Register("screens", [] {
    UIManager* ui = Instance.get();
    return ui ? ui->DumpState() : json(nullptr);
  });
  GemsManager::changed.AddListener(this, [this](int) { UpdateGemsUI(); });
  if (engine::Dropdown* dropdown = languageDropDown.get())
    dropdown->onValueChanged.AddListener(this, &UIManager::DropdownValueChanged);
}

void UIManager::Start() {
  if (Instance.get() != this) return;
  UndoActionCount = GameSettings::MaxUndoActionCount;
  UpdateUndoAnim();
  SetShown(StartScreen, true);
  SetShown(hud_, false);
  UpdateGemsUI();
  UpdateHintsCountUI();
  SoundsAction(GameSettings::Sounds());
  MusicAction(GameSettings::Music());
  // The selector starts from the language the loading scene chose (the player's or the device's).
  if (engine::Dropdown* dropdown = languageDropDown.get()) {
    const int count = int(engine::Localization::AvailableLocales().size());
    const int chosen = GameSettings::deviceLanguage;
    dropdown->SetValueWithoutNotify(
        chosen >= 0 && chosen < count ? chosen : engine::Localization::SelectedLocaleIndex());
  }
  localizationTable = engine::Localization::GetTable(kMapTable);
  RefreshLocalizedTexts();
  HintsArrowsUIStatus(false);
  UpdateLivesCount();
  StartCoroutine(LoadLevelFirstOpen());
}

void UIManager::OnDestroy() {
  if (Instance.get() != this) return;
  Instance.Release(this);
  engine::StateDump::Unregister("screens");
  // Leaving the scene while paused must not leave the next one frozen.
  if (engine::Time::timeScale == 0) engine::Time::timeScale = 1;
}

engine::Routine UIManager::LoadLevelFirstOpen() {
  co_await engine::WaitUntil{[] {
    RemoteConfigSequence* services = RemoteConfigSequence::instance.get();
    return services && services->appServices.has_value();
  }};
  // A player who pressed play (or chose a level) while the services were starting is in a level
  // already; building it again would throw that start away.
  if (firstLevelLoaded_) co_return;
  LoadCurrentLevel(false);
}

void UIManager::LateUpdate() {
  if (Instance.get() != this) return;
  const Vector2 screen{float(engine::Screen::width()), float(engine::Screen::height())};
  if (screen.x != framedFor_.x || screen.y != framedFor_.y) SetCameraSize();
  // The canvases keep at least the 1080 x 1920 reference on any screen: matched on the width when
  // the screen is taller than 9:16, on the height when it is wider (a tablet).
  const float match = screen.y > 0 && screen.x / screen.y > 1080.0f / 1920.0f ? 1.0f : 0.0f;
  for (const Ref<GameObject>& root : {hud_, tutorialCanvas_, StartScreen, LevelsPageContainer, popupsCanvas_})
    if (GameObject* g = root.get())
      if (auto* canvas = g->GetComponent<engine::Canvas>()) canvas->matchWidthOrHeight = match;
  RefreshPauseFace();
  // The level the play button opens follows the highest level of the selected path: it changes with
  // a win and with a path chosen in the map, while the start screen is hidden.
  if (GameObject* start = StartScreen.get(); start && start->activeSelf())
    if (engine::Text* t = playLevelTxt_.get()) {
      const std::string want = Tr("StartPlayLevel", {std::to_string(std::max(1, GameSettings::MaxLevel()))});
      if (t->text() != want) t->set_text(want);
    }
}

// ------------------------------------------------------------------------------------------------------
// Camera

float UIManager::CameraSizeFor(float screenWidth, float screenHeight) {
  if (screenWidth <= 0 || screenHeight <= 0) return 6.3f;
  const float r = screenHeight / screenWidth;
  const float size = (1.778f - r) * -2.584f + 6.3f;
  return std::clamp(size, 6.0f, 7.3f);
}

void UIManager::SetCameraSize() {
  const float w = float(engine::Screen::width()), h = float(engine::Screen::height());
  framedFor_ = {w, h};
  if (w <= 0 || h <= 0) return;
  const float size = CameraSizeFor(w, h);
  if (engine::Camera* camera = engine::Camera::main()) camera->set_orthographicSize(size);
  if (GameObject* bg = backgroundSprite.get()) {
    const float r = h / w;
    const engine::Vector3 s = bg->transform()->localScale();
    bg->transform()->set_localScale({1.7777778f / r * size * s.x / 7, size * s.y / 7, 0});
  }
}

// ------------------------------------------------------------------------------------------------------
// Screen and level flow

void UIManager::InputStatus(bool status) const {
  GameplayManager* board = GameplayManager::Instance.get();
  if (status) {
    // Input stays off while the game is paused (the pause toggle brings it back), while the win runs
    // (the next level brings it back) and while another popup still covers the board: a button that
    // closes a popup on its way, pressed at such a moment, must not let taps through.
    if (engine::Time::timeScale == 0 || inGameButtonsDisabled || (board && board->levelCompleted) ||
        BlockingPopupShown(*this))
      return;
  }
  if (board) board->AllStackCollidersStatus(status);
}

bool UIManager::BoardBusy() const {
  GameplayManager* board = GameplayManager::Instance.get();
  if (!board) return false;
  if (!board->CanDoAnyAction()) return true;
  // The board keeps its hit areas on while balls fly; a tube still pouring, landing or lifting counts
  // as busy all the same, so a restart or a return never cuts a move in half.
  for (const auto& tube : board->stacks)
    if (tube && (tube->isBusy || tube->lockers > 0 || tube->CanMoveBalls)) return true;
  return false;
}

void UIManager::PlayClick() const {
  if (SoundManager* sound = SoundManager::instance.get()) sound->PlaySoundEffect(SoundEffectName::Click);
}

void UIManager::ApplyHintButtonRule() {
  if (GameSettings::CurrentLevel() >= GameSettings::hintTutLvl ||
      (GameSettings::PathTitle() != "Challenge" && GameSettings::IsPlayedHintsTut()))
    SetShown(hintButton, true);
}

void UIManager::StartButtonAction() {
  LivesManager* lives = LivesManager::instance.get();
  if (lives && lives->GetCurrentLiveCount() <= 0) {
    OnEnableLivesPopup();
    return;
  }
  UndoActionCount = GameSettings::MaxUndoActionCount;
  UpdateUndoAnim();
  GameSettings::CurrentLevel(GameSettings::MaxLevel());
  LoadCurrentLevel(true);
}

void UIManager::LoadCurrentLevel(bool showInertial) {
  firstLevelLoaded_ = true;
  if (engine::Time::timeScale == 0) engine::Time::timeScale = 1;  // a level never starts frozen
  ShowGameScreen();
  HintsArrowsUIStatus(false);
  if (GameplayManager* board = GameplayManager::Instance.get()) {
    board->LoadCurrentLevel(showInertial);
    KeepInputOffWhileCovered(*this, board);
  }
  ApplyHintButtonRule();
  PlayClick();
  if (MaxManager* ads = MaxManager::instance.get()) ads->BannerShow();
}

void UIManager::LoadNextLevelAction() {
  if (engine::Time::timeScale == 0) engine::Time::timeScale = 1;  // a level never starts frozen
  HintsArrowsUIStatus(false);
  ShowGameScreen();
  if (GameplayManager* board = GameplayManager::Instance.get()) {
    board->LoadCurrentLevel(true);
    KeepInputOffWhileCovered(*this, board);
  }
  ApplyHintButtonRule();
  PlayClick();
}

void UIManager::RestartFiishedLevelAction() {
  if (engine::Time::timeScale == 0) engine::Time::timeScale = 1;  // a level never starts frozen
  ShowGameScreen();
  GameSettings::CurrentLevel(GameSettings::CurrentLevel() - 1);
  if (GameplayManager* board = GameplayManager::Instance.get()) {
    board->LoadCurrentLevel(true);
    KeepInputOffWhileCovered(*this, board);
  }
  PlayClick();
}

void UIManager::GameRestartAction() {
  OnCloseRestartPopup();
  GameplayManager* board = GameplayManager::Instance.get();
  if (inGameButtonsDisabled || BoardBusy()) return;
  LivesManager* lives = LivesManager::instance.get();
  if (lives && lives->GetCurrentLiveCount() <= 0) {
    OnCloseRestartPopup();
    OnEnableLivesPopup();
  } else {
    UndoActionCount = GameSettings::MaxUndoActionCount;
    UpdateUndoAnim();
    if (engine::Time::timeScale == 0) engine::Time::timeScale = 1;  // a level never starts frozen
    // The restart's set-up asks for the interstitial itself (the board's interstitialDue), so no
    // second request follows here.
    if (board) board->Restart();
    KeepInputOffWhileCovered(*this, board);
  }
  ApplyHintButtonRule();
  PlayClick();
}

void UIManager::OnBackToStartScreen() {
  HintsArrowsUIStatus(false);
  OnCloseBacktoMenuPopup();
  GameplayManager* board = GameplayManager::Instance.get();
  if (inGameButtonsDisabled || BoardBusy()) return;
  if (engine::Time::timeScale == 0) engine::Time::timeScale = 1;
  SetShown(hintButton, false);
  RefreshPlayLevelTxt();
  SetShown(StartScreen, true);
  SetShown(hud_, false);
  SetShown(LevelsPageContainer, false);
  DisableInGameTut();
  if (board) board->ClearCurrentLevel();
  PlayClick();
  menuParticleRefresh.Invoke();
  UpdateLivesCount();
  const int level = GameSettings::CurrentLevel();
  if (level == GameSettings::MaxLevel())
    if (PlatformServices* services = PlatformServices::Current())
      services->productAnalytics().LevelStart(QuitLevelName(level), level);
}

std::string UIManager::QuitLevelName(int level) {
  return "level " + std::to_string(level) + " quit";
}

void UIManager::GamePauseAction() {
  if (engine::Time::timeScale != 0) {
    engine::Time::timeScale = 0;
    if (GameplayManager* board = GameplayManager::Instance.get()) board->AllStackCollidersStatus(false);
  } else {
    engine::Time::timeScale = 1;
    // Back on only where nothing else holds it off (a popup, the win running).
    InputStatus(true);
  }
  RefreshPauseFace();
  PlayClick();
}

void UIManager::RefreshPauseFace() {
  const bool paused = engine::Time::timeScale == 0;
  if (engine::Image* icon = pauseIcon_.get()) {
    const auto& want = paused ? playFace_ : pauseFace_;
    if (want && icon->sprite != want) icon->sprite = want;
  }
  if (GameObject* banner = pausedBanner_.get())
    if (banner->activeSelf() != paused) banner->SetActive(paused);
}

void UIManager::LevelsPageButton() {
  PlayClick();
  LevelsPageStatus(true);
}

void UIManager::DisableLevelsPageButton() {
  PlayClick();
  LevelsPageStatus(false);
}

void UIManager::LevelsPageStatus(bool status) {
  if (status) SetShown(LevelsPageContainer, true);
  SetShown(StartScreen, !status);
  if (!status) SetShown(LevelsPageContainer, false);
  menuParticleRefresh.Invoke();
}

void UIManager::DisableLevelsPage() {
  SetShown(LevelsPageContainer, false);
}

void UIManager::OpenShop() {
  PlayClick();
  if (GameObject* s = shop.get()) {
    if (auto* handler = s->GetComponent<ShopHandler>())
      handler->Open();
    else
      s->SetActive(true);
    // The shop shows the balance in its own corner, where the start screen's counters would show
    // through its veil; they come back when it closes (ShowStartCounters).
    ShowStartCounters(false);
    return;
  }
  engine::Debug::Log("UIManager: the shop is not in this scene");
}

void UIManager::ShowStartCounters(bool shown) {
  if (GameObject* start = StartScreen.get())
    for (const char* name : {"StartGems", "StartLives"})
      if (engine::Transform* t = start->transform()->Find(name)) t->gameObject()->SetActive(shown);
}

void UIManager::OnScrollLevels() {
  ScrollChanged.Invoke();
}

void UIManager::SoundsButton() {
  SoundsAction(!GameSettings::Sounds());
  PlayClick();
}

void UIManager::MusicButton() {
  MusicAction(!GameSettings::Music());
  PlayClick();
}

void UIManager::SoundsAction(bool status) {
  if (status != GameSettings::Sounds())
    if (SoundManager* sound = SoundManager::instance.get()) sound->ToggleMuteSoundEffects();
  if (engine::Image* face = SoundsBtnSprite.get()) face->sprite = status ? SoundsOnSprite : SoundsOffSprite;
}

void UIManager::MusicAction(bool status) {
  if (status != GameSettings::Music())
    if (SoundManager* sound = SoundManager::instance.get()) sound->ToggleMuteMusic();
  if (engine::Image* face = MusicBtnSprite.get()) face->sprite = status ? MusicOnSprite : MusicOffSprite;
}

void UIManager::DropdownValueChanged(int value) {
  const int count = int(engine::Localization::AvailableLocales().size());
  const int index = std::clamp(value, 0, std::max(0, std::min(18, count - 1)));
  engine::Localization::SetSelectedLocale(index);
  localizationTable = engine::Localization::GetTable(kMapTable);
  GameSettings::DeviceLanguageIndex(index);
  GameSettings::deviceLanguage = index;
  RefreshLocalizedTexts();
  languageChanged.Invoke(index);
}

std::string UIManager::Tr(const std::string& key) const {
  return localizationTable.GetLocalizedString(key);
}

std::string UIManager::Tr(const std::string& key, const std::vector<std::string>& args) const {
  return localizationTable.GetLocalizedString(key, args);
}

void UIManager::RefreshLocalizedTexts() {
  for (LocalizedLabel& l : localized_)
    if (engine::Text* t = l.label.get()) t->set_text(Tr(l.key));
  RefreshPlayLevelTxt();
  // The helper line follows the language too (the hint tutorial's fixed line stays as it is).
  if (engine::Text* t = TutorialHelperTxt.get(); t && !helperKey_.empty()) t->set_text(Tr(helperKey_));
  FillHintsPopup();
}

// The start screen's play button names the level it starts, which moves on with every win.
void UIManager::RefreshPlayLevelTxt() {
  if (engine::Text* t = playLevelTxt_.get())
    t->set_text(Tr("StartPlayLevel", {std::to_string(std::max(1, GameSettings::MaxLevel()))}));
}

// ------------------------------------------------------------------------------------------------------
// Calls from the board and the progress managers

void UIManager::UpdateCurrentLevelTxt() {
  if (engine::Text* t = CurrentLevelTxt.get()) t->set_text(std::to_string(GameSettings::CurrentLevel()));
}

void UIManager::ShowGameScreen() {
  SetShown(WinScreen, false);
  SetShown(StartScreen, false);
  SetShown(LevelsPageContainer, false);
  SetShown(hud_, true);
}

void UIManager::ResetUndoCount(bool) {
  UndoActionCount = GameSettings::MaxUndoActionCount;
  UpdateUndoAnim();
}

void UIManager::HintsArrowsUIStatus(bool status) {
  SetShown(hintUp, status);
  SetShown(hintDown, status);
  if (!status) hintFrom_ = hintTo_ = -1;
}

void UIManager::OnEndLevel() {
  HintsArrowsUIStatus(false);
}

void UIManager::OnWinLevel() {
  // A board that runs its own level flow goes on to the next level by itself: a win screen over it
  // would only take the taps meant for the next board.
  GameplayManager* board = GameplayManager::Instance.get();
  if (board && board->startsLevelsItself) return;
  if (GameObject* win = WinScreen.get()) {
    win->SetActive(true);
    menuParticleRefresh.Invoke();
    return;
  }
  // No win screen in this scene: the player goes straight on to the level the win has made current,
  // as its next-level button would, and the game buttons are free again as its closing would make them.
  // The board is cleared right after this moment, so the next level is built once that is done.
  Invoke(kNextLevelMethod, 0);
}

void UIManager::EnableCompleteLevelLiveAnim() {
  GameplayManager* board = GameplayManager::Instance.get();
  const int level = GameSettings::CurrentLevel();
  const bool beginner = board ? board->CheckBeginnerPlayer() : (level >= 1 && level <= 10);
  if (beginner) return;
  if (engine::Animator* anim = GainLiveAnim.get()) anim->SetTrigger("Gain");
}

void UIManager::UpdateLivesCount() {
  LivesManager* lives = LivesManager::instance.get();
  const int n = lives ? lives->GetCurrentLiveCount() : GameSettings::MaxLivesCount;
  if (engine::Text* t = StartScreenLivesTxt.get()) t->set_text(std::to_string(n));
  for (size_t i = 0; i < LivesUI.size(); ++i) SetShown(LivesUI[i], int(i) >= n);
  if (engine::Text* t = livesCountTxt.get()) t->set_text(std::to_string(n) + "/" + std::to_string(LivesUI.size()));
}

void UIManager::UpdateLivesTimer(const std::string& timerFormated) {
  if (timerFormated == "Full") {
    SetShown(livesTimerFull, true);
    if (engine::Text* t = LivesTimer.get()) t->set_enabled(false);
    return;
  }
  SetShown(livesTimerFull, false);
  if (engine::Text* t = LivesTimer.get()) {
    t->set_enabled(true);
    t->set_text(timerFormated);
  }
}

void UIManager::PlayLoseLiveParticle() {
  engine::ParticleSystem* particle = LoseLiveParticle.get();
  if (!particle || LivesUI.empty()) return;
  LivesManager* lives = LivesManager::instance.get();
  const int n = lives ? lives->GetCurrentLiveCount() : 0;
  const int i = std::clamp(n, 0, int(LivesUI.size()) - 1);
  GameObject* marker = LivesUI[size_t(i)].get();
  engine::Camera* camera = engine::Camera::main();
  if (!marker || !camera) return;
  // The marker's screen point (its slot's centre, whether the marker shows or not) in the world.
  engine::Vector3 screen = marker->transform()->position();
  if (auto* rt = dynamic_cast<RectTransform*>(marker->transform())) {
    const Vector2 c = rt->GetScreenRect().center();
    screen = {c.x, c.y, 0};
  }
  engine::Vector3 world = camera->ScreenToWorldPoint(screen);
  world.z = 0;
  particle->transform()->set_position(world);
  particle->Play();
}

void UIManager::UpdateGemsUI() {
  const std::string gems = std::to_string(GemsManager::Gems());
  if (engine::Text* t = ingameGemsTxt.get()) t->set_text(gems);
  if (engine::Text* t = menuGemsTxt.get()) t->set_text(gems);
}

void UIManager::UpdateHintMovesArrowsUI(const Move& move) {
  GameplayManager* board = GameplayManager::Instance.get();
  if (!board) return;
  HintsArrowsUIStatus(true);
  if (GameObject* up = hintUp.get()) up->transform()->set_position(board->GetTubeSelectedBallPos(move.fromIndex));
  if (GameObject* down = hintDown.get())
    down->transform()->set_position(board->GetTubeSelectedBallPos(move.toIndex));
  hintFrom_ = move.fromIndex;
  hintTo_ = move.toIndex;
}

void UIManager::UpdateHintsCountUI() {
  if (engine::Text* t = hintsCountTxt.get()) {
    const int hints = GameSettings::CurrentHintsCount();
    t->set_text(std::to_string(hints));
    t->color = hints > 0 ? kWhite : kRed;
  }
}

bool UIManager::IsHintActive() const {
  return Shown(hintUp) && Shown(hintDown);
}

void UIManager::DisableInGameTut() {
  SetShownOf(TutorialHelperTxt, false);
  SetShownOf(TutorialHelperImage, false);
  helperKey_.clear();
  SetShown(tutorialLine_, false);
}

void UIManager::OnHelperTutActive(bool shouldSelectBall, std::shared_ptr<const engine::Sprite> ballSprite) {
  SetShown(tutorialLine_, true);
  SetShownOf(TutorialHelperTxt, true);
  SetShownOf(TutorialHelperImage, true);
  helperKey_ = shouldSelectBall ? TutBallSelected : TutBallMove;
  if (engine::Text* t = TutorialHelperTxt.get()) {
    t->set_text(Tr(helperKey_));
    if (auto* rt = t->rectTransform()) {
      rt->set_anchoredPosition(kHelperTextBeside);
      rt->set_sizeDelta({760, 96});
    }
  }
  if (ballSprite)
    if (engine::Image* image = TutorialHelperImage.get()) image->sprite = std::move(ballSprite);
}

void UIManager::OnHelperHintTutActive() {
  SetShown(tutorialLine_, true);
  SetShownOf(TutorialHelperTxt, true);
  SetShownOf(TutorialHelperImage, false);
  helperKey_.clear();
  if (engine::Text* t = TutorialHelperTxt.get()) {
    t->set_text(TutHint);
    // No ball beside it: the line is centred on the panel.
    if (auto* rt = t->rectTransform()) {
      rt->set_anchoredPosition({0, 0});
      rt->set_sizeDelta({880, 96});
    }
  }
}

engine::Transform* UIManager::GetHintObject() const {
  GameObject* b = hintButton.get();
  return b ? b->transform() : nullptr;
}

void UIManager::UpdateCurrentLvlMoves(const std::string& moves) {
  if (engine::Text* t = currentLvlMovesTxt.get()) t->set_text(moves);
}

void UIManager::LoseStar(const std::array<bool, 3>& stars, int starIndex) {
  if (loseStarHook) loseStarHook(stars, starIndex);
}

// ------------------------------------------------------------------------------------------------------
// Popups

void UIManager::OnEnableLivesPopup() {
  InputStatus(false);
  SetShown(GetMoreLivePopup, true);
}

void UIManager::OnCloseLivesPopup() {
  // Closing a popup that is not shown (a button that closes one on its way) leaves the input alone.
  const bool shown = Shown(GetMoreLivePopup);
  SetShown(GetMoreLivePopup, false);
  if (shown) InputStatus(true);
}

void UIManager::OnClickGetMoreLivesPopup() {
  OnCloseLivesPopup();
  RequestRewardVideo(RewardType::restart);
}

void UIManager::OnOpenExtraTubePopup() {
  InputStatus(false);
  SetShown(extraTubePopup, true);
}

void UIManager::OnCloseExtraTubePopup() {
  const bool shown = Shown(extraTubePopup);
  SetShown(extraTubePopup, false);
  if (shown) InputStatus(true);
}

void UIManager::OnClickAddTube() {
  OnCloseExtraTubePopup();
  PlayClick();
  RequestRewardVideo(RewardType::extratube);
}

void UIManager::OnOpenBacktoMenuPopup() {
  GameplayManager* board = GameplayManager::Instance.get();
  // From the win to the closing of the win screen the level is over: nothing to leave or restart.
  if (inGameButtonsDisabled || (board && board->levelCompleted)) return;
  if (!board || !board->IsPlayedFirstMove || board->CheckBeginnerPlayer()) {
    OnBackToStartScreen();
    return;
  }
  SetShown(backToMenuPopup, true);
  InputStatus(false);
}

void UIManager::OnCloseBacktoMenuPopup() {
  const bool shown = Shown(backToMenuPopup);
  SetShown(backToMenuPopup, false);
  if (shown) InputStatus(true);
}

void UIManager::OnOpenRestartPopup() {
  GameplayManager* board = GameplayManager::Instance.get();
  if (inGameButtonsDisabled || (board && board->levelCompleted)) return;
  if (!board || !board->IsPlayedFirstMove) return;
  if (board->CheckBeginnerPlayer()) {
    GameRestartAction();
    return;
  }
  SetShown(restartPopup, true);
  InputStatus(false);
}

void UIManager::OnCloseRestartPopup() {
  const bool shown = Shown(restartPopup);
  SetShown(restartPopup, false);
  if (shown) InputStatus(true);
}

void UIManager::OnOpenUndoPopup() {
  GameplayManager* board = GameplayManager::Instance.get();
  if (!board || !board->CanDoAnyAction() || !board->IfDoingAnyMovement()) return;
  SetShown(undoPopup, true);
  InputStatus(false);
}

void UIManager::OnCloseUndoPopup() {
  const bool shown = Shown(undoPopup);
  SetShown(undoPopup, false);
  if (shown) InputStatus(true);
}

void UIManager::OnClickGetMoreUndo() {
  OnCloseUndoPopup();
  RequestRewardVideo(RewardType::undo);
}

void UIManager::FillHintsPopup() {
  if (engine::Text* t = hintsPopupSecondTxt_.get()) {
    t->set_text(hintsPopupSecondLine);
    t->gameObject()->SetActive(!hintsPopupSecondLine.empty());
  }
  const bool offer = hintsPopupUndoCount > 0 && bool(hintsPopupUndoAction);
  SetShown(hintsPopupUndoButton_, offer);
  if (engine::Text* t = hintsPopupUndoCaption_.get())
    t->set_text(offer ? Tr("HintsUndoBack", {std::to_string(hintsPopupUndoCount)}) : std::string());
  // Alone, the OK button takes the middle; beside the offer it moves right.
  if (GameObject* popup = hintsPopup.get())
    if (engine::Transform* ok = popup->transform()->Find("HintsPopupFrame/HintsPopupOk"))
      if (auto* rt = dynamic_cast<RectTransform*>(ok)) rt->set_anchoredPosition({offer ? 220.0f : 0.0f, -270});
}

void UIManager::OnOpenHintsPopup() {
  FillHintsPopup();
  SetShown(hintsPopup, true);
  InputStatus(false);
}

void UIManager::OnCloseHintsPopup() {
  const bool shown = Shown(hintsPopup);
  SetShown(hintsPopup, false);
  if (shown) InputStatus(true);
}

void UIManager::OnOpenExtraHintsPopup() {
  SetShown(extraHintsPopup, true);
  InputStatus(false);
}

void UIManager::OnCloseExtraHintsPopup() {
  const bool shown = Shown(extraHintsPopup);
  SetShown(extraHintsPopup, false);
  if (shown) InputStatus(true);
}

void UIManager::OnClickGetMoreHintsPopup() {
  OnCloseExtraHintsPopup();
  RequestRewardVideo(RewardType::hints);
}

void UIManager::OnOpenNoInternet() {
  SetShown(NoInternetPopup, true);
  InputStatus(false);
}

void UIManager::OnCloseNoInternet() {
  const bool shown = Shown(NoInternetPopup);
  SetShown(NoInternetPopup, false);
  if (shown) InputStatus(true);
}

void UIManager::OnOpenRatePopup() {
  GameObject* popup = ratePopup.get();
  if (!popup) return;
  if (RateUs* rate = popup->GetComponent<RateUs>()) {
    rate->Open();
  } else {
    popup->SetActive(true);
  }
}

// ------------------------------------------------------------------------------------------------------
// Undo, rewards, cheat

void UIManager::UndoBehaviour() {
  OnCloseUndoPopup();
  HintsArrowsUIStatus(false);
  GameplayManager* board = GameplayManager::Instance.get();
  if (inGameButtonsDisabled || !board || !board->CanDoUndo() || !board->CanDoAnyAction() ||
      !board->IfDoingAnyMovement()) {
    UpdateUndoAnim();
    return;
  }
  if (UndoActionCount <= 0) {
    OnOpenUndoPopup();
  } else {
    board->UndoBehaviour();
    PlayClick();
    if (!board->CheckBeginnerPlayer()) --UndoActionCount;
  }
  UpdateUndoAnim();
}

void UIManager::UpdateUndoAnim() {
  if (engine::Text* t = UndoCountTxt.get()) {
    t->set_text(std::to_string(UndoActionCount));
    t->color = UndoActionCount == 0 ? kRed : kWhite;
  }
}

void UIManager::RequestRewardVideo(RewardType rewardType) {
  MaxManager* ads = MaxManager::instance.get();
  if (!ads || !ads->IsRewardedReady()) {
    OnOpenNoInternet();
    return;
  }
  Ref<UIManager> self(this);
  MaxManager::ShowRewardVideo(rewardType, [self] {
    if (UIManager* ui = self.get()) ui->GetVideoReward();
  });
}

void UIManager::GetVideoReward() {
  MaxManager* ads = MaxManager::instance.get();
  if (!ads) return;
  const RewardType reward = ads->lastReward;
  GameplayManager* board = GameplayManager::Instance.get();
  switch (reward) {
    case RewardType::restart:
      GetOneMoreLive();
      // From the menus (the start screen's play button, a level of the map) the life is all there is
      // to give: no level is in play to restart.
      if (ScreenShown() == "game") GameRestartAction();
      break;
    case RewardType::undo:
      UndoActionCount = GameSettings::MaxUndoActionCount;
      UpdateUndoAnim();
      break;
    case RewardType::extratube:
      // One extra tube a board, and only on a board in play: a second tap that left the level (or
      // opened the offer again) while the video was coming must not add a tube to nothing, or two.
      if (board && ScreenShown() == "game" && !board->levelCompleted && !board->stacks.empty() &&
          board->stacks.size() == board->CurrentLevel.stackBalls.size()) {
        board->AddEmptyTubeToLevel();
        GameSettings::DidAddExtraTube(true);
        if (board->lastAddedTubeLevel == -1) board->lastAddedTubeLevel = GameSettings::CurrentLevel();
      } else {
        engine::Debug::Log("UIManager: no extra tube added: no level in play, or it has its extra tube already");
      }
      break;
    case RewardType::hints:
      GameSettings::CurrentHintsCount(GameSettings::MaxHintsCount);
      UpdateHintsCountUI();
      break;
  }
  if (GameSettings::PathTitle() == "Challenge") LogRewardedAnalytics(reward);
}

void UIManager::LogRewardedAnalytics(RewardType rewardType) {
  PlatformServices* services = PlatformServices::Current();
  if (!services) return;
  std::string path = GameSettings::PathTitle();
  std::transform(path.begin(), path.end(), path.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  const int level = GameSettings::CurrentLevel();
  const std::string name =
      "c_" + path + "_" + RewardTypeName(rewardType) + "_level" + std::to_string(level);
  services->appServices().LogEvent(name, {{"level", level}});
}

void UIManager::GetOneMoreLive() {
  if (LivesManager* lives = LivesManager::instance.get()) lives->OnGainLive();
  UndoActionCount = GameSettings::MaxUndoActionCount;
  UpdateUndoAnim();
  UpdateLivesCount();
}

void UIManager::ResetLivesCount() {
  GameSettings::TimeToGetMaxLives(GameSettings::TimeToGetMaxLives() - 3000);
  UndoActionCount = GameSettings::MaxUndoActionCount;
  UpdateUndoAnim();
  if (LivesManager* lives = LivesManager::instance.get()) lives->UpdateLivesUI();
}

void UIManager::Cheat(const std::string& value) {
  chaetInput += value;
  if (chaetInput.size() > kCheatLength) chaetInput = chaetInput.substr(chaetInput.size() - kCheatLength);
  if (chaetInput == password) ResetLivesCount();
  engine::Debug::Log(chaetInput);
}

// ------------------------------------------------------------------------------------------------------
// Script commands

const std::vector<std::string>& UIManager::PopupNames() {
  static const std::vector<std::string> names = {"lives", "extratube", "backtomenu", "restart", "undo",
                                                 "hints",  "extrahints", "novideo",   "rate"};
  return names;
}

void UIManager::RegisterScriptCommands() {
  engine::ScriptCommands::Register(
      "popup",
      {"popup lives|extratube|backtomenu|restart|undo|hints|extrahints|novideo|rate|close  (opens a popup of "
       "the game screen as its moment would, or closes them all)",
       1, 1,
       [](const std::vector<std::string>& args) -> std::optional<std::string> {
         const auto& names = PopupNames();
         if (args[0] != "close" && std::find(names.begin(), names.end(), args[0]) == names.end())
           return "popup: one of lives, extratube, backtomenu, restart, undo, hints, extrahints, novideo, rate, "
                  "close; got '" +
                  args[0] + "'";
         return std::nullopt;
       },
       [](const std::vector<std::string>& args, engine::ScriptContext&) {
         UIManager* ui = Instance.get();
         if (!ui) {
           engine::Debug::LogWarning("popup: there is no game screen in this run");
           return;
         }
         const std::string& what = args[0];
         // The confirmations open as shown, whether or not a move has been made.
         if (what == "lives") ui->OnEnableLivesPopup();
         if (what == "extratube") ui->OnOpenExtraTubePopup();
         if (what == "backtomenu") SetShown(ui->backToMenuPopup, true), ui->InputStatus(false);
         if (what == "restart") SetShown(ui->restartPopup, true), ui->InputStatus(false);
         if (what == "undo") SetShown(ui->undoPopup, true), ui->InputStatus(false);
         if (what == "hints") ui->OnOpenHintsPopup();
         if (what == "extrahints") ui->OnOpenExtraHintsPopup();
         if (what == "novideo") ui->OnOpenNoInternet();
         if (what == "rate") ui->OnOpenRatePopup();
         if (what == "close") {
           ui->OnCloseLivesPopup();
           ui->OnCloseExtraTubePopup();
           ui->OnCloseBacktoMenuPopup();
           ui->OnCloseRestartPopup();
           ui->OnCloseUndoPopup();
           ui->OnCloseHintsPopup();
           ui->OnCloseExtraHintsPopup();
           ui->OnCloseNoInternet();
           if (GameObject* rate = ui->ratePopup.get())
             if (RateUs* r = rate->GetComponent<RateUs>()) r->Close();
         }
       }});
}

// ------------------------------------------------------------------------------------------------------
// What is shown, for the dump

std::string UIManager::ScreenShown() const {
  if (Shown(LevelsPageContainer)) return "levels";
  if (Shown(StartScreen)) return "start";
  if (Shown(WinScreen)) return "win";
  return "game";
}

json UIManager::DumpState() const {
  json out;
  out["shown"] = ScreenShown();
  json popups = json::array();
  const std::pair<const char*, const Ref<GameObject>*> all[] = {
      {"GetMoreLivePopup", &GetMoreLivePopup}, {"extraTubePopup", &extraTubePopup},
      {"backToMenuPopup", &backToMenuPopup},   {"restartPopup", &restartPopup},
      {"undoPopup", &undoPopup},               {"hintsPopup", &hintsPopup},
      {"extraHintsPopup", &extraHintsPopup},   {"NoInternetPopup", &NoInternetPopup},
      {"ratePopup", &ratePopup}};
  for (const auto& [name, popup] : all)
    if (Shown(*popup)) popups.push_back(name);
  out["popups"] = popups;

  auto text = [](const Ref<engine::Text>& t) -> json {
    if (!t) return nullptr;
    return t->GetParsedText();
  };
  json hud;
  hud["shown"] = Shown(hud_);
  hud["level"] = text(CurrentLevelTxt);
  hud["moves"] = text(currentLvlMovesTxt);
  hud["movesMarkup"] = currentLvlMovesTxt ? json(currentLvlMovesTxt->text()) : json(nullptr);
  hud["gems"] = text(ingameGemsTxt);
  hud["menuGems"] = text(menuGemsTxt);
  hud["startLives"] = text(StartScreenLivesTxt);
  hud["lives"] = text(livesCountTxt);
  json markers = json::array();
  for (const auto& m : LivesUI) markers.push_back(Shown(m));
  hud["emptyLifeMarkers"] = markers;
  hud["livesTimer"] = LivesTimer && LivesTimer->enabled() ? text(LivesTimer) : json(nullptr);
  hud["livesFull"] = Shown(livesTimerFull);
  hud["undo"] = text(UndoCountTxt);
  hud["undoColor"] = UndoCountTxt ? ColorJson(UndoCountTxt->color) : json(nullptr);
  hud["hints"] = text(hintsCountTxt);
  hud["hintsColor"] = hintsCountTxt ? ColorJson(hintsCountTxt->color) : json(nullptr);
  hud["hintButton"] = Shown(hintButton);
  hud["playLevel"] = text(playLevelTxt_);
  hud["paused"] = engine::Time::timeScale == 0;
  out["hud"] = hud;

  json buttons = json::array();
  for (const auto& b : buttons_) {
    if (!b) continue;
    json entry{{"name", b->name()},
               {"active", b->gameObject()->activeInHierarchy()},
               {"interactable", b->IsInteractable()}};
    if (auto* rt = dynamic_cast<RectTransform*>(b->transform())) {
      const engine::Rect r = rt->GetScreenRect();
      entry["rect"] = {r.x, r.y, r.width, r.height};
    }
    buttons.push_back(entry);
  }
  out["buttons"] = buttons;
  out["hintArrows"] = {{"shown", IsHintActive()}, {"from", hintFrom_}, {"to", hintTo_}};
  out["tutorialHelper"] = {{"shown", TutorialHelperTxt && TutorialHelperTxt->gameObject()->activeInHierarchy()},
                           {"text", text(TutorialHelperTxt)},
                           {"image", TutorialHelperImage && TutorialHelperImage->gameObject()->activeSelf()}};
  // The tutorial behind the helper line: the step of a level script and the tube it takes taps on.
  if (const TutorialManager* tutorial = TutorialManager::instance.get())
    out["tutorial"] = {{"running", tutorial->IsLevelTutRunning()},
                       {"step", tutorial->IsLevelTutRunning() ? json(tutorial->stepIndex) : json(nullptr)},
                       {"expectedTube", tutorial->ExpectedTube()},
                       {"hintTutorial", tutorial->IsHintTutShowing()}};
  else
    out["tutorial"] = nullptr;
  out["hintsPopupSecondLine"] = hintsPopupSecondLine;
  out["hintsPopupUndoCount"] = hintsPopupUndoCount;
  out["inGameButtonsDisabled"] = inGameButtonsDisabled;
  out["UndoActionCount"] = UndoActionCount;
  out["chaetInputLength"] = chaetInput.size();
  out["language"] = localizationTable.LocaleCode();
  out["cameraSize"] = engine::Camera::main() ? json(engine::Camera::main()->orthographicSize()) : json(nullptr);
  out["winScreenSet"] = bool(WinScreen);
  out["shopSet"] = bool(shop);
  return out;
}

void UIManager::DumpSummary(json& out) const {
  out["shown"] = ScreenShown();
  out["UndoActionCount"] = UndoActionCount;
  out["inGameButtonsDisabled"] = inGameButtonsDisabled;
}
