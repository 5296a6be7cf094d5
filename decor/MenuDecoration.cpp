/*
 * Builds the start screen's decoration as one tree of objects and passes the screens' containers
 * to the parts that follow them. Build makes the root, then one helper for each layer hangs its
 * holder below it, from the background up to the tube. The helpers only create objects and fill in
 * fields; the components' own Awake and update methods do the moving. Holders with a scale let a
 * layer work in its own units, while the rest use canvas units of a 1080 x 1920 screen. Containers
 * set later reach the particles and bubbles through HandOnContainers.
 */
#include "decor/MenuDecoration.h"

#include <nlohmann/json.hpp>

#include "decor/BackGroundMovement.h"
#include "decor/Bubble.h"
#include "decor/FlickringSize.h"
#include "decor/FlickringText.h"
#include "decor/MainMenuTubeAnimation.h"
#include "decor/MenuParticle.h"
#include "decor/RandomGram.h"
#include "decor/UiHoverAnimation.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Sprites.h"
#include "engine/Templates.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

using engine::Color;
using engine::GameObject;
using engine::RectTransform;
using engine::Vector2;

namespace {

constexpr int kSortingOrder = 12;  // the start screen's, when the decoration has a canvas of its own
// The same height as the reference resolution in Build. The grams' unit follows from it: 1920 / 14
// is about 137 canvas units.
constexpr float kScreenHeight = 1920;
// The drifting pictures' view is 14 units tall (and 8 of its units wide), as a phone's camera shows.
constexpr float kGramUnit = kScreenHeight / 14;
// The tube is drawn in its own units: 1 unit is a ball's slot.
constexpr float kTubeUnit = 104;
// Also sets the tube's height, 4 slots and half a unit more.
constexpr int kTubeBalls = 4;
// Endings of the "ball_set1_" sprite names. The first kTubeBalls of them are the balls' starting
// colours, from the top down, and the whole list goes to the animation, which needs at least 5
// sprites.
const char* const kBallColours[] = {"green",     "blue",  "yellow",      "magenta", "orange", "lightblue",
                                    "lightpink", "white", "lightyellow", "gray",    "black"};

// Both anchors sit at the parent's centre, so `position` counts from there and `size` doesn't
// change with the parent.
RectTransform* Rect(const std::string& name, engine::Transform* parent, Vector2 position, Vector2 size,
                    Vector2 pivot = {0.5f, 0.5f}) {
  // CreateWith gives the object a RectTransform as its transform; the cast on the next line relies
  // on that.
  GameObject* go = GameObject::CreateWith<RectTransform>(name, parent);
  auto* rt = static_cast<RectTransform*>(go->transform());
  rt->SetLayout({0.5f, 0.5f}, {0.5f, 0.5f}, pivot, position, size);
  return rt;
}

// For holders that must fill the parent whatever its size, unlike Rect's fixed ones.
RectTransform* Stretched(const std::string& name, engine::Transform* parent) {
  GameObject* go = GameObject::CreateWith<RectTransform>(name, parent);
  auto* rt = static_cast<RectTransform*>(go->transform());
  rt->StretchToParent();
  return rt;
}

// A picture that lets the pointer through to the screen's widgets.
engine::Image* Picture(RectTransform* rt, const std::string& sprite, Color color = Color::white()) {
  auto* image = rt->gameObject()->AddComponent<engine::Image>();
  image->sprite = engine::Sprites::Find(sprite);
  image->color = color;
  image->raycastTarget = false;
  return image;
}

// Names without a sprite are left out, so the list can be shorter than `names` or empty.
// RandomGram and MenuParticle keep their present picture when it is empty.
std::vector<std::shared_ptr<const engine::Sprite>> SpriteList(std::initializer_list<const char*> names) {
  std::vector<std::shared_ptr<const engine::Sprite>> out;
  for (const char* n : names)
    if (auto s = engine::Sprites::Find(n)) out.push_back(s);
  return out;
}

void BuildBackground(MenuDecoration* deco, RectTransform* root) {
  // Units of 1080 / 17.5 canvas units: one tile is the screen's width.
  RectTransform* holder = Stretched(MenuDecoration::kBackgroundName, root);
  // About 61.7 canvas units, which makes a tile about 31.1 units high (1920 / 61.7).
  const float unit = 1080 / BackGroundMovement::kTileWidth;
  RectTransform* mover = Rect("BackgroundMover", holder, {0, 0}, {0, 0});
  mover->set_localScale({unit, unit, 1});
  auto* move = mover->gameObject()->AddComponent<BackGroundMovement>();
  move->Speed = 0.6f;  // a tile in about half a minute
  const float width = BackGroundMovement::kTileWidth, height = kScreenHeight / unit;
  // Each tile is a loose grid of faint shapes, 4 across and 8 down, every other row shifted by half
  // a step; the steps are even across the tiles' edges, so two tiles side by side make one pattern.
  // Separate shapes rather than one picture the size of the screen: the software renderer blends
  // only the shapes' pixels.
  const char* const shapes[] = {"decor_gram_ring", "decor_dot", "decor_gram_star"};
  // Goes with `shapes` by index, in tile units: the ring's 1.9 is about 117 canvas units.
  const float sizes[] = {1.9f, 0.75f, 1.35f};
  for (int i = 0; i < 2; ++i) {
    // Tile 0 starts centred and tile 1 one full width to its left, so they meet without a gap.
    RectTransform* tile = Rect("Tile " + std::to_string(i), mover, {-width * float(i), 0}, {width, height});
    for (int row = 0; row < 8; ++row)
      for (int col = 0; col < 4; ++col) {
        // Four columns over three kinds start each row one kind further: row 0 is 0, 1, 2, 0 and
        // row 1 is 1, 2, 0, 1.
        const int kind = (row * 4 + col) % 3;
        // The step is 17.5 / 4 = 4.375 units. Row 0, column 0 gives 0.22 * 4.375 - 8.75 = -7.8,
        // and row 1, column 3 gives 3.72 * 4.375 - 8.75 = 7.5, so even the shifted rows keep their
        // centres inside the tile.
        const float x = (float(col) + (row % 2 ? 0.5f : 0.0f) + 0.22f) * width / 4 - width / 2;
        const float y = height / 2 - (float(row) + 0.5f) * height / 8;
        Picture(Rect("Shape", tile, {x, y}, {sizes[kind], sizes[kind]}), shapes[kind], {1, 1, 1, 0.06f});
      }
    move->BackGrounds.push_back(tile);
  }
  deco->background = move;
}

// The holder's scale lets RandomGram use its own 8 x 14 view. A gram is 1 unit square here and
// scales itself to 0.2 to 0.4, which is about 27 to 55 canvas units.
void BuildGrams(RectTransform* root) {
  RectTransform* holder = Rect(MenuDecoration::kGramsName, root, {0, 0}, {0, 0});
  holder->set_localScale({kGramUnit, kGramUnit, 1});
  auto sprites = SpriteList({"decor_gram_ring", "decor_gram_drop", "decor_gram_star", "decor_gram_ball"});
  for (int i = 0; i < MenuDecoration::kGrams; ++i) {
    RectTransform* rt = Rect("Gram " + std::to_string(i), holder, {0, 0}, {1, 1});
    Picture(rt, "decor_gram_ring");
    // Awake picks a picture from this list, so it has to be filled first; the construction scope
    // in Build holds Awake back until then.
    rt->gameObject()->AddComponent<RandomGram>()->sprites = sprites;
  }
}

// Makes a single particle. The others are its clones, made in MenuParticle::Awake, so every
// setting must be in place before that runs.
void BuildParticles(MenuDecoration* deco, RectTransform* root) {
  RectTransform* holder = Stretched(MenuDecoration::kParticlesName, root);
  // The corners of the particles' area: the lower fifth of the screen is left to the buttons' bar.
  RectTransform* lo = Rect("ParticlesMin", holder, {-540, -760}, {0, 0});
  // With the other corner this spans 1080 x 1720 units, so each of the 4 x 4 cells is 270 x 430.
  RectTransform* hi = Rect("ParticlesMax", holder, {540, 960}, {0, 0});
  RectTransform* rt = Rect("Particle", holder, {0, 0}, {72, 72});
  // Shows the 72 unit picture at 36. MenuParticle::ChangeParent aims at the same 0.5 when it
  // changes container, so change both together.
  rt->set_localScale({0.5f, 0.5f, 0.5f});
  Picture(rt, "decor_spark");
  auto* p = rt->gameObject()->AddComponent<MenuParticle>();
  p->particleSprites = SpriteList({"decor_spark", "decor_glint", "particle_dot", "particle_circle"});
  p->particleColors = {Color::FromBytes(0xFF, 0xD2, 0x4A), Color::FromBytes(0xFF, 0x7E, 0xC8),
                       Color::FromBytes(0x6E, 0xE7, 0xFF), Color::FromBytes(0xB3, 0x8C, 0xFF)};
  p->minBoundary = lo;
  p->maxBoundary = hi;
  p->minSpeed = 18;
  p->maxSpeed = 55;
  // A full fade takes 1 / 0.8 = 1.25 seconds.
  p->fadeSpeed = 0.8f;
  p->probWhiteParticle = 4;
  p->sectionCountPerAxis = 4;
  // 24 particles over 16 cells: counting from 0, the first 8 cells get two each and the others
  // one.
  p->particalsCount = MenuDecoration::kParticles;
  // The default container, kept until HandOnContainers replaces it with a start screen's.
  p->startScreenPosition = holder;
  deco->particles = holder;
}

// Unlike the particles, all the bubbles are made here, sharing the two corner objects and the
// sprite list. The corners lie 60 units beyond the bottom and top edges of a 1920 unit screen.
void BuildBubbles(MenuDecoration* deco, RectTransform* root) {
  RectTransform* holder = Stretched(MenuDecoration::kBubblesName, root);
  RectTransform* start = Rect("BubblesStart", holder, {-500, -1020}, {0, 0});
  RectTransform* end = Rect("BubblesEnd", holder, {500, 1020}, {0, 0});
  auto sprites = SpriteList({"decor_bubble_1", "decor_bubble_2", "decor_bubble_3", "decor_bubble_pop"});
  for (int i = 0; i < MenuDecoration::kBubbles; ++i) {
    RectTransform* rt = Rect("Bubble " + std::to_string(i), holder, {0, 0}, {64, 64});
    Picture(rt, "decor_bubble_1");
    auto* b = rt->gameObject()->AddComponent<Bubble>();
    b->start = start;
    b->end = end;
    b->sprites = sprites;
    b->startScreenPosition = holder;
  }
  deco->bubbles = holder;
}

// Everything here is a child of the holder, so moving the holder moves tube, glow, balls and both
// marker points together. The animation sits on the holder too, and works in its space.
void BuildTube(MenuDecoration* deco, RectTransform* root) {
  RectTransform* holder = Rect(MenuDecoration::kTubeName, root, {0, 140}, {0, 0});
  holder->set_localScale({kTubeUnit, kTubeUnit, 1});
  const float height = float(kTubeBalls) + 0.5f;
  // The tube's origin is its rim (the art's pivot is its top centre), 2 units above the holder.
  const Vector2 rim{0, height / 2};

  RectTransform* glow = Rect("Glow", holder, {0, 0.2f}, {3.6f, 6.4f});
  Picture(glow, "decor_glow_1", {1, 1, 1, 0.85f});
  glow->gameObject()->AddComponent<FlickringSize>()->sprites = SpriteList({"decor_glow_1", "decor_glow_2"});
  glow->gameObject()->GetComponent<FlickringSize>()->framesPerSec = 6;

  // Hangs from its top centre: the rim is at y = 2.25 and the bottom at -2.25.
  RectTransform* tube = Rect("Tube", holder, rim, {1.25f, height}, {0.5f, 1});
  // Drawn whole: four slots are the picture's own proportions.
  Picture(tube, "tube_set1_light");

  auto* anim = holder->gameObject()->AddComponent<MainMenuTubeAnimation>();
  anim->tube = tube;
  for (const char* c : kBallColours)
    if (auto s = engine::Sprites::Find(std::string("ball_set1_") + c)) anim->ballSprites.push_back(s);
  // Ball 0 is the top one, the first out.
  for (int i = 0; i < kTubeBalls; ++i) {
    // Counts from the bottom, the reverse of the ball's index. Ball 0 is in slot 3 at y = 2.25 +
    // 0.7 - 4.5 + 3 = 1.45, and ball 3 in slot 0 at -1.55, which leaves 0.2 units between it and
    // the tube's bottom.
    const int slot = kTubeBalls - 1 - i;
    RectTransform* ball =
        Rect("Ball " + std::to_string(i), holder, {0, rim.y + 0.7f - height + float(slot)}, {1, 1});
    Picture(ball, std::string("ball_set1_") + kBallColours[size_t(i) % std::size(kBallColours)]);
    anim->balls.push_back(ball->gameObject()->GetComponent<engine::Image>());
  }
  // Balls pour over a point at y = 3.85 and the tube dips towards y = 1.95. Both are empty objects
  // used only for their positions.
  anim->topPosition = Rect("TubeTop", holder, {0, rim.y + 1.6f}, {0, 0});
  anim->bottomPosition = Rect("TubeBottom", holder, {0, rim.y - 0.3f}, {0, 0});
  // With resetTime a cycle lasts 3.6 + 1.4 = 5 seconds.
  anim->animationTime = 3.6f;
  anim->resetTime = 1.4f;
  anim->delay = 1;
  deco->tubeAnimation = anim;
}

}  // namespace

