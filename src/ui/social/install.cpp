/*
 * Calls StaticType() once on the clan screens, their helper components, ToggleMenuHandler and
 * Localize, from one function that takes no arguments and keeps no state. The results are
 * discarded, so the calls count only for what they do inside.
 */
#include "ui/social/install.h"

#include "client/session/korvane_clan_manager.h"
#include "content/localization/localization_message_center.h"
#include "content/localization/localize.h"
#include "engine/core/debug.h"
#include "ui/social/clan_screens.h"
#include "ui/social/clan_support.h"
#include "ui/toolkit/system_msg_terms.h"

namespace Korvane::ui::social {

// The classes are named one by one, so a type gets its call here only by having a line of its own.
// The using directive stays inside the body; without it, lookup from Korvane::ui::social would not
// reach names in Korvane::UI.
void RegisterTypes() {
  using namespace Korvane::UI;  // the screens' names, as their own code writes them
  ClanIconPreview::StaticType();
  SafeZoneClanNotice::StaticType();
  SafeZoneClanNoticeManager::StaticType();
  SafeZoneClanPanel::StaticType();
  SafeZoneClanLobbyUI::StaticType();
  SafeZoneClanStatusHandler::StaticType();
  SafeZoneClanBeKickHandler::StaticType();
  SafeZoneClanListComponent::StaticType();
  SafeZoneClanListUI::StaticType();
  SafeZoneCreateClanComponent::StaticType();
  SafeZoneCreateClanScrollRect::StaticType();
  ClanFormBase::StaticType();
  SafeZoneCreateClanUI::StaticType();
  ClanDetailModifyUI::StaticType();
  SafeZonePlayerClanComponent::StaticType();
  SafeZoneLeaderButtonHandler::StaticType();
  SafeZonePlayerClanUI::StaticType();
  SafeZoneOtherPlayerClanUI::StaticType();
  SafeZoneClanPendingMemberComponent::StaticType();
  SafeZoneClanPendingMembersUI::StaticType();
  SafeZoneClanPendingHandler::StaticType();
  SafeZoneClanIconInvenary::StaticType();
  SafeZoneClanLeaderComponent::StaticType();
  ToggleMenuHandler::StaticType();
  Localize::StaticType();
}

}  // namespace Korvane::ui::social
