#include "ui/ShopHandler.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>

#include "board/StackObject.h"
#include "engine/Debug.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Localization.h"
#include "engine/Screen.h"
#include "engine/Script.h"
#include "engine/SpriteRenderer.h"
#include "engine/StateDump.h"
#include "engine/Templates.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "progress/GemsManager.h"
#include "progress/SoundManager.h"
#include "services/MaxManager.h"
#include "services/ServicesUi.h"
#include "ui/OnSelectShopItem.h"
#include "ui/ShopUnlockButton.h"
#include "ui/themes/AssetsManager.h"
#include "ui/themes/ThemesManager.h"

namespace sui = services_ui;
using engine::Color;
using engine::GameObject;
using engine::RectTransform;
using engine::Vector2;

namespace {

constexpr Category kCategories[] = {Category::Balls, Category::Tubes, Category::Bgs};

// Sprite names of the shop's own art and of the screens' art it reuses.
constexpr const char* kItemFrame = "shop_item";
constexpr const char* kItemFrameSelected = "shop_item_selected";
constexpr const char* kItemBody = "shop_item_body";
constexpr const char* kTabActive = "btn_blue";
constexpr const char* kTabIdle = "btn_disabled";
constexpr const char* kSkinsTabFace = "ribbon_blue";

// The layout, in units of the 1080 x 1920 reference canvas, from its centre.
constexpr Vector2 kFramePosition{0, 20};
constexpr Vector2 kFrameSize{1000, 1320};
constexpr float kTabsY = 470;
constexpr Vector2 kTabSize{296, 144};
constexpr float kTabSpacing = 306;
constexpr float kGridY = -85;
constexpr Vector2 kBallCard{860, 290};
constexpr float kBallRowSpacing = 310;
constexpr Vector2 kTubeCard{208, 720};
constexpr float kTubeColumnSpacing = 224;
constexpr Vector2 kBgCard{270, 460};
constexpr Vector2 kBgSpacing{290, 470};
constexpr float kCaptionHeight = 56;
// The card's body lies this far inside the rim's outer edge; the lock's veil is the body, dark and
// see-through.
constexpr float kBodyInset = 12;
constexpr Color kLockVeil{0.03f, 0.04f, 0.14f, 0.52f};

// The tube preview: a tube of three balls, at the board's own proportions (one world unit is 100
// canvas units at the sprite's native size), scaled up to fill the card.
constexpr int kPreviewCapacity = 3;
constexpr float kTubeUnit = 100;
constexpr float kTubePreviewScale = 1.4f;
constexpr BallColor kBallPreviewColours[] = {BallColor::Green, BallColor::Blue, BallColor::Yellow};
constexpr BallColor kTubePreviewColours[] = {BallColor::Magenta, BallColor::LightBlue, BallColor::Orange};

Color ShopBackdrop() {
  return Color::FromBytes(0x10, 0x14, 0x3C, 0xF4);
}
Color SelectedInk() {
  return Color::FromBytes(0xFF, 0xD2, 0x4A);
}

std::string Tr(const std::string& key) {
  return engine::Localization::GetTable("Map").GetLocalizedString(key);
}

const char* ItemPrefix(Category category) {
  switch (category) {
    case Category::Balls:
      return "ShopBalls";
    case Category::Tubes:
      return "ShopTubes";
    case Category::Bgs:
      break;
  }
  return "ShopBackgrounds";
}

const std::vector<int>& Prices(Category category) {
  switch (category) {
    case Category::Balls:
      return ShopHandler::ballsPrices;
    case Category::Tubes:
      return ShopHandler::tubesPrices;
    case Category::Bgs:
      break;
  }
  return ShopHandler::bgsPrices;
}

engine::Image* PreviewImage(const std::string& name, engine::Transform* parent, Vector2 position,
                            Vector2 size, Vector2 pivot = {0.5f, 0.5f}) {
  RectTransform* rt = sui::Rect(name, parent, position, size);
  rt->set_pivot(pivot);
  rt->set_anchoredPosition(position);
  engine::Image* image = sui::Panel(rt, Color::white());
  image->raycastTarget = false;
  image->preserveAspect = true;
  // Drawn once the catalogue has given it a picture: an empty image would be a white box.
  image->set_enabled(false);
  return image;
}

// The picture a tube set's tube shows on a dark background, read from the tube template itself so the
// shop shows exactly what the board will build.
std::shared_ptr<const engine::Sprite> TubePicture(const std::string& templateName) {
  if (templateName.empty() || !engine::Templates::Has(templateName)) return nullptr;
  GameObject* go = engine::Templates::Instantiate(templateName);
  if (!go) return nullptr;
  std::shared_ptr<const engine::Sprite> sprite;
  if (const StackObject* tube = go->GetComponent<StackObject>())
    if (const engine::SpriteRenderer* main = tube->mainSpriteRenderer.get()) sprite = main->sprite();
  engine::Engine::Current().DestroyImmediate(go);
  return sprite;
}

void Show(engine::Image* image, std::shared_ptr<const engine::Sprite> sprite) {
  image->set_enabled(sprite != nullptr);
  image->sprite = std::move(sprite);
}

std::shared_ptr<const engine::Sprite> BallPicture(const BallsSet& set, BallColor color) {
  for (const BallColorMapping& m : set.ballColorMappings)
    if (m.ballColor == color) return m.ballSprite;
  return nullptr;
}

nlohmann::json ScreenRect(const engine::Component* c) {
  const auto* rt = c ? dynamic_cast<const RectTransform*>(c->transform()) : nullptr;
  if (!rt) return nullptr;
  const engine::Rect r = rt->GetScreenRect();
  return {{"x", std::lround(r.x)},
          {"y", std::lround(r.y)},
          {"width", std::lround(r.width)},
          {"height", std::lround(r.height)}};
}

// The shop Build made last: the script commands reach it before its first opening has made it the
// instance.
engine::Ref<ShopHandler>& LastBuilt() {
  static engine::Ref<ShopHandler> shop;
  return shop;
}

ShopHandler* LiveShop() {
  if (ShopHandler* shop = ShopHandler::instance.get()) return shop;
  return LastBuilt().get();
}

// One item card: the frame (the button's face), the preview (filled by the shop from the catalogue),
// the "Selected" caption and the lock.
OnSelectShopItem* BuildItem(Category category, int index, engine::Transform* grid, Vector2 position,
                            Vector2 size, RectTransform** preview) {
  RectTransform* card = sui::Rect(ShopHandler::ItemName(category, index), grid, position, size);
  // The frame is a rim with a clear middle (the button's face); the body fills the middle.
  engine::Image* frame = sui::ArtImage(card, kItemFrame, true, Color::FromBytes(0x4F, 0x5B, 0xB8));
  auto* button = card->gameObject()->AddComponent<engine::Button>();
  button->targetGraphic = frame;
  sui::ArtTints(button);
  // The lock says "locked"; greying the frame under it as well would only muddy the preview.
  button->colors.disabledColor = Color::white();
  const Vector2 inner{size.x - 2 * kBodyInset, size.y - 2 * kBodyInset};
  sui::ArtImage(sui::Rect("Body", card, {0, 0}, inner), kItemBody, true, Color::FromBytes(0x1C, 0x21, 0x60))
      ->raycastTarget = false;

  *preview = sui::Rect("Preview", card, {0, kCaptionHeight / 2}, {size.x - 40, size.y - kCaptionHeight - 40});

  // "Selected" with its check in front, centred together under the preview.
  const float captionWidth = std::min(size.x - 36, 340.0f);
  RectTransform* caption =
      sui::Rect("Selected", card, {0, -size.y / 2 + kCaptionHeight / 2 + 18}, {captionWidth, kCaptionHeight});
  const float icon = kCaptionHeight;
  sui::ArtImage(sui::Rect("Check", caption, {-captionWidth / 2 + icon / 2, 0}, {icon, icon}), "check_done")
      ->raycastTarget = false;
  sui::FittedLabel(sui::Rect("Label", caption, {icon / 2 + 4, 0}, {captionWidth - icon - 8, kCaptionHeight}),
                   Tr("ShopSelected"), 40, SelectedInk());

  // The lock: a rim over the card's rim (the lottery's highlight swaps it for the gold one), a dark
  // see-through veil over the preview so a locked skin still shows what it is, and the padlock.
  RectTransform* lockRect = sui::Rect("Lock", card, {0, 0}, size);
  engine::Image* lock = sui::ArtImage(lockRect, kItemFrame, true, Color::clear());
  lock->raycastTarget = false;
  engine::Image* veil =
      sui::ArtImage(sui::Rect("Veil", lockRect, {0, 0}, inner), kItemBody, true, Color::clear());
  veil->color = kLockVeil;
  veil->raycastTarget = false;
  const float padlock = std::min(120.0f, std::min(size.x, size.y) * 0.5f);
  sui::ArtImage(sui::Rect("Padlock", lockRect, {0, kCaptionHeight / 2}, {padlock, padlock}), "icon_lock")
      ->raycastTarget = false;

  auto* item = card->gameObject()->AddComponent<OnSelectShopItem>();
  item->itemIndex = index;
  item->itemCategory = category;
  item->selectedTxt = caption->gameObject();
  item->lockedImage = lock;
  item->button = button;
  item->Image = frame;
  caption->gameObject()->SetActive(false);
  return item;
}

// A category tab: a long button with the category's name.
engine::Image* BuildTab(const char* name, engine::Transform* parent, float x, const std::string& caption) {
  engine::Button* tab = sui::ArtButton(name, parent, {x, kTabsY}, kTabSize, caption, sui::Blue(), 48);
  return static_cast<engine::Image*>(tab->targetGraphic.get());
}

}  // namespace

