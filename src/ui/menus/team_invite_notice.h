#pragma once
// TeamInviteNotice: the notice a received team invitation raises in the hub (the hub panel
// manager shows it and sets it up). It names the inviter and answers the invitation once:
// accepting joins the team and brings the team panel in unless it is open already (a
// refusal is only logged and the player stays where he was); declining just answers. The
// notice hides when the master has answered. Main thread only.

#include "client/session/matching_room_info.h"
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/ui/ui.h"

class TeamInviteNotice : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(TeamInviteNotice, engine::Behaviour, "TeamInviteNotice")

 public:
  engine::Ref<engine::Button> acceptBtn;
  engine::Ref<engine::Button> delineBtn;
  engine::Ref<engine::Text> messageText;

  void Setup(const Korvane::PlayerTeamMemberInfo& inviter);

  static void DeclareFields(engine::Fields<TeamInviteNotice>& f) {
    f.Field("acceptBtn", &TeamInviteNotice::acceptBtn)
        .Field("delineBtn", &TeamInviteNotice::delineBtn)
        .Field("messageText", &TeamInviteNotice::messageText);
  }

 private:
  void Answered(bool accepted, bool success, const std::optional<std::string>& error);
  // One answer per invitation: a second click before the master's reply sends nothing.
  bool answering_ = false;
};
