/*
 * Builds the win screen's whole object tree in code and runs it while it is open. Build creates
 * the parts in drawing order, keeps references to those it touches later and leaves the tree
 * inactive. Activating it runs OnEnable, which empties the backdrop, refreshes the texts and
 * reports the win; FixedUpdate then fills the backdrop until loaded is set. Button presses and
 * closing leave only as events. Title and report both take the level won as CurrentLevel minus
 * one, so the screen must open after the win has advanced that counter.
 */
#include "ui/WinScreenStart.h"

#include <chrono>
#include <climits>
#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>

#include "board/GameplayManager.h"
#include "engine/AnimationClip.h"
#include "engine/Animator.h"
#include "engine/Clock.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Localization.h"
#include "engine/Sprites.h"
#include "engine/Templates.h"
#include "engine/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "platform/PlatformServices.h"
#include "progress/GameSettings.h"
#include "progress/SoundManager.h"
#include "services/ServicesUi.h"
#include "ui/StarsBehaviour.h"
#include "ui/WinScreenBehaviour.h"
#include "ui/WinScreenGoal.h"

using engine::Color;
using engine::GameObject;
using engine::RectTransform;
using engine::Vector2;

namespace {

// The layout, in units of the 1080 x 1920 reference canvas, from its centre.
constexpr float kStarY = 560;    // the big star, its glow, shine and twinkles
constexpr float kRibbonY = 300;  // the title ribbon
// The card spans y 160 down to -460: 40 below the ribbon's lower edge (300 - 100 = 200) and 110
// above the buttons' top (-650 + 80 = -570). Moving one of these centres or heights changes both
// gaps.
constexpr float kCardY = -150;   // the card of goal rows
constexpr Vector2 kCardSize{960, 620};
// Rows are 170 high, so a spacing of 195 leaves 25 between them and, with the outer centres at
// +195 and -195, 30 to the card's top and bottom edges (310 - 195 - 85).
constexpr float kRowSpacing = 195;
constexpr Vector2 kRowSize{880, 170};
constexpr float kButtonsY = -650;
constexpr Vector2 kButtonSize{420, 160};

// The backdrop: the calm indigo of the art's dark panels, dimming the game behind it.
Color Backdrop() {
  return Color::FromBytes(0x0E, 0x12, 0x36, 0xE6);
}
Color Gold() {
  return Color::FromBytes(0xFF, 0xC2, 0x1A);
}

// Takes the picture out of tap handling, so decoration lying over a button cannot swallow its
// press. The panels made with ArtImage directly switch raycastTarget off themselves.
engine::Image* Picture(RectTransform* rt, const std::string& sprite, Color fallback = Color::clear()) {
  engine::Image* image = services_ui::ArtImage(rt, sprite, false, fallback);
  image->raycastTarget = false;
  return image;
}

// The frame's gentle beat once its star has burst in.
std::shared_ptr<const engine::AnimationClip> PulseClip() {
  // The last key sits at the clip's full length and equals the first, so a repeat starts without a
  // jump. Both axes share one curve, which keeps the frame's proportions.
  auto clip = std::make_shared<engine::AnimationClip>("Pulse", 1.4f, true);
  const engine::AnimationCurve beat({{0, 1}, {0.7f, 1.07f}, {1.4f, 1}});
  clip->AddTrack("", engine::AnimatedProperty::LocalScaleX, beat);
  clip->AddTrack("", engine::AnimatedProperty::LocalScaleY, beat);
  return clip;
}

// Builds one row and links it to the one above. The vertical place comes from 1 - goal: goal 0
// sits at +195, goal 1 at 0 and goal 2 at -195. The caller passes each result back in as
// `previous`, which forms the reveal chain.
WinScreenGoal* BuildRow(int goal, RectTransform* card, engine::Transform* front, WinScreenGoal* previous) {
  RectTransform* row = services_ui::Rect(WinScreenStart::kGoalNamePrefix + std::to_string(goal), card,
                                         {0, kRowSpacing * float(1 - goal)}, kRowSize);
  services_ui::ArtImage(row, "panel_pill", true, Color::FromBytes(0x07, 0x0A, 0x24, 0x8C))->raycastTarget =
      false;

  auto* g = row->gameObject()->AddComponent<WinScreenGoal>();
  g->goalIndex = goal;
  // Null for goal 0, which makes that row the start of the chain.
  g->waitForGoal = previous;
  g->frontPosition = front;
  g->emptySprite = engine::Sprites::Find("check_empty");
  g->doneSprite = engine::Sprites::Find("check_done");
  g->starSprite = engine::Sprites::Find("star_filled");
  g->emptyStarSprite = engine::Sprites::Find("star_empty");
  g->frameSprite = engine::Sprites::Find("star_frame");
  g->emptyFrameSprite = engine::Sprites::Find("star_frame_empty");

  // Across the row's 880 units the check covers x -421 to -309, the sentence -270 to 220 and the
  // star frame 270 to 420. A wider text box would run under the frame.
  g->doneImage = Picture(services_ui::Rect("Check", row, {-365, 0}, {112, 112}), "check_empty");
  g->text = services_ui::FittedLabel(services_ui::Rect("Text", row, {-25, 0}, {490, 140}), "", 50,
                                     Color::white(), true, engine::TextAnchor::MiddleLeft);
  // Created before the frame so that it is drawn behind it. At 240 units it is larger than the row
  // is high (170) and spills over the edges.
  RectTransform* glow = services_ui::Rect("StarGlow", row, {345, 0}, {240, 240});
  Picture(glow, "star_glow");
  g->starGlowMask = glow->gameObject();
  RectTransform* frame = services_ui::Rect("StarFrame", row, {345, 0}, {150, 150});
  g->starFrameImage = Picture(frame, "star_frame_empty");
  auto* pulse = frame->gameObject()->AddComponent<engine::Animator>();
  pulse->AddState("Pulse", PulseClip());
  // Off from the start, so the frame stays still until its star is in.
  pulse->set_enabled(false);
  // A child of the frame, so the frame's pulse scales the star along with it.
  g->starImage = Picture(services_ui::Rect("Star", frame, {0, 0}, {110, 110}), "star_empty");
  return g;
}

void BuildTwinkle(RectTransform* parent, int i, Vector2 at, float size, float flashSpeed) {
  RectTransform* rt = services_ui::Rect("WinTwinkle" + std::to_string(i), parent, at, {size, size});
  engine::Image* image = Picture(rt, "particle_sparkle", Color(1, 0.95f, 0.7f, 1));
  // The colour handed to Picture is only the fallback argument; the tint is set here.
  image->color = Color(1, 0.95f, 0.75f, 1);
  auto* twinkle = rt->gameObject()->AddComponent<StarsBehaviour>();
  twinkle->FlashSpeed = flashSpeed;
  twinkle->RotationAmount = 45;
}

// Gives null when the button, its "Label" child or the Text on that child is absent, and
// RefreshTexts then skips that caption.
engine::Text* CaptionOf(const engine::Button* button) {
  if (!button) return nullptr;
  engine::Transform* label = button->transform()->Find("Label");
  return label ? label->gameObject()->GetComponent<engine::Text>() : nullptr;
}

}  // namespace

