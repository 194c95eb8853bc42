/*
 * Names error codes for log lines and manages the transport slot of the current world: Active
 * falls back to InstallDefault when the slot is empty, and SetActive replaces its content.
 */
#include "engine/net/network_transport.h"

#include "engine/net/memory_transport.h"

namespace engine {

std::string NetworkErrorName(int code) {
  switch (static_cast<NetworkError>(code)) {
    case NetworkError::Ok: return "Ok";
    case NetworkError::WrongHost: return "WrongHost";
    case NetworkError::WrongConnection: return "WrongConnection";
    case NetworkError::BadMessage: return "BadMessage";
    case NetworkError::MessageTooLong: return "MessageTooLong";
  }
  return "Error " + std::to_string(code);
}

INetworkTransport& NetworkTransport::InstallDefault() {
  // Bound by reference, so the new transport stays in the slot and later Active calls skip this
  // path.
  std::shared_ptr<INetworkTransport>& transport = installed_.Get();
  if (!transport) transport = std::make_shared<MemoryTransport>();
  return *transport;
}

void NetworkTransport::SetActive(std::shared_ptr<INetworkTransport> transport) {
  installed_.Get() = std::move(transport);
}

}  // namespace engine
