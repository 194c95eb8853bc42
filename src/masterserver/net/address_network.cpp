/*
 * Parses the text with inet_pton, first as IPv4 and then as IPv6, and formats the leading bytes as
 * the key.
 */
#include "masterserver/net/address_network.h"

#include <arpa/inet.h>

#include <cstdint>
#include <cstdio>

namespace Vessik::MasterServer {

std::string NetworkOfAddress(const std::string& address) {
  in_addr v4{};
  if (inet_pton(AF_INET, address.c_str(), &v4) == 1) {
    // s_addr is in network byte order, so b[0] is the first octet on any host.
    const auto* b = reinterpret_cast<const std::uint8_t*>(&v4.s_addr);
    char text[32];
    std::snprintf(text, sizeof text, "%u.%u.%u.0/24", b[0], b[1], b[2]);
    return text;
  }
  in6_addr v6{};
  if (inet_pton(AF_INET6, address.c_str(), &v6) == 1) {
    const std::uint8_t* b = v6.s6_addr;
    // The IPv4 address fills bytes 12 to 15 of the mapped form.
    if (IN6_IS_ADDR_V4MAPPED(&v6)) {
      char text[32];
      std::snprintf(text, sizeof text, "%u.%u.%u.0/24", b[12], b[13], b[14]);
      return text;
    }
    char text[48];
    std::snprintf(text, sizeof text, "%02x%02x:%02x%02x:%02x%02x:%02x%02x::/64", b[0], b[1], b[2], b[3], b[4], b[5],
                  b[6], b[7]);
    return text;
  }
  return address;
}

}  // namespace Vessik::MasterServer
