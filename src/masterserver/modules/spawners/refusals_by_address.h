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

#include "masterserver/modules/attempt_windows.h"

namespace Vessik::MasterServer {

class RefusalsByAddress {
 public:
  RefusalsByAddress(int maxRefusals, double lockSeconds, std::size_t maxAddresses)
      : maxRefusals_(maxRefusals), lockSeconds_(lockSeconds), windows_(maxAddresses, AttemptWindows::Span::FromLast) {}

  // `now` in seconds of one steady clock.
  bool IsLocked(const std::string& address, double now) {
    const AttemptWindows::Window* window = windows_.Find(address, now, lockSeconds_);
    return window && window->count >= maxRefusals_;
  }
  void Count(const std::string& address, double now) { windows_.Add(address, now, lockSeconds_); }
  std::size_t Size() const { return windows_.Size(); }

 private:
  const int maxRefusals_;
  const double lockSeconds_;
  AttemptWindows windows_;
};

}  // namespace Vessik::MasterServer
