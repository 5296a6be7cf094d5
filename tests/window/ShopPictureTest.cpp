// The skin shop drawn headless at phone sizes: each card shows its own skin (a ball set's balls, a
// background's picture, a tube set's tube), the lock dims a locked card without hiding it, and the
// lottery's highlight lights the card it stands on; on a squarer screen everything still fits. With
// BALLSORT_SHOP_SHOTS=DIR set, the pictures are also written there (shop_<category>_<width>x<height>.png) for
// a person to look at.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/Localization.h"
#include "engine/Resources.h"
#include "engine/StateDump.h"
#include "engine/Templates.h"
#include "engine/backend/sdl/SdlRuntime.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "progress/GemsManager.h"
#include "scenes/SkinLooks.h"
#include "scenes/StackScene.h"
#include "tests/progress/ProgressFixture.h"
#include "tests/window/PictureFixture.h"
#include "ui/OnSelectShopItem.h"
#include "ui/ShopHandler.h"
#include "ui/ShopUnlockButton.h"
#include "ui/themes/ThemesManager.h"

using namespace engine;

namespace {

class ShopPictureTest : public PictureFixture, public ::testing::WithParamInterface<Vector2> {
 protected:
  void SetUp() override {
    ResetToFreshInstall();
    PictureFixture::SetUp();
    ASSERT_TRUE(SdlRuntime::EnsureFonts());
    Resources::SetRoot(std::string(BALLSORT_SOURCE_DIR) + "/assets");
    Localization::Reload();
    // BALLSORT_SHOP_LOCALE=de (say) draws the pictures in another language.
    const char* locale = std::getenv("BALLSORT_SHOP_LOCALE");
    Localization::SetSelectedLocale(locale && *locale ? locale : "en");
    const Vector2 size = GetParam();
    ASSERT_TRUE(Screen::SetResolution(int(size.x), int(size.y)));
    MakeCamera(7, Color::black());
    StackScene::RegisterTemplates();
    SkinLooks::BuildAssetsManager();
  }
  void TearDown() override {
    Templates::Clear();
    PictureFixture::TearDown();
  }

  // Every button of the shop lies on the screen, and the unlock button below the skins' frame.
  void ExpectEverythingOnScreen(const ShopHandler* shop) {
    const nlohmann::json buttons = engine::StateDump::Build()["shop"]["buttons"];
    for (const auto& [name, r] : buttons.items()) {
      EXPECT_GE(r["x"].get<int>(), 0) << name;
      EXPECT_GE(r["y"].get<int>(), 0) << name;
      EXPECT_LE(r["x"].get<int>() + r["width"].get<int>(), Screen::width()) << name;
      EXPECT_LE(r["y"].get<int>() + r["height"].get<int>(), Screen::height()) << name;
    }
    const auto* frame = static_cast<const RectTransform*>(shop->skinsContainer->transform()->parent());
    const auto* unlock = static_cast<const RectTransform*>(shop->unlockButton->transform());
    EXPECT_LE(unlock->GetScreenRect().yMax(), frame->GetScreenRect().y);
  }

  void Shot(const std::string& name) {
    const char* dir = std::getenv("BALLSORT_SHOP_SHOTS");
    if (!dir || !*dir) return;
    const Vector2 size = GetParam();
    std::filesystem::create_directories(dir);
    const std::string file = std::string(dir) + "/shop_" + name + "_" + std::to_string(int(size.x)) + "x" +
                             std::to_string(int(size.y)) + ".png";
    EXPECT_TRUE(Screenshot::Save(file)) << file;
  }

  // The pixel at the centre of an element of a card.
  Rgba CentreOf(const OnSelectShopItem* item, const std::string& path) const {
    Transform* t = item->transform()->Find(path);
    EXPECT_NE(t, nullptr) << path;
    if (!t) return {};
    const Vector2 c = static_cast<RectTransform*>(t)->GetScreenRect().center();
    return PixelAtScreen(c.x, c.y);
  }
  static Rgba Hex(const char* hex) { return Of(Color::FromHex(hex).value()); }
};

TEST_P(ShopPictureTest, EveryCategoryShowsItsRealSkins) {
  GemsManager::AddGems(450);
  // Ball set 1 and background 2 owned, so one category has a selected card that is not the first.
  PlayerPrefsG::SetString(ThemesManager::ballsKey, "120");
  PlayerPrefsG::SetString(ThemesManager::backgroundsKey, "201000");
  ThemesManager::instance()->LoadData();
  ShopHandler* shop = ShopHandler::Build();
  shop->Open();
  Capture();
  Shot("balls");
  ExpectEverythingOnScreen(shop);
  // The first ball of every card is the set's green ball, base colour at its centre; on the locked
  // card the lock's veil darkens it but leaves it showing.
  const Rgba green = Hex("#3CC452");
  EXPECT_LE(CentreOf(shop->BallsItems[0].get(), "Preview/Ball0").DistanceTo(green), 12);
  EXPECT_LE(CentreOf(shop->BallsItems[1].get(), "Preview/Ball0").DistanceTo(green), 12);
  const Rgba veiled = CentreOf(shop->BallsItems[2].get(), "Preview/Ball0");
  EXPECT_GT(veiled.DistanceTo(green), 40);
  EXPECT_GT(veiled.g, veiled.r + 10) << "a locked set's balls still show their colour";

  shop->SelectSkinCategory(Category::Tubes);
  Capture();
  Shot("tubes");
  // The tube's balls are those of the set in use (set 1 is selected): its magenta ball at the bottom.
  EXPECT_LE(CentreOf(shop->tubesItems[0].get(), "Preview/Model/Ball0").DistanceTo(Hex("#D846C8")), 12);

  shop->SelectSkinCategory(Category::Bgs);
  Capture();
  Shot("backgrounds");
  // Midnight's and Dusk's middles, as the board shows them.
  EXPECT_LE(CentreOf(shop->bgsItems[0].get(), "Preview/Picture").DistanceTo(Hex("#161B47")), 24);

  // The lottery's highlight on a locked card: its rim turns gold.
  shop->SelectSkinCategory(Category::Balls);
  shop->Unlock(Category::Balls, shop->GetUnlockPriceForCategory(Category::Balls));
  ASSERT_TRUE(shop->lotteryRunning());
  Capture();
  Shot("lottery");
  const auto* rt = static_cast<const RectTransform*>(shop->BallsItems[2]->transform());
  const Rect r = rt->GetScreenRect();
  // The gold band of the rim lies 9.5 canvas units inside the card's edge (sampled on its left side).
  const float unit = shop->GetComponent<Canvas>()->scaleFactor();
  EXPECT_LE(PixelAtScreen(r.x + 9.5f * unit, r.center().y).DistanceTo(Hex("#FFC21A")), 30);
  // Between steps the rim is the card's own indigo again.
  shop->BallsItems[2]->OnRandomUnSelectItem();
  Capture();
  EXPECT_LE(PixelAtScreen(r.x + 9.5f * unit, r.center().y).DistanceTo(Hex("#4F5BB8")), 30);
}

INSTANTIATE_TEST_SUITE_P(PhoneSizes, ShopPictureTest,
                         ::testing::Values(Vector2{540, 960}, Vector2{1080, 1920}, Vector2{768, 1024}),
                         [](const ::testing::TestParamInfo<Vector2>& info) {
                           return std::to_string(int(info.param.x)) + "x" + std::to_string(int(info.param.y));
                         });

}  // namespace
