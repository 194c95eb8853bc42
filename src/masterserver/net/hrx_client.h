#pragma once
// The facade's two holders of API modules, both bound to the shared master connection:
// HrxClient for what a client asks of the master, HrxServer for what a game server,
// spawner or the master's own database set-up uses. The modules themselves belong to the
// layers above and fill their slots at start-up (see HrxModuleSlot).

#include <memory>

#include "masterserver/net/hrx_base_client.h"
#include "masterserver/net/hrx_db_accessor_factory.h"
#include "masterserver/net/hrx_module_slot.h"

namespace Vessik::MasterServer {

class HrxRoomsClient;
class HrxSpawnersClient;
class HrxMatchmakerClient;
class HrxAuthClient;
class HrxChatClient;
class HrxLobbiesClient;
class HrxProfilesClient;

class HrxRoomsServer;
class HrxSpawnersServer;
class HrxAuthServer;
class HrxLobbiesServer;
class HrxProfilesServer;

class HrxClient : public Networking::HrxBaseClient {
 public:
  explicit HrxClient(const std::shared_ptr<Networking::BaseClientSocket>& connection);

  HrxModuleSlot<HrxRoomsClient> Rooms;
  HrxModuleSlot<HrxSpawnersClient> Spawners;
  HrxModuleSlot<HrxMatchmakerClient> Matchmaker;
  HrxModuleSlot<HrxAuthClient> Auth;
  HrxModuleSlot<HrxChatClient> Chat;
  HrxModuleSlot<HrxLobbiesClient> Lobbies;
  HrxModuleSlot<HrxProfilesClient> Profiles;
};

class HrxServer : public Networking::HrxBaseClient {
 public:
  explicit HrxServer(const std::shared_ptr<Networking::BaseClientSocket>& connection);

  HrxDbAccessorFactory DbAccessors;
  HrxModuleSlot<HrxRoomsServer> Rooms;
  HrxModuleSlot<HrxSpawnersServer> Spawners;
  HrxModuleSlot<HrxAuthServer> Auth;
  HrxModuleSlot<HrxLobbiesServer> Lobbies;
  HrxModuleSlot<HrxProfilesServer> Profiles;
};

}  // namespace Vessik::MasterServer
