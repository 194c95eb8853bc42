/*
 * Keeps a count and an expiry per address: Count adds a refusal and pushes the expiry on, IsLocked
 * only reads, and MakeRoom runs before a new address is added to a full table.
 */
#include "masterserver/modules/spawners/refusals_by_address.h"

#include <algorithm>

namespace Vessik::MasterServer {

// At least one address, because with a limit of 0 MakeRoom would run on an empty table and erase
// its end iterator.
RefusalsByAddress::RefusalsByAddress(int maxRefusals, double lockSeconds, std::size_t maxAddresses)
    : maxRefusals_(maxRefusals), lockSeconds_(lockSeconds), maxAddresses_(std::max<std::size_t>(1, maxAddresses)) {}

// With 3 refusals and 60 seconds, a third refusal at 100 locks until just before 160.
bool RefusalsByAddress::IsLocked(const std::string& address, double now) const {
  const auto found = entries_.find(address);
  return found != entries_.end() && found->second.count >= maxRefusals_ && now < found->second.expiresAt;
}

void RefusalsByAddress::Count(const std::string& address, double now) {
  auto found = entries_.find(address);
  if (found == entries_.end()) {
    if (entries_.size() >= maxAddresses_) MakeRoom(now);
    found = entries_.emplace(address, Entry{}).first;
  } else if (now >= found->second.expiresAt) {
    // The old count ended with its expiry, so this refusal counts as the first.
    found->second = Entry{};
  }
  ++found->second.count;
  found->second.expiresAt = now + lockSeconds_;
}

void RefusalsByAddress::MakeRoom(double now) {
  std::erase_if(entries_, [now](const auto& entry) { return now >= entry.second.expiresAt; });
  if (entries_.size() < maxAddresses_) return;
  const auto soonest = std::min_element(entries_.begin(), entries_.end(), [](const auto& a, const auto& b) {
    return a.second.expiresAt < b.second.expiresAt;
  });
  entries_.erase(soonest);
}

}  // namespace Vessik::MasterServer
