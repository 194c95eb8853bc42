/*
 * Finds the machine's public address by downloading a small page and cutting the address out of
 * its text. TryGetMachinePublicIP runs FetchPage and then ReadAddressFromPage, and it alone logs;
 * the helpers report failure through an empty optional. The calling thread waits for the whole
 * transfer.
 */
#include "gameserver/hosting/server_utility.h"

#include <curl/curl.h>

#include <memory>

#include "engine/core/debug.h"
#include "gameserver/hosting/game_server_settings.h"
#include "masterserver/net/hrx.h"

namespace Korvane {
namespace {

constexpr std::size_t MaxPageBytes = 64 * 1024;

// libcurl may deliver the body in several pieces, so the limit is tested against the running
// total. With 65000 bytes held, a piece of 1000 would pass 65536 and is refused; FetchPage then
// returns no page at all, not a shortened one.
std::size_t KeepBody(char* data, std::size_t size, std::size_t count, void* target) {
  auto& body = *static_cast<std::string*>(target);
  const std::size_t bytes = size * count;
  if (body.size() + bytes > MaxPageBytes) return 0;  // ends the transfer as a failure
  body.append(data, bytes);
  return bytes;
}

}  // namespace

std::optional<std::string> ServerUtility::ReadAddressFromPage(std::string_view page) {
  const auto colon = page.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view rest = page.substr(colon + 1);
  // The character after the colon is dropped whatever it is: "A: host</p>" gives "host", but
  // "A:host</p>" gives "ost".
  if (!rest.empty()) rest.remove_prefix(1);
  // Without a "<" the search yields npos, and the whole remainder is kept.
  rest = rest.substr(0, rest.find('<'));
  if (rest.empty()) return std::nullopt;
  return std::string(rest);
}

std::optional<std::string> ServerUtility::FetchPage(const std::string& url, float timeoutSeconds, std::string& error) {
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl) {
    error = "the web request could not be made";
    return std::nullopt;
  }
  std::string body;
  const long timeoutMs = static_cast<long>(timeoutSeconds * 1000.0F);
  curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
  // libcurl takes a timeout of 0 as no limit. 2.5 seconds become 2500, while 0.0005 truncates to 0
  // and is raised to 1, so the request stays bounded.
  curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, timeoutMs > 0 ? timeoutMs : 1L);
  // Keeps libcurl from using signals for its timeouts, which would be unsuitable in a process with
  // several threads.
  curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_MAXREDIRS, 3L);
  curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, &KeepBody);
  // KeepBody casts this pointer back to std::string, so the type must match there and the string
  // must outlive the transfer.
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &body);
  const CURLcode result = curl_easy_perform(curl.get());
  if (result != CURLE_OK) {
    error = curl_easy_strerror(result);
    return std::nullopt;
  }
  long status = 0;
  curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
  // An HTTP error page still counts as a successful transfer for libcurl, so the status needs its
  // own test. After redirects it is that of the last response.
  if (status != 200) {
    error = "status " + std::to_string(status);
    return std::nullopt;
  }
  return body;
}

std::optional<std::string> ServerUtility::TryGetMachinePublicIP() {
  if (Vessik::MasterServer::Hrx::Args().IsProvided(UseLocalhostArgument)) return std::string("127.0.0.1");
  const GameServerSettings& settings = GameServerSettings::Current();
  std::string error;
  const auto page = FetchPage(settings.publicAddressUrl, settings.publicAddressTimeoutSeconds, error);
  if (!page) {
    engine::Debug::LogError("The public address lookup at " + settings.publicAddressUrl + " failed: " + error +
                            "; give the address with -hrxMachineIp");
    return std::nullopt;
  }
  auto address = ReadAddressFromPage(*page);
  if (!address) {
    engine::Debug::LogError("The page of " + settings.publicAddressUrl + " holds no address; give it with -hrxMachineIp");
  }
  return address;
}

}  // namespace Korvane
