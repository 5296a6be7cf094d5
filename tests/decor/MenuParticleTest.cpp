// The menu particles: one grows into particalsCount spread over the grid's cells, a screen built
// again grows them again, white or blended colours by probWhiteParticle, fading out and in again,
// and Refresh moving them to the screen container that is active.
#include "decor/MenuParticle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/ui/Image.h"
#include "tests/decor/DecorFixture.h"

using namespace engine;

namespace {

struct ParticleTest : DecorFixture {
  void SetUp() override {
    DecorFixture::SetUp();
    MenuParticle::sectionsCounter = 0;
    holder = Rect("Holder", root(), {0, 0}, {400, 400});
    lo = Rect("Min", holder, {-200, -200});
    hi = Rect("Max", holder, {200, 200});
  }
  void TearDown() override {
    DestroyAll();
    DecorFixture::TearDown();
  }
  // The first particle of a screen; it clones itself when it wakes.
  MenuParticle* Make(int count, int probWhite = 5,
                     std::vector<Color> colours = {Color(1, 0, 0, 1), Color(0, 0, 1, 1)}) {
    ConstructionScope scope;
    Image* image = Picture("Particle", holder);
    auto* p = image->gameObject()->AddComponent<MenuParticle>();
    p->minBoundary = lo;
    p->maxBoundary = hi;
    p->particalsCount = count;
    p->probWhiteParticle = probWhite;
    p->particleColors = std::move(colours);
    p->startScreenPosition = holder;
    p->fadeSpeed = 2;
    return p;
  }
  std::vector<MenuParticle*> All() const {
    return canvas->gameObject()->GetComponentsInChildren<MenuParticle>(true);
  }
  void DestroyAll() {
    for (MenuParticle* p : All()) Destroy(p->gameObject());
    Frame();
  }
  RectTransform* holder = nullptr;
  RectTransform *lo = nullptr, *hi = nullptr;
};

TEST_F(ParticleTest, OneParticleGrowsIntoTheCountSpreadOverTheSections) {
  Make(20);
  std::vector<MenuParticle*> all = All();
  ASSERT_EQ(all.size(), 20u);
  EXPECT_EQ(MenuParticle::sectionsCounter, 20);
  std::vector<std::string> names;
  for (MenuParticle* p : all) names.push_back(p->gameObject()->name);
  EXPECT_EQ(names.front(), "Particle");
  for (int k = 1; k < 20; ++k)
    EXPECT_NE(std::find(names.begin(), names.end(), "Particle " + std::to_string(k)), names.end()) << k;
  // Sixteen cells of 100 x 100 from the lower-left corner; particles 16 to 19 share 0 to 3's.
  for (MenuParticle* p : all) {
    const int s = p->section;
    EXPECT_FLOAT_EQ(p->area.x, -200 + 100 * float(s % 4)) << p->gameObject()->name;
    EXPECT_FLOAT_EQ(p->area.y, -200 + 100 * float(s / 4)) << p->gameObject()->name;
    EXPECT_FLOAT_EQ(p->area.width, 100);
    Vector3 at = p->transform()->localPosition();
    EXPECT_TRUE(at.x >= p->area.x && at.x <= p->area.xMax() && at.y >= p->area.y && at.y <= p->area.yMax())
        << p->gameObject()->name << " starts outside its cell";
  }
  std::vector<int> perCell(16, 0);
  for (MenuParticle* p : all) ++perCell[size_t(p->section)];
  for (int s = 0; s < 16; ++s) EXPECT_EQ(perCell[size_t(s)], s < 4 ? 2 : 1) << "cell " << s;
}

TEST_F(ParticleTest, AScreenBuiltAgainGrowsItsParticlesAgain) {
  Make(12);
  DestroyAll();
  EXPECT_EQ(MenuParticle::sectionsCounter, 0) << "destroyed particles keep their sections";
  Make(12);
  EXPECT_EQ(All().size(), 12u);
}

TEST_F(ParticleTest, ProbWhiteTenIsAlwaysWhiteAndZeroAlwaysABlend) {
  Make(16, 10);
  for (MenuParticle* p : All()) EXPECT_EQ(p->particleImage->color, Color(1, 1, 1, 1));
  DestroyAll();
  Make(16, 0);
  for (int round = 0; round < 5; ++round)
    for (MenuParticle* p : All()) {
      p->ReInitParticle(false);
      Color c = p->particleImage->color;
      // Between red and blue, either way round: no green, and red and blue add up to one.
      EXPECT_FLOAT_EQ(c.g, 0);
      EXPECT_NEAR(c.r + c.b, 1, 1e-5);
      EXPECT_LT(c.r, 1.0f + 1e-6f);
      EXPECT_FALSE(c.r == 1 && c.g == 1 && c.b == 1);
    }
}

TEST_F(ParticleTest, AParticleFadesOutAfterItsTimeAndFadesInAgainInItsCell) {
  MenuParticle* p = Make(1);
  p->minSpeed = p->maxSpeed = 0;  // stays in its cell: only the timer ends its life
  p->ReInitParticle(false);
  p->resetTimer = 0.5f;
  Frames(20);  // a third of a second: still shown
  EXPECT_FLOAT_EQ(p->particleAlpha, 1);
  Frames(30);  // past its time: fading out at 2 a second
  EXPECT_LT(p->particleAlpha, 1);
  EXPECT_FALSE(p->fadeIn);
  Frames(40);  // gone and back: fading in with a new life of 5 to 15 seconds
  EXPECT_TRUE(p->fadeIn);
  EXPECT_GE(p->resetTimer, 5);
  EXPECT_LE(p->resetTimer, 15);
  EXPECT_GE(p->xDir, -0.5f);
  EXPECT_LE(p->xDir, 0.5f);
  EXPECT_GT(p->particleAlpha, 0);
}

TEST_F(ParticleTest, RefreshMovesEveryParticleToTheActiveScreenKeepingWhereItIs) {
  Make(6);
  RectTransform* win = Rect("WinContainer", root(), {50, 0}, {400, 400});
  win->set_localScale({2, 2, 2});
  for (MenuParticle* p : All()) p->winScreenPosition = win;

  std::map<std::string, Vector3> before;
  for (MenuParticle* p : All()) before[p->gameObject()->name] = p->transform()->position();
  MenuParticle::Refresh();
  std::vector<MenuParticle*> moved = win->gameObject()->GetComponentsInChildren<MenuParticle>(true);
  ASSERT_EQ(moved.size(), 6u) << "the win screen is active: the particles go there";
  for (size_t i = 0; i < moved.size(); ++i) {
    EXPECT_NEAR(Vector3::Distance(moved[i]->transform()->position(), before[moved[i]->gameObject()->name]), 0,
                1e-3);
    EXPECT_FLOAT_EQ(moved[i]->transform()->localScale().x, 0.25f) << "0.5 over the container's scale";
  }
  win->gameObject()->SetActive(false);
  MenuParticle::Refresh();
  EXPECT_EQ(holder->gameObject()->GetComponentsInChildren<MenuParticle>(true).size(), 6u);
  for (MenuParticle* p : All()) EXPECT_FLOAT_EQ(p->transform()->localScale().x, 0.5f);
}

}  // namespace
