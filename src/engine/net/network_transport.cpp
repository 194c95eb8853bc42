#include "engine/net/network_transport.h"

#include "engine/core/world_local.h"
#include "engine/net/memory_transport.h"

namespace engine {

namespace {
WorldLocal<std::shared_ptr<INetworkTransport>> installed;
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
