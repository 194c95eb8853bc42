#pragma once
// TeamReadinessQueryUI: the panel every team member sees while the leader's readiness query
// runs. It follows the master's readiness push: the members coloured by their answers, and
// Ready / Not ready for the local player until he has answered (one answer under way at a
// time). When the query is over it hides 2 s of real time later (so also while the game's
// time stands still), unless a new query comes in first. Starting the match when everybody
// is ready is the session's, not the panel's. Main thread only.

#include <string>
#include <vector>

#include "client/session/client_event_listener.h"
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/math/color.h"
#include "engine/routines/routine.h"
#include "engine/ui/ui.h"
#include "ui/toolkit/list_panel.h"

namespace Korvane::UI {

struct PlayerTeamReadinessInfoElementInfo {
  engine::RectTransform* transform = nullptr;
  PlayerTeamReadinessInfo element;
};

class TeamReadinessQueryUserUI : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(TeamReadinessQueryUserUI, engine::Behaviour, "Korvane.UI.TeamReadinessQueryUserUI")

 public:
  engine::Ref<engine::Text> usernameText;
  engine::Color readyColor = engine::Color::yellow;
  engine::Color notReadyColor = engine::Color::red;
  engine::Color unselectedColor = engine::Color::grey;

  void Setup(const std::string& username, TeamMemberReadyState readyState);

  static void DeclareFields(engine::Fields<TeamReadinessQueryUserUI>& f) {
    f.Field("usernameText", &TeamReadinessQueryUserUI::usernameText)
        .Field("readyColor", &TeamReadinessQueryUserUI::readyColor)
        .Field("notReadyColor", &TeamReadinessQueryUserUI::notReadyColor)
        .Field("unselectedColor", &TeamReadinessQueryUserUI::unselectedColor);
  }
};

class TeamReadinessQueryUI : public ListPanel<PlayerTeamReadinessInfo, PlayerTeamReadinessInfoElementInfo>,
                             public IClientEventListener {
  KORVANE_DECLARE_TYPE(TeamReadinessQueryUI, engine::Behaviour, "Korvane.UI.TeamReadinessQueryUI")

 public:
  static constexpr float kHideDelay = 2.0f;

  engine::Ref<engine::GameObject> mainContent;
  engine::Ref<engine::Button> acceptButton;
  engine::Ref<engine::Button> declineButton;

  bool waitingForResponse() const { return waitingForResponse_; }

  void ActivateMainContent(bool activate);
  void OnRefreshTeamReadinessState(const std::vector<PlayerTeamReadinessInfo>* readinessInfos,
                                   RefreshTeamReadinessQueryStatus status) override;

  static void DeclareFields(engine::Fields<TeamReadinessQueryUI>& f) {
    f.Field("content", &TeamReadinessQueryUI::content)
        .Field("scrollbar", &TeamReadinessQueryUI::scrollbar)
        .Field("spawnPool", &TeamReadinessQueryUI::spawnPool)
        .Field("elementPrefab", &TeamReadinessQueryUI::elementPrefab)
        .Field("mainContent", &TeamReadinessQueryUI::mainContent)
        .Field("acceptButton", &TeamReadinessQueryUI::acceptButton)
        .Field("declineButton", &TeamReadinessQueryUI::declineButton);
  }

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  PlayerTeamReadinessInfoElementInfo OnAddListElement(const PlayerTeamReadinessInfo& element,
                                                      engine::GameObject* row) override;

 private:
  void Answer(bool ready);
  void ShowButtons(bool show);

  bool waitingForResponse_ = false;
  engine::RoutineHandle delayedHide_;
};

}  // namespace Korvane::UI
