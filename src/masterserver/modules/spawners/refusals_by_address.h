#pragma once
// Refused attempts counted per source address, for checks that a guesser could repeat from
// many connections: a reconnect keeps its count. An address that gathers MaxRefusals
// refusals, each within LockSeconds of the one before, is locked until LockSeconds after
// its last refusal; then its entry expires.
//
// The table is bounded: expired entries go first, and when every entry is live the one that
// expires soonest makes room. Main thread only.

#include <cstddef>
#include <string>
#include <unordered_map>

namespace Vessik::MasterServer {

class RefusalsByAddress {
 public:
  RefusalsByAddress(int maxRefusals, double lockSeconds, std::size_t maxAddresses);

  // `now` in seconds of one steady clock.
  bool IsLocked(const std::string& address, double now) const;
  void Count(const std::string& address, double now);
  std::size_t Size() const { return entries_.size(); }

 private:
  struct Entry {
    int count = 0;
    double expiresAt = 0;
  };
  void MakeRoom(double now);

  const int maxRefusals_;
  const double lockSeconds_;
  const std::size_t maxAddresses_;
  std::unordered_map<std::string, Entry> entries_;
};

}  // namespace Vessik::MasterServer
