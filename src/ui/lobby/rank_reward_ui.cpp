/*
 * Runs the reward screen of the ranked season, which shows what the ladder ranks pay, and fills
 * the rows of the global ranking. RankRewardScrollView takes the season from BattleSettings,
 * builds a model per rank with a reward and recycles a few row views over them through ScrollTo
 * and Bind. A row's slots report presses to RankRewardUI, which keeps the previewed item and
 * remembers which screen to go back to. That panel takes its title, days left and own rank from
 * the session state and a ranking request instead. GlobalRankingComponent stands apart and works
 * from the element handed to its Setup.
 */
#include "ui/lobby/rank_reward_ui.h"

#include <algorithm>
#include <cmath>

#include "client/playerdata/operations/ranking_operations.h"
#include "client/session/korvane_game_manager.h"
#include "content/localization/composite_format.h"
#include "content/localization/localization_message_center.h"
#include "ui/lobby/match_time_info.h"
#include "ui/lobby/pvp_mode_screen.h"
#include "ui/lobby/ranked_season_ui.h"
#include "ui/market/market_services.h"
#include "ui/menus/main_menu_panel_manager.h"
#include "ui/toolkit/game_ui_setting_center.h"

namespace Korvane::UI {

namespace rankreward_detail {

const RankedBattleSeason* Season() {
  const BattleSettings* settings = BattleSettings::instance();
  return settings ? settings->currentRankedBattleSeason.get() : nullptr;
}

bool HasReward(const LadderRankReward* reward) {
  if (!reward) return false;
  const CurrencyAmount& c = reward->content.currencyAmount;
  return !reward->content.items.empty() || c.coinAmount || c.diamondAmount || c.steelAmount || c.copperAmount ||
         c.medalAmount || c.staminaAmount;
}

// One picture and text for a slot. item stays null for a currency, so pressing that slot closes
// the preview instead of opening one.
struct Entry {
  std::string icon, text;
  const ItemSystem::Item* item = nullptr;
};

// The reward's entries in the row's order: the currencies, then one per item.
std::vector<Entry> Entries(const LadderRankRewardCotent& content) {
  std::vector<Entry> entries;
  const GameUISettingCenter* center = GameUISettingCenter::instance();
  // Without a setting center the picture is empty, and SetReward hides a slot that has no picture.
  const auto sprite = [center](const std::string GameUISettingCenter::*picture) {
    return center ? center->*picture : std::string();
  };
  const CurrencyAmount& c = content.currencyAmount;
  // The table's order is the slot order. Coins take the silver picture and diamonds the gold one,
  // so the pairs cannot be matched by name.
  const std::pair<std::uint32_t, const std::string GameUISettingCenter::*> currencies[] = {
      {c.coinAmount, &GameUISettingCenter::silverCoinSprite}, {c.diamondAmount, &GameUISettingCenter::goldCoinSprite},
      {c.steelAmount, &GameUISettingCenter::steelSprite},     {c.copperAmount, &GameUISettingCenter::copperSprite},
      {c.medalAmount, &GameUISettingCenter::medalsSprite}};
  for (const auto& [amount, picture] : currencies)
    if (amount != 0) entries.push_back({sprite(picture), std::to_string(amount)});
  // Stamina is kept out of the table because its text is a percentage: an amount of 20 reads 20%.
  if (c.staminaAmount != 0) entries.push_back({sprite(&GameUISettingCenter::staminaSprite), std::to_string(c.staminaAmount) + "%"});
  // Each item fills its own slot with count 1; an entry whose item is absent is skipped and leaves
  // no gap.
  for (const LadderRankRewardItem& entry : content.items)
    if (const ItemSystem::Item* item = entry.item.get()) entries.push_back({item->icon.assetName, "1", item});
  return entries;
}

engine::GameObject* Child(engine::GameObject& root, const std::string& path) {
  engine::Transform* found = root.transform()->Find(path);
  return found ? found->gameObject() : nullptr;
}

}  // namespace rankreward_detail

namespace rr = rankreward_detail;

// ---- a row ----

void RankRewardItemViewsHolder::Setup(const RankRewardItemModel& model, int modelIndex) {
  // Kept for the expand button, whose handler lives as long as the view and must find the model
  // now shown.
  modelIndex_ = modelIndex;
  engine::GameObject& row = *gameObject();
  std::string badge, background;
  if (const GameUISettingCenter* center = GameUISettingCenter::instance())
    center->GetLadderRankSprite(model.rank, badge, background);
  if (auto* o = rr::Child(row, "RankColumn/RankIcon"))
    if (auto* image = o->GetComponent<engine::Image>()) image->sprite = badge;
  if (auto* o = rr::Child(row, "RankColumn/RankBG"))
    if (auto* image = o->GetComponent<engine::Image>()) image->sprite = background;
  if (auto* o = rr::Child(row, "RankColumn/RankText"))
    if (auto* text = o->GetComponent<engine::Text>()) text->text = LadderRankDisplayName(model.rank);
  engine::GameObject* column = rr::Child(row, "RewardColumn");
  if (!column || !model.reward) return;
  const std::vector<rr::Entry> entries = rr::Entries(model.reward->content);
  engine::Transform* slots = column->transform();
  // Runs over the slots, not the entries, to clear what a recycled row showed before: with three
  // entries and five slots, the last two are emptied and hidden. Entries beyond the last slot are
  // not shown.
  for (int i = 0; i < slots->childCount(); ++i) {
    engine::GameObject* slot = slots->GetChild(i)->gameObject();
    const auto at = static_cast<std::size_t>(i);
    if (at < entries.size()) SetReward(slot, entries[at].icon, entries[at].text, entries[at].item);
    else SetReward(slot, "", "0", nullptr);
  }
}

void RankRewardItemViewsHolder::SetReward(engine::GameObject* slot, const std::string& rewardIcon,
                                          const std::string& rewardCount, const ItemSystem::Item* item) {
  slot->SetActive(!rewardIcon.empty());
  if (auto* o = rr::Child(*slot, "Icon"))
    if (auto* image = o->GetComponent<engine::Image>()) image->sprite = rewardIcon;
  if (auto* o = rr::Child(*slot, "Count"))
    if (auto* text = o->GetComponent<engine::Text>()) text->text = rewardCount;
  if (auto* button = slot->GetComponent<engine::Button>()) {
    // The slot is rebound on each scroll and fold; without the Clear every rebind would leave one
    // more handler for an older item.
    button->onClick.Clear();
    button->onClick.Subscribe([item] {
      if (RankRewardUI* screen = RankRewardUI::instance()) screen->ShowItemReward(item);
    });
  }
}

// ---- the list ----

void RankRewardScrollView::Start() { Init(); }

// Builds the list afresh: models first, then the old views are destroyed and new ones made, so it
// can run again. The loop relies on the ladder ranks being consecutive from Private to General.
void RankRewardScrollView::Init() {
  data_.clear();
  if (const RankedBattleSeason* season = rr::Season())
    for (int rank = static_cast<int>(LadderRank::Private); rank <= static_cast<int>(LadderRank::General); ++rank) {
      const LadderRankReward* reward = season->GetLadderRankReward(static_cast<LadderRank>(rank));
      if (rr::HasReward(reward)) data_.push_back({static_cast<LadderRank>(rank), reward});
    }
  for (auto& row : rows_)
    if (auto* r = row.Get()) engine::Object::Destroy(r->gameObject());
  rows_.clear();
  const RankRewardItemViewsHolder* prefab = itemPrefab.Get();
  if (!prefab) return;
  engine::Transform* parent = content.Get() ? content.Get()->transform() : transform();
  // With visibleRows 4 and ten rewarded ranks this makes four views; with two ranks, two. A
  // setting of zero or less counts as one, yet an empty list makes none.
  const int count = std::min<int>(std::max(visibleRows, 1), static_cast<int>(data_.size()));
  for (int i = 0; i < count; ++i) {
    RankRewardItemViewsHolder* row = engine::Object::Instantiate(prefab, parent);
    row->gameObject()->SetName("Row" + std::to_string(i));
    row->gameObject()->SetActive(true);
    // Subscribed once per view, unlike the slot buttons. modelIndex_ is read at the press, so the
    // handler follows the view as it is recycled, and the Refs let it notice a list or row already
    // destroyed.
    if (auto* b = row->expandButton.Get())
      b->onClick.Subscribe([self = engine::Ref<RankRewardScrollView>(this), r = engine::Ref<RankRewardItemViewsHolder>(row)] {
        RankRewardScrollView* list = self.Get();
        RankRewardItemViewsHolder* holder = r.Get();
        if (list && holder && holder->modelIndex_ >= 0)
          list->OnExpandedStateChanged(holder, !list->data_[static_cast<std::size_t>(holder->modelIndex_)].expanded);
      });
    rows_.emplace_back(row);
  }
  ScrollTo(0);
}

void RankRewardScrollView::ScrollTo(int firstIndex) {
  const int most = std::max(0, static_cast<int>(data_.size()) - static_cast<int>(rows_.size()));
  first_ = std::clamp(firstIndex, 0, most);
  // The views are about to show other ranks, so an open item preview is closed first.
  if (RankRewardUI* screen = RankRewardUI::instance()) screen->ShowItemReward(nullptr);
  for (std::size_t i = 0; i < rows_.size(); ++i)
    if (auto* row = rows_[i].Get()) Bind(*row, first_ + static_cast<int>(i));
}

void RankRewardScrollView::Bind(RankRewardItemViewsHolder& row, int index) {
  RankRewardItemModel& model = data_[static_cast<std::size_t>(index)];
  auto* rect = row.GetComponent<engine::RectTransform>();
  // The folded height is taken from the prefab, once per model, because a recycled view may still
  // have the doubled height of an unfolded row. A prefab height of 80 gives 80 folded and 160
  // expanded.
  if (rect && model.nonExpandedSize <= 0) model.nonExpandedSize = itemPrefab.Get() ? itemPrefab.Get()->GetComponent<engine::RectTransform>()->sizeDelta.y : rect->sizeDelta.y;
  row.Setup(model, index);
  if (rect) rect->sizeDelta.y = model.nonExpandedSize * (model.expanded ? 2.0f : 1.0f);
}

void RankRewardScrollView::OnExpandedStateChanged(RankRewardItemViewsHolder* row, bool expanded) {
  // The fold state goes into the model, not the view, so it survives scrolling; binding just this
  // row then applies the new height.
  if (!row || row->modelIndex_ < 0 || row->modelIndex_ >= static_cast<int>(data_.size())) return;
  data_[static_cast<std::size_t>(row->modelIndex_)].expanded = expanded;
  Bind(*row, row->modelIndex_);
}

// ---- the panel ----

RankRewardUI* RankRewardUI::instance() {
  MainMenuPanelManager* menus = MainMenuPanelManager::instance();
  return menus ? dynamic_cast<RankRewardUI*>(menus->rankRewardPanel.Get()) : nullptr;
}

void RankRewardUI::Awake() {
  if (auto* b = backButton.Get()) backToken_ = b->onClick.Subscribe([this] { Back(); });
}

void RankRewardUI::OnDestroy() {
  if (auto* b = backButton.Get()) b->onClick.Unsubscribe(backToken_);
}

void RankRewardUI::OnEnable() { UpdateUI(); }

// The sender is stored for Back, which picks the screen to return to; the final call drops a
// preview left from an earlier visit.
void RankRewardUI::Show(std::type_index sender) {
  lastOpenendUI_ = sender;
  if (MainMenuPanelManager* menus = MainMenuPanelManager::instance()) menus->OpenRankRewardUI();
  ShowItemReward(nullptr);
}

void RankRewardUI::Back() {
  MainMenuPanelManager* menus = MainMenuPanelManager::instance();
  if (!menus) return;
  // Only a visit from PVPDirectlyGameModeUI returns to the PVP panel; every other sender goes to
  // the rank screen.
  if (lastOpenendUI_ == std::type_index(typeid(PVPDirectlyGameModeUI))) menus->OpenPVPPanel();
  else menus->OpenRankUI();
}

void RankRewardUI::ShowRank(bool shown) {
  for (engine::Behaviour* part : std::initializer_list<engine::Behaviour*>{rankText.Get(), rankBg.Get(), rankIcon.Get()})
    if (part) part->gameObject()->SetActive(shown);
}

void RankRewardUI::UpdateUI() {
  const auto& state = KorvaneGameManager::state();
  const RankedBattleSeasonInfo* info = state.currentRankedBattleSeasonInfo ? &*state.currentRankedBattleSeasonInfo : nullptr;
  const RankedBattleSeason* season = info ? KorvaneGameManager::SeasonOf(*info) : nullptr;
  if (auto* t = seasonTitle.Get()) t->text = season ? season->itemName() : "";
  if (auto* t = daysRemaining.Get()) {
    // Whole days, rounded down: 36 hours left give 1. Past the end, floor gives a negative count
    // (one hour late is -1), which the max below turns into 0.
    const auto left = state.currentRankedBattleSeasonEndTime
                          ? std::chrono::floor<std::chrono::days>(*state.currentRankedBattleSeasonEndTime - LobbyClock::Now())
                          : std::chrono::days{0};
    t->text = FormatComposite(LocalizationMessageCenter::GetTermTranslation("Days left"),
                              {std::to_string(std::max<long long>(left.count(), 0))});
  }
  // Hidden until the answer comes, so an earlier rank is not shown as current; a failed answer
  // leaves it hidden.
  ShowRank(false);
  if (!info) return;
  engine::Ref<RankRewardUI> self(this);
  // A copy, because info points into the session state, which may change before the answer
  // arrives.
  const RankedBattleSeasonInfo asked = *info;
  PlayerBattleRankingOperations::GetMyPlayerBattleRankingDataInfo(
      asked.seasonIdentifier,
      [self, asked](bool ok, const PlayerBattleRankingDataInfo&, std::uint32_t rank, std::uint32_t total, const OptionalText&) {
        RankRewardUI* panel = self.Get();
        const RankedBattleSeason* item = KorvaneGameManager::SeasonOf(asked);
        if (!panel || !ok || !item) return;
        const LadderRank ladder = item->GetLadderRank(rank, total);
        std::string badge, background;
        if (const GameUISettingCenter* center = GameUISettingCenter::instance())
          center->GetLadderRankSprite(ladder, badge, background);
        if (auto* image = panel->rankIcon.Get()) image->sprite = badge;
        if (auto* image = panel->rankBg.Get()) image->sprite = background;
        if (auto* text = panel->rankText.Get()) text->text = LadderRankDisplayName(ladder);
        panel->ShowRank(true);
      });
}

// Null closes the preview. The sound is played for an item alone, so the resets by ScrollTo and
// Show stay silent.
void RankRewardUI::ShowItemReward(const ItemSystem::Item* item) {
  previewedItem_ = item;
  if (auto* area = previewArea.Get()) area->SetActive(item != nullptr);
  if (item) MarketServices::PlaySFX(UISoundType::StandardButton);
}

// ---- the leaderboard's row ----

void GlobalRankingComponent::DeclareFields(engine::Fields<GlobalRankingComponent>& f) {
  f.Field("backgroundImage", &GlobalRankingComponent::backgroundImage)
      .Field("playerRankBg", &GlobalRankingComponent::playerRankBg)
      .Field("rankingText", &GlobalRankingComponent::rankingText)
      .Field("levelText", &GlobalRankingComponent::levelText)
      .Field("playerNameText", &GlobalRankingComponent::playerNameText)
      .Field("playerCountryImage", &GlobalRankingComponent::playerCountryImage)
      .Field("scoreText", &GlobalRankingComponent::scoreText)
      .Field("winText", &GlobalRankingComponent::winText)
      .Field("killText", &GlobalRankingComponent::killText)
      .Field("meritsText", &GlobalRankingComponent::meritsText)
      .Field("rankBg", &GlobalRankingComponent::rankBg)
      .Field("rankImages", &GlobalRankingComponent::rankImages)
      .Field("rankBadges", &GlobalRankingComponent::rankBadges)
      .Field("isRankedGames", &GlobalRankingComponent::isRankedGames)
      .Field("top3PlayerTextColor", &GlobalRankingComponent::top3PlayerTextColor)
      .Field("OtherPlayerTextColor", &GlobalRankingComponent::OtherPlayerTextColor)
      .Field("PlayerImageColor", &GlobalRankingComponent::PlayerImageColor)
      .Field("OtherPlayerImageColor", &GlobalRankingComponent::OtherPlayerImageColor)
      .Field("top3ImageColor", &GlobalRankingComponent::top3ImageColor);
}

// The early return also avoids dividing by zero. The 100.0 makes the division floating, then
// rounded to nearest: 2 wins in 3 games read 67 %, 1 in 3 reads 33 %.
std::string GlobalRankingComponent::WinRate(uint32_t win, uint32_t totalGames) {
  if (win == 0 || totalGames == 0) return "0 %";
  const auto percent = static_cast<long long>(std::lround(100.0 * win / totalGames));
  return std::to_string(percent) + " %";
}

void GlobalRankingComponent::Setup(const RankingInfoElement& element) {
  SwitchItemDisplayer(element.isPlayer, element.rank);
  if (auto* t = rankingText.Get()) t->text = element.rank == 0 ? "-" : std::to_string(element.rank);
  if (auto* t = playerNameText.Get()) t->text = element.playerName;
  if (auto* flag = playerCountryImage.Get()) {
    flag->SetEnabled(!element.countrySpr.empty());
    flag->sprite = element.countrySpr;
  }
  if (auto* t = scoreText.Get()) t->text = std::to_string(element.score);
  if (auto* t = killText.Get()) t->text = std::to_string(element.kill);
  if (auto* t = winText.Get()) t->text = std::to_string(element.win);
  if (auto* t = meritsText.Get())
    t->text = isRankedGames ? std::to_string(element.Merits) : WinRate(element.win, element.totalGames);
  // Index 0 belongs to rank 1. The number text below is hidden for ranks 1 to 3, where these
  // images stand in, and stays for rank 0 to show the dash.
  for (std::size_t i = 0; i < rankImages.size(); ++i)
    if (auto* image = rankImages[i].Get()) image->SetActive(element.rank == static_cast<int32_t>(i) + 1);
  if (auto* t = rankingText.Get()) t->gameObject()->SetActive(element.rank <= 0 || element.rank > 3);
  if (auto* badge = rankBadges.Get()) {
    const GameUISettingCenter* center = GameUISettingCenter::instance();
    badge->sprite = center ? center->GetLadderRankSprite(static_cast<LadderRank>(element.ladderRank)) : "";
    // The badge is hidden only when the ladder rank is 0 and no sprite came back for it.
    badge->gameObject()->SetActive(!badge->sprite.empty() || element.ladderRank != 0);
  }
}

void GlobalRankingComponent::SwitchItemDisplayer(bool isPlayer, int32_t rank) {
  const bool top3 = rank >= 1 && rank <= 3;
  if (auto* bg = backgroundImage.Get())
    bg->color = isPlayer ? PlayerImageColor : top3 ? top3ImageColor : OtherPlayerImageColor;
  // For rank 0 this wraps to a huge value, which is never used as an index because top3 is false
  // then.
  const std::size_t index = static_cast<std::size_t>(rank - 1);
  // A colour list shorter than three falls back to the common colour, as does the player's own row
  // even in the top three.
  const engine::Color text = !isPlayer && top3 && index < top3PlayerTextColor.size() ? top3PlayerTextColor[index]
                                                                                    : OtherPlayerTextColor;
  for (const auto* label : {&rankingText, &playerNameText, &scoreText, &winText, &killText, &meritsText})
    if (auto* t = label->Get()) t->color = text;
  const int n = static_cast<int>(rankBg.size());
  if (n == 0) return;
  // Ranks past the last background share it, as does the player's own row without a rank. With
  // four backgrounds, rank 2 picks index 1 and rank 57 picks index 3.
  const int raw = rank > n || (isPlayer && rank < 1) ? n : rank;
  const int pick = std::clamp(raw - 1, 0, n - 1);
  if (auto* image = playerRankBg.Get()) image->sprite = rankBg[static_cast<std::size_t>(pick)];
}

}  // namespace Korvane::UI

KORVANE_DEFINE_TYPE(Korvane::UI::RankRewardItemViewsHolder)
KORVANE_DEFINE_TYPE(Korvane::UI::RankRewardScrollView)
KORVANE_DEFINE_TYPE(Korvane::UI::RankRewardUI)
KORVANE_DEFINE_TYPE(Korvane::UI::GlobalRankingComponent)
