/*
 * Follows the readiness query pushes with a panel and sends the local player's answer back.
 * OnRefreshTeamReadinessState handles a push in three steps: it switches the content, decides
 * whether the buttons show, and rebuilds the rows. OnEnable sends a query that is already running
 * through the same steps before it registers for pushes. delayedHide_ holds the hide that is still
 * to come, and the next status cancels it.
 */
#include "ui/social/team_readiness_ui.h"

#include "client/session/korvane_game_manager.h"
#include "client/session/network_event_listener.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/routines/routine_waits.h"
#include "ui/menus/entrance_text.h"
#include "ui/social/row_helpers.h"
#include "ui/toolkit/dialogs.h"

namespace Korvane::UI {

namespace {

const char* StatusName(RefreshTeamReadinessQueryStatus status) {
  switch (status) {
    case RefreshTeamReadinessQueryStatus::Initiative: return "Initiative";
    case RefreshTeamReadinessQueryStatus::Querying: return "Querying";
    case RefreshTeamReadinessQueryStatus::End: return "End";
    case RefreshTeamReadinessQueryStatus::None: return "None";
  }
  // The switch has no default, so the compiler can warn when an enumerator is added; a value
  // outside the enum ends up here.
  return "Unknown";
}

bool Running(RefreshTeamReadinessQueryStatus status) {
  return status == RefreshTeamReadinessQueryStatus::Initiative || status == RefreshTeamReadinessQueryStatus::Querying;
}

// Both parameters are taken by value, so the suspended routine owns them during the wait. The Ref
// is resolved after the wait because the object may be gone by then.
engine::Routine HideLater(engine::Ref<engine::GameObject> content, float seconds) {
  co_await engine::WaitForSecondsRealtime(seconds);
  if (auto* c = content.Get()) c->SetActive(false);
}

}  // namespace

void TeamReadinessQueryUserUI::Setup(const std::string& username, TeamMemberReadyState readyState) {
  auto* label = usernameText.Get();
  if (!label) return;
  label->text = EscapeRichText(username);
  label->color = readyState == TeamMemberReadyState::Ready      ? readyColor
                 : readyState == TeamMemberReadyState::NotReady ? notReadyColor
                                                                : unselectedColor;
}

void TeamReadinessQueryUI::Awake() {
  RebindButton(acceptButton.Get(), [this] { Answer(true); });
  RebindButton(declineButton.Get(), [this] { Answer(false); });
}

void TeamReadinessQueryUI::OnEnable() {
  const RefreshTeamReadinessQueryStatus status = NetworkEventListener::readinessQueryStatus();
  if (Running(status)) OnRefreshTeamReadinessState(NetworkEventListener::readinessInfos(), status);
  KorvaneGameManager::RegisterEventListener(this);
}

void TeamReadinessQueryUI::OnDisable() { KorvaneGameManager::UnregisterEventListener(this); }

void TeamReadinessQueryUI::ShowButtons(bool show) {
  if (auto* b = acceptButton.Get()) b->gameObject()->SetActive(show);
  if (auto* b = declineButton.Get()) b->gameObject()->SetActive(show);
}

void TeamReadinessQueryUI::OnRefreshTeamReadinessState(const std::vector<PlayerTeamReadinessInfo>* readinessInfos,
                                                       RefreshTeamReadinessQueryStatus status) {
  engine::Debug::Log(std::string("OnRefreshTeamReadinessState: ") + StatusName(status));
  ActivateMainContent(Running(status));
  // Without a list the content has still been switched, while rows and buttons stay as they were.
  if (!readinessInfos) return;
  const auto& self = KorvaneGameManager::state().username;
  // The buttons show just when the local player is listed as Unselected. Signed out, or absent
  // from the list, he gets none.
  bool unanswered = false;
  for (const auto& entry : *readinessInfos)
    if (self && entry.username == *self) unanswered = entry.readyState == TeamMemberReadyState::Unselected;
  ShowButtons(unanswered);
  Refresh(*readinessInfos, /*resetScroll=*/true);
}

void TeamReadinessQueryUI::ActivateMainContent(bool activate) {
  // The old hide must go first. If a query ends and a new one starts 1 s later, the old timer
  // would otherwise hide the new query after another second. A second ending status starts the 2 s
  // afresh.
  StopCoroutine(delayedHide_);
  delayedHide_ = {};
  if (activate) {
    waitingForResponse_ = false;
    if (auto* c = mainContent.Get()) c->SetActive(true);
    return;
  }
  delayedHide_ = StartCoroutine(HideLater(mainContent, kHideDelay));
}

void TeamReadinessQueryUI::Answer(bool ready) {
  if (waitingForResponse_) return;
  waitingForResponse_ = true;
  // The reply may arrive after the panel is gone, hence the Ref. Success redraws nothing here: the
  // buttons go when a push lists the player as Ready or NotReady.
  KorvaneGameManager::ReplyTeamReadinessQuery(
      ready, [self = engine::Ref<TeamReadinessQueryUI>(this)](bool ok, const OptionalText& error) {
        auto* panel = self.Get();
        if (!panel) return;
        panel->waitingForResponse_ = false;
        if (ok) return;
        if (auto* dialog = ErrorDialog::instance()) dialog->Show(RefusalText(error), nullptr);
      });
}

PlayerTeamReadinessInfoElementInfo TeamReadinessQueryUI::OnAddListElement(const PlayerTeamReadinessInfo& element,
                                                                          engine::GameObject* row) {
  row->SetActive(true);
  if (auto* user = row->GetComponent<TeamReadinessQueryUserUI>()) user->Setup(element.username, element.readyState);
  return {};
}

}  // namespace Korvane::UI

KORVANE_DEFINE_TYPE(Korvane::UI::TeamReadinessQueryUserUI)
KORVANE_DEFINE_TYPE(Korvane::UI::TeamReadinessQueryUI)
