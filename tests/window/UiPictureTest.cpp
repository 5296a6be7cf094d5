// The UI canvas drawn headless: images fill exactly the part their fill amount says (the drawn pixels
// agree with the image's own hit test), sliced images keep their borders, canvases stack by sorting
// order, group alpha fades, masks clip, and the canvas scales from its reference resolution. Also a
// font list that cannot be read, or names fonts that are not there, is said and text still draws.
#include <string>
#include <vector>

#include "engine/backend/sdl/FontLibrary.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/RectTransform.h"
#include "tests/window/PictureFixture.h"

using namespace engine;

namespace {

class UiPictureTest : public PictureFixture {
 protected:
  void SetUp() override {
    PictureFixture::SetUp();
    // Half the reference resolution: one canvas unit is half a pixel.
    ASSERT_TRUE(Screen::SetResolution(540, 960));
    MakeCamera(5, Color::black());
  }
  Canvas* MakeCanvas(int order = 0) {
    GameObject* go = GameObject::CreateWith<RectTransform>("Canvas");
    auto* c = go->AddComponent<Canvas>();
    c->referenceResolution = {1080, 1920};
    c->sortingOrder = order;
    return c;
  }
  Image* MakeImage(Transform* parent, Vector2 position, Vector2 size, Color color) {
    GameObject* go = GameObject::CreateWith<RectTransform>("image", parent);
    auto* rt = dynamic_cast<RectTransform*>(go->transform());
    rt->SetLayout({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, position, size);
    auto* image = go->AddComponent<Image>();
    image->color = color;
    return image;
  }
  // Screen point of a point in an image's local space.
  static Vector2 ScreenOf(const Image& image, Vector2 local) {
    Vector3 w = image.rectTransform()->TransformPoint({local.x, local.y, 0});
    return {w.x, w.y};
  }
};

struct FillCase {
  const char* name;
  Image::FillMethod method;
  int origin;
  bool clockwise;
  float amount;
};

TEST_F(UiPictureTest, FilledImagesShowExactlyTheirFilledPart) {
  const FillCase cases[] = {
      {"HorizontalHalfFromLeft", Image::FillMethod::Horizontal, Image::Left, true, 0.5f},
      {"HorizontalThirdFromRight", Image::FillMethod::Horizontal, Image::Right, true, 0.33f},
      {"VerticalQuarterFromTop", Image::FillMethod::Vertical, Image::Top, true, 0.25f},
      {"RadialQuarterClockwiseFromTop", Image::FillMethod::Radial360, Image::RadialTop, true, 0.25f},
      {"RadialTwoThirdsAnticlockwiseFromLeft", Image::FillMethod::Radial360, Image::RadialLeft, false, 0.66f},
      {"RadialNearlyFull", Image::FillMethod::Radial360, Image::RadialBottom, true, 0.95f},
  };
  for (const FillCase& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas* canvas = MakeCanvas();
    Image* image = MakeImage(canvas->transform(), {0, 0}, {600, 400}, Color(1, 0, 0, 1));
    image->type = Image::Type::Filled;
    image->fillMethod = c.method;
    image->fillOrigin = c.origin;
    image->fillClockwise = c.clockwise;
    image->set_fillAmount(c.amount);
    Capture();
    const Rect r = image->DrawRect();
    int checked = 0, wrong = 0;
    for (float fy = 0.05f; fy < 1; fy += 0.1f) {
      for (float fx = 0.05f; fx < 1; fx += 0.1f) {
        Vector2 local{r.x + r.width * fx, r.y + r.height * fy};
        // Points on the fill's edge may go either way.
        bool near = false;
        for (float dx : {-6.0f, 6.0f})
          for (float dy : {-6.0f, 6.0f})
            near |= image->IsFilledAt({local.x + dx, local.y + dy}) != image->IsFilledAt(local);
        if (near) continue;
        ++checked;
        Vector2 s = ScreenOf(*image, local);
        const bool red = PixelAtScreen(s.x, s.y).DistanceTo({255, 0, 0, 255}) < 10;
        wrong += red != image->IsFilledAt(local);
      }
    }
    EXPECT_GT(checked, 60);
    EXPECT_EQ(wrong, 0);
    Destroy(canvas->gameObject());
  }
}

TEST_F(UiPictureTest, CanvasesStackGroupsFadeAndMasksClip) {
  Canvas* back = MakeCanvas(0);
  Canvas* front = MakeCanvas(5);
  Canvas* middle = MakeCanvas(2);
  MakeImage(front->transform(), {0, 0}, {400, 400}, Color(0, 0, 1, 1));
  MakeImage(back->transform(), {0, 0}, {800, 800}, Color(1, 0, 0, 1));
  MakeImage(middle->transform(), {0, 0}, {600, 600}, Color(0, 1, 0, 1));
  // A faded group, and a mask that lets only the left half of its child show.
  GameObject* group = GameObject::CreateWith<RectTransform>("group", front->transform());
  dynamic_cast<RectTransform*>(group->transform())
      ->SetLayout({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 700}, {400, 200});
  group->AddComponent<CanvasGroup>()->alpha = 0.5f;
  MakeImage(group->transform(), {0, 0}, {400, 200}, Color(1, 1, 1, 1));
  GameObject* mask = GameObject::CreateWith<RectTransform>("mask", front->transform());
  dynamic_cast<RectTransform*>(mask->transform())
      ->SetLayout({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {-100, -700}, {200, 200});
  mask->AddComponent<RectMask2D>();
  MakeImage(mask->transform(), {100, 0}, {400, 200}, Color(1, 1, 0, 1));
  Capture();
  // Screen centre is (270, 480); one canvas unit is half a pixel.
  EXPECT_LE(PixelAtScreen(270, 480).DistanceTo({0, 0, 255, 255}), 3) << "front canvas";
  EXPECT_LE(PixelAtScreen(270 + 125, 480).DistanceTo({0, 255, 0, 255}), 3) << "middle canvas";
  EXPECT_LE(PixelAtScreen(270 + 175, 480).DistanceTo({255, 0, 0, 255}), 3) << "back canvas";
  EXPECT_LE(PixelAtScreen(270 + 225, 480).DistanceTo({0, 0, 0, 255}), 3) << "outside every image";
  EXPECT_NEAR(PixelAtScreen(270, 480 + 350).r, 128, 4) << "the group's alpha";
  EXPECT_LE(PixelAtScreen(270 - 80, 480 - 350).DistanceTo({255, 255, 0, 255}), 3) << "inside the mask";
  EXPECT_LE(PixelAtScreen(270 + 40, 480 - 350).DistanceTo({0, 0, 0, 255}), 3) << "clipped by the mask";
}

TEST_F(UiPictureTest, SlicedImagesKeepTheirBordersWhenStretched) {
  Canvas* canvas = MakeCanvas();
  canvas->referencePixelsPerUnit = 128;  // one sprite pixel is one canvas unit
  Image* tall = MakeImage(canvas->transform(), {-300, 0}, {160, 1400}, Color::white());
  tall->sprite = Sprites::Find("tube_set1_dark");
  tall->type = Image::Type::Sliced;
  Image* plain = MakeImage(canvas->transform(), {300, 0}, {160, 1400}, Color::white());
  plain->sprite = Sprites::Find("tube_set1_dark");
  Capture();
  // The rim is in the top border (44 of 576 sprite pixels): sliced, it stays 44 units (22 pixels)
  // tall at the top; stretched whole it grows with the image.
  auto rimRows = [&](const Image& image) {
    const Rect r = image.rectTransform()->GetScreenRect();
    int rows = 0;
    for (float y = r.yMax() - 1; y > r.yMax() - r.height / 4; y -= 1)
      rows += PixelAtScreen(r.center().x, y).DistanceTo({0, 0, 0, 255}) > 150;
    return rows;
  };
  const int sliced = rimRows(*tall), stretched = rimRows(*plain);
  EXPECT_GT(sliced, 3);
  EXPECT_LT(sliced, 22);
  EXPECT_GT(stretched, sliced * 3 / 2) << "the stretched picture's rim should have grown with it";
}

class FontListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Debug::SetEcho(false);
    Debug::ClearCaptured();
    // Each test its own folder: CTest runs them side by side.
    dir_ = std::string(BALLSORT_BINARY_DIR) + "/window_test_fonts/" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::create_directories(dir_);
  }
  std::string dir_;
};

TEST_F(FontListTest, AListThatCannotBeReadFallsBackToTheBuiltInFonts) {
  for (const std::string& content : {std::string(), std::string("{\"fonts\": 3"), std::string("[1, 2]")}) {
    std::ofstream(dir_ + "/fonts.json") << content;
    Debug::ClearCaptured();
    FontLibrary fonts;
    EXPECT_FALSE(fonts.Load(dir_ + "/fonts.json"));
    EXPECT_TRUE(Debug::Contains(dir_ + "/fonts.json")) << "the broken list is not named";
    EXPECT_TRUE(fonts.usable());
    EXPECT_GT(fonts.MeasureWidth("Ball Sort", 32, false), 50);
  }
}

TEST_F(FontListTest, AFaceWhoseFilesAreMissingIsNamedAndSkipped) {
  // The second entry's values have the wrong types; they read as absent.
  std::ofstream(dir_ + "/fonts.json") << R"({"fonts": [
    {"name": "Gone Sans", "files": ["/no/such/GoneSans.ttf"]},
    {"name": "Noto Sans", "files": ["/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf"], "index": "first",
     "direction": 1, "script": [], "locales": "en", "bold": 7},
    {"files": ["/usr/share/fonts/truetype/noto/NotoSans-Bold.ttf"]}]})";
  FontLibrary fonts;
  EXPECT_TRUE(fonts.Load(dir_ + "/fonts.json"));
  int lines = 0;
  for (const LogLine& l : Debug::Captured()) lines += l.text.find("Gone Sans") != std::string::npos;
  EXPECT_EQ(lines, 1);
  EXPECT_TRUE(Debug::Contains("without a name")) << "the nameless entry is not reported";
  std::vector<int> chain = fonts.Chain();
  ASSERT_EQ(chain.size(), 1u);
  EXPECT_EQ(fonts.faces()[chain[0]].name, "Noto Sans");
  EXPECT_GT(fonts.MeasureWidth("Ball Sort", 32, false), 50);
}

}  // namespace
