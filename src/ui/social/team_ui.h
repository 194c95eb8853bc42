/*
 * Declares the rows and panels that show a team, its open invitations and the friends who can
 * join. A list screen derives from ListPanel with two structs: an element, which holds the data of
 * one row, and an element info, which OnAddListElement returns for the row it has filled. The row
 * components know nothing of requests; they receive ready handlers through their Setup methods.
 * DeclareFields ties the public fields to string names, while the private state comes from pushes
 * or from Awake.
 */
#pragma once
// The hub's team screens. The master keeps the team (leader, members, pending invitations);
// the screens are redrawn from its team push and the friends push, read from
// NetworkEventListener when shown, and their buttons only send requests.
//
// TeamMembersListUI: the members in the master's order (leader first), then the pending
//   invitations; in the leader's view every row can remove its member or withdraw its
//   invitation, in a member's view no row acts. Not in a team, the invite panel comes in.
// TeamMembersCount: "2 Team Members (1 Pending)"; zeros until the first push.
// TeamMemberInvitationUI: the online friends to invite, those not in a team first; a friend
//   already in a team is listed but cannot be invited.
// TeamManager: the team mark, and the invitation notice when an invitation arrives.
// MainTeamUIPanel and TeamInviteSafeZoneUIPanel: the team panel and the invite panel that
//   slides in beside it. Main thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "client/session/client_event_listener.h"
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/math/color.h"
#include "engine/ui/ui.h"
#include "ui/menus/safe_zone_ui_panel.h"
#include "ui/toolkit/list_panel.h"

namespace Korvane::UI {

// Named ahead because the element infos point to the row components, and TeamMembersListUI holds a
// Ref to the panel, before those classes are defined.
class TeamMemberInfoComponent;
class TeamInvitableInfoComponent;
class MainTeamUIPanel;

// One row's data, copied out of the push. Members and invitations both arrive as
// PlayerTeamMemberInfo, so isPending is what tells them apart.
struct TeamMembersListUIElement {
  PlayerTeamMemberInfo teamMemberInfo;
  bool isPending = false;
  // Members come before invitations. Two elements of the same kind count as equal, so only a
  // stable sort would keep the master's order among them.
  bool operator<(const TeamMembersListUIElement& other) const { return !isPending && other.isPending; }
};

// OnAddListElement sets only component; transform and element are still at their defaults when it
// returns. The component belongs to the row and not to this struct, and is null if the row has
// none.
struct TeamMembersListUIElementInfo {
  engine::RectTransform* transform = nullptr;
  TeamMembersListUIElement element;
  TeamMemberInfoComponent* component = nullptr;
};

// Filled by position as {username, inTeam, level}, so a change in the order of the fields must be
// matched where the list is built.
struct TeamInvitableListElement {
  std::string username;
  bool inTeam = false;
  std::uint32_t level = 0;
  // Friends who are free come first. Names and levels play no part, so equal entries are common
  // and the caller sorts stably.
  bool operator<(const TeamInvitableListElement& other) const { return !inTeam && other.inTeam; }
};

struct TeamInvitableListElementInfo {
  engine::RectTransform* transform = nullptr;
  TeamInvitableListElement element;
  TeamInvitableInfoComponent* component = nullptr;
};

// One row of the member list, set up anew whenever it is reused. The overload chosen decides the
// view: with onRemove the row's button acts, without it the button is bound to nothing. Each
// overload runs Show first, which resets the name, the colour and both groups.
class TeamMemberInfoComponent : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(TeamMemberInfoComponent, engine::Behaviour, "Korvane.UI.TeamMemberInfoComponent")

 public:
  engine::Ref<engine::Text> usernameText;
  // Visible on each pending row, whether or not the viewer leads the team.
  engine::Ref<engine::Text> pendingMessageText;
  engine::Color inTeamColor = engine::Color::white;
  engine::Color pendingColor = engine::Color::grey;
  engine::Ref<engine::Button> removeTeamMemberButton;
  engine::Ref<engine::Button> cancelInvitationButton;
  // Shown only on a member's row in the leader's view. pendingSpecified, by contrast, shows on
  // pending rows in both views.
  engine::Ref<engine::GameObject> inTeamSpecified;
  engine::Ref<engine::GameObject> pendingSpecified;
  // The buttons ChangeOperationState locks and releases. One that is missing from this list keeps
  // its state while a request runs, even if it is bound above.
  std::vector<engine::Ref<engine::Button>> buttons;

  void SetupTeamMemberInfo(const TeamMembersListUIElement& element);
  void SetupTeamMemberInfo(const TeamMembersListUIElement& element, std::function<void()> onRemove);
  void SetupPendingTeamMemberInfo(const TeamMembersListUIElement& element);
  void SetupPendingTeamMemberInfo(const TeamMembersListUIElement& element, std::function<void()> onRemove);
  void ChangeOperationState(bool processing);

