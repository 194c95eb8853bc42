#include "masterserver/modules/attempt_windows.h"

namespace Vessik::MasterServer {

void AttemptWindows::DropOldest() {
  const auto& [opened, key] = order_.front();
  const auto found = windows_.find(key);
  // A key that opened a newer window since (or was forgotten) leaves a stale entry here.
  if (found != windows_.end() && found->second.opened == opened) windows_.erase(found);
  order_.pop_front();
}

void AttemptWindows::Prune(double now, double window) {
  while (!order_.empty() && order_.front().first + window <= now) DropOldest();
  // Keys forgotten and counted again within one window leave stale entries: keep them few.
  while (order_.size() > 2 * capacity_ + 16) DropOldest();
}

const AttemptWindows::Window* AttemptWindows::Find(const std::string& key, double now, double window) {
  Prune(now, window);
  const auto found = windows_.find(key);
  if (found == windows_.end() || found->second.opened + window <= now) return nullptr;
  return &found->second;
}

const AttemptWindows::Window& AttemptWindows::Add(const std::string& key, double now, double window) {
  Prune(now, window);
  auto found = windows_.find(key);
  if (found == windows_.end() || found->second.opened + window <= now) {
    if (found == windows_.end()) {
      while (windows_.size() >= capacity_ && !order_.empty()) DropOldest();
      found = windows_.emplace(key, Window{}).first;
    }
    found->second = Window{now, now, 0};
    order_.emplace_back(now, key);
  }
  found->second.last = now;
  ++found->second.count;
  return found->second;
}

}  // namespace Vessik::MasterServer
