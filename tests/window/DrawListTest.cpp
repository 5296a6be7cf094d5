// A frame that would look exactly as the last one drawn is not drawn again (an idle board costs no
// drawing), and any change that shows is drawn: a sprite moved by a pixel, a tint, a flip, a sorting
// order, a text, the camera's colour, a picture drawn at another size, the window's contents lost.
#include <functional>
#include <memory>
#include <string>

#include "engine/SpriteRenderer.h"
#include "engine/Transform.h"
#include "engine/backend/sdl/DrawList.h"
#include "engine/backend/sdl/SceneRenderer.h"
#include "engine/Sprites.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Outline.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "tests/window/PictureFixture.h"

using namespace engine;

namespace {

// Draws a small scene through SceneRenderer into an SDL surface in memory, so a test can check
// both whether a frame was drawn and which pixels it left. SetUp builds a camera, two sprites and
// a label, and Frame steps the engine before it draws. The fixture's tests compare the answers of
// successive frames, or compare the surface with the picture Capture takes of the same scene. The
// last test needs no engine: it plays a DrawList beside plain SDL calls and compares the two
// outputs.
class DrawListTest : public PictureFixture {
 protected:
  void SetUp() override {
    // The base goes first: it makes the engine and loads the manifest that the set_sprite calls
    // below depend on.
    PictureFixture::SetUp();
    ASSERT_TRUE(Screen::SetResolution(270, 480));
    camera_ = MakeCamera(5, Color::FromBytes(20, 30, 60));
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, 270, 480, 32, SDL_PIXELFORMAT_ARGB8888);  // as pictures are
    ASSERT_NE(surface_, nullptr);
    // A software renderer writes straight into surface_'s memory, so the tests can read pixels
    // from there without a window.
    renderer_ = SDL_CreateSoftwareRenderer(surface_);
    ASSERT_NE(renderer_, nullptr);
    scene_ = std::make_unique<SceneRenderer>(renderer_);

    GameObject* a = GameObject::Create("ball");
    ball_ = a->AddComponent<SpriteRenderer>();
    ASSERT_TRUE(ball_->set_sprite("ball_set1_blue"));
    GameObject* b = GameObject::Create("other");
    b->transform()->set_position({1.5f, 1, 0});
    other_ = b->AddComponent<SpriteRenderer>();
    ASSERT_TRUE(other_->set_sprite("ball_set1_green"));
    GameObject* canvasGo = GameObject::CreateWith<RectTransform>("Canvas");
    // The reference size is four times the 270 x 480 screen on both axes, so the canvas keeps its
    // proportions.
    canvasGo->AddComponent<Canvas>()->referenceResolution = {1080, 1920};
    GameObject* label = GameObject::CreateWith<RectTransform>("label", canvasGo->transform());
    dynamic_cast<RectTransform*>(label->transform())
        ->SetLayout({0, 1}, {1, 1}, {0.5f, 1}, {0, -100}, {0, 120});
    text_ = label->AddComponent<Text>();
    text_->fontSize = 64;
    text_->set_text("Level 1");
  }
  void TearDown() override {
    // Users go before what they use: the scene renderer, then the SDL renderer, then the surface
    // it draws into. The null checks cover a SetUp that stopped at a failed assertion, since
    // TearDown still runs then.
    scene_.reset();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
    PictureFixture::TearDown();
  }
  // Whether the frame was drawn.
  bool Frame() {
    // The engine steps first, so a change made by the test has taken effect before Draw looks at
    // the scene.
    engine_->Frame(1.0 / 60.0);
    const bool drawn = scene_->Draw(true);
    // SDL may queue drawing commands; without the flush the surface could still hold the previous
    // picture when a test reads it.
    SDL_RenderFlush(renderer_);
    return drawn;
  }

  Camera* camera_ = nullptr;
  SpriteRenderer* ball_ = nullptr;
  SpriteRenderer* other_ = nullptr;
  Text* text_ = nullptr;
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  // Reset by hand in TearDown, because members are destroyed only after TearDown, when renderer_
  // is already gone.
  std::unique_ptr<SceneRenderer> scene_;
};