  static void DeclareFields(engine::Fields<TeamMemberInfoComponent>& f) {
    f.Field("usernameText", &TeamMemberInfoComponent::usernameText)
        .Field("pendingMessageText", &TeamMemberInfoComponent::pendingMessageText)
        .Field("inTeamColor", &TeamMemberInfoComponent::inTeamColor)
        .Field("pendingColor", &TeamMemberInfoComponent::pendingColor)
        .Field("removeTeamMemberButton", &TeamMemberInfoComponent::removeTeamMemberButton)
        .Field("cancelInvitationButton", &TeamMemberInfoComponent::cancelInvitationButton)
        .Field("inTeamSpecified", &TeamMemberInfoComponent::inTeamSpecified)
        .Field("pendingSpecified", &TeamMemberInfoComponent::pendingSpecified)
        .Field("buttons", &TeamMemberInfoComponent::buttons);
  }

 private:
  void Show(const TeamMembersListUIElement& element, bool memberGroup, bool pendingGroup);
};

// Shows the last team push and remembers the status that came with it. The status matters beyond
// the leave button: it decides which rows can act, and whether the invite panel is called when the
// screen is enabled.
class TeamMembersListUI : public ListPanel<TeamMembersListUIElement, TeamMembersListUIElementInfo>,
                          public IClientEventListener {
  KORVANE_DECLARE_TYPE(TeamMembersListUI, engine::Behaviour, "Korvane.UI.TeamMembersListUI")

 public:
  engine::Ref<engine::Button> leaveBtn;

  TeamStatus teamStatus() const { return teamStatus_; }
  // Refers to the live list, which the next team push clears and refills. Copy what has to last
  // longer.
  const std::vector<TeamMembersListUIElement>& list() const { return list_; }

  void OnRefreshTeamInfo(TeamStatus status, std::uint64_t teamId, const std::vector<PlayerTeamMemberInfo>& teamMembers,
                         const std::vector<PlayerTeamMemberInfo>& pendingTeamMembers) override;

  static void DeclareFields(engine::Fields<TeamMembersListUI>& f) {
    // The type is declared with engine::Behaviour as its base and not ListPanel, so the four
    // fields inherited from ListPanel are listed here along with its own.
    f.Field("content", &TeamMembersListUI::content)
        .Field("scrollbar", &TeamMembersListUI::scrollbar)
        .Field("spawnPool", &TeamMembersListUI::spawnPool)
        .Field("elementPrefab", &TeamMembersListUI::elementPrefab)
        .Field("leaveBtn", &TeamMembersListUI::leaveBtn);
  }

 protected:
  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  TeamMembersListUIElementInfo OnAddListElement(const TeamMembersListUIElement& element,
                                                engine::GameObject* row) override;

 private:
  // Looked up in Awake on this same game object, so both components have to sit together. If it is
  // missing, OnEnable logs an error and the invite panel is not called.
  engine::Ref<MainTeamUIPanel> teamUIPanel_;
  std::vector<TeamMembersListUIElement> list_;
  // Written only by OnRefreshTeamInfo, so it always belongs to the push that filled list_.
  TeamStatus teamStatus_ = TeamStatus::NotInTeam;
};

// Uses only the sizes of the two lists in the push, so it needs neither the status nor the names.
class TeamMembersCount : public engine::Behaviour, public IClientEventListener {
  KORVANE_DECLARE_TYPE(TeamMembersCount, engine::Behaviour, "Korvane.UI.TeamMembersCount")

 public:
  engine::Ref<engine::Text> displayText;
  // The leading space is part of the suffix, since the number is put directly before it: zeros
  // read "0 Team Members (0 Pending)". A replacement text needs its own space.
  std::string teamMembersSuffix = " Team Members";
  std::string pendingSuffix = " Pending";

  void OnRefreshTeamInfo(TeamStatus status, std::uint64_t teamId, const std::vector<PlayerTeamMemberInfo>& teamMembers,
                         const std::vector<PlayerTeamMemberInfo>& pendingTeamMembers) override;

  static void DeclareFields(engine::Fields<TeamMembersCount>& f) {
    f.Field("displayText", &TeamMembersCount::displayText)
        .Field("teamMembersSuffix", &TeamMembersCount::teamMembersSuffix)
        .Field("pendingSuffix", &TeamMembersCount::pendingSuffix);
  }

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void Show(std::size_t members, std::size_t pending);
};

