/*
 * Makes one component per world the keeper of the master connection and runs its retry loop as a
 * coroutine. Awake claims the world's slot and settles the address, then Start launches
 * StartConnection if the settings ask for it. The loop and the event handlers share TimeToConnect:
 * the loop doubles it after a failure, and the handlers set it back to the minimum.
 */
#include "masterserver/net/connection_to_master.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "masterserver/net/hrx.h"
#include "masterserver/net/hrx_args.h"

namespace Vessik::Networking {

std::shared_ptr<BaseClientSocket> ConnectionToMaster::GetConnection() { return MasterServer::Hrx::Connection(); }

// A duplicate returns before logger_ is set, so the later callbacks compare themselves with the
// instance before acting for the world.
void ConnectionToMaster::Awake() {
  ConnectionToMaster*& current = instance.Get();
  if (current && current != this) {
    engine::Object::Destroy(gameObject());
    return;
  }
  current = this;
  logger_ = &LogManager::GetLogger("ConnectionToMaster");
  logger_->logLevel = logLevel;
  // Made a root object first, so that its survival across scene loads does not hang on a parent.
  transform()->SetParent(nullptr);
  engine::Object::DontDestroyOnLoad(gameObject());

  if (ReadMasterServerAddressFromCmd) ReadAddressFromArgs();
}

// An argument that is not given leaves the setting alone. With custom names, a port of "6000" is
// taken, "abc" is logged and keeps the present port, and a missing value gives -1; an address
// without a value becomes empty.
void ConnectionToMaster::ReadAddressFromArgs() {
  if (UseCustomArgs) {
    const MasterServer::HrxArgs& args = MasterServer::Hrx::Args();
    if (args.IsProvided(MasterIpArg)) ServerIp = args.ExtractValue(MasterIpArg, std::nullopt).value_or("");
    if (args.IsProvided(MasterPortArg)) {
      const auto text = args.ExtractValue(MasterPortArg, std::nullopt);
      if (!text) {
        ServerPort = -1;
      } else if (const auto port = MasterServer::HrxArgs::ParseInt32(*text)) {
        ServerPort = *port;
      } else {
        logger_->Error("Argument " + MasterPortArg + " needs a decimal 32-bit integer, got \"" + *text +
                       "\"; using " + std::to_string(ServerPort));
      }
    }
    return;
  }
  const MasterServer::HrxArgs& args = MasterServer::Hrx::Args();
  if (args.IsProvided(MasterServer::HrxArgNames::MasterIp)) ServerIp = args.MasterIp.value_or("");
  if (args.IsProvided(MasterServer::HrxArgNames::MasterPort)) ServerPort = args.MasterPort;
}

void ConnectionToMaster::Start() {
  if (instance.Get() != this) return;  // a duplicate, destroyed at the end of this frame
  if (ConnectOnStart) StartCoroutine(StartConnection());
}

engine::Routine ConnectionToMaster::StartConnection() {
  co_await engine::WaitForSeconds(0.2F);

  const std::shared_ptr<BaseClientSocket> connection = GetConnection();
  if (!connection) co_return;
  // Subscribes once per connection object, dropping the subscriptions to an earlier one so that
  // its events no longer reach this component.
  if (watched_ != connection) {
    if (watched_) {
      watched_->Connected().Unsubscribe(connectedToken_);
      watched_->Disconnected().Unsubscribe(disconnectedToken_);
    }
    watched_ = connection;
    // The connection may have come up before the subscription, in which case OnConnected would not
    // have recorded it.
    wasConnected_ = connection->IsConnected();
    connectedToken_ = connection->Connected().Subscribe([this] { OnConnected(); });
    disconnectedToken_ = connection->Disconnected().Subscribe([this] { OnDisconnected(); });
  }

  for (;;) {
    if (connection->IsConnected()) {
      // Without AutoReconnect the coroutine ends at the first success; with it, the connection is
      // checked again each frame.
      if (!AutoReconnect) co_return;
      co_await engine::NextFrame();
      continue;
    }
    const std::string address = ServerIp + ":" + std::to_string(ServerPort);
    logger_->Debug((connection->IsConnecting() ? "Retrying to connect to server at: " : "Connecting to server at: ") +
                   address);
    connection->Connect(ServerIp, ServerPort);
    co_await engine::WaitForSeconds(TimeToConnect);
    // With a maximum of 3, delays starting at 0.5 go on as 1, 2, 3 and 3. A success during the
    // wait has already reset the delay through OnConnected.
    if (!connection->IsConnected()) TimeToConnect = std::min(TimeToConnect * 2, MaxTimeToConnect);
    co_await engine::NextFrame();
  }
}

void ConnectionToMaster::OnConnected() {
  wasConnected_ = true;
  TimeToConnect = MinTimeToConnect;
  logger_->Info("Connected to: " + ServerIp + ":" + std::to_string(ServerPort));
}

void ConnectionToMaster::OnDisconnected() {
  // An attempt the master refused ends here too: that one failed, and the back-off goes on.
  if (!wasConnected_) return;
  wasConnected_ = false;
  TimeToConnect = MinTimeToConnect;
}

// The handlers capture this, so they must be removed before the component goes. The slot is
// cleared only by its holder: a duplicate being destroyed leaves the real instance in place.
void ConnectionToMaster::OnDestroy() {
  if (watched_) {
    watched_->Connected().Unsubscribe(connectedToken_);
    watched_->Disconnected().Unsubscribe(disconnectedToken_);
    watched_.reset();
  }
  ConnectionToMaster*& current = instance.Get();
  if (current == this) current = nullptr;
}

void ConnectionToMaster::OnApplicationQuit() {
  if (instance.Get() != this) return;
  // Only a connection that exists: quitting should not make the facade.
  std::shared_ptr<BaseClientSocket> connection = watched_;
  // watched_ is empty when the retry loop never got as far as subscribing, though other code may
  // have made the connection.
  if (!connection && MasterServer::Hrx::Exists()) connection = GetConnection();
  if (connection) connection->Disconnect();
}

}  // namespace Vessik::Networking

KORVANE_DEFINE_TYPE(Vessik::Networking::ConnectionToMaster)
