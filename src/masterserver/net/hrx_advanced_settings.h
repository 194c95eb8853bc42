#pragma once
// The facade's settings: the application identifier both ends of the reliable-UDP transport
// share, the socket and message factories, and the control of the framework's logging.

#include <functional>
#include <memory>
#include <string>

#include "masterserver/net/client_socket.h"
#include "masterserver/net/logging.h"
#include "masterserver/net/message_factory.h"
#include "masterserver/net/server_socket.h"

namespace Vessik::MasterServer {

class HrxLogController {
 public:
  // Initializes the framework's logging with the engine console appender (logger names
  // prefixed) and level All, unless something initialized it first: one set of appenders
  // per process, however many facades (worlds) there are.
  HrxLogController();

  void ForceLogging(Networking::LogLevel level);
  Networking::LogLevel GlobalLogLevel() const;
  void SetGlobalLogLevel(Networking::LogLevel level);
};

class HrxAdvancedSettings {
 public:
  static constexpr float PingIntervalSeconds = 4;
  static constexpr float ConnectionTimeoutSeconds = 180;
  static constexpr int MaxConnections = 2000;

  HrxAdvancedSettings();

  const std::string appIdentifier = "KorvaneMasterServer";
  // A new reliable-UDP client socket: appIdentifier, ping every 4 s, time-out after 180 s.
  std::function<std::shared_ptr<Networking::BaseClientSocket>()> ClientSocketFactory;
  // A new reliable-UDP server socket: appIdentifier, 2,000 connections, 4 s, 180 s.
  std::function<std::shared_ptr<Networking::IServerSocket>()> ServerSocketFactory;
  std::shared_ptr<Networking::IMessageFactory> MessageFactory;
  HrxLogController Logging;
};

}  // namespace Vessik::MasterServer
