#pragma once
// MessageHandlerTable: the handlers of a connection or of the server, by message type, in one
// sorted flat table (a lookup per message). A handler may replace or remove itself, or clear
// the table, while it runs: what a change drops during a dispatch is kept alive until the
// outermost dispatch of the table returns, so no handler is copied per message.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/net/network_message.h"

namespace engine {

class MessageHandlerTable {
 public:
  void Set(std::int16_t msgType, NetworkMessageDelegate handler);
  void Erase(std::int16_t msgType);
  void Clear();
  bool Contains(std::int16_t msgType) const { return Find(msgType) != nullptr; }
  // The entry of the type (possibly an empty delegate); null when there is none.
  const NetworkMessageDelegate* Find(std::int16_t msgType) const {
    auto it = LowerBound(entries_, msgType);
    return it != entries_.end() && it->first == msgType ? it->second.get() : nullptr;
  }
  // Calls a handler that Find returned from this table.
  void Run(const NetworkMessageDelegate& handler, NetworkMessage& message) {
    Running running(*this);
    handler(message);
  }

 private:
  using Entry = std::pair<std::int16_t, std::unique_ptr<NetworkMessageDelegate>>;
  // Open while a handler of the table runs; the outermost one lets go of what was dropped.
  struct Running {
    MessageHandlerTable& table;
    explicit Running(MessageHandlerTable& t) : table(t) { ++table.running_; }
    ~Running() {
      if (--table.running_ == 0 && !table.retired_.empty()) table.retired_.clear();
    }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;
  };
  // The first entry of the type or after it, in a const table or not.
  template <class Entries>
  static auto LowerBound(Entries& entries, std::int16_t msgType) -> decltype(entries.begin()) {
    return std::lower_bound(entries.begin(), entries.end(), msgType,
                            [](const Entry& entry, std::int16_t type) { return entry.first < type; });
  }
  void Retire(std::unique_ptr<NetworkMessageDelegate> handler);

  std::vector<Entry> entries_;
  int running_ = 0;
  std::vector<std::unique_ptr<NetworkMessageDelegate>> retired_;
};

}  // namespace engine