MenuDecoration* MenuDecoration::Build(engine::Transform* parent) {
  engine::ConstructionScope scope;  // Awake once every field below is set
  GameObject* go = GameObject::CreateWith<RectTransform>(kRootName, parent);
  auto* root = static_cast<RectTransform*>(go->transform());
  if (parent) {
    root->StretchToParent();
  } else {
    auto* canvas = go->AddComponent<engine::Canvas>();
    canvas->sortingOrder = kSortingOrder;
    canvas->referenceResolution = {1080, 1920};
  }
  // Added before the layers, since the helpers store what they make in its fields.
  auto* deco = go->AddComponent<MenuDecoration>();
  // The order of these calls is the order of the children, and so of drawing: the background lies
  // behind everything, the tube in front.
  BuildBackground(deco, root);
  BuildGrams(root);
  BuildParticles(deco, root);
  BuildBubbles(deco, root);
  BuildTube(deco, root);
  return deco;
}

void MenuDecoration::RegisterTemplate() {
  engine::Templates::Register(kRootName,
                              [](engine::Transform* parent) { return Build(parent)->gameObject(); });
}

// Replaces all four containers, so a null argument clears that one.
void MenuDecoration::SetScreenContainers(engine::Transform* start, engine::Transform* win,
                                         engine::Transform* map, engine::Transform* tutorial) {
  startScreenPosition = start;
  winScreenPosition = win;
  mapScreenPosition = map;
  tutorialScreenPosition = tutorial;
  HandOnContainers();
}

