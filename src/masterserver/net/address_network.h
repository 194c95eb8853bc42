#pragma once
// The network a source address belongs to, for limits that many addresses of one network
// must share: its /24 for IPv4 (IPv4-mapped IPv6 addresses too), its /64 for IPv6. Text
// that is no address stands for itself.

#include <string>

namespace Vessik::MasterServer {

std::string NetworkOfAddress(const std::string& address);

}  // namespace Vessik::MasterServer
