#include "masterserver/net/hrx_helper.h"

#include <sys/random.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <stdexcept>

namespace Vessik::MasterServer {

std::string HrxHelper::NewGuidText() {
  // Reset codes, spawn codes and access tokens are made from this, so the bytes come from
  // the system's cryptographic generator: a seeded generator's output can be predicted from
  // a few values it gave before.
  std::uint8_t bytes[16];
  for (std::size_t filled = 0; filled < sizeof bytes;) {
    const ssize_t n = getrandom(bytes + filled, sizeof bytes - filled, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("the system's random generator failed");
    }
    filled += static_cast<std::size_t>(n);
  }
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4: random
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(36);
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
    text.push_back(kDigits[bytes[i] >> 4]);
    text.push_back(kDigits[bytes[i] & 0x0F]);
  }
  return text;
}

std::string HrxHelper::CreateRandomString(int length) {
  if (length < 0) throw ArgumentOutOfRangeError("length", "length cannot be less than zero.");
  if (length > 36) throw ArgumentOutOfRangeError("length", "length cannot be greater than 36.");
  return NewGuidText().substr(0, static_cast<std::size_t>(length));
}

}  // namespace Vessik::MasterServer
