/*
 * Fills the team screens from the team and friends pushes and turns clicks into KorvaneGameManager
 * requests. A push replaces a screen's list_, Refresh rebuilds the rows, and OnAddListElement
 * picks the Setup method that fits the team status or the friend's inTeam flag. Row handlers carry
 * their own copy of the player's name, so they don't depend on a list that a later push clears.
 * Listeners register in OnEnable and unregister in OnDisable, so a hidden screen catches up in
 * OnEnable or with the next push.
 */
#include "ui/social/team_ui.h"

#include <algorithm>

#include "client/session/korvane_game_manager.h"
#include "client/session/network_event_listener.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "ui/menus/entrance_text.h"
#include "ui/menus/main_menu_panel_manager.h"
#include "ui/social/ladder_badge.h"
#include "ui/social/row_helpers.h"

namespace Korvane::UI {

namespace {

// The flag is inverted: processing true makes the buttons unclickable, false gives them back.
// Empty references are skipped.
void SetButtons(const std::vector<engine::Ref<engine::Button>>& buttons, bool processing) {
  for (const auto& ref : buttons)
    if (auto* b = ref.Get()) b->interactable = !processing;
}

}  // namespace

// ---- the member row ----

void TeamMemberInfoComponent::Show(const TeamMembersListUIElement& element, bool memberGroup, bool pendingGroup) {
  // Both groups can be off at once, as for a member row in a member's view. Colour and pending
  // message follow element.isPending and not these flags.
  SetActive(inTeamSpecified, memberGroup);
  SetActive(pendingSpecified, pendingGroup);
  if (auto* name = usernameText.Get()) {
    name->text = EscapeRichText(element.teamMemberInfo.username);
    name->color = element.isPending ? pendingColor : inTeamColor;
  }
  if (auto* pending = pendingMessageText.Get()) pending->gameObject()->SetActive(element.isPending);
}

void TeamMemberInfoComponent::SetupTeamMemberInfo(const TeamMembersListUIElement& element) {
  Show(element, false, false);
  // A member's view binds nothing: the leader's actions stay unbound on a reused row.
  RebindButton(removeTeamMemberButton.Get(), nullptr);
  engine::Debug::Log("SetupTeamMemberInfo" + element.teamMemberInfo.username);
}

// The leader's variant. Rebinding on each setup ties the button to the member the row shows now.
void TeamMemberInfoComponent::SetupTeamMemberInfo(const TeamMembersListUIElement& element,
                                                  std::function<void()> onRemove) {
  Show(element, true, false);
  RebindButton(removeTeamMemberButton.Get(), std::move(onRemove));
}

// Unlike the member row without onRemove, this one keeps its group visible; the cancel button in
// it is bound to nothing.
void TeamMemberInfoComponent::SetupPendingTeamMemberInfo(const TeamMembersListUIElement& element) {
  Show(element, false, true);
  RebindButton(cancelInvitationButton.Get(), nullptr);
  engine::Debug::Log("SetupPendingTeamMemberInfo" + element.teamMemberInfo.username);
}

void TeamMemberInfoComponent::SetupPendingTeamMemberInfo(const TeamMembersListUIElement& element,
                                                         std::function<void()> onRemove) {
  Show(element, false, true);
  RebindButton(cancelInvitationButton.Get(), std::move(onRemove));
}

void TeamMemberInfoComponent::ChangeOperationState(bool processing) { SetButtons(buttons, processing); }

// ---- the member list ----

void TeamMembersListUI::Awake() { teamUIPanel_ = engine::Ref<MainTeamUIPanel>(gameObject()->GetComponent<MainTeamUIPanel>()); }

// Neither lambda captures the screen, so an answer that comes after it is gone touches nothing of
// it. The result is only logged; a refusal without a text is logged as "Unknown error".
void TeamMembersListUI::Start() {
  RebindButton(leaveBtn.Get(), [] {
    KorvaneGameManager::LeaveTeam([](bool ok, const OptionalText& error) {
      engine::Debug::Log(ok ? std::string("Leave Team Member Invitation Successfully") : error.value_or("Unknown error"));
    });
  });
}

void TeamMembersListUI::OnEnable() {
  // This call also sets teamStatus_, which the test below reads, so it has to come first.
  OnRefreshTeamInfo(NetworkEventListener::teamStatus(), NetworkEventListener::teamId(),
                    NetworkEventListener::teamMembers(), NetworkEventListener::pendingTeamMembers());
  KorvaneGameManager::RegisterEventListener(this);
  if (teamStatus_ != TeamStatus::NotInTeam) return;
  if (auto* panel = teamUIPanel_.Get()) panel->ActiveInviteMenu();
  else engine::Debug::LogError("teamUIPanel is null. can't ActiveInviteMenu");
}

void TeamMembersListUI::OnDisable() { KorvaneGameManager::UnregisterEventListener(this); }

void TeamMembersListUI::OnRefreshTeamInfo(TeamStatus status, std::uint64_t,
                                          const std::vector<PlayerTeamMemberInfo>& teamMembers,
                                          const std::vector<PlayerTeamMemberInfo>& pendingTeamMembers) {
  // Stored before Refresh because OnAddListElement reads teamStatus_ to choose between the
  // leader's and the member's view.
  teamStatus_ = status;
  list_.clear();
  // Two members and one invitation give three elements with isPending false, false, true. The
  // order comes from appending, without a sort.
  for (const auto& m : teamMembers) list_.push_back({m, false});
  for (const auto& m : pendingTeamMembers) list_.push_back({m, true});
  Refresh(list_);
  if (auto* leave = leaveBtn.Get()) leave->gameObject()->SetActive(status != TeamStatus::NotInTeam);
}

TeamMembersListUIElementInfo TeamMembersListUI::OnAddListElement(const TeamMembersListUIElement& element,
                                                                 engine::GameObject* row) {
  row->SetActive(true);
  TeamMembersListUIElementInfo info;
  info.component = row->GetComponent<TeamMemberInfoComponent>();
  auto* component = info.component;
  // A row without the component stays active but unfilled, and info.component is null.
  if (!component) return info;
  const bool leader = teamStatus_ == TeamStatus::TeamLeader;
  // The click comes later, when list_ may have been refilled and the row destroyed, so the name is
  // copied and the row held by Ref. The inner lambda only borrows name from this closure and
  // therefore has to run before RowRequest returns.
  auto remove = [rowRef = engine::Ref<TeamMemberInfoComponent>(component), name = element.teamMemberInfo.username] {
    RowRequest(rowRef.Get(), [&name](auto done) { KorvaneGameManager::RemoveTeamMember(name, std::move(done)); });
  };
  // The same request serves both kinds of row: for a pending one RemoveTeamMember gets the invited
  // player's name.
  if (!element.isPending) {
    if (leader) component->SetupTeamMemberInfo(element, remove);
    else component->SetupTeamMemberInfo(element);
  } else {
    if (leader) component->SetupPendingTeamMemberInfo(element, remove);
    else component->SetupPendingTeamMemberInfo(element);
  }
  return info;
}

// ---- the counter ----

void TeamMembersCount::Show(std::size_t members, std::size_t pending) {
  if (auto* label = displayText.Get())
    label->text = std::to_string(members) + teamMembersSuffix + " (" + std::to_string(pending) + pendingSuffix + ")";
}

void TeamMembersCount::OnEnable() {
  // Zeros replace the old text on each enable. This comes before registering, so that a push
  // received afterwards is not overwritten.
  Show(0, 0);
  KorvaneGameManager::RegisterEventListener(this);
}

void TeamMembersCount::OnDisable() { KorvaneGameManager::UnregisterEventListener(this); }

void TeamMembersCount::OnRefreshTeamInfo(TeamStatus, std::uint64_t, const std::vector<PlayerTeamMemberInfo>& teamMembers,
                                         const std::vector<PlayerTeamMemberInfo>& pendingTeamMembers) {
  Show(teamMembers.size(), pendingTeamMembers.size());
}

// ---- the invitable row ----

void TeamInvitableInfoComponent::Show(const TeamInvitableListElement& element, bool invitable) {
  SetActive(invitableSpecified, invitable);
  SetActive(nonInvitableSpecified, !invitable);
  if (auto* name = usernameText.Get()) {
    name->text = EscapeRichText(element.username);
    name->color = invitable ? invitableColor : nonInvitableColor;
  }
  SetRank(element.username);
}

// Asked for both kinds of row, since Show calls it either way. Without a GameUISettingCenter no
// rank is requested.
void TeamInvitableInfoComponent::SetRank(const std::string& username) {
  if (auto* center = GameUISettingCenter::instance())
    SetLadderRankImage(*center, username, rankImage.Get(), /*disableImageWhenLoad=*/true);
}

void TeamInvitableInfoComponent::SetupTeamInvitableInfo(const TeamInvitableListElement& element,
                                                        std::function<void()> onInvite) {
  Show(element, true);
  RebindButton(inviteButton.Get(), std::move(onInvite));
}

void TeamInvitableInfoComponent::SetupTeamNonInvitableInfo(const TeamInvitableListElement& element) {
  Show(element, false);
  // A reused row must not invite the friend it showed before.
  RebindButton(inviteButton.Get(), nullptr);
}

void TeamInvitableInfoComponent::ChangeOperationState(bool processing) { SetButtons(buttons, processing); }

// ---- the invite list ----

void TeamMemberInvitationUI::OnEnable() {
  if (auto* text = notInviteFriendText.Get()) text->gameObject()->SetActive(false);
  OnRefreshFriendsList(NetworkEventListener::onlineFriends(), NetworkEventListener::offlineFriends());
  KorvaneGameManager::RegisterEventListener(this);
}

void TeamMemberInvitationUI::OnDisable() { KorvaneGameManager::UnregisterEventListener(this); }

void TeamMemberInvitationUI::OnRefreshFriendsList(const std::vector<PlayerFriendInfo>& onlineFriends,
                                                  const std::vector<PlayerFriendInfo>&) {
  list_.clear();
  for (const auto& f : onlineFriends) list_.push_back({f.username, f.inTeam, f.level});
  // The comparison knows only in a team or not, so the sort must be stable to keep the push's
  // order within each group. With Ann in a team and Bob and Cid free, Ann, Bob, Cid becomes Bob,
  // Cid, Ann.
  std::stable_sort(list_.begin(), list_.end());
  Refresh(list_);
  // Friends who are all in teams still fill rows, so the text shows only when nobody is online.
  if (auto* text = notInviteFriendText.Get()) text->gameObject()->SetActive(onlineFriends.empty());
}

TeamInvitableListElementInfo TeamMemberInvitationUI::OnAddListElement(const TeamInvitableListElement& element,
                                                                      engine::GameObject* row) {
  row->SetActive(true);
  TeamInvitableListElementInfo info;
  info.component = row->GetComponent<TeamInvitableInfoComponent>();
  auto* component = info.component;
  if (!component) return info;
  if (element.inTeam) {
    component->SetupTeamNonInvitableInfo(element);
    return info;
  }
  // As with the member rows, the handler keeps a Ref to the row and a copy of the name, because
  // element does not outlive the next refill of list_.
  component->SetupTeamInvitableInfo(
      element, [rowRef = engine::Ref<TeamInvitableInfoComponent>(component), name = element.username] {
        RowRequest(rowRef.Get(),
                   [&name](auto done) { KorvaneGameManager::SendTeamMemberInvitation(name, std::move(done)); });
      });
  return info;
}

// ---- the team mark and the invitations ----

void TeamManager::OnEnable() {
  // No cached status is read here: the mark stays off until a push reports InTeam or TeamLeader.
  SetActive(inTeamMark, false);
  KorvaneGameManager::RegisterEventListener(this);
}

void TeamManager::OnDisable() { KorvaneGameManager::UnregisterEventListener(this); }

void TeamManager::OnRefreshTeamInfo(TeamStatus status, std::uint64_t, const std::vector<PlayerTeamMemberInfo>&,
                                    const std::vector<PlayerTeamMemberInfo>&) {
  SetActive(inTeamMark, status == TeamStatus::InTeam || status == TeamStatus::TeamLeader);
}

void TeamManager::OnObtainTeamInvitation(const PlayerTeamMemberInfo& inviter) {
  // Without a MainMenuPanelManager no notice opens, and nothing here keeps the invitation for
  // later.
  if (auto* menus = MainMenuPanelManager::instance()) menus->OpenTeamInviteNotice(inviter);
}

// ---- the panels ----

void MainTeamUIPanel::ClosePanel() {
  gameObject()->SetActive(false);
  auto* menus = MainMenuPanelManager::instance();
  if (menus) menus->CloseTeamInvitePanel();
  // Asked after both panels have been told to close. While another menu panel is active,
  // PanelActiveReposene(false) is held back; with no manager at all it is called at once.
  if (!menus || !menus->hasPanelActive()) PanelActiveReposene(false);
}

void MainTeamUIPanel::ActiveInviteMenu() {
  if (auto* menus = MainMenuPanelManager::instance()) menus->ToggleTeamInvitePanel();
}

// With a closed position of -300 and a width of 300 the panel opens at 0.
float TeamInviteSafeZoneUIPanel::openMainMenuPosX() { return closeMainMenuPosX() + menuWidth(); }

void TeamInviteSafeZoneUIPanel::OpenPanel() {
  gameObject()->SetActive(true);
  PanelActiveReposene(true);
}

// PanelActiveReposene(false) is not called here; of the two panels only MainTeamUIPanel makes that
// call, once no menu panel is active.
void TeamInviteSafeZoneUIPanel::ClosePanel() { gameObject()->SetActive(false); }

}  // namespace Korvane::UI

// Each class that uses KORVANE_DECLARE_TYPE in the header has its counterpart here, outside the
// namespace and with its full name. A new class needs both.
KORVANE_DEFINE_TYPE(Korvane::UI::TeamMemberInfoComponent)
KORVANE_DEFINE_TYPE(Korvane::UI::TeamMembersListUI)
KORVANE_DEFINE_TYPE(Korvane::UI::TeamMembersCount)
KORVANE_DEFINE_TYPE(Korvane::UI::TeamInvitableInfoComponent)
KORVANE_DEFINE_TYPE(Korvane::UI::TeamMemberInvitationUI)
KORVANE_DEFINE_TYPE(Korvane::UI::TeamManager)
KORVANE_DEFINE_TYPE(Korvane::UI::MainTeamUIPanel)
KORVANE_DEFINE_TYPE(Korvane::UI::TeamInviteSafeZoneUIPanel)
