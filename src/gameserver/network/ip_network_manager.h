#pragma once
// IPNetworkManager: name resolution for the addresses a phone connects to. The resolving
// calls block their caller (the system's resolver); main thread only where the caller is.

#include <string>

namespace Korvane {

enum class IPProtocol { IPv4 = 0, IPv6 = 1 };

class IPNetworkManager {
 public:
  IPNetworkManager() = delete;

  // The text of the first resolved address of that family, with true; the input unchanged
  // and false when the name does not resolve (logged) or has no address of that family.
  static bool GetHostAddressForType(const std::string& hostNameOrAddress, IPProtocol protocol,
                                    std::string& resultantAddress);
  // IPv4 when any resolved address is one, else IPv6; IPv4 when the name does not resolve
  // (logged).
  static IPProtocol GetNetworkProtocolsFromDNS(const std::string& hostNameOrAddress);
  // The host of a URL: every "https" and then every "http" and "://" removed, and the text
  // before the first ":" (all of it when there is none).
  static std::string GetHost(const std::string& url);
};

}  // namespace Korvane
