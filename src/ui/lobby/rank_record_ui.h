#pragma once
// The player's record of recent ranked seasons.
//
// RankRecordUI: one row per recent season of the session, asked of the master (5801) when the
// list is first shown; the rows come in the order the answers do, a failed answer giving a
// "NO RANK" row without its more button. Later showings keep the rows. The list recycles a few
// row views over the models (ScrollTo binds them from a model on); a row's fold state lives in
// its model, for a row template that folds (the shipped one does not). A row's more button opens RankHistoryUI on that season: the player's statistics
// in it, "-" where the record has none.
// Main thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "client/playerdata/operations/ranking_operations.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/ui/ui.h"
#include "masterserver/net/ladder_rank.h"
#include "playerdata/battle_data.h"
#include "ui/menus/safe_zone_ui_panel.h"

namespace Korvane::UI {

struct RankRecordItemModel {
  RankedBattleSeasonInfo rankedBattleSeasonInfo;
  std::optional<PlayerBattleRankingDataInfo> rankingInfo;
  Vessik::MasterServer::LadderRank rank = Vessik::MasterServer::LadderRank::Undetermined;
  bool expanded = false;
  float nonExpandedSize = 0;
};

// A row's parts are found by their paths under the row when the view is made.
class RankRecordItemViewsHolder : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(RankRecordItemViewsHolder, engine::Behaviour, "Korvane.UI.RankRecordItemViewsHolder")

 public:
  engine::Ref<engine::Image> rankImage, bgRank, seasonIcon;
  engine::Ref<engine::Button> moreButton, rewardButton;
  engine::Ref<engine::GameObject> rewardDisabled;
  engine::Ref<engine::Text> rankName, seasonName, seasonDate;

  void CollectViews();
  void Setup(const RankRecordItemModel& model);

  static void DeclareFields(engine::Fields<RankRecordItemViewsHolder>&) {}

 private:
  // The template's background, kept by a rank that has none of its own (a recycled row would
  // otherwise show the previous season's).
  std::string defaultBgRank_;
};

class RankRecordUI : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(RankRecordUI, engine::Behaviour, "Korvane.UI.RankRecordUI")

 public:
  engine::Ref<engine::RectTransform> content;
  engine::Ref<RankRecordItemViewsHolder> itemPrefab;
  engine::Ref<engine::Button> backButton;
  // How many row views exist at once.
  int32_t visibleRows = 4;

  const std::vector<RankRecordItemModel>& data() const { return data_; }
  const std::vector<engine::Ref<RankRecordItemViewsHolder>>& rows() const { return rows_; }
  int firstIndex() const { return first_; }
  void CreateAllItem();
  // Binds the row views from this model on, as a scroll to it does.
  void ScrollTo(int firstIndex);

  static void DeclareFields(engine::Fields<RankRecordUI>& f) {
    f.Field("content", &RankRecordUI::content)
        .Field("itemPrefab", &RankRecordUI::itemPrefab)
        .Field("backButton", &RankRecordUI::backButton)
        .Field("visibleRows", &RankRecordUI::visibleRows);
  }

 protected:
  void OnEnable() override;
  void OnDestroy() override;

 private:
  void Append(RankRecordItemModel model);
  void Bind(RankRecordItemViewsHolder& row, int index);

  std::vector<RankRecordItemModel> data_;
  std::vector<engine::Ref<RankRecordItemViewsHolder>> rows_;
  int first_ = 0;
  bool made_ = false;
  engine::EventToken backToken_{};
};

class RankRecordPanel : public SafeZoneUIPanel {
  KORVANE_DECLARE_TYPE(RankRecordPanel, SafeZoneUIPanel, "Korvane.UI.RankRecordPanel")

 public:
  static void DeclareFields(engine::Fields<RankRecordPanel>&) {}
};

class RankHistoryUI : public SafeZoneUIPanel {
  KORVANE_DECLARE_TYPE(RankHistoryUI, SafeZoneUIPanel, "Korvane.UI.RankHistoryUI")

 public:
  engine::Ref<engine::Image> seasonFlag, seasonTextLogo, rankBg, currentRank;
  engine::Ref<engine::Text> stageText, seasonDateText, winText, loseText, totalKillText, totalHeadshotText,
      totalDeathText, totalMeleeText, performanceText, meritsText, rankNameText;
  engine::Ref<engine::GameObject> rankEffect;
  engine::Ref<engine::Button> backButton;
  std::string defaultRankBg;

  // The rankHistoryPanel of the hub's panel manager.
  static RankHistoryUI* instance();
  void Setup(const RankRecordItemModel& model);

  static void DeclareFields(engine::Fields<RankHistoryUI>& f) {
    f.Field("seasonFlag", &RankHistoryUI::seasonFlag)
        .Field("seasonTextLogo", &RankHistoryUI::seasonTextLogo)
        .Field("rankBg", &RankHistoryUI::rankBg)
        .Field("currentRank", &RankHistoryUI::currentRank)
        .Field("stageText", &RankHistoryUI::stageText)
        .Field("seasonDateText", &RankHistoryUI::seasonDateText)
        .Field("winText", &RankHistoryUI::winText)
        .Field("loseText", &RankHistoryUI::loseText)
        .Field("totalKillText", &RankHistoryUI::totalKillText)
        .Field("totalHeadshotText", &RankHistoryUI::totalHeadshotText)
        .Field("totalDeathText", &RankHistoryUI::totalDeathText)
        .Field("totalMeleeText", &RankHistoryUI::totalMeleeText)
        .Field("performanceText", &RankHistoryUI::performanceText)
        .Field("meritsText", &RankHistoryUI::meritsText)
        .Field("rankNameText", &RankHistoryUI::rankNameText)
        .Field("rankEffect", &RankHistoryUI::rankEffect)
        .Field("backButton", &RankHistoryUI::backButton);
  }

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  engine::EventToken backToken_{};
};

}  // namespace Korvane::UI
