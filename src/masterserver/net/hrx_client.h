#pragma once
// The facade's two holders of API modules, both bound to the shared master connection:
// HrxClient for what a client asks of the master, HrxServer for what a game server,
// spawner or the master's own database set-up uses. The modules belong to the layers above,
// which install them at start-up (Hrx::Install); they are found by type (HrxModules).

#include <memory>

#include "masterserver/net/hrx_base_client.h"
#include "masterserver/net/hrx_db_accessor_factory.h"
#include "masterserver/net/hrx_modules.h"

namespace Vessik::MasterServer {

class HrxClient : public Networking::HrxBaseClient, public HrxModules {
 public:
  explicit HrxClient(const std::shared_ptr<Networking::BaseClientSocket>& connection);
};

class HrxServer : public Networking::HrxBaseClient, public HrxModules {
 public:
  explicit HrxServer(const std::shared_ptr<Networking::BaseClientSocket>& connection);

  HrxDbAccessorFactory DbAccessors;
};

}  // namespace Vessik::MasterServer