TEST_F(DrawListTest, OnlyFramesThatLookDifferentAreDrawn) {
  ASSERT_TRUE(Frame()) << "the first frame";
  EXPECT_FALSE(Frame()) << "nothing changed, yet the frame was drawn again";
  // What is left in the window is the last picture drawn, untouched by the frame not drawn.
  const std::vector<uint8_t> before(static_cast<uint8_t*>(surface_->pixels),
                                    static_cast<uint8_t*>(surface_->pixels) + surface_->pitch * surface_->h);
  EXPECT_FALSE(Frame());
  // Compares whole rows by pitch: 1080 bytes times 480 rows, 518400 bytes in all.
  EXPECT_TRUE(std::equal(before.begin(), before.end(), static_cast<uint8_t*>(surface_->pixels)));

  struct Change {
    const char* what;
    std::function<void()> make;
  };
  // The changes pile up on one scene and none is undone, so their order matters. The drawing order
  // of other_, for instance, has to change before that sprite is hidden, or nothing visible would
  // differ.
  const Change changes[] = {
      {"a sprite moved by a pixel",
       [&] {
         // An orthographic size of 5 shows 10 units over 480 pixels, which is 48 pixels a unit, so
         // 1/48 moves the ball by exactly one.
         ball_->transform()->set_position({1.0f / 48, 0, 0});
       }},
      {"a tint", [&] { ball_->set_color(Color(1, 1, 1, 0.5f)); }},
      {"a flip", [&] { ball_->set_flipX(true); }},
      {"the drawing order", [&] { other_->set_sortingOrder(-1); }},
      {"a sprite hidden", [&] { other_->set_enabled(false); }},
      {"a text", [&] { text_->set_text("Level 2"); }},
      {"a text's colour", [&] { text_->color = Color(1, 0.8f, 0.2f, 1); }},
      {"the camera's colour", [&] { camera_->set_backgroundColor(Color::FromBytes(60, 20, 20)); }},
      {"a picture at another size",
       [&] {
         ball_->transform()->set_localScale({1.5f, 1.5f, 1});
       }},
      {"the window's contents lost", [&] { scene_->Invalidate(); }},
  };
  for (const Change& c : changes) {
    c.make();
    // EXPECT rather than ASSERT lets the loop go on, so a single run names each kind of change
    // that was missed.
    EXPECT_TRUE(Frame()) << c.what << " was not drawn";
    // The changed frame must become the new one to compare with; otherwise a renderer that drew
    // everything after the first change would pass.
    EXPECT_FALSE(Frame()) << "after " << c.what << " the same frame was drawn again";
  }
}

// A drawing made for a picture is the same as one made the plain way.
TEST_F(DrawListTest, AFrameDrawnOnlyIfChangedLooksLikeOneDrawnAlways) {
  ASSERT_TRUE(Frame());
  // Capture steps the engine once more, which is harmless here because nothing in the scene moves
  // by itself.
  Capture();
  // RGBA32 puts the bytes in memory as r, g, b, a on any machine, the same layout PixelAtScreen
  // reads.
  SDL_Surface* window = SDL_ConvertSurfaceFormat(surface_, SDL_PIXELFORMAT_RGBA32, 0);
  ASSERT_NE(window, nullptr);
  int differences = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 270; ++x) {
      const uint8_t* p = static_cast<const uint8_t*>(window->pixels) + y * window->pitch + x * 4;
      // Surface rows run from the top while PixelAtScreen counts from the bottom, so row 0 is
      // asked for as 479. The distance is the largest gap in red, green or blue; alpha is not
      // compared.
      differences += PixelAtScreen(float(x), float(479 - y)).DistanceTo({p[0], p[1], p[2], p[3]}) > 0;
    }
  SDL_FreeSurface(window);
  EXPECT_EQ(differences, 0);
}