std::string ShopHandler::ItemName(Category category, int index) {
  return ItemPrefix(category) + std::to_string(index);
}

// ----------------------------------------------------------------------------------------------------
// Building

ShopHandler* ShopHandler::Build(engine::Transform* parent) {
  engine::ConstructionScope scope;
  RectTransform* root = sui::DialogRoot(kTemplateName, parent, kSortingOrder);
  auto* shop = root->gameObject()->AddComponent<ShopHandler>();

  // A backdrop over the whole screen: the board under the shop gets no taps.
  RectTransform* backdrop = sui::Rect("ShopBackdrop", root, {0, 0}, {0, 0});
  backdrop->StretchToParent();
  sui::Panel(backdrop, ShopBackdrop());

  RectTransform* container = sui::Rect("ShopContainer", root, {0, 0}, {0, 0});
  container->StretchToParent();
  shop->shopContainer = container->gameObject();

  // Top bar: the gem balance on the left, the close button on the right.
  RectTransform* pill = sui::Rect("ShopGemsPill", container, {250, -110}, {300, 112}, {0, 1});
  sui::ArtImage(pill, "panel_pill", true, Color::FromBytes(0x0A, 0x0D, 0x2A, 0xC0))->raycastTarget = false;
  sui::ArtImage(sui::Rect("Gem", pill, {-150, 0}, {150, 150}), "gem_badge")->raycastTarget = false;
  shop->gemsText =
      sui::FittedLabel(sui::Rect(kGemsLabelName, pill, {30, 0}, {200, 80}), "0", 56, Color::white());
  shop->backBtn = sui::RoundButton(kCloseButtonName, container, {-110, -110}, 150, sui::Red(), "icon_close",
                                   0.7f, {1, 1});

  // The popup frame that holds the skins, its ribbon the skins tab.
  RectTransform* frame = sui::Rect("ShopFrame", container, kFramePosition, kFrameSize);
  sui::ArtImage(frame, "popup_frame", true, Color::white());
  RectTransform* ribbon =
      sui::Rect(kSkinsTabName, frame, {0, kFrameSize.y / 2 - 20}, {kFrameSize.x + 80, 200});
  shop->skinBtnImage = sui::ArtImage(ribbon, kSkinsTabFace, true, sui::Blue().outline);
  auto* skinsTab = ribbon->gameObject()->AddComponent<engine::Button>();
  skinsTab->targetGraphic = shop->skinBtnImage.get();
  sui::ArtTints(skinsTab);
  sui::OutlinedLabel("Title", ribbon, {0, 18}, {kFrameSize.x + 80 - 300, 76}, Tr("ShopSkins"), 64,
                     Color::white(), sui::Blue().outline);

  RectTransform* skins = sui::Rect("ShopSkins", frame, {0, 0}, kFrameSize);
  shop->skinsContainer = skins->gameObject();
  shop->ballsBtnCategory = BuildTab(kBallsTabName, skins, -kTabSpacing, Tr("ShopBalls"));
  shop->tubesBtnCategory = BuildTab(kTubesTabName, skins, 0, Tr("ShopTubes"));
  shop->bgsBtnCategory = BuildTab(kBgsTabName, skins, kTabSpacing, Tr("ShopBackgrounds"));

  auto grid = [&](const char* name) {
    RectTransform* g = sui::Rect(name, skins, {0, kGridY}, {kFrameSize.x - 120, 1000});
    return g;
  };
  RectTransform* preview = nullptr;
  RectTransform* balls = grid("ShopBallsGrid");
  shop->ballsItemsContainer = balls->gameObject();
  for (int i = 0; i < ThemesManager::ballsSetsCount; ++i) {
    shop->BallsItems.emplace_back(
        BuildItem(Category::Balls, i, balls, {0, kBallRowSpacing * float(1 - i)}, kBallCard, &preview));
    const float ball = std::min(preview->sizeDelta().y, 170.0f);
    for (int k = 0; k < 3; ++k)
      PreviewImage("Ball" + std::to_string(k), preview, {(ball + 40) * float(k - 1), 0}, {ball, ball});
  }

  RectTransform* tubes = grid("ShopTubesGrid");
  shop->tubesItemsContainer = tubes->gameObject();
  const float tubeHeight = (float(kPreviewCapacity) + 0.5f) * kTubeUnit;
  for (int i = 0; i < ThemesManager::tubesCount; ++i) {
    shop->tubesItems.emplace_back(BuildItem(
        Category::Tubes, i, tubes, {kTubeColumnSpacing * (float(i) - 1.5f), 0}, kTubeCard, &preview));
    // The tube's origin is its rim; slot k's centre is 0.7 units above the bottom, one unit apart.
    RectTransform* model = sui::Rect("Model", preview, {0, 0}, {1.25f * kTubeUnit, tubeHeight});
    model->set_localScale({kTubePreviewScale, kTubePreviewScale, 1});
    engine::Image* tube =
        PreviewImage("Tube", model, {0, tubeHeight / 2}, {1.25f * kTubeUnit, tubeHeight}, {0.5f, 1});
    tube->type = engine::Image::Type::Sliced;
    tube->preserveAspect = false;
    for (int k = 0; k < kPreviewCapacity; ++k)
      PreviewImage("Ball" + std::to_string(k), model,
                   {0, tubeHeight / 2 - tubeHeight + 0.7f * kTubeUnit + float(k) * kTubeUnit},
                   {kTubeUnit, kTubeUnit});
  }

  RectTransform* bgs = grid("ShopBackgroundsGrid");
  shop->bgsItemsContainer = bgs->gameObject();
  for (int i = 0; i < ThemesManager::backgroundsCount; ++i) {
    const Vector2 at{kBgSpacing.x * float(i % 3 - 1), kBgSpacing.y * (i < 3 ? 0.5f : -0.5f)};
    shop->bgsItems.emplace_back(BuildItem(Category::Bgs, i, bgs, at, kBgCard, &preview));
    // The whole picture, at its own 9:16, as large as the card allows.
    const Vector2 room = preview->sizeDelta();
    const float width = std::min(room.x, room.y * 9.0f / 16.0f);
    engine::Image* picture = PreviewImage("Picture", preview, {0, 0}, {width, width * 16.0f / 9.0f});
    picture->preserveAspect = false;
  }

  // The unlock button: caption, gem and price on the green face; grey when it cannot be pressed.
  RectTransform* unlockRect = sui::Rect(kUnlockButtonName, container, {0, 200}, {720, 180}, {0.5f, 0});
  engine::Image* face = sui::ArtImage(unlockRect, "btn_green", true, sui::Green().outline);
  auto* unlockBtn = unlockRect->gameObject()->AddComponent<engine::Button>();
  unlockBtn->targetGraphic = face;
  sui::ArtTints(unlockBtn);
  unlockBtn->colors.disabledColor = Color::white();  // the grey face is the disabled look
  sui::OutlinedLabel("Label", unlockRect, {-120, 8}, {380, 100}, Tr("ShopUnlock"), 60, Color::white(),
                     sui::Green().outline);
  sui::ArtImage(sui::Rect("Gem", unlockRect, {120, 12}, {96, 96}), "icon_gem")->raycastTarget = false;
  engine::Text* price = sui::OutlinedLabel("Price", unlockRect, {245, 8}, {150, 100}, "", 60, Color::white(),
                                           sui::Green().outline);
  auto* unlock = unlockRect->gameObject()->AddComponent<ShopUnlockButton>();
  unlock->priceText = price;
  unlock->btn = unlockBtn;
  unlock->shop = shop;
  unlock->face = face;
  unlock->usableFace = engine::Sprites::Find("btn_green");
  unlock->unusableFace = engine::Sprites::Find("btn_disabled");
  shop->unlockButton = unlock;

  shop->messageText = sui::FittedLabel(sui::Rect(kMessageName, container, {0, 64}, {900, 72}, {0.5f, 0}), "",
                                       44, Color::white());

  shop->selectedSkinsSprite = engine::Sprites::Find(kSkinsTabFace);
  shop->selectedSkinItemSprite = engine::Sprites::Find(kItemFrameSelected);
  shop->unSelectedSkinItemSprite = engine::Sprites::Find(kItemFrame);
  shop->selectedBallsSprite = shop->selectedTubeSprite = shop->selectedBgSprite =
      engine::Sprites::Find(kTabActive);
  shop->unSelectedBallsSprite = shop->unSelectedTubeSprite = shop->unSelectedBgSprite =
      engine::Sprites::Find(kTabIdle);

  // Hidden until the game screen opens it.
  root->gameObject()->SetActive(false);
  LastBuilt() = engine::Ref<ShopHandler>(shop);
  engine::StateDump::Register("shop", [] {
    if (const ShopHandler* live = LiveShop()) return live->DumpState();
    return nlohmann::json(nullptr);
  });
  return shop;
}

