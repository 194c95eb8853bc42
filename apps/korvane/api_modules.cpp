/*
 * Installs the master server's API modules one after another into the current world, where the
 * facade later makes them in the order of these calls.
 */
#include "api_modules.h"

#include "masterserver/modules/hrx_auth_client.h"
#include "masterserver/modules/hrx_auth_server.h"
#include "masterserver/modules/hrx_security.h"
#include "masterserver/modules/lobbies/hrx_lobbies_client.h"
#include "masterserver/modules/lobbies/hrx_lobbies_server.h"
#include "masterserver/modules/matchmaker/hrx_matchmaker_client.h"
#include "masterserver/modules/profiles/hrx_profiles_client.h"
#include "masterserver/modules/profiles/hrx_profiles_server.h"
#include "masterserver/modules/rooms/hrx_rooms_client.h"
#include "masterserver/modules/rooms/hrx_rooms_server.h"
#include "masterserver/net/hrx_chat_client.h"
#include "spawner_role.h"

namespace korvane {

namespace ms = Vessik::MasterServer;

// Moving a line here also changes when the facade makes that module relative to the others.
void InstallApiModules() {
  ms::HrxRoomsClient::Install();
  ms::HrxRoomsServer::Install();
  // The spawner modules take their place at this call, after rooms and before matchmaking.
  InstallSpawnerApis();
  ms::HrxMatchmakerClient::Install();
  ms::HrxAuthClient::Install();
  ms::HrxAuthServer::Install();
  // As with the matchmaker, only a client is installed here; accounts, lobbies and profiles
  // install a client, then a server.
  ms::HrxChatClient::Install();
  ms::HrxLobbiesClient::Install();
  ms::HrxLobbiesServer::Install();
  ms::HrxProfilesClient::Install();
  ms::HrxProfilesServer::Install();
  // A server role's connection security only presents permission keys, which needs no salt.
  ms::HrxSecurity::Install(ms::SecuritySettings{});
}

}  // namespace korvane