// Frames drawn while nothing changes come from ready-made pictures (the canvases kept as layers,
// tinted and stretched copies, the board beneath a popup's shade with the shade folded in); they look
// like a frame drawn afresh, within a level or two of rounding.
TEST_F(DrawListTest, FramesDrawnFromKeptPicturesLookLikeAFrameDrawnAfresh) {
  GameObject* canvasGo = GameObject::CreateWith<RectTransform>("Popups");
  auto* canvas = canvasGo->AddComponent<Canvas>();
  canvas->referenceResolution = {1080, 1920};
  canvas->sortingOrder = 30;
  // Makes a centred image under the parent. With a null sprite name it has no sprite and is
  // Simple, which gives the shade its plain colour; a named one is Sliced.
  auto image = [&](const char* name, Transform* parent, Vector2 position, Vector2 size, const char* sprite,
                   Color color) {
    GameObject* go = GameObject::CreateWith<RectTransform>(name, parent);
    auto* rt = dynamic_cast<RectTransform*>(go->transform());
    rt->SetLayout({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, position, size);
    auto* im = go->AddComponent<Image>();
    im->sprite = sprite ? Sprites::Find(sprite) : nullptr;
    im->type = sprite ? Image::Type::Sliced : Image::Type::Simple;
    im->color = color;
    return go;
  };
  // The alpha 0xB8 is 184 of 255, about 0.72, so the board still shows through and errors beneath
  // the shade can be seen.
  GameObject* shade = image("Shade", canvasGo->transform(), {0, 0}, {1080, 1920}, nullptr,
                            Color::FromBytes(0x05, 0x07, 0x1C, 0xB8));
  // Replaces the helper's centred layout with one anchored to all four corners, so the shade
  // covers the canvas.
  dynamic_cast<RectTransform*>(shade->transform())->SetLayout({0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  GameObject* frame = image("Frame", canvasGo->transform(), {0, -100}, {800, 700}, "popup_frame", Color::white());
  image("Pill", frame->transform(), {0, 150}, {420, 90}, "panel_pill", Color(0.8f, 0.9f, 1, 1));
  GameObject* label = GameObject::CreateWith<RectTransform>("Title", frame->transform());
  dynamic_cast<RectTransform*>(label->transform())->SetLayout({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -80},
                                                              {700, 120});
  auto* title = label->AddComponent<Text>();
  title->fontSize = 72;
  title->bold = true;
  title->alignment = TextAnchor::MiddleCenter;
  title->set_text("Extra tube");
  label->AddComponent<Outline>()->effectColor = Color::FromBytes(0x10, 0x14, 0x3A);
  text_->gameObject()->AddComponent<Outline>()->effectColor = Color::FromBytes(0x60, 0x10, 0x10);
  ball_->set_color(Color(1, 0.7f, 0.7f, 1));  // a tinted sprite beneath the shade

  // The scene is left unchanged over several frames, so that kept pictures are in use by the time
  // of the comparison.
  for (int i = 0; i < 4; ++i) {
    engine_->Frame(1.0 / 60.0);
    scene_->Draw();
    SDL_RenderFlush(renderer_);
  }
  // These two checks give the comparison its meaning: a renderer that kept nothing would match the
  // fresh picture without testing anything.
  EXPECT_GT(scene_->layers().pictures(), 0) << "the popup's canvas was not kept as a picture";
  EXPECT_GT(scene_->variants().pixels(), 0) << "no variant was made";
  // A canvas that comes later (the win screen's) takes a layer of its own, while the kept ones stay.
  GameObject* later = GameObject::CreateWith<RectTransform>("Later");
  later->AddComponent<Canvas>()->sortingOrder = 40;
  // The badge spans 555 to 645 in height and the popup's frame ends at 250, so it lies over the
  // shade alone.
  image("Badge", later->transform(), {300, 600}, {160, 90}, "panel_pill", Color::white());
  for (int i = 0; i < 3; ++i) {
    engine_->Frame(1.0 / 60.0);
    scene_->Draw();
    SDL_RenderFlush(renderer_);
  }
  Capture();
  SDL_Surface* window = SDL_ConvertSurfaceFormat(surface_, SDL_PIXELFORMAT_RGBA32, 0);
  ASSERT_NE(window, nullptr);
  int worst = 0, off = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 270; ++x) {
      const uint8_t* p = static_cast<const uint8_t*>(window->pixels) + y * window->pitch + x * 4;
      const int d = PixelAtScreen(float(x), float(479 - y)).DistanceTo({p[0], p[1], p[2], p[3]});
      worst = std::max(worst, d);
      off += d > 2;
    }
  SDL_FreeSurface(window);
  EXPECT_LE(worst, 4);
  // 129600 pixels over 500 gives 259: that many may be 3 or 4 levels off, and none may be further.
  EXPECT_LE(off, 270 * 480 / 500) << "more than a few pixels a level or two off";
}

// A picture stretched far past the output is trimmed to the texels that show; what shows is what the
// whole copy draws, mirrored or not, off any side.
TEST(DrawListTrim, AStretchedCopyPastTheOutputDrawsWhatTheWholeCopyDraws) {
  constexpr int kW = 60, kH = 40;
  SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormat(0, 5, 4, 32, SDL_PIXELFORMAT_ARGB8888);
  ASSERT_NE(picture, nullptr);
  // Each texel gets its own colour, so a shifted or mirrored copy shows. Texel (2, 1) has red 90,
  // green 70 and blue 69; the largest values are 170, 170 and 161, so no channel spills into the
  // next.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x)
      static_cast<Uint32*>(picture->pixels)[y * picture->pitch / 4 + x] =
          0xC0000000u | Uint32(40 * x + 10) << 16 | Uint32(50 * y + 20) << 8 | Uint32(23 * (x ^ y));
  struct Case {
    const char* what;
    SDL_Rect src;
    SDL_FRect dst;
    int flip;
  };
  // In the first case a texel covers 66 x 60 pixels and only columns 1 and 2 of rows 1 and 2 reach
  // the output. Mirrored, the same place shows columns 3 and 2, so trimming has to count from the
  // other end.
  const Case cases[] = {
      {"over every side", {0, 0, 5, 4}, {-130, -95, 330, 240}, SDL_FLIP_NONE},
      {"mirrored across", {0, 0, 5, 4}, {-130, -95, 330, 240}, SDL_FLIP_HORIZONTAL},
      {"upside down, part of the picture", {1, 1, 3, 2}, {-17, -300, 95, 360}, SDL_FLIP_VERTICAL},
      {"off the right and the bottom", {0, 0, 5, 4}, {20.5f, 10.25f, 175, 140}, SDL_FLIP_HORIZONTAL},
  };
  for (const Case& c : cases) {
    SDL_Surface* out[2];
    // Round 0 goes through DrawList and round 1 is the plain SDL copy. Each has its own renderer
    // and texture, since a texture belongs to the renderer that made it.
    for (int k = 0; k < 2; ++k) {
      out[k] = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
      SDL_Renderer* r = SDL_CreateSoftwareRenderer(out[k]);
      ASSERT_NE(r, nullptr);
      SDL_Texture* t = SDL_CreateTextureFromSurface(r, picture);
      ASSERT_NE(t, nullptr);
      // With the texels' alpha of 192 this leaves about 150, so the background given to Begin
      // takes part in the result too.
      const SDL_Color tint{255, 255, 255, 200};
      if (k == 0) {
        DrawList list;
        list.Begin(kW, kH, {30, 40, 50, 255}, 0);
        list.Copy(t, &c.src, c.dst, c.flip, tint, SDL_BLENDMODE_BLEND);
        EXPECT_EQ(list.commandCount(), 1) << c.what;
        list.Play(r);
      } else {
        SDL_SetRenderDrawColor(r, 30, 40, 50, 255);
        SDL_RenderClear(r);
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        SDL_SetTextureAlphaMod(t, tint.a);
        SDL_RenderCopyExF(r, t, &c.src, &c.dst, 0, nullptr, SDL_RendererFlip(c.flip));
      }
      SDL_RenderFlush(r);
      SDL_DestroyTexture(t);
      SDL_DestroyRenderer(r);
    }
    // Whole 32-bit pixels are compared with no tolerance, so trimming may not move a texel's edge
    // by even one pixel.
    int differences = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        differences += static_cast<Uint32*>(out[0]->pixels)[y * out[0]->pitch / 4 + x] !=
                       static_cast<Uint32*>(out[1]->pixels)[y * out[1]->pitch / 4 + x];
    EXPECT_EQ(differences, 0) << c.what;
    SDL_FreeSurface(out[0]);
    SDL_FreeSurface(out[1]);
  }
  // Wholly off the output: nothing is kept.
  DrawList list;
  list.Begin(kW, kH, {0, 0, 0, 255}, 0);
  const SDL_Rect all{0, 0, 5, 4};
  // The copy starts at x = 61, past the 60 pixel width. It is dropped when recorded and the list
  // is never played, so a null texture will do.
  list.Copy(nullptr, &all, {kW + 1.0f, 0, 500, 500}, SDL_FLIP_NONE, {255, 255, 255, 255}, SDL_BLENDMODE_BLEND);
  EXPECT_EQ(list.commandCount(), 0);
  SDL_FreeSurface(picture);
}

}  // namespace