void ShopHandler::RegisterTemplate() {
  engine::Templates::Register(kTemplateName,
                              [](engine::Transform* parent) { return Build(parent)->gameObject(); });
}

// ----------------------------------------------------------------------------------------------------
// Life cycle

void ShopHandler::Awake() {
  if (!instance.Claim(this)) return;
  // The balance and the skins can change while the shop is open (or closed): keep what it shows true.
  GemsManager::changed.AddListener(this, [this](int) {
    RefreshGems();
    RefreshUnlockButton();
  });
  // A language chosen while the shop shows (a script can) re-labels it; otherwise it is re-labelled
  // when it next opens.
  engine::Localization::selectedLocaleChanged.AddListener(this, [this](int) {
    if (setUp_ && isOpen()) ApplyTexts();
  });
  ThemesManager::changed.AddListener(this, [this](Category category, int32_t) {
    if (!setUp_) return;
    const std::vector<bool>& status = ThemesManager::instance()->Status(category);
    const std::vector<engine::Ref<OnSelectShopItem>>& items = Items(category);
    const int selected = ThemesManager::instance()->Selected(category);
    for (size_t i = 0; i < items.size(); ++i) {
      OnSelectShopItem* item = items[i].get();
      if (!item) continue;
      const bool locked = i < status.size() && status[i];
      if (item->isLocked != locked) {
        item->Init(int(i), category, locked, item->onItemSelected, selectedSkinItemSprite,
                   unSelectedSkinItemSprite);
      }
      // Only the look: the selection is already made, and telling ThemesManager again would loop.
      if (int(i) == selected)
        item->MarkSelected();
      else
        item->OnUnSelectItem();
    }
    if (category == Category::Balls) RefreshPreviews();
    RefreshUnlockButton();
  });
}

