// The rate-the-game popup: stars, the confirming button, the store page and the rated mark.
#include <gtest/gtest.h>

#include "engine/GameObject.h"
#include "engine/ui/Button.h"
#include "platform/RecordingAddressOpener.h"
#include "progress/PlayerPrefsG.h"
#include "services/RateUs.h"
#include "tests/services/ServicesSceneFixture.h"

namespace {

class RateUsTest : public ServicesSceneFixture {
 protected:
  // Empty entries and inactive objects both count as not shown.
  int StarsShown(const RateUs& popup) {
    int n = 0;
    for (const auto& s : popup.stars) n += s && s->activeSelf();
    return n;
  }
  // Invokes the click handlers directly, so it does not test whether the button is interactable. A
  // failed ASSERT leaves only this helper, and the calling test goes on.
  void Press(const std::string& name) {
    engine::GameObject* go = engine::GameObject::Find(name);
    ASSERT_NE(go, nullptr) << name;
    go->GetComponent<engine::Button>()->onClick.Invoke();
  }
};

// Four stars is the threshold. Three only close the popup, with no store page and no DidRateGame
// key, so the prompt can return. Four open the store page and store the key, which ends the
// prompts.
TEST_F(RateUsTest, ThreeStarsCloseAndFourOpenTheStoreForGood) {
  Open(0, 6, 6);
  RateUs* popup = RateUs::Build();
  ASSERT_EQ(popup->stars.size(), 5u);
  popup->Open();
  EXPECT_TRUE(popup->isOpen());
  EXPECT_EQ(StarsShown(*popup), 0);
  EXPECT_FALSE(popup->rateButton->activeSelf());  // it opens without the button

  Press("RateUsStar3");
  EXPECT_EQ(StarsShown(*popup), 3);
  EXPECT_TRUE(popup->rateButton->activeSelf());
  Press(RateUs::kRateButtonName);
  EXPECT_FALSE(popup->isOpen());
  EXPECT_FALSE(PlayerPrefsG::HasKey("DidRateGame"));
  EXPECT_TRUE(Double<RecordingAddressOpener>().opened().empty());
  GameSettings::MaxLevel(11);
  GameSettings::CurrentLevel(11);
  EXPECT_TRUE(gm()->CheckShowingRateUs());  // again after level 10

  popup->Open();
  // Opening again clears the three stars left from the first visit.
  EXPECT_EQ(StarsShown(*popup), 0);
  Press("RateUsStar4");
  Press(RateUs::kRateButtonName);
  EXPECT_FALSE(popup->isOpen());
  EXPECT_EQ(Double<RecordingAddressOpener>().opened(), (std::vector<std::string>{RateUs::kDefaultStorePage}));
  EXPECT_EQ(PlayerPrefsG::GetInt("DidRateGame"), 1);
  // Level 11 was due before the rating, so its refusal here comes from the stored mark and not
  // from the level.
  for (int n : {11, 16}) {
    GameSettings::MaxLevel(n);
    GameSettings::CurrentLevel(n);
    EXPECT_FALSE(gm()->CheckShowingRateUs()) << n;
  }
  // The three-star press must not have reached the store call either, so the whole test records
  // just one.
  EXPECT_EQ(services->recorder().Count("rate-us", "OpenStore"), 1u);
}

TEST_F(RateUsTest, ClosingWithoutRatingStoresNothingAndAStorePageThatIsNotHttpsIsRefused) {
  // The configured page replaces the default one, and it must be loaded before the rate button is
  // pressed.
  ASSERT_TRUE(PlatformConfig::LoadText(R"({"store": {"page_url": "http://store.test/ballsort"}})", "test"));
  Open(0, 6, 6);
  RateUs* popup = RateUs::Build();
  popup->Open();
  Press(RateUs::kCloseButtonName);
  EXPECT_FALSE(popup->isOpen());
  EXPECT_FALSE(PlayerPrefsG::HasKey("DidRateGame"));
  popup->Open();
  Press("RateUsStar5");
  Press(RateUs::kRateButtonName);
  EXPECT_TRUE(Double<RecordingAddressOpener>().opened().empty());
  // The popup still hands the address over. The opener turns it down because it is not https, and
  // counts it.
  EXPECT_EQ(Double<RecordingAddressOpener>().refused(), 1);
}

}  // namespace
