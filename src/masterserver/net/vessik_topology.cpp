/*
 * Builds the channel layout on first use and serves ids, config and topology from that single
 * constant object.
 */
#include "masterserver/net/vessik_topology.h"

namespace Vessik::Networking {

namespace {

// Member order matters: Build, run by the initializer of `config`, writes the three ids. Declared
// after `config`, their own initializers would set them back to 0. `topology` reads `config` and
// so must follow it.
struct Layout {
  std::uint8_t reliable = 0;
  std::uint8_t unreliable = 0;
  std::uint8_t reliableSequenced = 0;
  engine::ConnectionConfig config;
  engine::HostTopology topology;

  static engine::ConnectionConfig Build(Layout& layout) {
    engine::ConnectionConfig config;
    layout.reliable = config.AddChannel(engine::QosType::Reliable);
    layout.unreliable = config.AddChannel(engine::QosType::Unreliable);
    layout.reliableSequenced = config.AddChannel(engine::QosType::ReliableSequenced);
    return config;
  }
  Layout() : config(Build(*this)), topology(config, VessikTopology::MaxConnections) {}
};

const Layout& Shared() {
  static const Layout layout;
  return layout;
}

}  // namespace

std::uint8_t VessikTopology::ReliableChannel() { return Shared().reliable; }
std::uint8_t VessikTopology::UnreliableChannel() { return Shared().unreliable; }
std::uint8_t VessikTopology::ReliableSequencedChannel() { return Shared().reliableSequenced; }
const engine::ConnectionConfig& VessikTopology::Config() { return Shared().config; }
const engine::HostTopology& VessikTopology::Topology() { return Shared().topology; }

}  // namespace Vessik::Networking
