#pragma once
// The ranked season's screens.
//
// RanksUI: the hub panel with the player's ladder rank in the current season (asked of the
// master, 5801, on every showing), its neighbours on the ladder and the season's counts; no
// standing shows its no-rank state. RankedGameInfoUI: asks whether ranked matching is open
// (5504) and counts down to the window's end or next start, asking again when the count runs
// out; an answer whose count has already run out (the session's form of an error) waits 5 s
// before it asks again, doubling to 60 s, until a later window comes. RankResultDialog: the
// ladder rank the master reported (5805), shown once. Main thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "client/playerdata/operations/ranking_operations.h"
#include "content/items/progression.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/math/color.h"
#include "engine/ui/ui.h"
#include "masterserver/net/ladder_rank.h"
#include "ui/lobby/match_time_info.h"
#include "ui/menus/safe_zone_ui_panel.h"

namespace Korvane::UI {

// The display name of a ladder rank: the term "rank_" + its name in capitals, translated;
// a value off the ladder reads as Undetermined.
std::string LadderRankDisplayName(Vessik::MasterServer::LadderRank rank);
// "Undetermined", "Private", ... ; a value off the ladder reads as "Undetermined".
std::string LadderRankName(Vessik::MasterServer::LadderRank rank);
// "Round <n>" (the term "season_round" as the format when the language has it) for the
// season numbered from 0.
std::string SeasonRoundText(std::int32_t seasonNumber);
// "dd-MM-yyyy".
std::string SeasonDate(DateTime time);

class RanksUI : public SafeZoneUIPanel {
  KORVANE_DECLARE_TYPE(RanksUI, SafeZoneUIPanel, "Korvane.UI.RanksUI")

 public:
  engine::Ref<engine::Image> bgNameRank, currentRank, prevRank, nextRank;
  engine::Ref<engine::Text> rankNameText, performanceCountText, meritsCountText, winCountText, loseCountText;
  engine::Ref<engine::GameObject> rankParent, noRank;
  engine::Ref<engine::Button> rankRewardButton, rankHistoryButton, backButton;

  void UpdateUI();
  void Setup(const std::optional<PlayerBattleRankingDataInfo>& info, Vessik::MasterServer::LadderRank ladderRank);

  static void DeclareFields(engine::Fields<RanksUI>& f) {
    f.Field("bgNameRank", &RanksUI::bgNameRank)
        .Field("currentRank", &RanksUI::currentRank)
        .Field("prevRank", &RanksUI::prevRank)
        .Field("nextRank", &RanksUI::nextRank)
        .Field("rankNameText", &RanksUI::rankNameText)
        .Field("performanceCountText", &RanksUI::performanceCountText)
        .Field("meritsCountText", &RanksUI::meritsCountText)
        .Field("winCountText", &RanksUI::winCountText)
        .Field("loseCountText", &RanksUI::loseCountText)
        .Field("rankParent", &RanksUI::rankParent)
        .Field("noRank", &RanksUI::noRank)
        .Field("rankRewardButton", &RanksUI::rankRewardButton)
        .Field("rankHistoryButton", &RanksUI::rankHistoryButton)
        .Field("backButton", &RanksUI::backButton);
  }

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDestroy() override;

 private:
  std::vector<std::pair<engine::Ref<engine::Button>, engine::EventToken>> bound_;
};

class RankedGameInfoUI : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(RankedGameInfoUI, engine::Behaviour, "Korvane.UI.RankedGameInfoUI")

 public:
  static constexpr float kFirstRetrySeconds = 5;
  static constexpr float kLongestRetrySeconds = 60;

  engine::Ref<engine::Text> remainingTime;
  engine::Color availableColor = engine::Color::white;
  engine::Color unavailableColor = engine::Color::white;
  engine::Ref<engine::GameObject> lockObject;
  engine::Ref<MatchTimeInfo> matchTimeInfo;
  bool isRankAvailable = true;

  bool isUpdating() const { return isUpdating_; }
  // Seconds the next ask waits once the count has run out; 0 while answers bring later windows.
  float retryDelay() const { return retryDelay_; }
  void UpdateRankedTime();

  static void DeclareFields(engine::Fields<RankedGameInfoUI>& f) {
    f.Field("remainingTime", &RankedGameInfoUI::remainingTime)
        .Field("availableColor", &RankedGameInfoUI::availableColor)
        .Field("unavailableColor", &RankedGameInfoUI::unavailableColor)
        .Field("lockObject", &RankedGameInfoUI::lockObject)
        .Field("matchTimeInfo", &RankedGameInfoUI::matchTimeInfo)
        .Field("isRankAvailable", &RankedGameInfoUI::isRankAvailable);
  }

 protected:
  void OnEnable() override;
  void Update() override;

 private:
  bool isUpdating_ = true;
  float retryDelay_ = 0;
  float waited_ = 0;
};

class RankResultDialog : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(RankResultDialog, engine::Behaviour, "Korvane.UI.RankResultDialog")

 public:
  engine::Ref<engine::GameObject> content;
  engine::Ref<engine::Image> rankImage;

  void Close();

  static void DeclareFields(engine::Fields<RankResultDialog>& f) {
    f.Field("content", &RankResultDialog::content).Field("rankImage", &RankResultDialog::rankImage);
  }

 protected:
  void Start() override;
};

}  // namespace Korvane::UI
