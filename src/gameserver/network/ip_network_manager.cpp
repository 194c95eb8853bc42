/*
 * Turns host names into address texts and picks the IP family to connect with. Both public lookups
 * go through Resolve, which wraps getaddrinfo and keeps the resolver's order, and each then picks
 * from the list by family. GetHost is plain text work and resolves nothing. No state is kept
 * between calls.
 */
#include "gameserver/network/ip_network_manager.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <memory>
#include <optional>
#include <vector>

#include "engine/core/debug.h"

namespace Korvane {

namespace {

struct Resolved {
  int family;
  std::string text;
};

// Every address the name resolves to, in the resolver's order; none (with the failure's
// text) when it does not resolve.
std::optional<std::vector<Resolved>> Resolve(const std::string& name, std::string& failure) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  // Naming one socket type keeps getaddrinfo from listing the same address once per type.
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  if (const int code = getaddrinfo(name.c_str(), nullptr, &hints, &found); code != 0) {
    failure = gai_strerror(code);
    return std::nullopt;
  }
  // Frees the resolver's list on every way out, an exception from the vector included.
  std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> owned(found, &freeaddrinfo);
  std::vector<Resolved> addresses;
  for (const addrinfo* entry = found; entry; entry = entry->ai_next) {
    char text[INET6_ADDRSTRLEN] = {};
    // The cast for a family other than the two is harmless, since the test below stops before
    // inet_ntop reads through the pointer.
    const void* raw = entry->ai_family == AF_INET
                          ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr)
                          : static_cast<const void*>(&reinterpret_cast<const sockaddr_in6*>(entry->ai_addr)->sin6_addr);
    if ((entry->ai_family == AF_INET || entry->ai_family == AF_INET6) &&
        inet_ntop(entry->ai_family, raw, text, sizeof text)) {
      addresses.push_back({entry->ai_family, text});
    }
  }
  return addresses;
}

// Searches from the start after each cut, so a match formed by the join goes too: "hthttptp" loses
// its inner "http", becomes "http" and ends empty.
void EraseAll(std::string& text, const std::string& what) {
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what)) text.erase(at, what.size());
}

}  // namespace

bool IPNetworkManager::GetHostAddressForType(const std::string& hostNameOrAddress, IPProtocol protocol,
                                             std::string& resultantAddress) {
  // Set first, so both failing returns leave the caller with its own input.
  resultantAddress = hostNameOrAddress;
  std::string failure;
  const auto addresses = Resolve(hostNameOrAddress, failure);
  if (!addresses) {
    engine::Debug::LogError("GetHostAddressForType cannot DNS host \"" + hostNameOrAddress + "\" " + failure);
    return false;
  }
  const int family = protocol == IPProtocol::IPv4 ? AF_INET : AF_INET6;
  for (const Resolved& address : *addresses) {
    if (address.family != family) continue;
    resultantAddress = address.text;
    return true;
  }
  return false;
}

IPProtocol IPNetworkManager::GetNetworkProtocolsFromDNS(const std::string& hostNameOrAddress) {
  std::string failure;
  const auto addresses = Resolve(hostNameOrAddress, failure);
  if (!addresses) {
    engine::Debug::LogError("GetNetworkProtocolsFromDNS cannot DNS host \"" + hostNameOrAddress + "\" " + failure);
    return IPProtocol::IPv4;
  }
  for (const Resolved& address : *addresses)
    if (address.family == AF_INET) return IPProtocol::IPv4;
  // Also the answer when the name resolves but the list holds no usable address.
  return IPProtocol::IPv6;
}

std::string IPNetworkManager::GetHost(const std::string& url) {
  std::string host = url;
  // "https" has to go before "http", or an "s" would stay in front of the host. A remaining
  // "host:7777" is then cut to "host".
  EraseAll(host, "https");
  EraseAll(host, "http");
  EraseAll(host, "://");
  return host.substr(0, host.find(':'));
}

}  // namespace Korvane
