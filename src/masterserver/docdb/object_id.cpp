#include "masterserver/docdb/object_id.h"

#include <openssl/rand.h>

#include <array>
#include <chrono>
#include <cstdint>

#include "masterserver/docdb/errors.h"

namespace Vessik::MasterServer::DocDb {

std::string NewObjectId() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const auto secondsSinceEpoch =
      static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::seconds>(now).count());
  std::array<unsigned char, 12> bytes{};
  bytes[0] = static_cast<unsigned char>(secondsSinceEpoch >> 24);
  bytes[1] = static_cast<unsigned char>(secondsSinceEpoch >> 16);
  bytes[2] = static_cast<unsigned char>(secondsSinceEpoch >> 8);
  bytes[3] = static_cast<unsigned char>(secondsSinceEpoch);
  if (RAND_bytes(bytes.data() + 4, 8) != 1) {
    throw DbError(ErrorKind::Internal, "the random generator failed to make a document id");
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text(24, '0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    text[2 * i] = kHex[bytes[i] >> 4];
    text[2 * i + 1] = kHex[bytes[i] & 0x0f];
  }
  return text;
}

bool IsObjectId(std::string_view text) noexcept {
  if (text.size() != 24) return false;
  for (const char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace Vessik::MasterServer::DocDb
