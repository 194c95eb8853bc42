/*
 * Fills the list of recent ranked seasons and the page with one season's statistics. The first
 * OnEnable sends a request per season, and each answer goes through Append, which stores a model,
 * may add a row view and rebinds the views through ScrollTo and Bind. A row's Setup turns its
 * model into texts and sprites, and hands a copy of it to RankHistoryUI when the more button is
 * pressed. The list's state is data_, rows_ and first_, and rows_ must not outnumber data_.
 */
#include "ui/lobby/rank_record_ui.h"

#include <algorithm>

#include "client/session/korvane_game_manager.h"
#include "content/localization/localization_message_center.h"
#include "engine/core/transform.h"
#include "ui/lobby/ranked_season_ui.h"
#include "ui/menus/main_menu_panel_manager.h"
#include "ui/toolkit/game_ui_setting_center.h"

namespace Korvane::UI {

namespace rankrecord_detail {

// Gives an empty Ref both when the path is missing and when the object there lacks the component,
// so a template may leave parts out.
template <class T>
engine::Ref<T> Part(engine::GameObject& root, const std::string& path) {
  engine::Transform* found = root.transform()->Find(path);
  return engine::Ref<T>(found ? found->gameObject()->GetComponent<T>() : nullptr);
}

void SetText(const engine::Ref<engine::Text>& label, const std::string& text) {
  if (auto* l = label.Get()) l->text = text;
}

void Show(engine::Behaviour* part, bool shown) {
  if (part) part->gameObject()->SetActive(shown);
}

std::string NoRank() { return LocalizationMessageCenter::GetTermTranslation("NO RANK"); }

// Leaves both strings as they came when there is no setting center, so callers pass empty ones and
// read empty as no picture.
void Sprites(LadderRank rank, std::string& badge, std::string& background) {
  if (const GameUISettingCenter* center = GameUISettingCenter::instance()) center->GetLadderRankSprite(rank, badge, background);
}

// Start and end of the model's season; false when the content does not know the season.
bool SeasonSpan(const RankedBattleSeasonInfo& info, DateTime& start, DateTime& end) {
  // start and end are written only when the season is found, so callers read them after a true
  // result.
  const RankedBattleSeason* season = KorvaneGameManager::SeasonOf(info);
  if (!season) return false;
  season->GetSeasonStartEndTime(info.seasonNumber, start, end);
  return true;
}

}  // namespace rankrecord_detail

namespace record = rankrecord_detail;

// ---- a row ----

void RankRecordItemViewsHolder::CollectViews() {
  engine::GameObject& root = *gameObject();
  rankImage = record::Part<engine::Image>(root, "Rank");
  bgRank = record::Part<engine::Image>(root, "BgRank");
  seasonIcon = record::Part<engine::Image>(root, "SeasonIcon");
  moreButton = record::Part<engine::Button>(root, "MoreButton");
  rewardButton = record::Part<engine::Button>(root, "Reward");
  engine::Transform* disabled = root.transform()->Find("RewardDisabled");
  rewardDisabled = engine::Ref<engine::GameObject>(disabled ? disabled->gameObject() : nullptr);
  rankName = record::Part<engine::Text>(root, "BgRank/RankName");
  seasonName = record::Part<engine::Text>(root, "SeasonName");
  seasonDate = record::Part<engine::Text>(root, "SeasonDate");
  // Read before the first Setup overwrites the sprite; taken later, it could be some season's own
  // background.
  if (auto* bg = bgRank.Get()) defaultBgRank_ = bg->sprite;
}

// Writes the empty case too (blank name, default background, hidden badge), because the view may
// still show another season.
void RankRecordItemViewsHolder::Setup(const RankRecordItemModel& model) {
  const RankedBattleSeason* season = KorvaneGameManager::SeasonOf(model.rankedBattleSeasonInfo);
  record::SetText(seasonName, season ? season->itemName() : "");
  DateTime start{}, end{};
  std::string dates = SeasonRoundText(model.rankedBattleSeasonInfo.seasonNumber);
  if (record::SeasonSpan(model.rankedBattleSeasonInfo, start, end))
    dates += " : " + SeasonDate(start) + " - " + SeasonDate(end);
  record::SetText(seasonDate, dates);
  const bool ranked = model.rankingInfo.has_value();
  std::string badge, background;
  if (ranked) record::Sprites(model.rank, badge, background);
  if (auto* image = rankImage.Get()) image->sprite = badge;
  record::SetText(rankName, ranked ? LadderRankDisplayName(model.rank) : record::NoRank());
  if (auto* button = moreButton.Get()) {
    // A recycled view must not open the season it showed before.
    button->onClick.Clear();
    // The lambda holds its own copy of the model, since data_ may grow and move its elements after
    // this binding.
    if (ranked)
      button->onClick.Subscribe([model] {
        // Opening comes first: RankHistoryUI::Awake saves the sprite of rankBg as its default and
        // has to see it before Setup writes there.
        if (auto* manager = MainMenuPanelManager::instance()) manager->OpenRankHistoryUI();
        if (RankHistoryUI* history = RankHistoryUI::instance()) history->Setup(model);
      });
  }
  if (auto* icon = seasonIcon.Get()) icon->sprite = season ? season->icon.assetName : "";
  if (auto* bg = bgRank.Get()) bg->sprite = background.empty() ? defaultBgRank_ : background;
  // The background stays visible without a rank because the name text, then NO RANK, sits under it
  // at BgRank/RankName.
  record::Show(rankImage.Get(), ranked);
  record::Show(moreButton.Get(), ranked);
}

// ---- the list ----

void RankRecordUI::OnEnable() {
  // Prevents a second round of requests and a second back subscription when the list is shown
  // again.
  if (made_) return;
  made_ = true;
  if (auto* b = backButton.Get()) backToken_ = b->onClick.Subscribe([] {
    if (auto* manager = MainMenuPanelManager::instance()) manager->OpenRankUI();
  });
  CreateAllItem();
}

void RankRecordUI::OnDestroy() {
  if (auto* b = backButton.Get()) b->onClick.Unsubscribe(backToken_);
}

void RankRecordUI::CreateAllItem() {
  // Answers may come after the list is gone; the Ref lets the callback notice and drop them.
  engine::Ref<RankRecordUI> self(this);
  for (const RankedBattleSeasonInfo& season : KorvaneGameManager::state().recentRankedBattleSeasonInfos)
    PlayerBattleRankingOperations::GetMyPlayerBattleRankingDataInfo(
        season.seasonIdentifier, [self, season](bool ok, const PlayerBattleRankingDataInfo& info, std::uint32_t rank,
                                                std::uint32_t total, const OptionalText&) {
          RankRecordUI* list = self.Get();
          if (!list) return;
          RankRecordItemModel model;
          model.rankedBattleSeasonInfo = season;
          const RankedBattleSeason* item = KorvaneGameManager::SeasonOf(season);
          // A failed answer or a season unknown to the content leaves rankingInfo empty, which
          // both Setup methods read as no rank.
          if (ok && item) {
            model.rankingInfo = info;
            model.rank = item->GetLadderRank(rank, total);
          }
          list->Append(std::move(model));
        });
}

// The model is stored even without a prefab, and before the row count is compared, so a new row
// has a model to bind.
void RankRecordUI::Append(RankRecordItemModel model) {
  data_.push_back(std::move(model));
  const RankRecordItemViewsHolder* prefab = itemPrefab.Get();
  if (!prefab) return;
  engine::Transform* parent = content.Get() ? content.Get()->transform() : transform();
  const auto wanted = static_cast<std::size_t>(std::max(visibleRows, 1));
  // With visibleRows 4 and six seasons, the first four answers each add a row; the fifth and sixth
  // only lengthen data_ and with it the scroll range.
  if (rows_.size() < std::min(wanted, data_.size())) {
    RankRecordItemViewsHolder* row = engine::Object::Instantiate(prefab, parent);
    row->gameObject()->SetName("Row" + std::to_string(rows_.size()));
    row->gameObject()->SetActive(true);
    row->CollectViews();
    rows_.emplace_back(row);
  }
  ScrollTo(first_);
}

void RankRecordUI::ScrollTo(int firstIndex) {
  // Six models over four rows give most = 2, so ScrollTo(5) shows models 2 to 5; while each model
  // still has its own row it is 0.
  const int most = std::max(0, static_cast<int>(data_.size()) - static_cast<int>(rows_.size()));
  first_ = std::clamp(firstIndex, 0, most);
  for (std::size_t i = 0; i < rows_.size(); ++i)
    if (auto* row = rows_[i].Get()) Bind(*row, first_ + static_cast<int>(i));
}

// No range check here: the clamp in ScrollTo keeps the index inside data_.
void RankRecordUI::Bind(RankRecordItemViewsHolder& row, int index) { row.Setup(data_[static_cast<std::size_t>(index)]); }

// ---- the season's history ----

RankHistoryUI* RankHistoryUI::instance() {
  MainMenuPanelManager* menus = MainMenuPanelManager::instance();
  return menus ? dynamic_cast<RankHistoryUI*>(menus->rankHistoryPanel.Get()) : nullptr;
}

void RankHistoryUI::Awake() {
  if (auto* bg = rankBg.Get()) defaultRankBg = bg->sprite;
  if (auto* b = backButton.Get()) backToken_ = b->onClick.Subscribe([] {
    if (auto* manager = MainMenuPanelManager::instance()) manager->OpenRankUI();
  });
}

void RankHistoryUI::OnDestroy() {
  if (auto* b = backButton.Get()) b->onClick.Unsubscribe(backToken_);
}

void RankHistoryUI::Setup(const RankRecordItemModel& model) {
  const std::optional<PlayerBattleRankingDataInfo>& info = model.rankingInfo;
  std::string badge, background;
  if (info) record::Sprites(model.rank, badge, background);
  // Takes a member pointer so that the statistics share one test for a missing record.
  const auto number = [&info](std::uint32_t PlayerBattleRankingDataInfo::*field) {
    return info ? std::to_string((*info).*field) : std::string("-");
  };
  record::SetText(winText, number(&PlayerBattleRankingDataInfo::wins));
  record::SetText(loseText, number(&PlayerBattleRankingDataInfo::loses));
  record::SetText(totalKillText, number(&PlayerBattleRankingDataInfo::kills));
  record::SetText(performanceText, number(&PlayerBattleRankingDataInfo::score));
  record::SetText(meritsText, info ? std::to_string(info->merits) : "-");
  record::SetText(rankNameText, info ? LadderRankDisplayName(model.rank) : record::NoRank());
  // The master keeps no such sums per season.
  for (const auto* label : {&totalHeadshotText, &totalDeathText, &totalMeleeText}) record::SetText(*label, "-");
  if (auto* image = currentRank.Get()) image->sprite = badge;
  if (auto* image = rankBg.Get()) image->sprite = background.empty() ? defaultRankBg : background;
  record::Show(currentRank.Get(), info.has_value());
  if (auto* effect = rankEffect.Get()) effect->SetActive(info.has_value());
  DateTime start{}, end{};
  const RankedBattleSeason* season = KorvaneGameManager::SeasonOf(model.rankedBattleSeasonInfo);
  // The condition runs first and fills start and end, so the dates are formatted only after
  // SeasonSpan has succeeded.
  record::SetText(seasonDateText, record::SeasonSpan(model.rankedBattleSeasonInfo, start, end)
                                      ? SeasonDate(start) + " - " + SeasonDate(end)
                                      : "");
  record::SetText(stageText, SeasonRoundText(model.rankedBattleSeasonInfo.seasonNumber));
  if (auto* image = seasonFlag.Get()) image->sprite = season ? season->backgroundSprite.assetName : "";
  if (auto* image = seasonTextLogo.Get()) image->sprite = season ? season->logoSprite.assetName : "";
}

}  // namespace Korvane::UI

// One line per KORVANE_DECLARE_TYPE in the header; RankRecordPanel has no other code here.
KORVANE_DEFINE_TYPE(Korvane::UI::RankRecordItemViewsHolder)
KORVANE_DEFINE_TYPE(Korvane::UI::RankRecordUI)
KORVANE_DEFINE_TYPE(Korvane::UI::RankRecordPanel)
KORVANE_DEFINE_TYPE(Korvane::UI::RankHistoryUI)
