/*
 * Exercises the gem balance through GemsManager's static calls, with a listener added in SetUp
 * recording every balance the changed event announces. Tests can so compare the stored value with
 * what a display would be told. A refused change must throw std::logic_error with "No Balance" and
 * leave the balance as it was. Some tests also read or write the preferences beneath the manager.
 */
#include "progress/GemsManager.h"

#include <climits>
#include <stdexcept>
#include <vector>

#include "tests/progress/ProgressFixture.h"

namespace {

class GemsManagerTest : public ProgressFixture {
 protected:
  void SetUp() override {
    ProgressFixture::SetUp();
    listener_ = GemsManager::changed.AddScopedListener([this](int balance) {
      refreshes++;
      balances.push_back(balance);
    });
  }
  // Expects SubtractGems to fail with "No Balance".
  static void ExpectNoBalance(int amount) {
    try {
      GemsManager::SubtractGems(amount);
      // Records the failure without throwing, so the catch below cannot mistake it for the
      // expected refusal.
      ADD_FAILURE() << "subtracting " << amount << " succeeded";
    } catch (const std::logic_error& e) {
      EXPECT_STREQ(e.what(), "No Balance");
    }
  }
  int refreshes = 0;
  std::vector<int> balances;
  // Declared last so it is destroyed first, before the counter and vector its callback writes to.
  engine::ScopedListener listener_;
};

TEST_F(GemsManagerTest, FreshInstallHasNoGems) {
  EXPECT_EQ(GemsManager::Gems(), 0);
  EXPECT_TRUE(GemsManager::CanSubtractGems(0));
  EXPECT_FALSE(GemsManager::CanSubtractGems(1));
}

TEST_F(GemsManagerTest, EarnSpendAndOverspend) {
  for (int i = 0; i < 3; ++i) GemsManager::AddGems(5);
  EXPECT_EQ(GemsManager::Gems(), 15);
  EXPECT_EQ(refreshes, 3);
  EXPECT_TRUE(GemsManager::CanSubtractGems(15));
  EXPECT_FALSE(GemsManager::CanSubtractGems(16));

  GemsManager::SubtractGems(15);
  EXPECT_EQ(GemsManager::Gems(), 0);
  EXPECT_EQ(refreshes, 4);

  ExpectNoBalance(1);
  EXPECT_EQ(GemsManager::Gems(), 0);
  EXPECT_EQ(refreshes, 4);  // a refused subtraction changes nothing, on screen either
  // Listeners get the new balance, not the amount: three additions of 5 give 5, 10, 15, then
  // spending 15 gives 0.
  EXPECT_EQ(balances, (std::vector<int>{5, 10, 15, 0}));
}

TEST_F(GemsManagerTest, EveryListenerHearsEveryChange) {
  // The counters of the game screen, the shop and the win screen all follow the balance; one does
  // not push another out.
  std::vector<int> shop, winScreen;
  auto a = GemsManager::changed.AddScopedListener([&](int balance) { shop.push_back(balance); });
  auto b = GemsManager::changed.AddScopedListener([&](int balance) { winScreen.push_back(balance); });
  GemsManager::AddGems(5);
  GemsManager::SubtractGems(2);
  EXPECT_EQ(shop, (std::vector<int>{5, 3}));
  EXPECT_EQ(winScreen, (std::vector<int>{5, 3}));
  EXPECT_EQ(refreshes, 2);
}

TEST_F(GemsManagerTest, TheBalanceIsStoredUnderItsKey) {
  GemsManager::AddGems(40);
  // The default of -1 tells a missing key from a stored zero.
  EXPECT_EQ(PlayerPrefsG::GetInt("GemsKey", -1), 40);
  Restart();
  EXPECT_EQ(GemsManager::Gems(), 40);
}

TEST_F(GemsManagerTest, AnEditedBalanceReadsAsNoGems) {
  GemsManager::AddGems(40);
  // Writes through the raw store, bypassing PlayerPrefsG, and overwrites only entries that read as
  // nonzero integers.
  for (const auto& key : engine::PlayerPrefs::Keys())
    if (engine::PlayerPrefs::GetInt(key, 0) != 0) engine::PlayerPrefs::SetInt(key, 999999);
  EXPECT_EQ(GemsManager::Gems(), 0);
  ExpectNoBalance(1);
}

TEST_F(GemsManagerTest, TheBalanceNeitherWrapsNorGoesNegative) {
  GemsManager::AddGems(INT_MAX - 1);
  // The plain sum would pass INT_MAX by 9, so the balance must stop at the limit.
  GemsManager::AddGems(10);
  EXPECT_EQ(GemsManager::Gems(), INT_MAX);

  PlayerPrefsG::SetInt("GemsKey", 3);
  try {
    GemsManager::AddGems(-4);
    ADD_FAILURE() << "a negative addition took the balance below zero";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "No Balance");
  }
  EXPECT_EQ(GemsManager::Gems(), 3);
  // Taking exactly 3 from 3 is still allowed; only a result below zero is refused.
  GemsManager::AddGems(-3);
  EXPECT_EQ(GemsManager::Gems(), 0);
}

}  // namespace
