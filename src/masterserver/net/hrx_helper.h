#pragma once
// Small helpers of the facade: random texts and the public-address lookup.

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace Vessik::MasterServer {

// A length outside what the call accepts.
class ArgumentOutOfRangeError : public std::invalid_argument {
 public:
  ArgumentOutOfRangeError(std::string paramName, const std::string& message)
      : std::invalid_argument(message), paramName_(std::move(paramName)) {}
  const std::string& ParamName() const { return paramName_; }

 private:
  std::string paramName_;
};

class HrxHelper {
 public:
  // The first `length` characters (0 to 36) of a new random GUID's text: lower-case
  // hexadecimal digits in groups of 8-4-4-4-12 joined by hyphens.
  static std::string CreateRandomString(int length);
  // A new random GUID's text (36 characters).
  static std::string NewGuidText();

  // Called on the main thread with this machine's public address as an echo page shows it,
  // or with none when the page could not be fetched or read.
  using PublicIpCallback = std::function<void(const std::optional<std::string>& address)>;

  // The echo page: a plain "http://host[:port]/path" address whose text carries the address
  // after its first ':' and before the next '<'. Empty until the deployment sets it.
  std::string PublicIpPageAddress;
  // The most the whole lookup (resolving, connecting, asking and reading the page) may take;
  // past it the lookup fails and calls back with none.
  static constexpr float DefaultPublicIpTimeLimitSeconds = 10.0F;
  float PublicIpTimeLimitSeconds = DefaultPublicIpTimeLimitSeconds;

  // Fetches the page on a worker thread from a routine on the main-thread clock's object,
  // and calls back with the text between the markers, untrimmed (" 203.0.113.7").
  void GetPublicIp(PublicIpCallback callback) const;
  // The text between the markers; none when either is missing.
  static std::optional<std::string> ReadPublicIpPage(std::string_view page);
};

}  // namespace Vessik::MasterServer