void ShopHandler::Start() {
  if (instance.get() == this) SetUp();
}

void ShopHandler::OnEnable() {
  if (instance.get() != this) return;
  if (GameObject* content = shopContainer.get()) content->SetActive(true);
  FitCanvas();
  if (MaxManager* ads = MaxManager::instance.get()) ads->BannerHide();
  ApplyTexts();
  RefreshPreviews();
  RefreshGems();
  // The first opening sets the shop up at once, so nothing shows half-made for a frame.
  if (!setUp_)
    SetUp();
  else
    RefreshUnlockButton();
}

void ShopHandler::OnDisable() {
  if (instance.get() != this) return;
  if (lotteryRunning_) {
    // Closing stops the lottery's routine: nothing is won and nothing is paid, and the highlight and
    // the button must not stay as the routine left them.
    for (const auto& ref : Items(lotteryCategory_))
      if (OnSelectShopItem* item = ref.get()) item->OnRandomUnSelectItem();
    // Deactivating the object stops the routine; disabling the component alone would not.
    if (lottery_) StopCoroutine(lottery_);
    lotteryRunning_ = false;
    lotteryHighlight_ = -1;
    lottery_ = {};
  }
  if (MaxManager* ads = MaxManager::instance.get()) ads->BannerShow();
}

void ShopHandler::OnDestroy() {
  instance.Release(this);
}

void ShopHandler::LateUpdate() {
  FitCanvas();
}

void ShopHandler::FitCanvas() {
  // On a screen wider than 9:16 the shop would run off the bottom if it kept to the width.
  engine::Canvas* canvas = GetComponent<engine::Canvas>();
  if (!canvas) return;
  const float match = engine::Screen::aspect() > 1080.0f / 1920.0f + 0.001f ? 1.0f : 0.0f;
  if (canvas->matchWidthOrHeight != match) {
    canvas->matchWidthOrHeight = match;
    canvas->Refresh();
  }
}

