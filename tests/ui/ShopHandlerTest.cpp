// The skin shop on a headless engine with the real skins, the scripted ad layer and a finger on the
// screen: what the first opening shows, prices as items are unlocked, where the lottery stops, buys
// with enough and too few gems, everything unlocked, the banner, selecting an owned skin, taps at odd
// moments during the lottery, closing in the middle of it, stored flags that do not fit the
// catalogue, and the board that a buy changes.
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "board/BallBehaviour.h"
#include "board/StackObject.h"
#include "engine/AudioRecorder.h"
#include "engine/Localization.h"
#include "engine/Script.h"
#include "engine/SpriteRenderer.h"
#include "engine/StateDump.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "platform/PlatformServices.h"
#include "platform/ScriptedAdMediation.h"
#include "progress/GemsManager.h"
#include "services/MaxManager.h"
#include "services/consent/ThreadDispatcher.h"
#include "services/consent/TovikGdprManager.h"
#include "services/consent/TovikGdprUtilities.h"
#include "tests/ui/themes/SkinsFixture.h"
#include "ui/OnSelectShopItem.h"
#include "ui/ShopHandler.h"
#include "ui/ShopUnlockButton.h"
#include "ui/UIManager.h"

using engine::Vector2;
using nlohmann::json;

namespace {

class ShopHandlerTest : public SkinsFixture {
 protected:
  void SetUp() override {
    SkinsFixture::SetUp();
    TovikGdprManager::ResetForTests();
    TovikGdprUtilities::ResetForTests();
    services_ = std::shared_ptr<PlatformServices>(PlatformServices::Scripted());
    PlatformServices::SetCurrent(services_);
    ads = services_->As<ScriptedAdMediation>();
    engine_->AddFrameHook(engine::FramePhase::EndOfFrame, [this] { services_->Update(1.0 / 60.0); });
    engine::Input::Install();
    engine::Text::SetMetrics(engine::TextMetrics::Monospace());
    engine::Localization::SetSelectedLocale("en");
  }
  void TearDown() override {
    engine::Templates::Clear();
    SkinsFixture::TearDown();
    PlatformServices::SetCurrent(nullptr);
    TovikGdprManager::ResetForTests();
    TovikGdprUtilities::ResetForTests();
  }

  // The ad manager started through the consent flow (its banner showing), the skins catalogue, the
  // event system and the shop, closed.
  ShopHandler* MakeShop(bool withAds = true) {
    if (withAds) {
      ThreadDispatcher::Init();
      engine::GameObject::Create("MaxManager")->AddComponent<MaxManager>();
    }
    if (!AssetsManager::instance.get()) MakeAssets();
    engine::GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
    ShopHandler* shop = ShopHandler::Build();
    shop->closed.AddListener([this] { ++closedCount; });
    Frames(6);
    return shop;
  }
  ShopHandler* OpenShop(bool withAds = true) {
    ShopHandler* shop = MakeShop(withAds);
    shop->Open();
    Frames(1);
    return shop;
  }

  void Seconds(double s) { engine_->RunSeconds(s); }
  void Tap(Vector2 at) {
    engine::Input::InjectTouch(0, engine::TouchPhase::Began, at);
    Frames(1);
    engine::Input::InjectTouch(0, engine::TouchPhase::Ended, at);
    Frames(2);
  }
  static Vector2 CentreOf(const engine::Component* c) {
    return static_cast<engine::RectTransform*>(c->transform())->GetScreenRect().center();
  }
  void TapItem(ShopHandler* shop, Category category, int index) {
    Tap(CentreOf(shop->Items(category)[size_t(index)].get()));
  }
  // Runs the lottery to its end, noting the item its highlight stands on at every step.
  std::vector<int> RunLottery(ShopHandler* shop) {
    std::vector<int> seen;
    int step = 0;
    for (int frame = 0; frame < 60 * 10 && shop->lotteryRunning(); ++frame) {
      if (shop->lotterySteps() != step) {
        step = shop->lotterySteps();
        seen.push_back(shop->lotteryHighlight());
      }
      Frames(1);
    }
    return seen;
  }
  // The stored ball status as the game reads it (a missing string is the fresh "200").
  static std::string StoredBallsAsRead() {
    std::string s = PlayerPrefsG::GetString(ThemesManager::ballsKey, "2");
    while (s.size() < size_t(ThemesManager::ballsSetsCount)) s += '0';
    return s;
  }
  static json ShopDump() { return engine::StateDump::Build()["shop"]; }
  static std::vector<bool> LockedFlags(const ShopHandler* shop, Category category) {
    std::vector<bool> flags;
    for (const auto& item : shop->Items(category)) flags.push_back(item->isLocked);
    return flags;
  }
  static int ShopLogLines() {
    int n = 0;
    for (const auto& line : engine::Debug::Captured())
      if (line.level != engine::LogLevel::Info && line.text.rfind("ShopHandler", 0) == 0) ++n;
    return n;
  }

