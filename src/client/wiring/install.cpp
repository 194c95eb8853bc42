/*
 * Installs the mission counting whatever the role, then adds the match session hooks and the
 * tutorial wiring for a client.
 */
#include "client/wiring/install.h"

#include "client/session/match_session_hooks.h"
#include "client/session/mission_counting.h"
#include "client/wiring/tutorial_wiring.h"

namespace Korvane::client::wiring {

void Install(Role role) {
  InstallMissionCounting();
  if (role != Role::Client) return;
  InstallMatchSessionHooks();
  InstallTutorialWiring();
}

}  // namespace Korvane::client::wiring
