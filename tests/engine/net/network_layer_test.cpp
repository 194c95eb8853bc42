/*
 * Runs the shared NetworkLayerTest cases over MemoryTransport, once with the last TransportCase
 * flag off and once with it on, each transport built on the hub passed in.
 */
#include "engine/net/network_layer_cases.h"

namespace engine::nettest {
namespace {

std::shared_ptr<INetworkTransport> InMemory(const std::shared_ptr<MemoryHub>& hub) {
  return std::make_shared<MemoryTransport>(hub);
}

INSTANTIATE_TEST_SUITE_P(Memory, NetworkLayerTest,
                         ::testing::Values(TransportCase{"Memory", InMemory, false, false},
                                           TransportCase{"Memory", InMemory, false, true}),
                         CaseName);

}  // namespace
}  // namespace engine::nettest