  std::shared_ptr<PlatformServices> services_;
  ScriptedAdMediation* ads = nullptr;
  int closedCount = 0;
};

TEST_F(ShopHandlerTest, FirstOpeningShowsTheBallsWithItemZeroSelectedAtThreeHundred) {
  GemsManager::AddGems(299);
  ShopHandler* shop = MakeShop();
  EXPECT_FALSE(shop->isOpen());
  EXPECT_TRUE(ads->bannerVisible());

  shop->Open();
  Frames(1);
  ASSERT_TRUE(shop->isOpen());
  EXPECT_EQ(ShopHandler::instance.get(), shop);
  EXPECT_FALSE(ads->bannerVisible()) << "the banner is hidden while the shop is open";
  json dump = ShopDump();
  EXPECT_EQ(dump["category"], "balls");
  EXPECT_EQ(dump["gems"], 299);
  EXPECT_EQ(dump["unlock"]["price"], 300);
  EXPECT_EQ(dump["unlock"]["priceText"], "300");
  EXPECT_EQ(dump["unlock"]["shown"], true);
  EXPECT_EQ(dump["unlock"]["interactable"], false);
  EXPECT_EQ(dump["message"], "Not enough gems: win stars to earn more");
  EXPECT_EQ(dump["prices"], (json{{"balls", 300}, {"tubes", 500}, {"backgrounds", 800}}));
  ASSERT_EQ(dump["items"]["balls"].size(), 3u);
  ASSERT_EQ(dump["items"]["tubes"].size(), 4u);
  ASSERT_EQ(dump["items"]["backgrounds"].size(), 6u);
  for (const json& item : dump["items"]["balls"]) {
    const bool first = item["index"] == 0;
    EXPECT_EQ(item["selected"], first) << item;
    EXPECT_EQ(item["locked"], !first) << item;
    EXPECT_GT(item["rect"]["width"].get<int>(), 0);
  }
  for (const char* name :
       {ShopHandler::kCloseButtonName, ShopHandler::kBallsTabName, ShopHandler::kTubesTabName,
        ShopHandler::kBgsTabName, ShopHandler::kUnlockButtonName})
    EXPECT_TRUE(dump["buttons"].contains(name)) << name;
  EXPECT_FALSE(engine::EventSystem::PressByName(ShopHandler::kUnlockButtonName));

  // One more gem and the button can be pressed.
  GemsManager::AddGems(1);
  Frames(1);
  dump = ShopDump();
  EXPECT_EQ(dump["gems"], 300);
  EXPECT_EQ(dump["unlock"]["interactable"], true);
  EXPECT_EQ(dump["message"], "");

  // The close button hides it, shows the banner again and says so once.
  Tap(CentreOf(shop->backBtn.get()));
  EXPECT_FALSE(shop->isOpen());
  EXPECT_TRUE(ads->bannerVisible());
  EXPECT_EQ(closedCount, 1);
  shop->Close();
  EXPECT_EQ(closedCount, 1);

  // Opening again hides the banner again; the automation closes it by name.
  shop->Open();
  Frames(1);
  EXPECT_FALSE(ads->bannerVisible());
  EXPECT_TRUE(engine::EventSystem::PressByName(ShopHandler::kCloseButtonName));
  EXPECT_TRUE(ads->bannerVisible());
  EXPECT_EQ(closedCount, 2);
}

TEST_F(ShopHandlerTest, PriceRisesWithEveryUnlockAndIsZeroWhenNothingIsLeft) {
  struct Case {
    Category category;
    const char* stored;
    int price;
  };
  const Case cases[] = {
      {Category::Balls, "200", 300},
      {Category::Balls, "120", 400},
      {Category::Balls, "112", 0},
      {Category::Tubes, "2000", 500},
      {Category::Tubes, "0210", 600},
      {Category::Tubes, "1012", 700},
      {Category::Tubes, "1211", 0},
      {Category::Bgs, "200000", 800},
      {Category::Bgs, "120000", 900},
      {Category::Bgs, "002011", 1000},
      {Category::Bgs, "211100", 1100},
      {Category::Bgs, "111120", 1200},
      {Category::Bgs, "111112", 0},
      // Flags stored past the catalogue stand for nothing.
      {Category::Balls, "2000111", 300},
      {Category::Tubes, "21110000", 0},
  };
  ShopHandler* shop = OpenShop(false);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(ThemesManager::CategoryName(c.category)) + " \"" + c.stored + "\"");
    PlayerPrefsG::SetString(c.category == Category::Balls   ? ThemesManager::ballsKey
                            : c.category == Category::Tubes ? ThemesManager::tubesKey
                                                            : ThemesManager::backgroundsKey,
                            c.stored);
    ThemesManager::instance()->LoadData();
    EXPECT_EQ(shop->GetUnlockPriceForCategory(c.category), c.price);
    shop->SelectSkinCategory(c.category);
    EXPECT_EQ(shop->unlockButton->price, c.price);
    EXPECT_EQ(shop->unlockButton->gameObject()->activeSelf(), c.price > 0);
    EXPECT_EQ(shop->unlockButton->priceText->text(), c.price > 0 ? std::to_string(c.price) : "");
  }
}

