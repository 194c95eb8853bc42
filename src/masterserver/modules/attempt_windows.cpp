/*
 * Counts attempts per key inside time windows, with a map holding the counts and a queue of start
 * times that finds the oldest without a scan. Queue entries can go stale, so they are checked
 * against the map before they erase anything. The queue stays in time order only if callers pass a
 * now that does not go back.
 */
#include "masterserver/modules/attempt_windows.h"

#include <algorithm>

namespace Vessik::MasterServer {

void AttemptWindows::DropOldest() {
  const auto& [start, key] = order_.front();
  const auto found = windows_.find(key);
  // A key counted again may have a newer start and must survive its stale entry.
  if (found != windows_.end() && Start(found->second) == start) windows_.erase(found);
  // Popped last, because start and key refer into the front entry.
  order_.pop_front();
}

void AttemptWindows::Prune(double now, double window) {
  while (!order_.empty() && order_.front().first + window <= now) DropOldest();
  // Keys counted again (or forgotten and counted again) within one window leave stale
  // entries: keep them few.
  if (order_.size() > 2 * capacity_ + 16) {
    std::erase_if(order_, [this](const auto& entry) {
      const auto found = windows_.find(entry.second);
      return found == windows_.end() || Start(found->second) != entry.first;
    });
  }
}

const AttemptWindows::Window* AttemptWindows::Find(const std::string& key, double now, double window) {
  Prune(now, window);
  const auto found = windows_.find(key);
  if (found == windows_.end() || Start(found->second) + window <= now) return nullptr;
  return &found->second;
}

const AttemptWindows::Window& AttemptWindows::Add(const std::string& key, double now, double window) {
  Prune(now, window);
  auto found = windows_.find(key);
  // A window of 60 begun at 100 is over at exactly 160.
  if (found == windows_.end() || Start(found->second) + window <= now) {
    if (found == windows_.end()) {
      while (windows_.size() >= capacity_ && !order_.empty()) DropOldest();
      found = windows_.emplace(key, Window{}).first;
    }
    found->second = Window{now, now, 0};
    order_.emplace_back(now, key);
  } else if (span_ == Span::FromLast && found->second.last != now) {
    // The moved start needs its own entry; the earlier one no longer matches and goes stale.
    order_.emplace_back(now, key);
  }
  found->second.last = now;
  ++found->second.count;
  return found->second;
}

}  // namespace Vessik::MasterServer
