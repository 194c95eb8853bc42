// The multiplayer layer's behaviour over the game's transport on loopback sockets.
#include "engine/net/network_layer_cases.h"
#include "gameserver/transport/lidgren_network_transport.h"

namespace engine::nettest {
namespace {

std::shared_ptr<INetworkTransport> OverUdp(const std::shared_ptr<MemoryHub>&) {
  return std::make_shared<Korvane::LidgrenNetworkTransport>();
}

INSTANTIATE_TEST_SUITE_P(Lidgren, NetworkLayerTest,
                         ::testing::Values(TransportCase{"Udp", OverUdp, true, false},
                                           TransportCase{"Udp", OverUdp, true, true}),
                         CaseName);

}  // namespace
}  // namespace engine::nettest