WinScreenStart* WinScreenStart::Build(engine::Transform* parent) {
  engine::ConstructionScope scope;  // Awake and OnEnable once every field below is set
  RectTransform* root = services_ui::DialogRoot(kTemplateName, parent, kSortingOrder);
  auto* screen = root->gameObject()->AddComponent<WinScreenStart>();
  // The backdrop sweeps down from the top; it takes every tap, so nothing under the screen is pressed.
  auto* backdrop = root->gameObject()->AddComponent<engine::Image>();
  backdrop->color = Backdrop();
  // Filling from the top edge lets FixedUpdate draw the sweep by raising fillAmount alone, without
  // moving or resizing the image.
  backdrop->type = engine::Image::Type::Filled;
  backdrop->fillMethod = engine::Image::FillMethod::Vertical;
  backdrop->fillOrigin = engine::Image::Top;
  screen->image = backdrop;

  // The big star of a level complete, in its glow, with the shine turning behind and twinkles about.
  RectTransform* shine = services_ui::Rect("WinShine", root, {0, kStarY}, {780, 780});
  engine::Image* rays = Picture(shine, "shine_rays");
  rays->color = Color(1, 0.9f, 0.5f, 0.6f);
  shine->gameObject()->AddComponent<WinScreenBehaviour>()->RotationSpeed = 12;
  Picture(services_ui::Rect("WinStarGlow", root, {0, kStarY}, {520, 520}), "star_glow");
  Picture(services_ui::Rect("WinBigStar", root, {0, kStarY + 10}, {300, 300}), "star_big_filled", Gold());
  BuildTwinkle(root, 0, {-250, kStarY + 150}, 110, 1.4f);
  BuildTwinkle(root, 1, {245, kStarY + 90}, 84, 1.9f);
  BuildTwinkle(root, 2, {-205, kStarY - 140}, 70, 1.1f);

  RectTransform* ribbon = services_ui::Rect("WinRibbon", root, {0, kRibbonY}, {900, 200});
  services_ui::ArtImage(ribbon, "ribbon_red", true, services_ui::Red().outline)->raycastTarget = false;
  // The ribbon's label box: 150 units in from each tail, 80 above its lower edge, 44 below its top.
  screen->title = services_ui::OutlinedLabel(kTitleName, ribbon, {0, 18}, {900 - 300, 76}, "", 64,
                                             Color::white(), services_ui::Red().outline);

  RectTransform* card = services_ui::Rect("WinGoals", root, {0, kCardY}, kCardSize);
  services_ui::ArtImage(card, "panel_dark", true, Color::FromBytes(0x1C, 0x21, 0x60))->raycastTarget = false;

  // Both buttons hang under one holder, so the last goal row can reveal the pair by activating a
  // single object.
  RectTransform* buttons = services_ui::Rect(kButtonsName, root, {0, kButtonsY}, {1000, 180});
  screen->playAgainButton = services_ui::ArtButton(kPlayAgainButtonName, buttons, {-235, 0}, kButtonSize, "",
                                                   services_ui::Blue(), 56);
  screen->nextLevelButton = services_ui::ArtButton(kNextLevelButtonName, buttons, {235, 0}, kButtonSize, "",
                                                   services_ui::Green(), 60);
  // Bound to the screen itself, so a copy of the tree raises its own events.
  screen->nextLevelButton->onClick.AddListener(screen, &WinScreenStart::OnNextLevelButton);
  screen->playAgainButton->onClick.AddListener(screen, &WinScreenStart::OnPlayAgainButton);

  // Drawn last: the check and the star of a row burst in from here, over everything else.
  GameObject* front = GameObject::CreateWith<RectTransform>(kFrontName, root);
  static_cast<RectTransform*>(front->transform())->StretchToParent();

  // The rows need `front` to exist already, so this loop comes after it. When the loop ends
  // `previous` is the row of goal 2, the end of the chain, and that is the row given the buttons
  // to reveal. The bound of 3 must match the size of the goals array.
  WinScreenGoal* previous = nullptr;
  for (int goal = 0; goal < 3; ++goal) {
    previous = BuildRow(goal, card, front->transform(), previous);
    screen->goals[size_t(goal)] = previous;
  }
  // The buttons come once the last row has had its say.
  previous->enableWhenFinish.emplace_back(buttons->gameObject());

  screen->RefreshTexts();
  // Deactivated while the construction scope is still open, so building the screen plays no win
  // sound and reports no level. Those wait until the object is activated.
  root->gameObject()->SetActive(false);
  return screen;
}