TEST_F(ShopHandlerTest, TheLotteryStopsOnTheTwelfthLockedItemItVisits) {
  struct Case {
    const char* name;
    Category category;
    const char* stored;
    std::vector<int> steps;  // the items the highlight stands on, in order
  };
  const Case cases[] = {
      {"two locked tubes alternate and stop on the later",
       Category::Tubes,
       "2100",
       {2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3}},
      {"fresh balls", Category::Balls, "200", {1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2}},
      {"fresh backgrounds", Category::Bgs, "200000", {1, 2, 3, 4, 5, 1, 2, 3, 4, 5, 1, 2}},
      {"one locked item: a short step, then a long one on it", Category::Tubes, "1201", {2, 2}},
      {"the only locked item is item 0: one long step", Category::Balls, "021", {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetToFreshInstall();
    engine_.reset();
    engine::Time::Reset();
    engine_ = std::make_unique<engine::Engine>();
    engine_->AddFrameHook(engine::FramePhase::EndOfFrame, [this] { services_->Update(1.0 / 60.0); });
    PlayerPrefsG::SetString(c.category == Category::Balls   ? ThemesManager::ballsKey
                            : c.category == Category::Tubes ? ThemesManager::tubesKey
                                                            : ThemesManager::backgroundsKey,
                            c.stored);
    GemsManager::AddGems(5000);
    ShopHandler* shop = OpenShop(false);
    shop->SelectSkinCategory(c.category);
    const int price = shop->GetUnlockPriceForCategory(c.category);
    const int stop = shop->LotteryStopItem(c.category);
    EXPECT_EQ(stop, c.steps.back());

    const double started = engine::Time::time;
    shop->Unlock(c.category, price);
    ASSERT_TRUE(shop->lotteryRunning());
    EXPECT_FALSE(shop->unlockButton->interactable());
    EXPECT_EQ(RunLottery(shop), c.steps);
    const double took = engine::Time::time - started;
    // 12 waits growing by 7/6 from 1/6 s sum to (7/6)^12 - 1; one lone item waits 1/6 s and then 1 s.
    // Each wait ends on the first frame after it is over, so up to a frame late.
    const double expected = c.steps.size() == 12 ? 5.3617 : c.steps.size() == 2 ? 1.0 + 1.0 / 6.0 : 1.0;
    EXPECT_GE(took, expected - 0.001);
    EXPECT_LE(took, expected + double(c.steps.size() + 1) / 60.0);

    EXPECT_EQ(ThemesManager::instance()->Selected(c.category), stop);
    EXPECT_FALSE(ThemesManager::instance()->Status(c.category)[size_t(stop)]);
    EXPECT_FALSE(shop->Items(c.category)[size_t(stop)]->isLocked);
    EXPECT_TRUE(shop->Items(c.category)[size_t(stop)]->isSelected());
    EXPECT_EQ(GemsManager::Gems(), 5000 - price);
    for (const auto& item : shop->Items(c.category)) EXPECT_FALSE(item->isHighlighted());
  }
}

TEST_F(ShopHandlerTest, BuyingEveryBallSetWithAThousandGems) {
  GemsManager::AddGems(1000);
  ShopHandler* shop = OpenShop();
  ASSERT_TRUE(engine::EventSystem::PressByName(ShopHandler::kUnlockButtonName));
  EXPECT_TRUE(shop->lotteryRunning());
  EXPECT_EQ(ShopDump()["lottery"]["running"], true);
  EXPECT_EQ(GemsManager::Gems(), 1000) << "nothing is paid before the lottery ends";
  RunLottery(shop);
  EXPECT_EQ(GemsManager::Gems(), 700);
  EXPECT_EQ(ThemesManager::instance()->selectedBall, 2);
  EXPECT_EQ(Stored(ThemesManager::ballsKey), "102");
  EXPECT_EQ(LockedFlags(shop, Category::Balls), (std::vector<bool>{false, true, false}));
  json dump = ShopDump();
  EXPECT_EQ(dump["category"], "balls");
  EXPECT_EQ(dump["unlock"]["price"], 400);
  EXPECT_EQ(dump["unlock"]["interactable"], true);
  EXPECT_EQ(dump["gems"], 700);
  EXPECT_EQ(dump["items"]["balls"][2]["selected"], true);
  EXPECT_EQ(dump["items"]["balls"][0]["selected"], false);
  EXPECT_TRUE(engine::Debug::Captured().back().text.find("balls item 2 unlocked for 300 gems") !=
              std::string::npos);

  ASSERT_TRUE(engine::EventSystem::PressByName(ShopHandler::kUnlockButtonName));
  RunLottery(shop);
  EXPECT_EQ(GemsManager::Gems(), 300);
  EXPECT_EQ(ThemesManager::instance()->selectedBall, 1);
  EXPECT_EQ(Stored(ThemesManager::ballsKey), "121");

  // Everything is unlocked: the button goes, its price text is empty, and Unlock does nothing.
  dump = ShopDump();
  EXPECT_EQ(dump["unlock"]["shown"], false);
  EXPECT_EQ(dump["unlock"]["price"], 0);
  EXPECT_EQ(dump["unlock"]["priceText"], "");
  EXPECT_EQ(dump["message"], "Everything here is unlocked!");
  EXPECT_FALSE(dump["buttons"].contains(ShopHandler::kUnlockButtonName));
  shop->Unlock(Category::Balls, 400);
  EXPECT_FALSE(shop->lotteryRunning());
  EXPECT_EQ(GemsManager::Gems(), 300);

  // The other categories still sell: the button comes back on their tabs.
  ASSERT_TRUE(engine::EventSystem::PressByName(ShopHandler::kTubesTabName));
  dump = ShopDump();
  EXPECT_EQ(dump["category"], "tubes");
  EXPECT_EQ(dump["unlock"]["shown"], true);
  EXPECT_EQ(dump["unlock"]["price"], 500);
  EXPECT_EQ(dump["unlock"]["interactable"], false);
}

TEST_F(ShopHandlerTest, TooFewGemsUnlockNothing) {
  GemsManager::AddGems(450);
  ShopHandler* shop = OpenShop();
  shop->SelectSkinCategory(Category::Tubes);
  // The button refuses, and so does a direct call with the price the balance cannot pay.
  EXPECT_FALSE(engine::EventSystem::PressByName(ShopHandler::kUnlockButtonName));
  shop->Unlock(Category::Tubes, 500);
  EXPECT_FALSE(shop->lotteryRunning());
  // A price of 0 would give a skin away.
  shop->Unlock(Category::Tubes, 0);
  EXPECT_FALSE(shop->lotteryRunning());

  // The balance drops while the lottery runs: the finish unlocks nothing and takes nothing.
  shop->SelectSkinCategory(Category::Balls);
  ASSERT_TRUE(engine::EventSystem::PressByName(ShopHandler::kUnlockButtonName));
  Seconds(1);
  GemsManager::SubtractGems(200);
  RunLottery(shop);
  EXPECT_EQ(GemsManager::Gems(), 250);
  EXPECT_EQ(StoredBallsAsRead(), "200");
  EXPECT_EQ(LockedFlags(shop, Category::Balls), (std::vector<bool>{false, true, true}));
  // The button says the price is out of reach rather than inviting a lottery that cannot pay out.
  EXPECT_FALSE(shop->unlockButton->interactable());
  EXPECT_EQ(ShopDump()["message"], "Not enough gems: win stars to earn more");
}

TEST_F(ShopHandlerTest, SelectingAnOwnedSkinAppliesItAndLockedOnesCannotBeTapped) {
  PlayerPrefsG::SetString(ThemesManager::backgroundsKey, "201000");
  ShopHandler* shop = OpenShop(false);
  ASSERT_TRUE(engine::EventSystem::PressByName(ShopHandler::kBgsTabName));
  TapItem(shop, Category::Bgs, 2);
  EXPECT_EQ(ThemesManager::instance()->selectedBackground, 2);
  EXPECT_EQ(Stored(ThemesManager::backgroundsKey), "102000");
  EXPECT_EQ(AssetsManager::instance->bgSprite->sprite()->name, "bg_3") << "the background is applied at once";
  EXPECT_TRUE(shop->bgsItems[2]->isSelected());
  EXPECT_FALSE(shop->bgsItems[0]->isSelected());
  EXPECT_EQ(shop->unlockButton->price, 900);

  TapItem(shop, Category::Bgs, 3);
  EXPECT_EQ(ThemesManager::instance()->selectedBackground, 2);
  EXPECT_EQ(Stored(ThemesManager::backgroundsKey), "102000");
  EXPECT_FALSE(shop->bgsItems[3]->isSelected());

  // The shop opens again where it was left, with the choice made.
  shop->Close();
  shop->Open();
  Frames(1);
  EXPECT_EQ(shop->shownCategory(), Category::Bgs);
  EXPECT_TRUE(shop->bgsItems[2]->isSelected());
  EXPECT_FALSE(shop->bgsItems[0]->isSelected());
}

TEST_F(ShopHandlerTest, TapsDuringTheLotteryWinNothingTwice) {
  GemsManager::AddGems(2000);
  PlayerPrefsG::SetString(ThemesManager::tubesKey, "2100");
  ShopHandler* shop = OpenShop();
  ASSERT_TRUE(engine::EventSystem::PressByName(ShopHandler::kTubesTabName));
  ASSERT_TRUE(engine::EventSystem::PressByName(ShopHandler::kUnlockButtonName));
  ASSERT_TRUE(shop->lotteryRunning());
  Seconds(0.5);

  // The button cannot be pressed, nor can a second lottery start any other way.
  EXPECT_FALSE(engine::EventSystem::PressByName(ShopHandler::kUnlockButtonName));
  Tap(CentreOf(shop->unlockButton.get()));
  shop->Unlock(Category::Tubes, 600);
  shop->Unlock(Category::Balls, 300);
  EXPECT_EQ(ShopDump()["lottery"]["category"], "tubes");
  // Owned tubes can still be chosen, and other tabs looked at; neither frees the button.
  TapItem(shop, Category::Tubes, 1);
  EXPECT_EQ(ThemesManager::instance()->selectedTube, 1);
  ASSERT_TRUE(engine::EventSystem::PressByName(ShopHandler::kBallsTabName));
  EXPECT_FALSE(shop->unlockButton->interactable());
  EXPECT_FALSE(engine::EventSystem::PressByName(ShopHandler::kUnlockButtonName));
  // A locked card under the highlight is not a button.
  TapItem(shop, Category::Tubes, 2);

  RunLottery(shop);
  EXPECT_FALSE(shop->lotteryRunning());
  EXPECT_EQ(GemsManager::Gems(), 1400) << "paid once";
  EXPECT_EQ(Stored(ThemesManager::tubesKey), "1102");
  EXPECT_EQ(StoredBallsAsRead(), "200") << "no ball set was won on the side";
  EXPECT_EQ(shop->shownCategory(), Category::Tubes) << "the lottery shows the category it was for";
  EXPECT_EQ(shop->unlockButton->price, 700);
  EXPECT_TRUE(shop->unlockButton->interactable());
}

TEST_F(ShopHandlerTest, ClosingDuringTheLotteryWinsAndPaysNothing) {
  GemsManager::AddGems(300);
  ShopHandler* shop = OpenShop();
  ASSERT_TRUE(engine::EventSystem::PressByName(ShopHandler::kUnlockButtonName));
  Seconds(2);
  EXPECT_NE(shop->lotteryHighlight(), -1);
  ASSERT_TRUE(engine::EventSystem::PressByName(ShopHandler::kCloseButtonName));
  EXPECT_TRUE(ads->bannerVisible());
  Seconds(6);
  EXPECT_EQ(GemsManager::Gems(), 300);
  EXPECT_EQ(StoredBallsAsRead(), "200");

  shop->Open();
  Frames(1);
  EXPECT_FALSE(shop->lotteryRunning());
  for (const auto& item : shop->BallsItems) EXPECT_FALSE(item->isHighlighted());
  EXPECT_TRUE(shop->unlockButton->interactable()) << "the button is not left stuck";
  // Switching the shop's component off (not its object) stops the lottery just the same.
  ASSERT_TRUE(engine::EventSystem::PressByName(ShopHandler::kUnlockButtonName));
  Seconds(1);
  shop->set_enabled(false);
  Seconds(6);
  EXPECT_EQ(GemsManager::Gems(), 300);
  EXPECT_FALSE(shop->lotteryRunning());
  shop->set_enabled(true);

  ASSERT_TRUE(engine::EventSystem::PressByName(ShopHandler::kUnlockButtonName));
  RunLottery(shop);
  EXPECT_EQ(GemsManager::Gems(), 0);
  EXPECT_EQ(Stored(ThemesManager::ballsKey), "102");
}

TEST_F(ShopHandlerTest, StoredFlagsPastTheCatalogueAreIgnored) {
  // Selections past the catalogue (ThemesManager keeps item 0 and says so once) and unlock flags for
  // items that do not exist: only the catalogue's items have cards, count for the price, or can be won.
  PlayerPrefsG::SetString(ThemesManager::ballsKey, "20000002");
  PlayerPrefsG::SetString(ThemesManager::tubesKey, "21000001111");
  PlayerPrefsG::SetString(ThemesManager::backgroundsKey, "00000002");
  GemsManager::AddGems(5000);
  ShopHandler* shop = OpenShop(false);
  EXPECT_EQ(ShopLogLines(), 0);
  // One line for each string that selects past the catalogue, and none for the flags past it.
  int warnings = 0;
  for (const auto& line : engine::Debug::Captured())
    if (line.level != engine::LogLevel::Info) ++warnings;
  EXPECT_EQ(warnings, 2);
  EXPECT_TRUE(Warned("BallsStatus \"20000002\" selects item 7 of 3"));
  EXPECT_TRUE(Warned("BackgroundsStatus \"00000002\" selects no item"));
  EXPECT_EQ(shop->GetUnlockPriceForCategory(Category::Bgs), 800);
  EXPECT_EQ(shop->LockedItems(Category::Bgs), (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(LockedFlags(shop, Category::Balls), (std::vector<bool>{false, true, true}));
  EXPECT_EQ(shop->GetUnlockPriceForCategory(Category::Balls), 300);
  EXPECT_EQ(shop->LotteryStopItem(Category::Balls), 2);
  EXPECT_EQ(shop->LockedItems(Category::Tubes), (std::vector<int>{2, 3}));
  EXPECT_EQ(shop->GetUnlockPriceForCategory(Category::Tubes), 600);

  ASSERT_TRUE(engine::EventSystem::PressByName(ShopHandler::kTubesTabName));
  ASSERT_TRUE(engine::EventSystem::PressByName(ShopHandler::kUnlockButtonName));
  RunLottery(shop);
  EXPECT_EQ(Stored(ThemesManager::tubesKey), "1102");
  EXPECT_EQ(GemsManager::Gems(), 4400);
  EXPECT_EQ(ShopLogLines(), 0);
}

TEST_F(ShopHandlerTest, ASecondShopRemovesItself) {
  ShopHandler* first = OpenShop(false);
  ShopHandler* second = ShopHandler::Build();
  second->Open();
  Frames(2);
  EXPECT_EQ(ShopHandler::instance.get(), first);
  EXPECT_EQ(CountLive<ShopHandler>(), 1);
}

TEST_F(ShopHandlerTest, TheScriptDrivesTheShopAsAPlayerWould) {
  GemsManager::AddGems(800);
  ShopHandler::RegisterScriptCommands();
  ShopHandler* shop = MakeShop();
  const engine::ScriptCommands::Spec* command = engine::ScriptCommands::Find("shop");
  ASSERT_NE(command, nullptr);
  EXPECT_TRUE(command->check({"dance"}).has_value());
  EXPECT_TRUE(command->check({"tab", "hats"}).has_value());
  EXPECT_FALSE(command->check({"tab", "backgrounds"}).has_value());
  engine::ScriptContext context;
  command->run({"open"}, context);
  Frames(1);
  EXPECT_TRUE(shop->isOpen());
  command->run({"tab", "backgrounds"}, context);
  EXPECT_EQ(shop->shownCategory(), Category::Bgs);
  command->run({"unlock"}, context);
  EXPECT_TRUE(shop->lotteryRunning());
  RunLottery(shop);
  EXPECT_EQ(GemsManager::Gems(), 0);
  command->run({"unlock"}, context);
  EXPECT_FALSE(shop->lotteryRunning());
  command->run({"close"}, context);
  EXPECT_FALSE(shop->isOpen());
  EXPECT_EQ(closedCount, 1);
}

TEST_F(ShopHandlerTest, ABoughtBallSetIsWhatTheNextBoardIsMadeOf) {
  auto ballSets = [this] {
    std::set<std::string> sets;
    for (const auto& tube : gm()->stacks)
      for (const auto& ball : tube->balls) sets.insert(ball->myRenderer->sprite()->name.substr(0, 9));
    return sets;
  };
  OpenStack();
  ASSERT_FALSE(gm()->stacks.empty());
  EXPECT_EQ(ballSets(), (std::set<std::string>{"ball_set1"}));

  // Looking through the shop changes nothing: the board keeps its pooled tubes and balls.
  gm()->ClearCurrentLevel();
  const size_t pooledTubes = gm()->StackObjectPool.size();
  const size_t pooledBalls = gm()->BallBehaviourPool.size();
  ASSERT_GT(pooledBalls, 0u);
  GemsManager::AddGems(300);
  // The scene's own shop, opened from the start screen's button as the player opens it.
  ASSERT_NE(UIManager::Instance.get(), nullptr);
  ASSERT_NE(UIManager::Instance->shop.get(), nullptr) << "the game scene places the shop";
  ShopHandler* shop = UIManager::Instance->shop->GetComponent<ShopHandler>();
  ASSERT_NE(shop, nullptr);
  ASSERT_NE(engine::AudioRecorder::Current(), nullptr);
  const int clicksBefore = engine::AudioRecorder::Current()->CountPlays("click");
  UIManager::Instance->OpenShop();
  Frames(1);
  ASSERT_TRUE(shop->isOpen());
  EXPECT_EQ(ShopHandler::instance.get(), shop);
  for (const char* tab : {ShopHandler::kTubesTabName, ShopHandler::kBgsTabName, ShopHandler::kBallsTabName})
    ASSERT_TRUE(engine::EventSystem::PressByName(tab));
  TapItem(shop, Category::Balls, 0);
  EXPECT_EQ(gm()->StackObjectPool.size(), pooledTubes);
  EXPECT_EQ(gm()->BallBehaviourPool.size(), pooledBalls);
  // The shop's buttons click like every other button of the game: the shop button, three tabs and
  // a card.
  EXPECT_EQ(engine::AudioRecorder::Current()->CountPlays("click") - clicksBefore, 5);

  ASSERT_TRUE(engine::EventSystem::PressByName(ShopHandler::kUnlockButtonName));
  RunLottery(shop);
  ASSERT_EQ(ThemesManager::instance()->selectedBall, 2);
  EXPECT_TRUE(gm()->BallBehaviourPool.empty()) << "balls of the old set are not reused";
  shop->Close();

  gm()->LoadCurrentLevel(false);
  Frames(2);
  EXPECT_EQ(ballSets(), (std::set<std::string>{"ball_set3"}));
  EXPECT_EQ(AssetsManager::instance->GetCurrentBallPrefab(), StackScene::BallTemplateName(2));
}

}  // namespace
