#pragma once
// Screens register with the session and may be destroyed without unregistering. Each listener
// carries a life token, so a destroyed one is dropped from the list and never called.

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace Korvane {

class ListenerLife {
 public:
  ListenerLife() = default;
  // A copy is another listener with a life of its own.
  ListenerLife(const ListenerLife&) : ListenerLife() {}
  ListenerLife& operator=(const ListenerLife&) { return *this; }

  std::weak_ptr<const void> life() const { return life_; }

 private:
  std::shared_ptr<const char> life_ = std::make_shared<const char>();
};

template <class Listener>
class ListenerList {
 public:
  // Once each; a null listener is ignored.
  void Add(Listener* listener) {
    if (!listener || Find(listener) != entries_.end()) return;
    entries_.push_back({listener, listener->life()});
  }
  void Remove(Listener* listener) {
    std::erase_if(entries_, [listener](const Entry& e) { return e.listener == listener; });
  }
  std::size_t size() const { return entries_.size(); }

  // Tells every live listener in order; a listener may add or remove listeners, itself
  // included, while it is told.
  void ForEach(const std::function<void(Listener&)>& tell) {
    for (std::size_t i = 0; i < entries_.size();) {
      const Entry entry = entries_[i];
      if (entry.life.expired()) {
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
        continue;
      }
      tell(*entry.listener);
      if (i < entries_.size() && entries_[i].listener == entry.listener) ++i;
    }
  }

 private:
  struct Entry {
    Listener* listener;
    std::weak_ptr<const void> life;
  };
  auto Find(Listener* listener) {
    // An entry whose listener died may share the address of a new one: it does not count.
    std::erase_if(entries_, [](const Entry& e) { return e.life.expired(); });
    return std::find_if(entries_.begin(), entries_.end(), [listener](const Entry& e) { return e.listener == listener; });
  }
  std::vector<Entry> entries_;
};

}  // namespace Korvane
