#include "engine/net/network_transport.h"

#include "engine/core/world_local.h"
#include "engine/net/memory_transport.h"

namespace engine {

namespace {
WorldLocal<std::shared_ptr<INetworkTransport>> installed;
}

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

INetworkTransport& NetworkTransport::Active() {
  std::shared_ptr<INetworkTransport>& transport = installed.Get();
  if (!transport) transport = std::make_shared<MemoryTransport>();
  return *transport;
}

void NetworkTransport::SetActive(std::shared_ptr<INetworkTransport> transport) {
  installed.Get() = std::move(transport);
}

}  // namespace engine
