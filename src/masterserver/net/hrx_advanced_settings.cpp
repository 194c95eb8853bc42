#include "masterserver/net/hrx_advanced_settings.h"

#include "masterserver/net/client_socket_lidgren.h"
#include "masterserver/net/log_appenders.h"
#include "masterserver/net/server_socket_lidgren.h"

namespace Vessik::MasterServer {

using Networking::LogLevel;
using Networking::LogManager;

HrxLogController::HrxLogController() {
  if (!LogManager::IsInitialized()) {
    LogManager::Initialize({&Networking::LogAppenders::ConsoleAppenderWithNames}, LogLevel::All);
  }
}

void HrxLogController::ForceLogging(LogLevel level) { LogManager::SetForceLogLevel(level); }
LogLevel HrxLogController::GlobalLogLevel() const { return LogManager::GlobalLogLevel(); }
void HrxLogController::SetGlobalLogLevel(LogLevel level) { LogManager::SetGlobalLogLevel(level); }

HrxAdvancedSettings::HrxAdvancedSettings() : MessageFactory(std::make_shared<Networking::MessageFactory>()) {
  const std::string identifier = appIdentifier;
  ClientSocketFactory = [identifier]() -> std::shared_ptr<Networking::BaseClientSocket> {
    return std::make_shared<Networking::ClientSocketLidgren>(identifier, PingIntervalSeconds,
                                                             ConnectionTimeoutSeconds);
  };
  ServerSocketFactory = [identifier]() -> std::shared_ptr<Networking::IServerSocket> {
    return std::make_shared<Networking::ServerSocketLidgren>(identifier, MaxConnections, PingIntervalSeconds,
                                                             ConnectionTimeoutSeconds);
  };
}

}  // namespace Vessik::MasterServer
