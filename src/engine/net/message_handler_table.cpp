/*
 * Keeps the handler entries sorted by type, one per type. A replaced or removed handler passes
 * through Retire, which holds it while a handler of the table is running.
 */
#include "engine/net/message_handler_table.h"

namespace engine {

void MessageHandlerTable::Set(std::int16_t msgType, NetworkMessageDelegate handler) {
  auto fresh = std::make_unique<NetworkMessageDelegate>(std::move(handler));
  auto it = LowerBound(entries_, msgType);
  if (it != entries_.end() && it->first == msgType) {
    Retire(std::exchange(it->second, std::move(fresh)));
    return;
  }
  entries_.emplace(it, msgType, std::move(fresh));
}

void MessageHandlerTable::Erase(std::int16_t msgType) {
  auto it = LowerBound(entries_, msgType);
  if (it == entries_.end() || it->first != msgType) return;
  Retire(std::move(it->second));
  entries_.erase(it);
}

void MessageHandlerTable::Clear() {
  for (auto& entry : entries_) Retire(std::move(entry.second));
  entries_.clear();
}

void MessageHandlerTable::Retire(std::unique_ptr<NetworkMessageDelegate> handler) {
  // With nothing running, the handler is freed as this call returns.
  if (running_ > 0) retired_.push_back(std::move(handler));
}

}  // namespace engine
