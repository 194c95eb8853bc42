#include "masterserver/docdb/object_id.h"

#include <openssl/rand.h>
#include <pthread.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>

#include "masterserver/docdb/errors.h"

namespace Vessik::MasterServer::DocDb {
namespace {

// The random bytes of ids, drawn from the cryptographic generator a batch at a time: one
// draw per id cost more than the insert it was made for. A forked child must not hand out
// what its parent's threads still hold, so a fork throws every thread's batch away.
constexpr std::size_t kBatchIds = 64;
std::atomic<std::uint64_t> forks{0};

struct RandomBatch {
  std::array<unsigned char, 8 * kBatchIds> bytes{};
  std::size_t used = kBatchIds;
  std::uint64_t fork = 0;

  const unsigned char* Next() {
    const std::uint64_t now = forks.load(std::memory_order_relaxed);
    if (used == kBatchIds || fork != now) {
      if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
        throw DbError(ErrorKind::Internal, "the random generator failed to make a document id");
      }
      used = 0;
      fork = now;
    }
    const unsigned char* next = bytes.data() + 8 * used;
    ++used;
    return next;
  }
};

}  // namespace

std::string NewObjectId() {
  static const bool forkWatched = [] {
    return pthread_atfork(nullptr, nullptr, [] { forks.fetch_add(1, std::memory_order_relaxed); }) == 0;
  }();
  if (!forkWatched) throw DbError(ErrorKind::Internal, "document ids cannot watch for forks");
  thread_local RandomBatch batch;
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const auto secondsSinceEpoch =
      static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::seconds>(now).count());
  std::array<unsigned char, 12> bytes{};
  bytes[0] = static_cast<unsigned char>(secondsSinceEpoch >> 24);
  bytes[1] = static_cast<unsigned char>(secondsSinceEpoch >> 16);
  bytes[2] = static_cast<unsigned char>(secondsSinceEpoch >> 8);
  bytes[3] = static_cast<unsigned char>(secondsSinceEpoch);
  const unsigned char* random = batch.Next();
  std::copy(random, random + 8, bytes.begin() + 4);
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