void WinScreenStart::RegisterTemplate() {
  engine::Templates::Register(kTemplateName,
                              [](engine::Transform* parent) { return Build(parent)->gameObject(); });
}

// Runs on each opening, so it undoes what the last one left: the fill returns to 0 and loaded to
// false, or FixedUpdate would return at once and the backdrop would not sweep again. The texts are
// renewed because the level has moved on since they were written.
void WinScreenStart::OnEnable() {
  if (!image) image = GetComponent<engine::Image>();
  if (engine::Image* backdrop = image.get()) backdrop->set_fillAmount(0);
  loaded = false;
  RefreshTexts();
  if (SoundManager* sound = SoundManager::Instance()) sound->PlaySoundEffect(SoundEffectName::Win);
  SendLevelComplete();
  // May raise rateDue while the object is still being activated, so a listener has to be attached
  // before the screen is shown.
  CheckRateGamePopup();
}

void WinScreenStart::FixedUpdate() {
  if (loaded) return;
  engine::Image* backdrop = image.get();
  // With no image there is nothing to sweep; marking the screen loaded keeps it from waiting for a
  // fill that cannot come.
  if (!backdrop) {
    loaded = true;
    return;
  }
  // With a fixed step of 0.02 s and timeToFill 0.35 each call adds about 0.057, so the 18th call
  // completes the fill. A timeToFill of zero or less gives a step of 1, which avoids the division
  // and fills in one call.
  const float step = timeToFill > 0 ? engine::Time::fixedDeltaTime / timeToFill : 1.0f;
  backdrop->set_fillAmount(backdrop->fillAmount() + step);
  if (backdrop->fillAmount() >= 1) loaded = true;
}