void ShopHandler::SetUp() {
  if (setUp_) return;
  setUp_ = true;
  // A copy of a set-up shop has its buttons wired already (to the copy): wire them once.
  if (!wired_) {
    wired_ = true;
    skinsCategoryBtn = skinBtnImage ? skinBtnImage->GetComponent<engine::Button>() : nullptr;
    ballsBtn = ballsBtnCategory ? ballsBtnCategory->GetComponent<engine::Button>() : nullptr;
    tubesBtn = tubesBtnCategory ? tubesBtnCategory->GetComponent<engine::Button>() : nullptr;
    bgsBtn = bgsBtnCategory ? bgsBtnCategory->GetComponent<engine::Button>() : nullptr;
    if (engine::Button* b = backBtn.get()) b->onClick.AddListener(this, &ShopHandler::OnCloseShop);
    if (engine::Button* b = skinsCategoryBtn.get())
      b->onClick.AddListener(this, &ShopHandler::OnClickSkinCategory);
    if (engine::Button* b = ballsBtn.get())
      b->onClick.AddListener(this, &ShopHandler::OnClickOnBallsCategory);
    if (engine::Button* b = tubesBtn.get())
      b->onClick.AddListener(this, &ShopHandler::OnClickOnTubesCategory);
    if (engine::Button* b = bgsBtn.get()) b->onClick.AddListener(this, &ShopHandler::OnClickOnBgsCategory);
    // Every button of the game clicks when pressed; the shop's are no exception.
    std::vector<engine::Button*> clicking = {backBtn.get(), skinsCategoryBtn.get(), ballsBtn.get(),
                                             tubesBtn.get(), bgsBtn.get()};
    if (ShopUnlockButton* unlock = unlockButton.get()) clicking.push_back(unlock->btn.get());
    for (Category category : kCategories)
      for (const auto& item : Items(category))
        if (item) clicking.push_back(item->button.get());
    for (engine::Button* b : clicking)
      if (b)
        b->onClick.AddListener(this, [] {
          if (SoundManager* sound = SoundManager::instance.get())
            sound->PlaySoundEffect(SoundEffectName::Click);
        });
  }

  // Only the catalogue's items have cards: flags stored past its end stand for nothing.
  engine::Ref<ShopHandler> self(this);
  auto onSelected = [self](int index, Category category) {
    if (ShopHandler* shop = self.get()) shop->OnShopItemSelected(index, category);
  };
  for (Category category : {Category::Balls, Category::Bgs, Category::Tubes}) {
    const std::vector<bool>& status = ThemesManager::instance()->Status(category);
    const std::vector<engine::Ref<OnSelectShopItem>>& items = Items(category);
    for (size_t i = 0; i < items.size(); ++i)
      if (OnSelectShopItem* item = items[i].get())
        item->Init(int(i), category, i < status.size() && status[i], onSelected, selectedSkinItemSprite,
                   unSelectedSkinItemSprite);
  }
  OnClickSkinCategory();
  SelectSkinCategory(Category::Tubes);
  SelectSkinCategory(Category::Balls);
  SelectSkinCategory(Category::Balls);
  const std::vector<engine::Ref<OnSelectShopItem>>& balls = Items(Category::Balls);
  const int selected = currentSelectedBallItem();
  if (selected >= 0 && selected < int(balls.size()))
    if (OnSelectShopItem* item = balls[size_t(selected)].get()) item->OnSelectItem();
}

// ----------------------------------------------------------------------------------------------------
// Opening, closing, categories

void ShopHandler::Open() {
  gameObject()->SetActive(true);
}

void ShopHandler::Close() {
  if (!isOpen()) return;
  OnCloseShop();
}

bool ShopHandler::isOpen() const {
  return gameObject()->activeInHierarchy();
}

void ShopHandler::OnCloseShop() {
  const bool wasOpen = isOpen();
  gameObject()->SetActive(false);
  if (wasOpen) closed.Invoke();
}

void ShopHandler::OnClickSkinCategory() {
  if (engine::Image* tab = skinBtnImage.get()) tab->sprite = selectedSkinsSprite;
  if (GameObject* skins = skinsContainer.get()) skins->SetActive(true);
  SelectSkinCategory(Category::Balls);
}

void ShopHandler::SelectSkinCategory(Category category) {
  shown_ = category;
  if (GameObject* g = ballsItemsContainer.get()) g->SetActive(category == Category::Balls);
  if (GameObject* g = tubesItemsContainer.get()) g->SetActive(category == Category::Tubes);
  if (GameObject* g = bgsItemsContainer.get()) g->SetActive(category == Category::Bgs);
  if (engine::Image* tab = ballsBtnCategory.get())
    tab->sprite = category == Category::Balls ? selectedBallsSprite : unSelectedBallsSprite;
  if (engine::Image* tab = tubesBtnCategory.get())
    tab->sprite = category == Category::Tubes ? selectedTubeSprite : unSelectedTubeSprite;
  if (engine::Image* tab = bgsBtnCategory.get())
    tab->sprite = category == Category::Bgs ? selectedBgSprite : unSelectedBgSprite;
  const std::vector<engine::Ref<OnSelectShopItem>>& items = Items(category);
  const int selected = ThemesManager::instance()->Selected(category);
  if (selected >= 0 && selected < int(items.size())) {
    if (OnSelectShopItem* item = items[size_t(selected)].get()) item->OnSelectItem();
  } else {
    RefreshUnlockButton();
  }
}

void ShopHandler::OnClickOnBallsCategory() {
  SelectSkinCategory(Category::Balls);
}
void ShopHandler::OnClickOnTubesCategory() {
  SelectSkinCategory(Category::Tubes);
}
void ShopHandler::OnClickOnBgsCategory() {
  SelectSkinCategory(Category::Bgs);
}

