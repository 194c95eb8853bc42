/*
 * Draws the battle-pass screen with its list of level rewards, and the news panel that can open
 * before it. The list controller builds one row per level, and each row hands its level to its
 * cells, which look up their own pass in the current season and work out picture, count and claim
 * state. Clicks travel back up through BattlePassUI::instance(), which sends claims, opens
 * previews and starts purchases. PlayerBattlePassManager holds the shared state: its events make
 * the screen and the list redraw, so a handler added on enabling or waking must be removed on
 * disabling or destruction.
 */
#include "ui/lobby/battle_pass_ui.h"

#include <algorithm>
#include <set>

#include "client/playerdata/operations/battle_pass_manager.h"
#include "client/playerdata/operations/player_operations.h"
#include "client/playerdata/player_data_manager.h"
#include "content/bundles/asset_bundle_manager.h"
#include "engine/content/asset_bundle.h"
#include "engine/core/random.h"
#include "content/localization/localization_message_center.h"
#include "engine/core/debug.h"
#include "engine/core/world_local.h"
#include "playerdata/player_data.h"
#include "safezone/safezone_tutorial_manager.h"
#include "ui/lobby/daily_rewards.h"
#include "ui/lobby/pvp_mode_screen.h"
#include "ui/market/market_dialogs.h"
#include "ui/market/market_services.h"
#include "ui/menus/main_menu_panel_manager.h"
#include "ui/toolkit/dialogs.h"
#include "ui/toolkit/game_ui_setting_center.h"
#include "ui/toolkit/multi_message_dialog.h"