// One row of the invite list. The Setup method called decides whether the invite button gets a
// handler or is cleared, which matters because rows are reused for other friends.
class TeamInvitableInfoComponent : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(TeamInvitableInfoComponent, engine::Behaviour, "Korvane.UI.TeamInvitableInfoComponent")

 public:
  engine::Ref<engine::Text> usernameText;
  engine::Color invitableColor = engine::Color::white;
  engine::Color nonInvitableColor = engine::Color::grey;
  engine::Ref<engine::Image> rankImage;
  engine::Ref<engine::Button> inviteButton;
  // Show switches these two as opposites, so exactly one is meant to be on. In the member row both
  // groups can be off.
  engine::Ref<engine::GameObject> invitableSpecified;
  engine::Ref<engine::GameObject> nonInvitableSpecified;
  // Only the buttons listed here are locked by ChangeOperationState; inviteButton has to be among
  // them to be covered.
  std::vector<engine::Ref<engine::Button>> buttons;

  void SetupTeamInvitableInfo(const TeamInvitableListElement& element, std::function<void()> onInvite);
  void SetupTeamNonInvitableInfo(const TeamInvitableListElement& element);
  // The player's ladder badge, asked of the master; hidden until it answers.
  void SetRank(const std::string& username);
  void ChangeOperationState(bool processing);

  static void DeclareFields(engine::Fields<TeamInvitableInfoComponent>& f) {
    f.Field("usernameText", &TeamInvitableInfoComponent::usernameText)
        .Field("invitableColor", &TeamInvitableInfoComponent::invitableColor)
        .Field("nonInvitableColor", &TeamInvitableInfoComponent::nonInvitableColor)
        .Field("rankImage", &TeamInvitableInfoComponent::rankImage)
        .Field("inviteButton", &TeamInvitableInfoComponent::inviteButton)
        .Field("invitableSpecified", &TeamInvitableInfoComponent::invitableSpecified)
        .Field("nonInvitableSpecified", &TeamInvitableInfoComponent::nonInvitableSpecified)
        .Field("buttons", &TeamInvitableInfoComponent::buttons);
  }

 private:
  void Show(const TeamInvitableListElement& element, bool invitable);
};

// Listens to the friends push and not to the team push, so a friend's move between the two groups
// appears when the next friends push arrives.
class TeamMemberInvitationUI : public ListPanel<TeamInvitableListElement, TeamInvitableListElementInfo>,
                               public IClientEventListener {
  KORVANE_DECLARE_TYPE(TeamMemberInvitationUI, engine::Behaviour, "Korvane.UI.TeamMemberInvitationUI")

 public:
  engine::Ref<engine::Text> notInviteFriendText;

  void OnRefreshFriendsList(const std::vector<PlayerFriendInfo>& onlineFriends,
                            const std::vector<PlayerFriendInfo>& offlineFriends) override;

  static void DeclareFields(engine::Fields<TeamMemberInvitationUI>& f) {
    f.Field("content", &TeamMemberInvitationUI::content)
        .Field("scrollbar", &TeamMemberInvitationUI::scrollbar)
        .Field("spawnPool", &TeamMemberInvitationUI::spawnPool)
        .Field("elementPrefab", &TeamMemberInvitationUI::elementPrefab)
        .Field("notInviteFriendText", &TeamMemberInvitationUI::notInviteFriendText);
  }

 protected:
  void OnEnable() override;
  void OnDisable() override;
  TeamInvitableListElementInfo OnAddListElement(const TeamInvitableListElement& element,
                                                engine::GameObject* row) override;

 private:
  // Holds the online friends in sorted order. Clearing it leaves bound rows intact, because each
  // invite handler has its own copy of the name.
  std::vector<TeamInvitableListElement> list_;
};

// Receives invitations only while enabled, because it registers in OnEnable; disabled, it opens no
// notice and leaves the mark as it was.
class TeamManager : public engine::Behaviour, public IClientEventListener {
  KORVANE_DECLARE_TYPE(TeamManager, engine::Behaviour, "Korvane.UI.TeamManager")

 public:
  engine::Ref<engine::GameObject> inTeamMark;

  void OnRefreshTeamInfo(TeamStatus status, std::uint64_t teamId, const std::vector<PlayerTeamMemberInfo>& teamMembers,
                         const std::vector<PlayerTeamMemberInfo>& pendingTeamMembers) override;
  void OnObtainTeamInvitation(const PlayerTeamMemberInfo& inviter) override;

  static void DeclareFields(engine::Fields<TeamManager>& f) { f.Field("inTeamMark", &TeamManager::inTeamMark); }

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

class MainTeamUIPanel : public SafeZoneUIPanel {
  KORVANE_DECLARE_TYPE(MainTeamUIPanel, SafeZoneUIPanel, "Korvane.UI.MainTeamUIPanel")

 public:
  // The invite panel goes with it.
  void ClosePanel() override;
  // Called by TeamMembersListUI when it is enabled without a team. It goes through the manager's
  // ToggleTeamInvitePanel, so don't take it for a plain open call.
  void ActiveInviteMenu();
};

// Its closed position and width come from SafeZoneUIPanel; only the open position is worked out
// here. MainTeamUIPanel reaches it through MainMenuPanelManager and holds no reference to it.
class TeamInviteSafeZoneUIPanel : public SafeZoneUIPanel {
  KORVANE_DECLARE_TYPE(TeamInviteSafeZoneUIPanel, SafeZoneUIPanel, "Korvane.UI.TeamInviteSafeZoneUIPanel")

 public:
  // It slides in on the other side: the closed position plus its width.
  float openMainMenuPosX() override;
  void OpenPanel() override;
  void ClosePanel() override;
};

}  // namespace Korvane::UI