// ----------------------------------------------------------------------------------------------------
// Selecting and pricing

void ShopHandler::OnShopItemSelected(int index, Category category) {
  const std::vector<engine::Ref<OnSelectShopItem>>& items = Items(category);
  for (size_t i = 0; i < items.size(); ++i)
    if (OnSelectShopItem* item = items[i].get(); item && int(i) != index) item->OnUnSelectItem();
  // Showing a category marks its selected item again; telling ThemesManager then would only make the
  // board throw away its pooled balls or tubes for the same look.
  ThemesManager* themes = ThemesManager::instance();
  const std::vector<bool>& status = themes->Status(category);
  const bool alreadyInUse =
      themes->Selected(category) == index && size_t(index) < status.size() && !status[size_t(index)];
  if (!alreadyInUse) themes->SetSelectedItem(category, index);
  if (ShopUnlockButton* unlock = unlockButton.get())
    unlock->SetCategory(category, GetUnlockPriceForCategory(category));
  // The lottery keeps the button to itself until it has finished.
  if (lotteryRunning_)
    if (ShopUnlockButton* unlock = unlockButton.get()) unlock->BtnInteractiveStatus(false);
  RefreshMessage();
}

int ShopHandler::GetUnlockPriceForCategory(Category category) const {
  const std::vector<bool>& status = ThemesManager::instance()->Status(category);
  const int count = ThemesManager::ItemsCount(category);
  int unlocked = 0;
  for (int i = 0; i < count; ++i)
    if (size_t(i) >= status.size() || !status[size_t(i)]) ++unlocked;
  // The selected item is always unlocked, so at least one is.
  const int k = std::max(unlocked, 1) - 1;
  const std::vector<int>& prices = Prices(category);
  return k < int(prices.size()) ? prices[size_t(k)] : 0;
}

std::vector<int> ShopHandler::LockedItems(Category category) const {
  const std::vector<bool>& status = ThemesManager::instance()->Status(category);
  const int count = std::min<int>(ThemesManager::ItemsCount(category), int(Items(category).size()));
  std::vector<int> locked;
  for (int i = 0; i < count && size_t(i) < status.size(); ++i)
    if (status[size_t(i)]) locked.push_back(i);
  return locked;
}

int ShopHandler::NextLocked(const std::vector<int>& locked, int current) {
  // The first locked index after `current`, wrapping round; `current` itself when it is the only one.
  for (int n : locked)
    if (n > current) return n;
  return locked.empty() ? -1 : locked.front();
}

int ShopHandler::LotteryStopItem(Category category) const {
  const std::vector<int> locked = LockedItems(category);
  if (locked.empty()) return -1;
  float timer = 0;
  int current = 0;
  while (true) {
    const int n = NextLocked(locked, current);
    if (n == current)
      timer = kStopAt + 1;
    else
      timer += (timer + 1) * kFirstStep;
    current = n;
    if (timer >= kStopAt) return current;
  }
}

// ----------------------------------------------------------------------------------------------------
// The lottery

void ShopHandler::Unlock(Category category, int price) {
  if (lotteryRunning_) return;  // one lottery at a time: a second press must not win twice
  if (LockedItems(category).empty()) return;
  // A price of 0 means nothing is left to sell, and a balance below the price cannot pay the win.
  if (price <= 0 || !GemsManager::CanSubtractGems(price)) return;
  lotteryRunning_ = true;
  lotteryCategory_ = category;
  lotterySteps_ = 0;
  lottery_ = StartCoroutine(TryUnlock(category, price));
}

engine::Routine ShopHandler::TryUnlock(Category category, int price) {
  if (ShopUnlockButton* unlock = unlockButton.get()) unlock->BtnInteractiveStatus(false);
  RefreshMessage();
  float timer = 0;
  int current = 0;
  while (true) {
    const std::vector<int> locked = LockedItems(category);
    const int n = NextLocked(locked, current);
    if (n < 0) break;  // everything was unlocked some other way meanwhile
    const std::vector<engine::Ref<OnSelectShopItem>>& items = Items(category);
    OnSelectShopItem* item = items[size_t(n)].get();
    if (item) item->OnRandomSelectItem();
    lotteryHighlight_ = n;
    ++lotterySteps_;
    float wait;
    if (n == current) {
      timer = kStopAt + 1;
      wait = kLastStepAlone;
    } else {
      wait = (timer + 1) * kFirstStep;
      timer += wait;
    }
    co_await engine::WaitForSeconds{wait};
    if (OnSelectShopItem* still = Items(category)[size_t(n)].get()) still->OnRandomUnSelectItem();
    lotteryHighlight_ = -1;
    current = n;
    if (timer >= kStopAt) break;
  }

  // The win is paid only if the balance still covers it and the item is still locked (the script or
  // another screen may have unlocked it meanwhile): the player never pays for what they own.
  const std::vector<bool>& status = ThemesManager::instance()->Status(category);
  const bool stillLocked = current >= 0 && size_t(current) < status.size() && status[size_t(current)] &&
                           current < int(Items(category).size());
  lotteryRunning_ = false;
  lottery_ = {};
  if (price > 0 && GemsManager::CanSubtractGems(price) && stillLocked) {
    ThemesManager::instance()->SetSelectedItem(category, current);
    if (OnSelectShopItem* item = Items(category)[size_t(current)].get())
      item->Init(current, category, false, item->onItemSelected, selectedSkinItemSprite,
                 unSelectedSkinItemSprite);
    OnShopItemSelected(current, category);
    GemsManager::SubtractGems(price);
    SelectSkinCategory(category);
    engine::Debug::Log(fmt::format("ShopHandler: {} item {} unlocked for {} gems",
                                   ThemesManager::CategoryName(category), current, price));
  }
  // The button now says what the next unlock costs and whether the balance covers it.
  RefreshUnlockButton();
  RefreshMessage();
}