// Raised however the object gets hidden, so listeners need not track which button or code closed
// the screen.
void WinScreenStart::OnDisable() {
  closed.Invoke();
}

void WinScreenStart::CheckRateGamePopup() {
  if (const GameplayManager* board = GameplayManager::Instance.get(); board && board->CheckShowingRateUs())
    rateDue.Invoke();
}

void WinScreenStart::SendLevelComplete() {
  const GameplayManager* board = GameplayManager::Instance.get();
  PlatformServices* services = PlatformServices::Current();
  // Replays of earlier levels are not reported: isPlayedMaxLevel must be set. Without a board or
  // platform services the report is skipped silently.
  if (!board || !board->isPlayedMaxLevel || !services) return;
  // The win has already moved the current level on to the next one.
  const int level = GameSettings::CurrentLevel() - 1;
  const std::chrono::duration<double> played = engine::Clock::Now() - board->timeLevelStarted;
  const nlohmann::json values = {{"moves", board->MovingSteps},
                                 {"total-tries", GameSettings::LastLevelTotalAttemptsCache},
                                 {"playTime", PlayTimeSeconds(float(played.count()))}};
  services->productAnalytics().LevelComplete(LevelCompleteEventName(level), level, values);
}

int WinScreenStart::PlayTimeSeconds(float seconds) {
  // Written as a negated comparison so that NaN, for which every comparison is false, also gives
  // 0.
  if (!(seconds > 0)) return 0;
  // float(INT_MAX) rounds up to 2147483648, so a float that passes this test is at most 2147483520
  // and the cast to int below stays in range.
  if (seconds >= float(INT_MAX)) return INT_MAX;
  const float whole = std::floor(seconds);
  const float rest = seconds - whole;
  int n = int(whole);
  // For 7.5 the whole part is 7, the rest exactly 0.5 and 7 is odd, so the result is 8; 8.5 stays
  // 8. Floats from 2^23 upwards have no fraction, so the increment cannot overflow.
  if (rest > 0.5f || (rest == 0.5f && n % 2 != 0)) ++n;
  return n;
}

std::string WinScreenStart::LevelCompleteEventName(int level) {
  return "level " + std::to_string(level) + " pass";
}

void WinScreenStart::RefreshTexts() {
  const engine::StringTable map = engine::Localization::GetTable("Map");
  // With CurrentLevel at 13 the title receives "12". The number written during Build is
  // provisional, since OnEnable writes it again.
  if (engine::Text* t = title.get())
    t->set_text(map.GetLocalizedString("WinTitle", {std::to_string(GameSettings::CurrentLevel() - 1)}));
  if (engine::Text* caption = CaptionOf(nextLevelButton.get()))
    caption->set_text(map.GetLocalizedString("WinNext"));
  if (engine::Text* caption = CaptionOf(playAgainButton.get()))
    caption->set_text(map.GetLocalizedString("WinPlayAgain"));
}

bool WinScreenStart::isOpen() const {
  // Also false while the object itself is active but a parent is hidden.
  return gameObject() && gameObject()->activeInHierarchy();
}

// Points a cloned screen at its own parts instead of those of the tree it was copied from. Each
// Ref field of the class is listed here; a new one has to be added too, or the copy would go on
// driving the source's object.
void WinScreenStart::RemapReferences(const engine::CloneMap& map) {
  image.Remap(map);
  title.Remap(map);
  for (auto& goal : goals) goal.Remap(map);
  nextLevelButton.Remap(map);
  playAgainButton.Remap(map);
}

void WinScreenStart::DumpSummary(nlohmann::json& out) const {
  out["open"] = isOpen();
  out["loaded"] = loaded;
  // "fill" and "title" are left out when their part is missing, while "buttonsShown" is then
  // simply false.
  if (const engine::Image* backdrop = image.get()) out["fill"] = backdrop->fillAmount();
  if (const engine::Text* t = title.get()) out["title"] = t->text();
  const engine::Button* next = nextLevelButton.get();
  out["buttonsShown"] = next && next->gameObject()->activeInHierarchy();
}
