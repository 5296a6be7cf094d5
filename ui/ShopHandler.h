#pragma once
// The skin shop: ball sets, tube sets and backgrounds, each category a grid of item cards drawn from
// the real skins (what the player buys is what the board then shows). Unlocked items are selected
// with a tap; locked ones are won through the unlock button, whose price rises with every unlock:
// its lottery runs a highlight over the locked items, slowing down, and unlocks and selects the item
// where it stops. Selections and unlocks go through ThemesManager, which applies and stores them;
// gems are spent through GemsManager. The banner ad is hidden while the shop is open.
//
// Build() makes the whole shop, hidden; Open() shows it (the game screen's OpenShop), Close() or the
// close button hides it and raises `closed`. Its first opening sets it up. What it shows is in the
// scene tree of the state dump and in the dump's "shop" section.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/InstanceSlot.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "engine/Sprite.h"
#include "ui/themes/Category.h"

namespace engine {
class Button;
class GameObject;
class Image;
class Text;
class Transform;
}  // namespace engine

class OnSelectShopItem;
class ShopUnlockButton;

class ShopHandler : public engine::ComponentT<ShopHandler> {
 public:
  static inline engine::InstanceSlot<ShopHandler> instance;

  static constexpr const char* kTemplateName = "Shop";
  // Object names: automation presses the buttons by these.
  static constexpr const char* kCloseButtonName = "ShopClose";
  static constexpr const char* kSkinsTabName = "ShopSkinsTab";
  static constexpr const char* kBallsTabName = "ShopTabBalls";
  static constexpr const char* kTubesTabName = "ShopTabTubes";
  static constexpr const char* kBgsTabName = "ShopTabBackgrounds";
  static constexpr const char* kUnlockButtonName = "ShopUnlock";
  static constexpr const char* kGemsLabelName = "ShopGems";
  static constexpr const char* kMessageName = "ShopMessage";
  // Item cards are "ShopBalls0".."ShopBalls2", "ShopTubes0".."ShopTubes3", "ShopBackgrounds0".."5".
  static std::string ItemName(::Category category, int index);
  static constexpr int kSortingOrder = 24;

  // Prices of the next unlock by the number of items of the category already unlocked (1, 2, ...);
  // nothing left to unlock costs 0.
  static inline const std::vector<int> ballsPrices{300, 400};
  static inline const std::vector<int> tubesPrices{500, 600, 700};
  static inline const std::vector<int> bgsPrices{800, 900, 1000, 1100, 1200};

  // The lottery: the first wait, the factor the waits grow by, when the highlight stops, and the
  // last wait on an item that is the only one left locked.
  static constexpr float kFirstStep = 1.0f / 6.0f;
  static constexpr float kStopAt = 5.0f;
  static constexpr float kLastStepAlone = 1.0f;

  // --- scene data (Build sets it) ---------------------------------------------------------------
  engine::Ref<engine::GameObject> shopContainer;
  engine::Ref<engine::Image> skinBtnImage;
  engine::Ref<engine::Image> ballsBtnCategory, tubesBtnCategory, bgsBtnCategory;
  engine::Ref<engine::GameObject> skinsContainer;
  engine::Ref<engine::GameObject> ballsItemsContainer, tubesItemsContainer, bgsItemsContainer;
  std::shared_ptr<const engine::Sprite> selectedSkinsSprite;
  std::shared_ptr<const engine::Sprite> selectedSkinItemSprite, unSelectedSkinItemSprite;
  std::shared_ptr<const engine::Sprite> selectedBallsSprite, unSelectedBallsSprite;
  std::shared_ptr<const engine::Sprite> selectedTubeSprite, unSelectedTubeSprite;
  std::shared_ptr<const engine::Sprite> selectedBgSprite, unSelectedBgSprite;
  engine::Ref<engine::Button> backBtn;
  std::vector<engine::Ref<OnSelectShopItem>> BallsItems, tubesItems, bgsItems;
  engine::Ref<ShopUnlockButton> unlockButton;
  // The gem balance, and the line under the unlock button (not enough gems, everything unlocked).
  engine::Ref<engine::Text> gemsText;
  engine::Ref<engine::Text> messageText;
  // Filled in on the first frame: the buttons on the tab images.
  engine::Ref<engine::Button> skinsCategoryBtn, ballsBtn, tubesBtn, bgsBtn;

  // The shop was closed (its close button, or Close()).
  engine::Event<> closed;

  // Builds the shop, hidden, under `parent` (a root canvas of its own at kSortingOrder when there is
  // none). The catalogue's pictures are taken when it opens, so the skins object may come later.
  static ShopHandler* Build(engine::Transform* parent = nullptr);
  // Makes Build the template kTemplateName, for the scene builders.
  static void RegisterTemplate();
  // "shop open|close", "shop tab balls|tubes|backgrounds", "shop unlock": the shop as a player drives it.
  static void RegisterScriptCommands();

  void Open();
  // Hides the shop and raises closed; nothing when it is not open.
  void Close();
  bool isOpen() const;

  void OnClickSkinCategory();
  void SelectSkinCategory(::Category category);
  void OnClickOnBallsCategory();
  void OnClickOnTubesCategory();
  void OnClickOnBgsCategory();
  void OnCloseShop();
  void OnShopItemSelected(int index, ::Category category);
  int GetUnlockPriceForCategory(::Category category) const;
  // Starts the lottery for the category when it still has a locked item and no lottery runs.
  void Unlock(::Category category, int price);

  // ThemesManager's flags (true = locked) and selections.
  std::vector<bool>& ballsLocked() const;
  std::vector<bool>& tubesLocked() const;
  std::vector<bool>& bgLocked() const;
  int currentSelectedBallItem() const;
  int currentSelectedTubeItem() const;
  int currentSelectedBgItem() const;

  ::Category shownCategory() const { return shown_; }
  bool lotteryRunning() const { return lotteryRunning_; }
  // The item the lottery's highlight stands on (-1 between steps and when none runs).
  int lotteryHighlight() const { return lotteryHighlight_; }
  // Steps the running (or last) lottery has taken.
  int lotterySteps() const { return lotterySteps_; }
  // The catalogue's items of a category that are locked, in index order.
  std::vector<int> LockedItems(::Category category) const;
  // The item a lottery started now would stop on (-1 when nothing is locked).
  int LotteryStopItem(::Category category) const;
  const std::vector<engine::Ref<OnSelectShopItem>>& Items(::Category category) const;

  nlohmann::json DumpState() const;

  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void LateUpdate() override;
  void RemapReferences(const engine::CloneMap& map) override;
  std::string TypeName() const override { return "ShopHandler"; }
  void DumpSummary(nlohmann::json& out) const override;

 private:
  void SetUp();
  void FitCanvas();
  engine::Routine TryUnlock(::Category category, int price);
  void FinishLottery();
  void RefreshPreviews();
  void RefreshGems();
  void RefreshMessage();
  void RefreshUnlockButton();
  void ApplyTexts();
  static int NextLocked(const std::vector<int>& locked, int current);

  bool setUp_ = false;
  bool wired_ = false;
  ::Category shown_ = ::Category::Balls;
  bool lotteryRunning_ = false;
  ::Category lotteryCategory_ = ::Category::Balls;
  int lotteryHighlight_ = -1;
  int lotterySteps_ = 0;
  engine::Coroutine lottery_;
  // The tube pictures read from the tube templates, by template name.
  std::map<std::string, std::shared_ptr<const engine::Sprite>> tubePictures_;
};