// ----------------------------------------------------------------------------------------------------
// What the shop shows

void ShopHandler::RefreshUnlockButton() {
  if (!setUp_) return;
  ShopUnlockButton* unlock = unlockButton.get();
  if (!unlock) return;
  unlock->SetCategory(shown_, GetUnlockPriceForCategory(shown_));
  if (lotteryRunning_) unlock->BtnInteractiveStatus(false);
  RefreshMessage();
}

void ShopHandler::RefreshMessage() {
  engine::Text* message = messageText.get();
  if (!message) return;
  const int price = GetUnlockPriceForCategory(shown_);
  std::string text;
  if (price == 0)
    text = Tr("ShopAllUnlocked");
  else if (!lotteryRunning_ && !GemsManager::CanSubtractGems(price))
    text = Tr("ShopNotEnoughGems");
  message->set_text(text);
}

void ShopHandler::RefreshGems() {
  if (engine::Text* label = gemsText.get()) label->set_text(std::to_string(GemsManager::Gems()));
}

void ShopHandler::ApplyTexts() {
  auto set = [](engine::GameObject* go, const std::string& path, const std::string& text) {
    if (!go) return;
    if (engine::Transform* t = go->transform()->Find(path))
      if (auto* label = t->gameObject()->GetComponent<engine::Text>()) label->set_text(text);
  };
  auto tabLabel = [&](const engine::Ref<engine::Image>& tab, const char* key) {
    if (tab) set(tab->gameObject(), "Label", Tr(key));
  };
  if (skinBtnImage) set(skinBtnImage->gameObject(), "Title", Tr("ShopSkins"));
  tabLabel(ballsBtnCategory, "ShopBalls");
  tabLabel(tubesBtnCategory, "ShopTubes");
  tabLabel(bgsBtnCategory, "ShopBackgrounds");
  if (ShopUnlockButton* unlock = unlockButton.get()) set(unlock->gameObject(), "Label", Tr("ShopUnlock"));
  for (Category category : kCategories)
    for (const auto& ref : Items(category))
      if (OnSelectShopItem* item = ref.get()) set(item->gameObject(), "Selected/Label", Tr("ShopSelected"));
  RefreshMessage();
}

void ShopHandler::RefreshPreviews() {
  const AssetsManager* assets = AssetsManager::instance.get();
  if (!assets) return;
  auto image = [](const OnSelectShopItem* item, const std::string& path) -> engine::Image* {
    engine::Transform* t = item->transform()->Find(path);
    return t ? t->gameObject()->GetComponent<engine::Image>() : nullptr;
  };
  for (size_t i = 0; i < BallsItems.size() && i < assets->ballsSets.size(); ++i)
    if (const OnSelectShopItem* item = BallsItems[i].get())
      for (int k = 0; k < 3; ++k)
        if (engine::Image* ball = image(item, "Preview/Ball" + std::to_string(k)))
          Show(ball, BallPicture(assets->ballsSets[i], kBallPreviewColours[k]));

  // Each tube holds balls of the set in use, so the preview is the board the player will see.
  const int ballSet = currentSelectedBallItem();
  const BallsSet* balls = ballSet >= 0 && size_t(ballSet) < assets->ballsSets.size()
                              ? &assets->ballsSets[size_t(ballSet)]
                              : nullptr;
  for (size_t i = 0; i < tubesItems.size() && i < assets->tubesSets.size(); ++i) {
    const OnSelectShopItem* item = tubesItems[i].get();
    if (!item) continue;
    const std::string& name = assets->tubesSets[i].darkSetPrefab;
    auto found = tubePictures_.find(name);
    if (found == tubePictures_.end() || !found->second)
      found = tubePictures_.insert_or_assign(name, TubePicture(name)).first;
    if (engine::Image* tube = image(item, "Preview/Model/Tube")) Show(tube, found->second);
    for (int k = 0; k < kPreviewCapacity; ++k)
      if (engine::Image* ball = image(item, "Preview/Model/Ball" + std::to_string(k)))
        Show(ball, balls ? BallPicture(*balls, kTubePreviewColours[k]) : nullptr);
  }

  for (size_t i = 0; i < bgsItems.size() && i < assets->themesSets.size(); ++i)
    if (const OnSelectShopItem* item = bgsItems[i].get())
      if (engine::Image* picture = image(item, "Preview/Picture")) {
        // A background without a picture is its colour alone, as the board shows it.
        picture->sprite = assets->themesSets[i].themeSprite;
        picture->color = assets->themesSets[i].color;
        picture->set_enabled(true);
      }
}

// ----------------------------------------------------------------------------------------------------
// Status arrays and selections

std::vector<bool>& ShopHandler::ballsLocked() const {
  return ThemesManager::instance()->ballsStatus;
}
std::vector<bool>& ShopHandler::tubesLocked() const {
  return ThemesManager::instance()->tubesStatus;
}
std::vector<bool>& ShopHandler::bgLocked() const {
  return ThemesManager::instance()->backgroundsStatus;
}
int ShopHandler::currentSelectedBallItem() const {
  return ThemesManager::instance()->selectedBall;
}
int ShopHandler::currentSelectedTubeItem() const {
  return ThemesManager::instance()->selectedTube;
}
int ShopHandler::currentSelectedBgItem() const {
  return ThemesManager::instance()->selectedBackground;
}

