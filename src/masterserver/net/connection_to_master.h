#pragma once
// Keeps a process attached to the master: connects the shared master connection to an
// address from its settings or the command line and, while the connection is down, tries
// again after 0.5, 1, 2, 4, 4 ... seconds. With AutoReconnect it keeps watching the
// connection and starts again from the shortest delay whenever it drops. An attempt the
// master refuses ("Server full", a wrong application identifier) is a failed one.
//
// One per world: a second one (say, in a later scene) destroys its object at once. The
// settings come with the scene object: set them before the object first becomes active.

#include <memory>
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/core/world_local.h"
#include "masterserver/net/client_socket.h"
#include "masterserver/net/help_box.h"
#include "masterserver/net/logging.h"

namespace Vessik::Networking {

class ConnectionToMaster : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(ConnectionToMaster, engine::Behaviour, "Vessik.Networking.ConnectionToMaster")

 public:
  HelpBox header{"This script automatically connects to any server. Most likely, you'll use it to connect to Master server",
                 HelpBoxType::Info};

  LogLevel logLevel = LogLevel::Info;
  bool ReadMasterServerAddressFromCmd = true;
  bool UseCustomArgs = false;
  std::string MasterIpArg = "-hrxConnMasterIp";
  std::string MasterPortArg = "-hrxConnMasterPort";
  std::string ServerIp = "127.0.0.1";
  int ServerPort = 5000;
  bool ConnectOnStart = false;
  bool AutoReconnect = false;

  float MinTimeToConnect = 0.5F;
  float MaxTimeToConnect = 4.0F;
  // The delay before the next attempt.
  float TimeToConnect = 0.5F;

  // The world's instance; null when there is none.
  static ConnectionToMaster* Instance() { return instance.Get(); }

  // The connection this component keeps up: the framework's master connection.
  virtual std::shared_ptr<BaseClientSocket> GetConnection();

  static void DeclareFields(engine::Fields<ConnectionToMaster>& f) {
    f.Field("LogLevel", &ConnectionToMaster::logLevel)
        .Field("ReadMasterServerAddressFromCmd", &ConnectionToMaster::ReadMasterServerAddressFromCmd)
        .Field("UseCustomArgs", &ConnectionToMaster::UseCustomArgs)
        .Field("MasterIpArg", &ConnectionToMaster::MasterIpArg)
        .Field("MasterPortArg", &ConnectionToMaster::MasterPortArg)
        .Field("ServerIp", &ConnectionToMaster::ServerIp)
        .Field("ServerPort", &ConnectionToMaster::ServerPort)
        .Field("ConnectOnStart", &ConnectionToMaster::ConnectOnStart)
        .Field("AutoReconnect", &ConnectionToMaster::AutoReconnect)
        .Field("MinTimeToConnect", &ConnectionToMaster::MinTimeToConnect)
        .Field("MaxTimeToConnect", &ConnectionToMaster::MaxTimeToConnect);
  }

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  void OnApplicationQuit() override;

 private:
  engine::Routine StartConnection();
  void ReadAddressFromArgs();
  void OnConnected();
  void OnDisconnected();

  static inline engine::WorldLocal<ConnectionToMaster*> instance;

  WqLogger* logger_ = nullptr;
  // The connection whose events this component follows, and its subscriptions.
  std::shared_ptr<BaseClientSocket> watched_;
  engine::EventToken connectedToken_;
  engine::EventToken disconnectedToken_;
  // Connected since the last disconnection.
  bool wasConnected_ = false;
};

}  // namespace Vessik::Networking