namespace Korvane::UI {

namespace battlepass_detail {

// Item ids of pass rewards the content does not know, each logged once per world.
engine::WorldLocal<std::set<std::int64_t>> reportedUnknownItems;

// Null when the settings or the current season are missing; callers treat that as a pass without
// rewards, not as an error.
const BattlePassSeason* Season() {
  const BattleSettings* settings = BattleSettings::instance();
  return settings ? settings->currentBattlePassSeason.get() : nullptr;
}

PlayerBattlePassManager& Passes() { return PlayerBattlePassManager::instance(); }

// Skips a missing object, so a layout may leave out parts that the code would show or hide.
void Show(engine::GameObject* object, bool shown) {
  if (object) object->SetActive(shown);
}

// The first currency of an amount: its picture and count.
bool FirstCurrency(const CurrencyAmount& amount, std::string& sprite, std::uint32_t& count) {
  // The order of the chain below decides which currency wins, since || stops at the first non-zero
  // amount. With 0 diamonds, 500 coins and 3 medals the result is the silver coin picture and 500;
  // the medals are not shown. If all amounts are zero it returns false and leaves sprite and count
  // as they were.
  const GameUISettingCenter* center = GameUISettingCenter::instance();
  const auto pick = [&](std::uint32_t value, const std::string GameUISettingCenter::*picture) {
    if (value == 0) return false;
    // Without the setting center the picture is empty, but the currency still counts as found, so
    // the number is shown.
    sprite = center ? center->*picture : std::string();
    count = value;
    return true;
  };
  return pick(amount.diamondAmount, &GameUISettingCenter::goldCoinSprite) ||
         pick(amount.coinAmount, &GameUISettingCenter::silverCoinSprite) ||
         pick(amount.medalAmount, &GameUISettingCenter::medalsSprite) ||
         pick(amount.steelAmount, &GameUISettingCenter::steelSprite) ||
         pick(amount.copperAmount, &GameUISettingCenter::copperSprite) ||
         pick(amount.staminaAmount, &GameUISettingCenter::staminaSprite) ||
         pick(amount.arenaTicketAmount, &GameUISettingCenter::arenaTicketSprite);
}

}  // namespace battlepass_detail

namespace pass = battlepass_detail;

// ---- a cell ----

void BattlePassItemUIComponent::OnDestroy() {
  // A button that is already gone gives null here and is skipped; the others drop the handler by
  // its token.
  for (auto& [button, token] : bound_)
    if (auto* b = button.Get()) b->onClick.Unsubscribe(token);
  bound_.clear();
}

// Each button keeps one handler for the cell's whole life; what it does follows the cell's
// current level, so a row set up again never doubles a request.
void BattlePassItemUIComponent::Wire() {
  // The flag is set on the first call whether or not the buttons exist, so a button assigned to
  // the cell later gets no handler.
  if (wired_) return;
  wired_ = true;
  const auto bind = [this](const engine::Ref<engine::Button>& button, void (BattlePassItemUIComponent::*action)()) {
    if (auto* b = button.Get())
      bound_.emplace_back(b, b->onClick.Subscribe([self = engine::Ref<BattlePassItemUIComponent>(this), action] {
        if (BattlePassItemUIComponent* cell = self.Get()) (cell->*action)();
      }));
  };
  bind(getRewardButton, &BattlePassItemUIComponent::OnClaim);
  bind(normalRewardButton, &BattlePassItemUIComponent::OnShowNormal);
  bind(bannerButton, &BattlePassItemUIComponent::OnShowBanner);
}

// Finds the cell's pass by rewardIdentifier, which is how cells in one row can stand for different
// passes. The search runs anew on each call, so no pointer into an older season is kept; entries
// whose reference does not resolve are passed over.
const BattlePass* BattlePassItemUIComponent::Pass() const {
  const BattlePassSeason* season = pass::Season();
  if (!season) return nullptr;
  for (const auto& ref : season->battlePasses)
    if (const BattlePass* p = ref.get(); p && p->identifier == rewardIdentifier) return p;
  return nullptr;
}

// Points the cell at a level and redraws it; it can be called again with another level. level_
// must be set before RefreshEpicPassButton, which reads it, and both preview items are cleared
// first so that a level without a reward cannot show the previous one's item.
void BattlePassItemUIComponent::Setup(int level) {
  Wire();
  level_ = level;
  normalItem_ = bannerItem_ = nullptr;
  const BattlePass* p = Pass();
  const BattleLevelReward* reward = p ? p->GetBattleLevelReward(level) : nullptr;
  if (!reward) {
    // Cleared here because RefreshEpicPassButton, which otherwise sets it, is not reached on this
    // path.
    claimable_ = false;
    return ToggleContent(false);
  }
  // The normal reward comes first: SetBannerReward may hide the parent object that SetNormalReward
  // has just shown. The reverse order would leave both visible.
  const bool hasNormal = SetNormalReward(reward->content);
  if (bannerIcon.Get()) SetBannerReward(reward->content);
  RefreshEpicPassButton(hasNormal);
  // A cell that has a banner icon keeps its content shown even when the level has no currency or
  // item.
  ToggleContent(hasNormal || bannerIcon.Get());
}

void BattlePassItemUIComponent::ToggleContent(bool isActive) { pass::Show(contentParent.Get(), isActive); }

// Returns the item of the first entry open to the player's character; later entries are not
// considered, even when that item is unknown and the result is null. For a male character, a list
// of FemaleOnly then MaleOnly yields the second entry. A character type in neither group skips
// nothing and takes the first entry.
const ItemSystem::Item* BattlePassItemUIComponent::GetRewardItem(const BattleLevelRewardCotent& content) {
  const CharacterType character = PlayerDataManager::GetCharacterType();
  const bool male = character == CharacterType::Male || character == CharacterType::Male2;
  const bool female = character == CharacterType::Female || character == CharacterType::Female2;
  for (const BattleLevelRewardItem& entry : content.items) {
    if (male && entry.targetCustomer == TargetCustomer::FemaleOnly) continue;
    if (female && entry.targetCustomer == TargetCustomer::MaleOnly) continue;
    const ItemSystem::Item* item = entry.item.get();
    // insert().second is true just the first time an id enters the set, which keeps the warning
    // from repeating on each redraw. Negative ids stay silent.
    if (!item && entry.item.id >= 0 && pass::reportedUnknownItems.Get().insert(entry.item.id).second)
      engine::Debug::LogWarning("Battle pass reward names unknown item " + std::to_string(entry.item.id));
    return item;
  }
  return nullptr;
}

// Currency takes precedence over an item for the picture and the count. The item is remembered all
// the same, so a click on a currency reward that also carries an item previews the item. The
// result tells Setup whether there was anything to show.
bool BattlePassItemUIComponent::SetNormalReward(const BattleLevelRewardCotent& content) {
  std::string sprite;
  std::uint32_t count = 0;
  const bool currency = pass::FirstCurrency(content.currencyAmount, sprite, count);
  normalItem_ = GetRewardItem(content);
  const bool shown = currency || normalItem_;
  pass::Show(normalRewardParent.Get(), shown);
  if (!currency && normalItem_) sprite = normalItem_->icon.assetName;
  if (auto* icon = normalRewardIcon.Get()) icon->sprite = sprite;
  // An item has no count, so the text is emptied rather than left with the number of an earlier
  // level.
  if (auto* text = normalRewardCount.Get()) text->text = currency ? std::to_string(count) : "";
  return shown;
}

void BattlePassItemUIComponent::SetBannerReward(const BattleLevelRewardCotent& content) {
  // Either banner is enough to count as assigned, even if it is the one for the other character;
  // the banner then keeps the picture it had.
  const bool assigned = !content.femaleBanner.empty() || !content.maleBanner.empty();
  auto* banner = bannerIcon.Get();
  if (!banner) return;
  banner->gameObject()->SetActive(assigned);
  const CharacterType character = PlayerDataManager::GetCharacterType();
  const bool female = character == CharacterType::Female || character == CharacterType::Female2;
  const bool male = character == CharacterType::Male || character == CharacterType::Male2;
  if (female && !content.femaleBanner.empty()) banner->sprite = content.femaleBanner.assetName;
  if (male && !content.maleBanner.empty()) banner->sprite = content.maleBanner.assetName;
  bannerItem_ = GetRewardItem(content);
  // The banner takes the place of the normal reward, though normalItem_ keeps its value.
  if (assigned) pass::Show(normalRewardParent.Get(), false);
}

// Recomputes the claim state from the manager's current data, so it can run alone after a purchase
// or a claim without a full Setup. With player level 5 and claimed levels 1, 2 and 3, the cell for
// level 4 can be claimed, level 3 is already taken and level 6 is not reached yet.
void BattlePassItemUIComponent::RefreshEpicPassButton(bool hasNormalReward) {
  const BattlePass* p = Pass();
  const BattleLevelReward* reward = p ? p->GetBattleLevelReward(level_) : nullptr;
  const auto current = static_cast<int64_t>(pass::Passes().GetLevelingData().level);
  const std::vector<std::uint32_t> claimed = pass::Passes().GetRewardedLevels(rewardIdentifier);
  const bool isClaimed = std::find(claimed.begin(), claimed.end(), static_cast<std::uint32_t>(level_)) != claimed.end();
  // The free track is open to everyone; other tracks need the pass with this identifier to be
  // owned.
  const bool trackOpen = type == BattlePassType::Free || pass::Passes().IsEpicPassOwned(rewardIdentifier);
  auto* button = getRewardButton.Get();
  // Set before the check for a missing button, so OnClaim's guard is up to date even in a cell
  // without one.
  claimable_ = reward && current >= level_ && !isClaimed;
  if (!button) return;
  button->interactable = !isClaimed && current >= level_;
  // A locked charged reward shows its button, which does not react.
  button->SetEnabled(trackOpen);
  button->gameObject()->SetActive(hasNormalReward && reward);
}

void BattlePassItemUIComponent::OnClaim() {
  if (!claimable_) return;
  if (BattlePassUI* screen = BattlePassUI::instance()) screen->GetReward(getRewardButton.Get(), rewardIdentifier, level_);
}

// Does nothing for a reward of currency alone: there is no item to preview, and passing null to
// ShowReward would close a preview that is open.
void BattlePassItemUIComponent::OnShowNormal() {
  if (!normalItem_) return;
  if (BattlePassUI* screen = BattlePassUI::instance()) screen->ShowReward(normalRewardButton.Get(), normalItem_);
}

// Unlike the normal reward, a banner without an item passes null on, which closes the open
// preview.
void BattlePassItemUIComponent::OnShowBanner() {
  if (BattlePassUI* screen = BattlePassUI::instance()) screen->ShowReward(bannerButton.Get(), bannerItem_);
}

// ---- a row ----

std::vector<BattlePassItemUIComponent*> BattlePassItemViewsHolder::cells() const {
  std::vector<BattlePassItemUIComponent*> found;
  GetComponentsInChildren(found);
  return found;
}

// All cells of a row share the level; they differ by their own rewardIdentifier and type.
void BattlePassItemViewsHolder::Setup(int level) {
  for (BattlePassItemUIComponent* cell : cells()) cell->Setup(level);
  if (auto* text = levelText.Get()) text->text = std::to_string(level);
}

void BattlePassItemViewsHolder::RefreshEpicPassStatus() {
  for (BattlePassItemUIComponent* cell : cells()) cell->RefreshEpicPassButton(true);
}

// ---- the list ----

void BattlePassUIController::Start() {
  // Lets later OnEnable calls refresh the rows; before this point there are none.
  started_ = true;
  Init();
  // Needs the rows that Init makes, since the scroll position is worked out from their number.
  FocusToCurrentLevel();
  if (auto* area = listArea.Get())
    listToken_ = area->onClick.Subscribe([] {
      // A click on the list's own area closes the preview, as a null item does in ShowReward.
      if (BattlePassUI* screen = BattlePassUI::instance()) screen->ShowReward(nullptr, nullptr);
    });
}

void BattlePassUIController::OnDestroy() {
  if (auto* area = listArea.Get()) area->onClick.Unsubscribe(listToken_);
}

// Rebuilds the list from nothing: old rows are destroyed first, so a second call does not double
// them, and without a season or a row template the list stays empty. The first pass alone sets the
// number of rows, so three rewards give Level1 to Level3; a cell of another pass with no reward at
// a level hides its content.
void BattlePassUIController::Init() {
  for (auto& row : rows_)
    if (auto* r = row.Get()) engine::Object::Destroy(r->gameObject());
  rows_.clear();
  const BattlePassSeason* season = pass::Season();
  const BattlePass* first = season && !season->battlePasses.empty() ? season->battlePasses.front().get() : nullptr;
  const BattlePassItemViewsHolder* prefab = itemPrefab.Get();
  if (!first || !prefab) return;
  engine::Transform* parent = content.Get() ? content.Get()->transform() : transform();
  const int count = static_cast<int>(first->battleLevelRewards.size());
  // Levels count from 1, while the rows' positions in rows_ count from 0.
  for (int level = 1; level <= count; ++level) {
    BattlePassItemViewsHolder* row = engine::Object::Instantiate(prefab, parent);
    row->gameObject()->SetName("Level" + std::to_string(level));
    row->gameObject()->SetActive(true);
    row->Setup(level);
    rows_.emplace_back(row);
  }
}

// Turns the player's level into a scroll value where 1 is the first row and 0 the last. At level 3
// of 5 rows the index is 2 and the value 1 - 2/4 = 0.5. Level 0 and levels beyond the list are
// clamped to the first and last rows.
void BattlePassUIController::FocusToCurrentLevel() {
  if (rows_.empty()) return;
  const int index = std::clamp(static_cast<int>(pass::Passes().GetLevelingData().level) - 1, 0,
                               static_cast<int>(rows_.size()) - 1);
  // A single row is handled apart, because the division would be 0/0.
  if (auto* bar = scrollbar.Get())
    bar->SetValue(rows_.size() == 1 ? 1.0f : 1.0f - static_cast<float>(index) / static_cast<float>(rows_.size() - 1));
}

void BattlePassUIController::RefreshEpicPassStatus() {
  for (auto& row : rows_)
    if (auto* r = row.Get()) r->RefreshEpicPassStatus();
}

// Purchases made while the list was disabled raised no call here, so the rows are refreshed on
// return. The handler holds a plain this, which is why OnDisable has to remove it.
void BattlePassUIController::OnEnable() {
  if (started_) RefreshEpicPassStatus();
  purchasedToken_ =
      pass::Passes().onPuchasedInfoUpdated.Subscribe([this](const std::string&) { RefreshEpicPassStatus(); });
}

void BattlePassUIController::OnDisable() { pass::Passes().onPuchasedInfoUpdated.Unsubscribe(purchasedToken_); }

// ---- the screen ----

void BattlePassUI::DeclareFields(engine::Fields<BattlePassUI>& f) {
  f.Field("seasonTitle", &BattlePassUI::seasonTitle)
      .Field("daysRemaining", &BattlePassUI::daysRemaining)
      .Field("backButton", &BattlePassUI::backButton)
      .Field("battlePassLevel", &BattlePassUI::battlePassLevel)
      .Field("battlePassPoints", &BattlePassUI::battlePassPoints)
      .Field("battlePassProgress", &BattlePassUI::battlePassProgress)
      .Field("disablePreviewerArea", &BattlePassUI::disablePreviewerArea)
      .Field("previewIcon", &BattlePassUI::previewIcon)
      .Field("previewName", &BattlePassUI::previewName)
      .Field("claimErrorText", &BattlePassUI::claimErrorText)
      .Field("epicPassComponents", &BattlePassUI::epicPassComponents);
}

// Looked up through the menu manager on each call rather than kept in a static. It is null without
// a manager or when the panel is of another type, so callers have to check it.
BattlePassUI* BattlePassUI::instance() {
  MainMenuPanelManager* menus = MainMenuPanelManager::instance();
  return menus ? dynamic_cast<BattlePassUI*>(menus->battlePassPanel.Get()) : nullptr;
}

// Counts every subscriber of the leveling event, not just this screen.
int BattlePassUI::levelingSubscriptions() const {
  return static_cast<int>(pass::Passes().onLevelingDataUpdated.count());
}

void BattlePassUI::Awake() {
  if (auto* b = backButton.Get()) bound_.emplace_back(b, b->onClick.Subscribe([this] { Back(); }));
  if (auto* area = disablePreviewerArea.Get())
    if (auto* b = area->GetComponent<engine::Button>())
      bound_.emplace_back(b, b->onClick.Subscribe([this] { ShowReward(nullptr, nullptr); }));
  // The handler captures the index instead of a reference to the element, which would dangle if
  // the vector reallocated. The index must still be valid when the click comes.
  for (std::size_t i = 0; i < epicPassComponents.size(); ++i)
    if (auto* b = epicPassComponents[i].buyButton.Get())
      bound_.emplace_back(b, b->onClick.Subscribe([this, i] { Buy(epicPassComponents[i]); }));
  UpdateEpicPassText();
}

// Matches an offer to the market by the pass that the market item unlocks, not by the item's own
// name or id. The pointer leads into the catalogue's list, so it must not be kept beyond the
// current call; Buy copies the item for that reason.
const MarketItem* BattlePassUI::GetEpicPassMarketItem(const EpicPassComponent& offer) {
  const MarketDatabase* catalogue = MarketDatabase::instance();
  if (!catalogue) return nullptr;
  for (const MarketItem& item : catalogue->marketItems)
    if (const BattlePass* unlocks = item.battlePassToPurchase.get(); unlocks && unlocks->identifier == offer.rewardIdentifier)
      return &item;
  return nullptr;
}

void BattlePassUI::UpdateEpicPassText() {
  for (const EpicPassComponent& offer : epicPassComponents) {
    const MarketItem* item = GetEpicPassMarketItem(offer);
    // An offer that the market does not sell keeps the texts it had.
    if (!item) continue;
    if (auto* t = offer.titleText.Get()) t->text = item->name();
    if (auto* t = offer.requiredText.Get())
      t->text = item->name() + " " + LocalizationMessageCenter::GetTermTranslation("REQUIRED");
    if (auto* t = offer.costText.Get()) t->text = std::to_string(item->saleInfo.diamondNeeded);
  }
}

// The diamond price confirmed, then the market's purchase; the pass opens by the master's push.
void BattlePassUI::Buy(const EpicPassComponent& offer) {
  const MarketItem* item = GetEpicPassMarketItem(offer);
  if (!item) {
    engine::Debug::Log("Market item is null...");
    return;
  }
  // A balance equal to the price is enough: 100 diamonds for a price of 100 goes on to the
  // confirmation, 99 leads to the coin market offer instead.
  if (PlayerDataManager::GetCurrencyData().diamond < item->saleInfo.diamondNeeded) {
    if (auto* dialog = CommonConfirmDialog::instance())
      dialog->Show({LocalizationMessageCenter::NoticeString(),
                    LocalizationMessageCenter::YouDonTHaveEnoughCoinsDoYouWishToProceedToCoinMarket()},
                   {[](CommonConfirmDialog&) { MarketServices::OpenShoppingCoinUIPanel(); }});
    MarketServices::PlaySFX(UISoundType::Popup);
    return;
  }
  auto* dialog = ::MarketDiamondConfirmDialog::instance();
  if (!dialog) return;
  // The confirmation runs later, when the catalogue may have changed, so the handler carries its
  // own copy. The price shown and the item bought therefore stay the same.
  const MarketItem bought = *item;
  dialog->Show({std::to_string(bought.saleInfo.diamondNeeded), bought.name()}, {[bought](::MarketDiamondConfirmDialog&) {
                 MarketServices::PlaySFX(UISoundType::Purchase);
                 bought.Purchase(PurchaseMethod::Diamond, [](bool ok, const OptionalText& error) {
                   // Success needs no step here: onPuchasedInfoUpdated leads to UpdateUI, which
                   // swaps the buy button for the owned card.
                   if (ok) return;
                   if (auto* failed = ErrorDialog::instance()) failed->Show(error.value_or("Unknown error"), nullptr);
                   MarketServices::PlaySFX(UISoundType::Error);
                 });
               }});
  MarketServices::PlaySFX(UISoundType::Popup);
}

// The handlers from Awake capture a plain this, so they must go before the screen does, as a
// button could outlive it. Unsubscribe does nothing if OnDisable has already run.
void BattlePassUI::OnDestroy() {
  for (auto& [button, token] : bound_)
    if (auto* b = button.Get()) b->onClick.Unsubscribe(token);
  bound_.clear();
  Unsubscribe();
}

void BattlePassUI::OnEnable() {
  // Catches up with changes that came while the screen was disabled and had no subscriptions.
  UpdateUI();
  Subscribe();
}

void BattlePassUI::OnDisable() {
  ShowReward(nullptr, nullptr);
  Unsubscribe();
}

// The flag keeps the tokens in step with the events: a second subscription would overwrite the
// tokens, and the first handlers could no longer be removed.
void BattlePassUI::Subscribe() {
  if (subscribed_) return;
  subscribed_ = true;
  purchasedToken_ = pass::Passes().onPuchasedInfoUpdated.Subscribe([this](const std::string&) { UpdateUI(); });
  rewardedToken_ = pass::Passes().onRewardedLevelsUpdated.Subscribe([this](const std::string&) {
    UpdateUI();
    // UpdateUI redraws the header and the offers but not the rows, so the claimed level's button
    // has to be refreshed through the list.
    if (auto* list = gameObject()->GetComponentInChildren<BattlePassUIController>(true)) list->RefreshEpicPassStatus();
  });
  levelingToken_ = pass::Passes().onLevelingDataUpdated.Subscribe([this] { UpdateUI(); });
}

void BattlePassUI::Unsubscribe() {
  if (!subscribed_) return;
  subscribed_ = false;
  pass::Passes().onPuchasedInfoUpdated.Unsubscribe(purchasedToken_);
  pass::Passes().onRewardedLevelsUpdated.Unsubscribe(rewardedToken_);
  pass::Passes().onLevelingDataUpdated.Unsubscribe(levelingToken_);
}

void BattlePassUI::UpdateUI() {
  if (auto* days = daysRemaining.Get()) days->text = "---";
  const auto leveling = pass::Passes().GetLevelingData();
  if (auto* t = battlePassLevel.Get()) t->text = std::to_string(leveling.level);
  // An experience of 150 with 600 needed reads "150/600" and fills a quarter of the bar;
  // experience above the need is held at a full bar.
  const std::uint32_t needed = PlayerDefinition::GetNextLevelingBattleExperience(leveling.level);
  if (auto* t = battlePassPoints.Get()) t->text = std::to_string(leveling.experience) + "/" + std::to_string(needed);
  // At the top level nothing more is needed: the bar is full.
  if (auto* bar = battlePassProgress.Get())
    bar->SetValue(needed == 0 ? 1.0f : std::min(1.0f, static_cast<float>(leveling.experience) / static_cast<float>(needed)));
  CheckBattlePassStatus();
}

// The buy button and the unavailable mark show exactly while the owned card is hidden, so each
// offer is in one of two states.
void BattlePassUI::CheckBattlePassStatus() {
  for (EpicPassComponent& offer : epicPassComponents) {
    const bool owned = pass::Passes().IsEpicPassOwned(offer.rewardIdentifier);
    pass::Show(offer.unavailableObj.Get(), !owned);
    if (auto* b = offer.buyButton.Get()) b->gameObject()->SetActive(!owned);
    pass::Show(offer.cardIcon.Get(), owned);
  }
}

// Remembers the type of the screen that asked, for Back to return to, and closes any preview left
// from an earlier visit.
void BattlePassUI::Show(std::type_index sender) {
  lastOpenedUI_ = sender;
  if (MainMenuPanelManager* menus = MainMenuPanelManager::instance()) menus->OpenBattlePassUI();
  ShowReward(nullptr, nullptr);
}

void BattlePassUI::Back() {
  MainMenuPanelManager* menus = MainMenuPanelManager::instance();
  // Read before the reset below, which makes the remembered screen count for one Back only. The
  // reset happens even when there is no menu manager.
  const bool toModeScreen = lastOpenedUI_ == std::type_index(typeid(PVPDirectlyGameModeUI));
  lastOpenedUI_.reset();
  if (!menus) return;
  if (toModeScreen) menus->OpenPVPPanel();
  else menus->OpenBattlePassUI();
}

// Asks for the reward of one level. The button is disabled before the request so that a second
// click cannot send it again; a failure enables it again, while after a success it stays disabled
// until the rewarded-levels event refreshes the row.
void BattlePassUI::GetReward(engine::Button* sender, const std::string& battlePassIdentifier, int level) {
  if (sender) sender->interactable = false;
  // The answer may arrive after the row was rebuilt or the screen destroyed, so the handler holds
  // references that it checks instead of plain pointers.
  engine::Ref<engine::Button> button(sender);
  engine::Ref<BattlePassUI> self(this);
  PlayerBattlePassOperations::RequestPlayerBattlePassReward(
      battlePassIdentifier, static_cast<std::uint32_t>(level),
      [button, self, level](bool ok, const OptionalText& error) {
        if (!ok) {
          const std::string reason = error.value_or("Unknown error");
          engine::Debug::Log(reason);
          if (auto* b = button.Get()) b->interactable = true;
          if (BattlePassUI* screen = self.Get())
            if (auto* text = screen->claimErrorText.Get()) {
              text->text = reason;
              text->gameObject()->SetActive(true);
            }
          return;
        }
        engine::Debug::Log("Get battle pass reward " + std::to_string(level) + " success!");
        MarketServices::PlaySFX(UISoundType::ClaimReward);
      });
}

// Opens the preview for an item and closes it for null, so all the closing paths share this one
// call. Closing leaves the last picture and name in place and plays no sound.
void BattlePassUI::ShowReward(engine::Button*, const ItemSystem::Item* item) {
  previewedItem_ = item;
  pass::Show(disablePreviewerArea.Get(), item != nullptr);
  if (!item) return;
  if (auto* icon = previewIcon.Get()) icon->sprite = item->icon.assetName;
  if (auto* name = previewName.Get()) name->text = item->itemName();
  MarketServices::PlaySFX(UISoundType::StandardButton);
}

// ---- the news ----

void BattlePassNewsComponent::OnDestroy() {
  for (auto& [button, token] : bound_)
    if (auto* b = button.Get()) b->onClick.Unsubscribe(token);
  bound_.clear();
}

void BattlePassNewsComponent::Setup(const BattlePassNewsItem& item) {
  item_ = item;
  // Setup may run again on the same component; without dropping the old handlers, one click would
  // open the panel several times.
  for (auto& [button, token] : bound_)
    if (auto* b = button.Get()) b->onClick.Unsubscribe(token);
  bound_.clear();
  // The menu manager is looked up at the click, not here, so the handler keeps no pointer to it.
  const auto bind = [this](const engine::Ref<engine::Button>& button, void (MainMenuPanelManager::*open)()) {
    if (auto* b = button.Get()) bound_.emplace_back(b, b->onClick.Subscribe([open] {
      if (MainMenuPanelManager* menus = MainMenuPanelManager::instance()) (menus->*open)();
    }));
  };
  bind(backButton, &MainMenuPanelManager::OpenBattlePassNewsUI);
  bind(buyButton, &MainMenuPanelManager::OpenBattlePassUI);
  SetBackground();
}

void BattlePassNewsComponent::SetBackground() {
  // An empty list has to return here, since the random pick would have no valid index to give.
  if (!item_ || item_->backgroundImages.empty()) return;
  const int pick = engine::Random::Range(0, static_cast<int>(item_->backgroundImages.size()));
  if (auto* image = background.Get()) image->sprite = item_->backgroundImages[static_cast<std::size_t>(pick)];
}

void BattlePassNewsUI::Awake() {
  std::vector<BattlePassNewsComponent*> components;
  GetComponentsInChildren(components, true);
  // Components and items are paired by position, up to the shorter of the two: with three
  // components and two items the third is not set up.
  for (std::size_t i = 0; i < components.size() && i < items.size(); ++i) components[i]->Setup(items[i]);
}

void BattlePassNewsPanel::Start() { ShowUI(); }

void BattlePassNewsPanel::OnDestroy() {
  // The page is held as a Behaviour, hence the cast; if no page was followed, the cast gives null
  // and nothing is removed.
  if (auto* page = dynamic_cast<DailyRewardsUI*>(followed_.Get())) page->OnDailyRewardClose.Unsubscribe(closeToken_);
}

// Arranges for the news to open when the daily rewards page closes, unless a tutorial is still
// available. followed_ prevents a second subscription, whose token would replace the first.
void BattlePassNewsPanel::ShowUI() {
  SafezoneTutorialManager* tutorial = SafezoneTutorialManager::instance();
  if (tutorial && tutorial->IsAnyAvailableTutorial()) return;
  DailyRewardsUI* page = DailyRewardsUI::instance();
  if (!page || followed_.Get()) return;
  followed_ = engine::Ref<engine::Behaviour>(page);
  closeToken_ = page->OnDailyRewardClose.Subscribe([] {
    if (MainMenuPanelManager* menus = MainMenuPanelManager::instance()) menus->OpenBattlePassNewsUI();
  });
}

// Makes the news view from its bundle at the first opening and reuses it afterwards. When the
// settings, the bundle or the asset are missing, newsUI stays empty and the next OpenPanel tries
// again.
void BattlePassNewsPanel::MakeNews() {
  if (newsUI.Get()) return;
  const BattleSettings* settings = BattleSettings::instance();
  if (!settings || settings->battlePassNews.empty()) return;
  const auto& ref = settings->battlePassNews;
  std::string error;
  // Checks for a bundle that is already loaded and does not start loading it.
  if (!AssetBundles::AssetBundleManager::GetLoadedAssetBundle(ref.bundleName, error)) {
    engine::Debug::Log("The battle-pass news " + ref.assetName + "@" + ref.bundleName + " is not loaded");
    return;
  }
  const auto asset = AssetBundles::AssetBundleManager::LoadAsset<engine::TemplateAsset>(ref.bundleName, ref.assetName);
  const engine::GameObject* found = asset ? asset->gameObject.Get() : nullptr;
  engine::Transform* parent = content.Get() ? content.Get()->transform() : transform();
  engine::GameObject* made = found ? engine::Object::Instantiate(found, parent) : nullptr;
  if (made) newsUI = engine::Ref<BattlePassNewsUI>(made->GetComponent<BattlePassNewsUI>());
}

// The view is made before the content is shown. If it could not be made, the panel still opens,
// without the news in it.
void BattlePassNewsPanel::OpenPanel() {
  MakeNews();
  if (auto* c = content.Get()) c->SetActive(true);
  if (auto* news = newsUI.Get()) news->gameObject()->SetActive(true);
  PanelActiveReposene(true);
  MarketServices::PlaySFX(UISoundType::StandardButton);
}

// Hides the content without destroying the view, so the next opening finds it ready and keeps its
// chosen background.
void BattlePassNewsPanel::ClosePanel() {
  if (auto* c = content.Get()) c->SetActive(false);
  PanelActiveReposene(false);
}

}  // namespace Korvane::UI

KORVANE_DEFINE_TYPE(Korvane::UI::BattlePassNewsComponent)
KORVANE_DEFINE_TYPE(Korvane::UI::BattlePassNewsUI)
KORVANE_DEFINE_TYPE(Korvane::UI::BattlePassNewsPanel)
KORVANE_DEFINE_TYPE(Korvane::UI::BattlePassItemUIComponent)
KORVANE_DEFINE_TYPE(Korvane::UI::BattlePassItemViewsHolder)
KORVANE_DEFINE_TYPE(Korvane::UI::BattlePassUIController)
KORVANE_DEFINE_TYPE(Korvane::UI::BattlePassUI)
