#pragma once
// The match's score boards, filled from the score registry (match/score_manager.h):
// - ScoreBoardPanelManager: the in-match board of player-against-player matches, one list
//   (free-for-all) or two (team A and team B) of rows sorted by score, refreshed whenever the
//   registry reports a board refresh; a button toggles it.
// - ScoreBoardUI and its kinds ScoreBoardPvE (one column of slots) and ScoreBoardPvP (own and
//   enemy team columns with the team totals): the fixed-slot boards of the end of a match,
//   opened and closed with an animation when the board has an animator.
// Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/math/color.h"
#include "engine/ui/ui.h"
#include "foundation/singleton.h"
#include "match/score_manager.h"
#include "ui/toolkit/list_panel.h"

namespace Korvane {
class ScoreData;
class PvpScoreData;
}

namespace Korvane::UI {

class ScoreBoardElementComponent : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(ScoreBoardElementComponent, engine::Behaviour, "Korvane.UI.ScoreBoardElementComponent")

 public:
  engine::Ref<engine::Image> rankImage;
  engine::Ref<engine::Image> scorebackGroundImage;
  engine::Ref<engine::Text> playerNameText;
  engine::Ref<engine::Text> killCountText, assistCountText, deathCountText, scoreText;
  engine::Ref<engine::Image> playerCountryImage;
  engine::Color neutralTeamColor = engine::Color::white;
  engine::Color alliedTeamColor{0, 0, 1, 1};
  engine::Color enemyTeamColor{1, 0, 0, 1};

  void UpdateElement(const ScoreData& scoreData, bool isPlayer, engine::Color playerColor, engine::Color teamColor);

  static void DeclareFields(engine::Fields<ScoreBoardElementComponent>& f) {
    f.Field("rankImage", &ScoreBoardElementComponent::rankImage)
        .Field("scorebackGroundImage", &ScoreBoardElementComponent::scorebackGroundImage)
        .Field("playerNameText", &ScoreBoardElementComponent::playerNameText)
        .Field("killCountText", &ScoreBoardElementComponent::killCountText)
        .Field("assistCountText", &ScoreBoardElementComponent::assistCountText)
        .Field("deathCountText", &ScoreBoardElementComponent::deathCountText)
        .Field("scoreText", &ScoreBoardElementComponent::scoreText)
        .Field("neutralTeamColor", &ScoreBoardElementComponent::neutralTeamColor)
        .Field("alliedTeamColor", &ScoreBoardElementComponent::alliedTeamColor)
        .Field("enemyTeamColor", &ScoreBoardElementComponent::enemyTeamColor);
  }
};

class ScoreBoardComponent final : public ScoreBoardElementComponent {
  KORVANE_DECLARE_TYPE(ScoreBoardComponent, ScoreBoardElementComponent, "Korvane.UI.ScoreBoardComponent")

 public:
  engine::Ref<engine::GameObject> playerSign, firstRank, secondRank;
  void UpdateElement(const ScoreData& scoreData, bool isPlayer, engine::Color playerColor, engine::Color teamColor,
                     int positionIdx, bool useRank);
  static void DeclareFields(engine::Fields<ScoreBoardComponent>& f) {
    f.Field("playerSign", &ScoreBoardComponent::playerSign)
        .Field("firstRank", &ScoreBoardComponent::firstRank)
        .Field("secondRank", &ScoreBoardComponent::secondRank);
  }
};

struct ScoreBoardElementInfo {
  engine::RectTransform* transform = nullptr;
  PvpScoreData* element = nullptr;
  bool isPlayerScoreElement = false;
  engine::Color teamTextColor = engine::Color::white;
  ScoreBoardElementComponent* component = nullptr;
  // Score descending; equal scores in no fixed order.
  bool operator<(const ScoreBoardElementInfo& other) const;
};

class ScoreBoardPanel : public ListPanel<PvpScoreData*, ScoreBoardElementInfo> {
  KORVANE_DECLARE_TYPE(ScoreBoardPanel, engine::Behaviour, "Korvane.UI.ScoreBoardPanel")

 public:
  engine::Color teamTextColor{0, 0, 1, 1};
  std::vector<ScoreBoardElementInfo> elementInfosForRanking;

  void UpdateElements() override;
  void UpdateRanking();

  static void DeclareFields(engine::Fields<ScoreBoardPanel>& f) {
    f.Field("content", &ScoreBoardPanel::content)
        .Field("scrollbar", &ScoreBoardPanel::scrollbar)
        .Field("spawnPool", &ScoreBoardPanel::spawnPool)
        .Field("elementPrefab", &ScoreBoardPanel::elementPrefab)
        .Field("teamTextColor", &ScoreBoardPanel::teamTextColor);
  }

 protected:
  ScoreBoardElementInfo OnAddListElement(PvpScoreData* const& element, engine::GameObject* row) override;
};

// A list of at most maxScoreItemEachPage rows a page: the rows ranked beyond the first page
// sit in a second panel, a copy of this one made under the same parent (named with " 2")
// the first time the list is longer than a page, and shown only while it is and this
// panel is shown.
class ScoreBoardDoublePanel final : public ScoreBoardPanel {
  KORVANE_DECLARE_TYPE(ScoreBoardDoublePanel, ScoreBoardPanel, "Korvane.UI.ScoreBoardDoublePanel")

 public:
  std::int32_t maxScoreItemEachPage = 8;
  engine::Ref<ScoreBoardDoublePanel> conleScorePanel;

  void UpdateElements() override;
  static void DeclareFields(engine::Fields<ScoreBoardDoublePanel>& f) {
    f.Field("maxScoreItemEachPage", &ScoreBoardDoublePanel::maxScoreItemEachPage);
  }

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void ShowSecondPage();
  bool isCopy_ = false;
};