// An empty start container leaves the particles' and bubbles' own one in place, so they always
// keep the default from Build; the others are copied even when empty. Nothing moves here:
// particles change parent at the next MenuParticle::Refresh. The search starts at this object, so
// hand containers on before a refresh moves particles out of its tree.
void MenuDecoration::HandOnContainers() {
  for (MenuParticle* p : gameObject()->GetComponentsInChildren<MenuParticle>(true)) {
    if (startScreenPosition) p->startScreenPosition = startScreenPosition;
    p->winScreenPosition = winScreenPosition;
    p->mapScreenPosition = mapScreenPosition;
  }
  for (Bubble* b : gameObject()->GetComponentsInChildren<Bubble>(true)) {
    if (startScreenPosition) b->startScreenPosition = startScreenPosition;
    b->winScreenPosition = winScreenPosition;
    b->tutorialScreenPosition = tutorialScreenPosition;
  }
}

// Containers written straight into the fields, without SetScreenContainers, reach the particles
// and bubbles here.
void MenuDecoration::Start() {
  HandOnContainers();
}

UiHoverAnimation* MenuDecoration::AddButtonPulse(engine::GameObject* button) {
  return UiHoverAnimation::AddTo(button);
}

// A label that already flickers keeps its component and only gets the new rate, so repeated calls
// don't stack up. Without a label the result is null.
FlickringText* MenuDecoration::AddTextFlicker(engine::Text* label, int framesPerSec) {
  if (!label) return nullptr;
  auto* flicker = label->gameObject()->GetComponent<FlickringText>();
  if (!flicker) flicker = label->gameObject()->AddComponent<FlickringText>();
  flicker->framesPerSec = framesPerSec;
  return flicker;
}

// Points a clone's references at the cloned objects. A new Ref field needs its line here too.
void MenuDecoration::RemapReferences(const engine::CloneMap& map) {
  startScreenPosition.Remap(map);
  winScreenPosition.Remap(map);
  mapScreenPosition.Remap(map);
  tutorialScreenPosition.Remap(map);
  particles.Remap(map);
  bubbles.Remap(map);
  tubeAnimation.Remap(map);
  background.Remap(map);
}

// Counts only particles and bubbles still below this object. "tube" is left out when there is no
// animation, and the map and tutorial containers don't count towards "followsScreens".
void MenuDecoration::DumpSummary(nlohmann::json& out) const {
  out["particles"] = gameObject()->GetComponentsInChildren<MenuParticle>(true).size();
  out["bubbles"] = gameObject()->GetComponentsInChildren<Bubble>(true).size();
  if (MainMenuTubeAnimation* t = tubeAnimation.get())
    out["tube"] = MainMenuTubeAnimationPhaseName(t->phase());
  out["followsScreens"] = bool(winScreenPosition) || bool(startScreenPosition);
}
