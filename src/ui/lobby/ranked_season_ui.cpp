/*
 * Drives the season's rank panel, the ranked matching countdown and the rank result dialog, and
 * turns ladder ranks, season numbers and dates into text. The panel and the countdown ask through
 * callbacks that hold an engine::Ref, so an answer for a destroyed object is dropped. RanksUI
 * sends good and bad answers alike to Setup, which picks between the standing and the no-rank
 * state. In RankedGameInfoUI an answer sets the count and the back-off, and Update shows the count
 * and asks again when it runs out.
 */
#include "ui/lobby/ranked_season_ui.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>

#include "client/session/korvane_game_manager.h"
#include "content/localization/composite_format.h"
#include "content/localization/localization_message_center.h"
#include "engine/core/debug.h"
#include "engine/core/time.h"
#include "ui/menus/main_menu_panel_manager.h"
#include "ui/toolkit/game_ui_setting_center.h"

namespace Korvane::UI {

namespace rankedseasonui_detail {

void ShowImage(const engine::Ref<engine::Image>& image, const std::string& sprite) {
  auto* i = image.Get();
  if (!i) return;
  i->sprite = sprite;
  i->gameObject()->SetActive(!sprite.empty());
}

void Show(const engine::Ref<engine::GameObject>& object, bool shown) {
  if (auto* o = object.Get()) o->SetActive(shown);
}

void SetNumber(const engine::Ref<engine::Text>& label, long long value) {
  if (auto* l = label.Get()) l->text = std::to_string(value);
}

// A rank can arrive as a number outside the enum, so this check has to come before any use as an
// array index.
bool OnLadder(LadderRank rank) {
  return static_cast<int>(rank) >= static_cast<int>(LadderRank::Undetermined) &&
         static_cast<int>(rank) <= static_cast<int>(LadderRank::General);
}

}  // namespace rankedseasonui_detail

namespace ranked = rankedseasonui_detail;

std::string LadderRankName(LadderRank rank) {
  // Indexed by the enum's number, so the order must follow LadderRank: 0 gives Undetermined, 8
  // gives General.
  static const char* const names[] = {"Undetermined", "Private", "Corporal", "Sergeant", "Lieutenant",
                                      "Captain",      "Major",   "Colonel",  "General"};
  return ranked::OnLadder(rank) ? names[static_cast<int>(rank)] : names[0];
}

std::string SeasonRoundText(std::int32_t seasonNumber) {
  std::string format = LocalizationMessageCenter::GetTermTranslation("season_round");
  // A term without a translation may come back empty or as its own key; both fall back to English,
  // where season 0 reads "Round 1".
  if (format.empty() || format == "season_round") format = "Round {0}";
  // Widened before the addition, so the largest int32 season number does not overflow.
  return FormatComposite(format, {std::to_string(static_cast<long long>(seasonNumber) + 1)});
}

std::string SeasonDate(DateTime time) {
  // Flooring drops the time of day: 5 March 2024 at 23:59 gives "05-03-2024".
  const std::chrono::year_month_day day{std::chrono::floor<std::chrono::days>(time)};
  char text[32];
  std::snprintf(text, sizeof text, "%02u-%02u-%04d", static_cast<unsigned>(day.day()), static_cast<unsigned>(day.month()),
                static_cast<int>(day.year()));
  return text;
}

std::string LadderRankDisplayName(LadderRank rank) {
  std::string name = LadderRankName(rank);
  // toupper is undefined for negative values, hence the unsigned char. Captain ends up as the term
  // "rank_CAPTAIN".
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return LocalizationMessageCenter::GetTermTranslation("rank_" + name);
}

// ---- RanksUI ----

void RanksUI::Awake() {
  // The handler captures only the operation and looks the manager up at click time, so none has to
  // exist when the panel wakes. The stored token is what OnDestroy needs to unsubscribe.
  const auto bind = [this](const engine::Ref<engine::Button>& button, void (MainMenuPanelManager::*op)()) {
    if (auto* b = button.Get()) bound_.emplace_back(b, b->onClick.Subscribe([op] {
      if (auto* manager = MainMenuPanelManager::instance()) (manager->*op)();
    }));
  };
  bind(rankRewardButton, &MainMenuPanelManager::OpenRankRewardUI);
  bind(rankHistoryButton, &MainMenuPanelManager::OpenRankingRecordUI);
  bind(backButton, &MainMenuPanelManager::OpenPVPPanel);
}

void RanksUI::OnDestroy() {
  for (auto& [button, token] : bound_)
    if (auto* b = button.Get()) b->onClick.Unsubscribe(token);
  bound_.clear();
}

void RanksUI::OnEnable() { UpdateUI(); }

void RanksUI::UpdateUI() {
  const auto& info = KorvaneGameManager::state().currentRankedBattleSeasonInfo;
  if (!info) {
    Setup(std::nullopt, LadderRank::Undetermined);
    return;
  }
  engine::Ref<RanksUI> self(this);
  // Copied because the manager's season may change before the answer comes; the ladder rank is
  // still worked out for the season asked about.
  const RankedBattleSeasonInfo season = *info;
  PlayerBattleRankingOperations::GetMyPlayerBattleRankingDataInfo(
      season.seasonIdentifier, [self, season](bool ok, const PlayerBattleRankingDataInfo& row, std::uint32_t rank,
                                              std::uint32_t total, const OptionalText&) {
        auto* panel = self.Get();
        if (!panel) return;
        const auto* item = KorvaneGameManager::SeasonOf(season);
        // The place becomes a ladder rank only through the season's own data, so an unknown season
        // counts as no standing even when the answer is ok.
        if (!ok || !item) return panel->Setup(std::nullopt, LadderRank::Undetermined);
        panel->Setup(row, item->GetLadderRank(rank, total));
      });
}

// Without info only visibility changes; the counts, the name and the sprites keep their old
// values.
void RanksUI::Setup(const std::optional<PlayerBattleRankingDataInfo>& info, LadderRank ladderRank) {
  if (info) {
    ranked::SetNumber(performanceCountText, info->score);
    ranked::SetNumber(meritsCountText, info->merits);
    ranked::SetNumber(winCountText, info->wins);
    ranked::SetNumber(loseCountText, info->loses);
    // These stay empty when there is no setting center, which clears the images and hides both
    // neighbours below.
    std::string badge, background, next, prev;
    if (const auto* center = GameUISettingCenter::instance()) {
      center->GetLadderRankSprite(ladderRank, badge, background);
      next = center->GetNextLadderRankSprite(ladderRank);
      prev = center->GetPrevLadderRankSprite(ladderRank);
    }
    if (auto* image = currentRank.Get()) image->sprite = badge;
    if (auto* image = bgNameRank.Get()) image->sprite = background;
    if (auto* image = nextRank.Get()) image->sprite = next;
    if (auto* image = prevRank.Get()) image->sprite = prev;
    if (auto* label = rankNameText.Get()) label->text = LadderRankDisplayName(ladderRank);
  }
  for (const auto* neighbour : {&nextRank, &prevRank})
    if (auto* image = neighbour->Get()) image->gameObject()->SetActive(!image->sprite.empty());
  ranked::Show(noRank, !info);
  ranked::Show(rankParent, info.has_value());
}

// ---- RankedGameInfoUI ----

void RankedGameInfoUI::OnEnable() {
  // A new showing forgets any back-off built up by earlier answers and asks at once.
  retryDelay_ = 0;
  waited_ = 0;
  UpdateRankedTime();
}

void RankedGameInfoUI::UpdateRankedTime() {
  // Holds Update off until the answer, so the frames in between start no second request.
  isUpdating_ = true;
  engine::Ref<RankedGameInfoUI> self(this);
  KorvaneGameManager::CheckForRankedMatchAvailabitiy([self](bool available, const MatchingAvailability& availability) {
    auto* widget = self.Get();
    if (!widget) return;
    if (auto* info = widget->matchTimeInfo.Get()) info->SetMatch(available, availability);
    // A window that is over (within the second the count shows) when it arrives, as an error
    // answer reads, is asked for again only after a back-off; a later window ends it.
    const UtcTime target = available ? availability.endTime : availability.startTime;
    if (!availability.noScheduledTime && target - LobbyClock::Now() < std::chrono::seconds{1}) {
      // Spent windows in a row wait 5, 10, 20, 40 and then 60 seconds, as doubling 40 to 80 meets
      // the cap.
      widget->retryDelay_ =
          widget->retryDelay_ == 0 ? kFirstRetrySeconds : std::min(widget->retryDelay_ * 2, kLongestRetrySeconds);
    } else {
      widget->retryDelay_ = 0;
    }
    widget->waited_ = 0;
    if (auto* text = widget->remainingTime.Get()) {
      text->gameObject()->SetActive(!availability.noScheduledTime);
      // The colour needs both an open window and the scene's isRankAvailable; the lock below
      // follows the answer alone.
      text->color = available && widget->isRankAvailable ? widget->availableColor : widget->unavailableColor;
    }
    ranked::Show(widget->lockObject, !available);
    widget->isUpdating_ = false;
  });
}

void RankedGameInfoUI::Update() {
  if (isUpdating_) return;
  auto* info = matchTimeInfo.Get();
  if (!info) return;
  if (auto* text = remainingTime.Get()) text->text = info->currentTime();
  // With nothing scheduled there is no moment to wait for, so Update stops asking.
  if (!info->isTimedOut() || info->match().noScheduledTime) return;
  // Only frames after the count has run out are added. With retryDelay_ at 0 the first such frame
  // asks again.
  waited_ += engine::Time::deltaTime();
  if (waited_ >= retryDelay_) UpdateRankedTime();
}

// ---- RankResultDialog ----

void RankResultDialog::Start() {
  const auto& rank = KorvaneGameManager::state().lastLadderRank;
  if (!rank) return;
  ranked::Show(content, true);
  engine::Debug::Log("lastLadderRank: " + LadderRankName(*rank));
  if (auto* image = rankImage.Get()) {
    const auto* center = GameUISettingCenter::instance();
    // A rank off the ladder (from the wire) shows the Undetermined badge, or none.
    image->sprite = center ? center->GetLadderRankSprite(ranked::OnLadder(*rank) ? *rank : LadderRank::Undetermined) : "";
  }
}

// The reset matters as much as the hiding: Start shows the content whenever a last rank is still
// kept.
void RankResultDialog::Close() {
  KorvaneGameManager::ResetLastLadderRank();
  ranked::Show(content, false);
}

}  // namespace Korvane::UI

// Each class the header marks with KORVANE_DECLARE_TYPE has its matching definition here, at
// global scope and by its full name.
KORVANE_DEFINE_TYPE(Korvane::UI::RanksUI)
KORVANE_DEFINE_TYPE(Korvane::UI::RankedGameInfoUI)
KORVANE_DEFINE_TYPE(Korvane::UI::RankResultDialog)