const std::vector<engine::Ref<OnSelectShopItem>>& ShopHandler::Items(Category category) const {
  switch (category) {
    case Category::Balls:
      return BallsItems;
    case Category::Tubes:
      return tubesItems;
    case Category::Bgs:
      break;
  }
  return bgsItems;
}

// ----------------------------------------------------------------------------------------------------
// Copies, dump, script

void ShopHandler::RemapReferences(const engine::CloneMap& map) {
  for (engine::Ref<engine::GameObject>* r :
       {&shopContainer, &skinsContainer, &ballsItemsContainer, &tubesItemsContainer, &bgsItemsContainer})
    r->Remap(map);
  for (engine::Ref<engine::Image>* r : {&skinBtnImage, &ballsBtnCategory, &tubesBtnCategory, &bgsBtnCategory})
    r->Remap(map);
  for (engine::Ref<engine::Button>* r : {&backBtn, &skinsCategoryBtn, &ballsBtn, &tubesBtn, &bgsBtn})
    r->Remap(map);
  for (auto* list : {&BallsItems, &tubesItems, &bgsItems})
    for (auto& item : *list) item.Remap(map);
  unlockButton.Remap(map);
  gemsText.Remap(map);
  messageText.Remap(map);
  closed.Remap(map);
  // The copy's items need their callback into the copy, and a lottery never runs on in a copy.
  setUp_ = false;
  lotteryRunning_ = false;
  lotteryHighlight_ = -1;
  lottery_ = {};
}

nlohmann::json ShopHandler::DumpState() const {
  using nlohmann::json;
  json out;
  out["open"] = isOpen();
  out["category"] = ThemesManager::CategoryName(shown_);
  out["gems"] = GemsManager::Gems();
  json prices = json::object();
  for (Category category : kCategories)
    prices[ThemesManager::CategoryName(category)] = GetUnlockPriceForCategory(category);
  out["prices"] = prices;
  out["lottery"] = {{"running", lotteryRunning_},
                    {"category", ThemesManager::CategoryName(lotteryCategory_)},
                    {"highlight", lotteryHighlight_},
                    {"steps", lotterySteps_}};
  json items = json::object();
  for (Category category : kCategories) {
    json list = json::array();
    for (const auto& ref : Items(category)) {
      const OnSelectShopItem* item = ref.get();
      if (!item) continue;
      json entry;
      item->DumpSummary(entry);
      entry["name"] = item->gameObject()->name;
      entry["rect"] = ScreenRect(item);
      list.push_back(entry);
    }
    items[ThemesManager::CategoryName(category)] = list;
  }
  out["items"] = items;
  if (const ShopUnlockButton* unlock = unlockButton.get()) {
    json u;
    unlock->DumpSummary(u);
    u["shown"] = unlock->gameObject()->activeInHierarchy();
    u["priceText"] = unlock->priceText ? unlock->priceText->text() : "";
    out["unlock"] = u;
  }
  if (const engine::Text* message = messageText.get()) out["message"] = message->text();
  json buttons = json::object();
  auto add = [&](const char* name, const engine::Component* c) {
    if (c && c->gameObject()->activeInHierarchy()) buttons[name] = ScreenRect(c);
  };
  add(kCloseButtonName, backBtn.get());
  add(kSkinsTabName, skinBtnImage.get());
  add(kBallsTabName, ballsBtnCategory.get());
  add(kTubesTabName, tubesBtnCategory.get());
  add(kBgsTabName, bgsBtnCategory.get());
  add(kUnlockButtonName, unlockButton.get());
  out["buttons"] = buttons;
  return out;
}

void ShopHandler::DumpSummary(nlohmann::json& out) const {
  out["open"] = isOpen();
  out["category"] = ThemesManager::CategoryName(shown_);
  out["lottery"] = lotteryRunning_;
}

void ShopHandler::RegisterScriptCommands() {
  engine::ScriptCommands::Register(
      "shop",
      {"shop open|close|unlock|tab balls|tubes|backgrounds  (the skin shop as the player drives it: unlock "
       "presses the unlock button)",
       1, 2,
       [](const std::vector<std::string>& args) -> std::optional<std::string> {
         const std::string& what = args[0];
         if (what == "tab") {
           if (args.size() != 2 || !ThemesManager::ParseCategory(args[1]))
             return "shop tab: expected balls, tubes or backgrounds";
           return std::nullopt;
         }
         if (what != "open" && what != "close" && what != "unlock")
           return "shop: expected open, close, unlock or tab, got '" + what + "'";
         if (args.size() != 1) return "shop " + what + ": takes no argument";
         return std::nullopt;
       },
       [](const std::vector<std::string>& args, engine::ScriptContext&) {
         ShopHandler* shop = LiveShop();
         if (!shop) {
           engine::Debug::LogWarning("shop: there is no shop in this run");
           return;
         }
         const std::string& what = args[0];
         if (what == "open") {
           shop->Open();
         } else if (what == "close") {
           shop->Close();
         } else if (!shop->isOpen()) {
           engine::Debug::LogWarning("shop " + what + ": the shop is not open");
         } else if (what == "tab") {
           shop->SelectSkinCategory(*ThemesManager::ParseCategory(args[1]));
         } else if (ShopUnlockButton* unlock = shop->unlockButton.get();
                    unlock && unlock->gameObject()->activeInHierarchy() && unlock->interactable()) {
           unlock->btn->Press();
         } else {
           engine::Debug::LogWarning("shop unlock: the unlock button cannot be pressed now");
         }
       }});
}
