#pragma once
// The machine's public address, as a spawner announces it for the game servers it starts.
//
// "-useLocalhost" gives "127.0.0.1" without asking anyone. Otherwise a blocking web request
// fetches the page of the address-echo service named by the settings' publicAddressUrl and
// reads the address from it; the request gives up after publicAddressTimeoutSeconds. A
// deployment that knows its address passes "-hrxMachineIp", and nothing is fetched.

#include <optional>
#include <string>
#include <string_view>

namespace Korvane {

struct ServerUtility {
  static constexpr std::string_view UseLocalhostArgument = "-useLocalhost";

  // The address; none (after logging why) when the service could not be reached in time or
  // its page holds no address.
  static std::optional<std::string> TryGetMachinePublicIP();

  // The text after the first colon of the page, without the character that follows the
  // colon, up to the next "<". None when the page has no colon or the text is empty.
  static std::optional<std::string> ReadAddressFromPage(std::string_view page);

  // GET of `url` giving up after `timeoutSeconds`; none (and `error`) on any failure or a
  // status other than 200. At most 64 KiB of the body are kept.
  static std::optional<std::string> FetchPage(const std::string& url, float timeoutSeconds, std::string& error);
};

}  // namespace Korvane
