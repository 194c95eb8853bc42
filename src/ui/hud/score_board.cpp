/*
 * Shows match scores in two forms: lists that gain rows as needed, and boards with fixed slots.
 * For the lists, ScoreBoardPanelManager listens to the ScoreManager, and each refresh sorts the
 * PvP entries into one list or two team lists, whose panels fill the rows and order them by score.
 * The fixed boards pull the sorted scores whenever they are enabled, and the PvP board does so
 * again if team scores change after the game has ended. Both forms ask the current game rule
 * whether the match is played in teams, and both write their rows through the same element
 * components.
 */
#include "ui/hud/score_board.h"

#include <algorithm>

#include "character/player/player_controller.h"
#include "character/player/player_motor.h"
#include "engine/core/debug.h"
#include "ui/hud/hud_support.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "match/game_manager.h"
#include "match/game_rule.h"
#include "match/player_properties.h"
#include "match/score_data.h"
#include "match/team_based_game_rule.h"
#include "ui/toolkit/game_ui_setting_center.h"

namespace Korvane::UI {

using hud::SetShown;

namespace {

void SetText(engine::Text* label, const std::string& text) {
  if (label) label->text = text;
}
void SetColor(engine::Text* label, engine::Color color) {
  if (label) label->color = color;
}
// The null test matters: before the local player exists mine() may be null as well, and an entry
// without properties would then pass for the local one.
bool IsLocal(const PlayerProperties* props) { return props && props == PlayerProperties::mine(); }

// Null without a manager or under a rule of another kind, so a match counts as not team-based
// until its rule is there.
TeamBasedGameRule* TeamRule() {
  GameManager* manager = GameManager::instance();
  return manager ? dynamic_cast<TeamBasedGameRule*>(manager->gameRule()) : nullptr;
}

}  // namespace

bool IsTeamBasedGame() { return TeamRule() != nullptr; }

// ---- rows

void ScoreBoardElementComponent::UpdateElement(const ScoreData& scoreData, bool isPlayer, engine::Color playerColor,
                                               engine::Color teamColor) {
  const PlayerProperties* props = scoreData.playerProps();
  // The name kept in the score data stands in when the player's properties are gone; the rank
  // below then falls back to 0.
  SetText(playerNameText.Get(), props ? props->playerName() : scoreData.playerName);
  SetText(killCountText.Get(), std::to_string(scoreData.killCount));
  SetText(assistCountText.Get(), std::to_string(scoreData.assistCount));
  SetText(deathCountText.Get(), std::to_string(scoreData.deathCount));
  SetText(scoreText.Get(), std::to_string(scoreData.score));
  SetColor(playerNameText.Get(), isPlayer ? playerColor : teamColor);
  if (engine::Image* background = scorebackGroundImage.Get()) {
    // Without a local controller there is no side to compare with, so the row stays neutral.
    // Otherwise an entry without properties gets the enemy colour.
    if (!PlayerController::mine()) background->color = neutralTeamColor;
    else background->color = props && props->teamID() == PlayerProperties::mineTeamID() ? alliedTeamColor : enemyTeamColor;
  }
  if (const GameUISettingCenter* center = GameUISettingCenter::instance())
    center->SetLadderRankImage(static_cast<LadderRank>(props ? props->ladderRank() : 0), rankImage.Get());
}

void ScoreBoardComponent::UpdateElement(const ScoreData& scoreData, bool isPlayer, engine::Color playerColor,
                                        engine::Color teamColor, int positionIdx, bool useRank) {
  ScoreBoardElementComponent::UpdateElement(scoreData, isPlayer, playerColor, teamColor);
  const engine::Color color = isPlayer ? playerColor : teamColor;
  // The base class colours only the name; here the numbers take the same colour.
  for (auto* label : {killCountText.Get(), assistCountText.Get(), deathCountText.Get(), scoreText.Get()}) SetColor(label, color);
  SetShown(playerSign.Get(), isPlayer);
  // Positions count from 0, so the marks go to the first two places. Slots are reused, so each
  // mark is also switched off when it does not apply.
  SetShown(firstRank.Get(), useRank && positionIdx == 0);
  SetShown(secondRank.Get(), useRank && positionIdx == 1);
}

// Reversed on purpose for std::sort: an element with 30 points is "less" than one with 10 and so
// lands in front. A row without score data counts as 0. Equal scores are equivalent, and std::sort
// promises no order between them.
bool ScoreBoardElementInfo::operator<(const ScoreBoardElementInfo& other) const {
  const std::uint32_t mine = element ? element->score : 0;
  const std::uint32_t theirs = other.element ? other.element->score : 0;
  return mine > theirs;
}

// ---- the in-match lists

ScoreBoardElementInfo ScoreBoardPanel::OnAddListElement(PvpScoreData* const& element, engine::GameObject* row) {
  ScoreBoardElementInfo info;
  info.component = row->GetComponent<ScoreBoardElementComponent>();
  // Settled when the row is set up; UpdateElements only reads the stored flag.
  info.isPlayerScoreElement = PlayerMotor::mine() && element && IsLocal(element->playerProps());
  info.teamTextColor = teamTextColor;
  return info;
}

void ScoreBoardPanel::UpdateElements() {
  const ScoreBoardPanelManager* manager = ScoreBoardPanelManager::instance();
  const engine::Color own = manager ? manager->ownTextColor : engine::Color::white;
  for (const ScoreBoardElementInfo& info : elementsInfos)
    if (info.component && info.element) info.component->UpdateElement(*info.element, info.isPlayerScoreElement, info.teamTextColor, own);
  UpdateRanking();
}

void ScoreBoardPanel::UpdateRanking() {
  // A copy is sorted, so elementsInfos keeps its own order and only the rows' places on screen
  // change.
  elementInfosForRanking = elementsInfos;
  std::sort(elementInfosForRanking.begin(), elementInfosForRanking.end());
  for (std::size_t i = 0; i < elementInfosForRanking.size(); ++i)
    if (auto* rect = elementInfosForRanking[i].transform) rect->transform()->SetSiblingIndex(static_cast<int>(i));
}

void ScoreBoardDoublePanel::UpdateElements() {
  // Must come first: it rebuilds elementInfosForRanking, by which the rows are dealt out to the
  // two pages below.
  ScoreBoardPanel::UpdateElements();
  if (isCopy_) return;
  // The floor of 1 also keeps a negative setting from turning into a huge unsigned page size.
  const std::size_t page = static_cast<std::size_t>(std::max(1, maxScoreItemEachPage));
  // The second page is created the first time the rows overflow and is then reused; later
  // refreshes only move rows and show or hide it.
  if (elementInfosForRanking.size() > page && !conleScorePanel) {
    engine::Transform* parent = transform()->parent();
    engine::GameObject* copy = engine::Object::Instantiate(gameObject(), parent);
    copy->SetName(gameObject()->name() + " 2");
    auto* second = copy->GetComponent<ScoreBoardDoublePanel>();
    // Marks the copy as a mere holder of rows: it neither creates a further page nor shows or
    // hides one.
    second->isCopy_ = true;
    // The copy took this list's current rows along; they are no rows of its own.
    if (engine::RectTransform* area = second->content.Get()) {
      // The loop ends on the child count, so the children must go at once; with a deferred destroy
      // the count would not fall and the loop would not end.
      engine::Transform* t = area->transform();
      while (t->childCount() > 0) engine::Object::DestroyImmediate(t->GetChild(0)->gameObject());
    }
    conleScorePanel = engine::Ref<ScoreBoardDoublePanel>(second);
  }
  ScoreBoardDoublePanel* second = conleScorePanel.Get();
  engine::Transform* ownArea = content ? content->transform() : nullptr;
  engine::Transform* secondArea = second && second->content ? second->content->transform() : nullptr;
  for (std::size_t i = 0; i < elementInfosForRanking.size(); ++i) {
    engine::RectTransform* row = elementInfosForRanking[i].transform;
    if (!row) continue;
    // With a page of 5, the row at index 7 goes to the second area as its child 2. A row that
    // climbs back into the first five returns to the panel's own area.
    engine::Transform* area = i < page || !secondArea ? ownArea : secondArea;
    if (area && row->transform()->parent() != area) row->transform()->SetParent(area, false);
    row->transform()->SetSiblingIndex(static_cast<int>(i < page ? i : i - page));
  }
  ShowSecondPage();
}

// The copy is a sibling of this panel, not a child, so it does not follow the panel's visibility
// by itself. UpdateElements, OnEnable and OnDisable carry it along, and it shows only while the
// panel is visible and the rows overflow.
void ScoreBoardDoublePanel::ShowSecondPage() {
  ScoreBoardDoublePanel* second = conleScorePanel.Get();
  if (!second || isCopy_) return;
  const std::size_t page = static_cast<std::size_t>(std::max(1, maxScoreItemEachPage));
  SetShown(second->gameObject(), gameObject()->activeInHierarchy() && elementInfosForRanking.size() > page);
}

void ScoreBoardDoublePanel::OnEnable() { ShowSecondPage(); }
void ScoreBoardDoublePanel::OnDisable() {
  if (ScoreBoardDoublePanel* second = conleScorePanel.Get(); second && !isCopy_) SetShown(second->gameObject(), false);
}

void ScoreBoardPanelManager::Start() {
  HideScoreBoard();
  Subscribe();
}

// May be called repeatedly: it returns early while bound to the current registry. Otherwise it
// drops the old subscription before taking a new one, so one refresh does not reach the board
// twice. With no registry it stays unsubscribed and LateUpdate tries again.
void ScoreBoardPanelManager::Subscribe() {
  ScoreManager* registry = ScoreManager::instance();
  if (subscribed_ && registry_.Get() == registry) return;
  if (ScoreManager* old = registry_.Get()) old->onScoreBoardRefreshed.Unsubscribe(token_);
  subscribed_ = false;
  registry_ = nullptr;
  if (!registry) return;
  registry_ = engine::Ref<ScoreManager>(registry);
  token_ = registry->onScoreBoardRefreshed.Subscribe([this] { Refresh(); });
  subscribed_ = true;
}

// The registry of a match scene may come after the board (it arrives with the match).
void ScoreBoardPanelManager::LateUpdate() {
  if (!subscribed_ || !registry_) Subscribe();
}

void ScoreBoardPanelManager::OnDestroy() {
  // The subscribed callback captures this, so it must not outlive the board.
  if (ScoreManager* registry = registry_.Get()) registry->onScoreBoardRefreshed.Unsubscribe(token_);
  Singleton::OnDestroy();
}

void RefreshScoreLists(ScoreBoardPanel* single, ScoreBoardPanel* teamAList, ScoreBoardPanel* teamBList) {
  const ScoreManager* registry = ScoreManager::instance();
  // Without a registry the lists keep the rows they have.
  if (!registry) return;
  std::vector<PvpScoreData*> all, teamA, teamB;
  for (ScoreData* data : registry->GetScoreDataList())
    if (auto* pvp = dynamic_cast<PvpScoreData*>(data)) all.push_back(pvp);
  if (!IsTeamBasedGame()) {
    if (single) single->Refresh(all);
    return;
  }
  for (PvpScoreData* data : all) {
    const PlayerProperties* props = data->playerProps();
    // An entry without properties is treated as team 0. In a team game, entries belonging to
    // neither A nor B appear in no list.
    const std::uint8_t team = props ? props->teamID() : 0;
    if (team == TeamBasedGameRule::kTeamA) teamA.push_back(data);
    else if (team == TeamBasedGameRule::kTeamB) teamB.push_back(data);
  }
  if (teamAList) teamAList->Refresh(teamA);
  if (teamBList) teamBList->Refresh(teamB);
}

void ShowScoreLists(ScoreBoardPanel* single, ScoreBoardPanel* teamA, ScoreBoardPanel* teamB) {
  if (IsTeamBasedGame()) {
    // List A's flag speaks for both team lists, as it does in ToggleShowScoreBoard, so the two
    // should be switched together.
    if (teamA && !teamA->gameObject()->activeSelf()) {
      teamA->gameObject()->SetActive(true);
      if (teamB) teamB->gameObject()->SetActive(true);
    }
  } else if (single) {
    SetShown(single->gameObject(), true);
  }
}

void HideScoreLists(ScoreBoardPanel* single, ScoreBoardPanel* teamA, ScoreBoardPanel* teamB) {
  // Hides all three whatever the mode, so a list shown before the rule was known cannot stay
  // behind when the layout changes.
  for (auto* panel : {single, teamA, teamB})
    if (panel) SetShown(panel->gameObject(), false);
}

void ScoreBoardPanelManager::Refresh() {
  RefreshScoreLists(scoreBoardPanel.Get(), teamAScoreBoardPanel.Get(), teamBScoreBoardPanel.Get());
}

void ScoreBoardPanelManager::ShowScoreBoard() {
  ShowScoreLists(scoreBoardPanel.Get(), teamAScoreBoardPanel.Get(), teamBScoreBoardPanel.Get());
}

void ScoreBoardPanelManager::HideScoreBoard() {
  HideScoreLists(scoreBoardPanel.Get(), teamAScoreBoardPanel.Get(), teamBScoreBoardPanel.Get());
}

void ScoreBoardPanelManager::ToggleShowScoreBoard() {
  ScoreBoardPanel* current = IsTeamBasedGame() ? teamAScoreBoardPanel.Get() : scoreBoardPanel.Get();
  if (current && current->gameObject()->activeSelf()) HideScoreBoard();
  else ShowScoreBoard();
}

std::string ScoreBoardPanelManager::GetRankSpriteByLevel(std::uint32_t level) const {
  // Ten levels share a sprite: 0 to 9 use index 0, and 37 uses index 3. Past the end of the table
  // the error is logged and the first sprite serves, or an empty name if there are none.
  const std::size_t index = level / 10;
  if (index < rankSprite.size()) return rankSprite[index];
  engine::Debug::LogError("over rank Sprite length. targetIndex: " + std::to_string(index) +
                          "|| rankSprite.Length: " + std::to_string(rankSprite.size()));
  return rankSprite.empty() ? std::string() : rankSprite.front();
}

// ---- fixed-slot boards

void ScoreBoardUI::Awake() { anim = engine::Ref<engine::Animator>(GetComponent<engine::Animator>()); }
void ScoreBoardUI::OnEnable() { UpdateScore(); }
void ScoreBoardUI::OnDisable() { isClosing = false; }

void ScoreBoardUI::Show(bool isShow) {
  engine::GameObject* go = gameObject();
  engine::Animator* animator = anim.Get();
  if (isShow) {
    // Switching off and on makes OnEnable run even if the board was already active, which
    // refreshes the scores before the opening animation.
    go->SetActive(false);
    go->SetActive(true);
  } else if (!animator) {
    // With no animator there is nothing to wait for; this path hides the board without raising
    // onClose.
    go->SetActive(false);
    return;
  } else if (!go->activeSelf()) {
    // An inactive board gets no Update that could finish a closing animation, so the close
    // completes right here. isClosing must be set first, or OnClose would not raise the event.
    isClosing = true;
    OnClose();
    return;
  } else if (animator->GetCurrentStateSnapshot(0).normalizedTime < 1) {
    // Closing while the current animation is still under way skips the closing animation and hides
    // the board at once.
    isClosing = true;
    OnClose();
    return;
  }
  if (animator) {
    // A close gets this far only from an active board whose animation has finished; Update
    // completes it when closeAnim ends.
    animator->Play(isShow ? openAnim : closeAnim, 0, 0);
    isClosing = !isShow;
  }
}

void ScoreBoardUI::ToggleShow() { Show(!gameObject()->activeSelf()); }

void ScoreBoardUI::OnClose() {
  // The event comes before the deactivation because OnDisable resets isClosing.
  if (isClosing) onClose.Invoke();
  gameObject()->SetActive(false);
}

void ScoreBoardUI::Update() {
  engine::Animator* animator = anim.Get();
  if (!animator) return;
  const engine::StateSnapshot state = animator->GetCurrentStateSnapshot(0);
  // The name check keeps a finished opening animation from closing the board.
  if (state.IsName(closeAnim) && state.normalizedTime >= 1) OnClose();
}

void ScoreBoardUI::UpdateScore(const std::vector<ScoreData*>& scores,
                               const std::vector<engine::Ref<ScoreBoardComponent>>& scoreboard, bool useRank) {
  // Goes by slots, not scores: three scores on five slots hide the last two, and scores beyond the
  // last slot are not shown. A slot is filled before it is shown, so it does not appear with old
  // values.
  for (std::size_t i = 0; i < scoreboard.size(); ++i) {
    ScoreBoardComponent* slot = scoreboard[i].Get();
    if (!slot) continue;
    const bool filled = i < scores.size() && scores[i];
    if (filled) {
      const PlayerProperties* props = scores[i]->playerProps();
      const bool isPlayer = props && props->isLocalPlayer();
      slot->UpdateElement(*scores[i], isPlayer, playerTextColor, teamTextColor, static_cast<int>(i), useRank);
    }
    SetShown(slot->gameObject(), filled);
  }
}

void ScoreBoardPvE::UpdateScore() {
  ScoreManager* registry = ScoreManager::instance();
  if (!registry) return;
  ScoreBoardUI::UpdateScore(registry->GetSortedScoreDataList(), scoreboardSlots, true);
}

void ScoreBoardPvP::UpdateScore() {
  ScoreManager* registry = ScoreManager::instance();
  if (!registry) return;
  const std::vector<ScoreData*> sorted = registry->GetSortedScoreDataList();
  std::vector<ScoreData*> listA, listB;
  const bool teamGame = IsTeamBasedGame();
  if (teamGame) {
    const PlayerProperties* mine = PlayerProperties::mine();
    // Blue is the local player's side and red the other. Without a local player, team A takes the
    // blue side.
    const std::uint8_t own = mine ? mine->teamID() : TeamBasedGameRule::kTeamA;
    const std::uint8_t enemy = own == TeamBasedGameRule::kTeamA ? TeamBasedGameRule::kTeamB : TeamBasedGameRule::kTeamA;
    for (ScoreData* data : sorted) {
      const PlayerProperties* props = data->playerProps();
      const std::uint8_t team = props ? props->teamID() : 0;
      if (team == own) listA.push_back(data);
      else if (team == enemy) listB.push_back(data);
    }
  } else {
    for (ScoreData* data : sorted) {
      // Without teams the two columns form one running list: with four slots each, six players
      // split into four and two, best first.
      if (listA.size() < teamBlueScoreboard.size()) listA.push_back(data);
      else if (listB.size() < teamRedScoreboard.size()) listB.push_back(data);
    }
  }
  // Win is the fallback when there is no rule to ask.
  GameResult result = GameResult::Win;
  if (GameManager* manager = GameManager::instance())
    if (GameRule* rule = manager->gameRule()) result = rule->GetGameResult(PlayerProperties::mine());
  // Rank marks go to the winning side only: blue on Win, red on Lose, neither on another result.
  // Without teams only the blue column is marked, since it holds the top places.
  ScoreBoardUI::UpdateScore(listA, teamBlueScoreboard, !teamGame || result == GameResult::Win);
  ScoreBoardUI::UpdateScore(listB, teamRedScoreboard, teamGame && result == GameResult::Lose);
  if (teamGame) UpdateFinalScore();
}

void ScoreBoardPvP::UpdateFinalScore() {
  const TeamBasedGameRule* rule = TeamRule();
  if (!rule) return;
  // Stored as well as displayed: IsTeamScoreChanged compares against these values.
  teamAScore = rule->GetTeamAScore();
  teamBScore = rule->GetTeamBScore();
  const PlayerProperties* mine = PlayerProperties::mine();
  const bool ownIsA = !mine || mine->teamID() == TeamBasedGameRule::kTeamA;
  SetText(finalBlueScore.Get(), std::to_string(ownIsA ? teamAScore : teamBScore));
  SetText(finalRedScore.Get(), std::to_string(ownIsA ? teamBScore : teamAScore));
}

// Not a plain query: it stores the scores it compares, so a change is reported once and a second
// call returns false.
bool ScoreBoardPvP::IsTeamScoreChanged() {
  const TeamBasedGameRule* rule = TeamRule();
  if (!rule) return false;
  const bool changed = rule->GetTeamAScore() != teamAScore || rule->GetTeamBScore() != teamBScore;
  teamAScore = rule->GetTeamAScore();
  teamBScore = rule->GetTeamBScore();
  return changed;
}

void ScoreBoardPvP::Update() {
  ScoreBoardUI::Update();
  const GameManager* manager = GameManager::instance();
  // Catches team points that arrive after the end. The state is tested first so that
  // IsTeamScoreChanged does not use up changes made during play.
  if (manager && manager->gameState() == GameState::GameEnded && IsTeamScoreChanged()) UpdateScore();
}

void ScoreboardPvPSelector::ToggleShow() {
  // The choice is made at the first toggle and kept while that board exists, so the rule has to be
  // known by then.
  if (!currentScoreboard) currentScoreboard = IsTeamBasedGame() ? teamGameScoreboard : freeGameScoreboard;
  if (ScoreBoardPvP* board = currentScoreboard.Get()) board->ToggleShow();
}

}  // namespace Korvane::UI

KORVANE_DEFINE_TYPE(Korvane::UI::ScoreBoardElementComponent)
KORVANE_DEFINE_TYPE(Korvane::UI::ScoreBoardComponent)
KORVANE_DEFINE_TYPE(Korvane::UI::ScoreBoardPanel)
KORVANE_DEFINE_TYPE(Korvane::UI::ScoreBoardDoublePanel)
KORVANE_DEFINE_TYPE(Korvane::UI::ScoreBoardPanelManager)
KORVANE_DEFINE_TYPE(Korvane::UI::ScoreBoardUI)
KORVANE_DEFINE_TYPE(Korvane::UI::ScoreBoardPvE)
KORVANE_DEFINE_TYPE(Korvane::UI::ScoreBoardPvP)
KORVANE_DEFINE_TYPE(Korvane::UI::ScoreboardPvPSelector)
