#pragma once
// The channel layout of the engine-transport sockets, built once for the process: three
// channels per connection, in this order (the ids follow from it), and room for 5,000
// connections per host.

#include <cstdint>

#include "engine/net/transport.h"

namespace Vessik::Networking {

class VessikTopology {
 public:
  static constexpr int MaxConnections = 5000;

  static std::uint8_t ReliableChannel();           // 0
  static std::uint8_t UnreliableChannel();         // 1
  static std::uint8_t ReliableSequencedChannel();  // 2
  static const engine::ConnectionConfig& Config();
  static const engine::HostTopology& Topology();
};

}  // namespace Vessik::Networking