class ScoreBoardPanelManager final : public Singleton<ScoreBoardPanelManager> {
  KORVANE_DECLARE_TYPE(ScoreBoardPanelManager, engine::Behaviour, "Korvane.UI.ScoreBoardPanelManager")

 public:
  engine::Color ownTextColor = engine::Color::white;
  engine::Ref<ScoreBoardPanel> scoreBoardPanel;
  engine::Ref<ScoreBoardPanel> teamAScoreBoardPanel;
  engine::Ref<ScoreBoardPanel> teamBScoreBoardPanel;
  std::vector<std::string> rankSprite;

  void Refresh();
  void ShowScoreBoard();
  void HideScoreBoard();
  void ToggleShowScoreBoard();
  std::string GetRankSpriteByLevel(std::uint32_t level) const;

  static void DeclareFields(engine::Fields<ScoreBoardPanelManager>& f) {
    f.Field("ownTextColor", &ScoreBoardPanelManager::ownTextColor)
        .Field("scoreBoardPanel", &ScoreBoardPanelManager::scoreBoardPanel)
        .Field("teamAScoreBoardPanel", &ScoreBoardPanelManager::teamAScoreBoardPanel)
        .Field("teamBScoreBoardPanel", &ScoreBoardPanelManager::teamBScoreBoardPanel)
        .Field("rankSprite", &ScoreBoardPanelManager::rankSprite);
  }

 protected:
  void Start() override;
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  void Subscribe();
  engine::Ref<ScoreManager> registry_;
  engine::EventToken token_;
  bool subscribed_ = false;
};

class ScoreBoardUI : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(ScoreBoardUI, engine::Behaviour, "Korvane.UI.ScoreBoardUI")

 public:
  engine::Color playerTextColor = engine::Color::white;
  engine::Color teamTextColor = engine::Color::white;
  std::string openAnim = "PVEscoreboardpanel_appear";
  std::string closeAnim = "PVEscoreboardpanel_disappear";
  engine::Ref<engine::Animator> anim;
  bool isClosing = false;
  engine::Event<> onClose;

  void Show(bool isShow);
  void ToggleShow();
  void OnClose();
  virtual void UpdateScore() {}
  void UpdateScore(const std::vector<ScoreData*>& scores, const std::vector<engine::Ref<ScoreBoardComponent>>& scoreboard,
                   bool useRank);

  static void DeclareFields(engine::Fields<ScoreBoardUI>& f) {
    f.Field("playerTextColor", &ScoreBoardUI::playerTextColor)
        .Field("teamTextColor", &ScoreBoardUI::teamTextColor)
        .Field("openAnim", &ScoreBoardUI::openAnim)
        .Field("closeAnim", &ScoreBoardUI::closeAnim);
  }

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
};

class ScoreBoardPvE final : public ScoreBoardUI {
  KORVANE_DECLARE_TYPE(ScoreBoardPvE, ScoreBoardUI, "Korvane.UI.ScoreBoardPvE")

 public:
  std::vector<engine::Ref<ScoreBoardComponent>> scoreboardSlots;
  void UpdateScore() override;
  static void DeclareFields(engine::Fields<ScoreBoardPvE>& f) { f.Field("scoreboardSlots", &ScoreBoardPvE::scoreboardSlots); }
};

class ScoreBoardPvP final : public ScoreBoardUI {
  KORVANE_DECLARE_TYPE(ScoreBoardPvP, ScoreBoardUI, "Korvane.UI.ScoreBoardPvP")

 public:
  std::vector<engine::Ref<ScoreBoardComponent>> teamBlueScoreboard;
  std::vector<engine::Ref<ScoreBoardComponent>> teamRedScoreboard;
  engine::Ref<engine::Text> finalBlueScore, finalRedScore;
  std::int16_t teamAScore = 0, teamBScore = 0;

  void UpdateScore() override;
  void UpdateFinalScore();
  bool IsTeamScoreChanged();

  static void DeclareFields(engine::Fields<ScoreBoardPvP>& f) {
    f.Field("teamBlueScoreboard", &ScoreBoardPvP::teamBlueScoreboard)
        .Field("teamRedScoreboard", &ScoreBoardPvP::teamRedScoreboard)
        .Field("finalBlueScore", &ScoreBoardPvP::finalBlueScore)
        .Field("finalRedScore", &ScoreBoardPvP::finalRedScore);
  }

 protected:
  void Update() override;
};

class ScoreboardPvPSelector final : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(ScoreboardPvPSelector, engine::Behaviour, "Korvane.UI.ScoreboardPvPSelector")

 public:
  engine::Ref<ScoreBoardPvP> teamGameScoreboard, freeGameScoreboard, currentScoreboard;
  void ToggleShow();
  static void DeclareFields(engine::Fields<ScoreboardPvPSelector>& f) {
    f.Field("teamGameScoreboard", &ScoreboardPvPSelector::teamGameScoreboard)
        .Field("freeGameScoreboard", &ScoreboardPvPSelector::freeGameScoreboard);
  }
};

// Whether the match's rule is team based (false without a match or rule).
bool IsTeamBasedGame();

// The player-against-player score lists of the registry: all rows into `single` in a
// free-for-all, else team 1's into `teamA` and team 2's into `teamB` (a player of no team in
// neither). Showing opens the lists the match's kind uses; hiding closes all three.
void RefreshScoreLists(ScoreBoardPanel* single, ScoreBoardPanel* teamA, ScoreBoardPanel* teamB);
void ShowScoreLists(ScoreBoardPanel* single, ScoreBoardPanel* teamA, ScoreBoardPanel* teamB);
void HideScoreLists(ScoreBoardPanel* single, ScoreBoardPanel* teamA, ScoreBoardPanel* teamB);

}  // namespace Korvane::UI
