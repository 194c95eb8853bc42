#pragma once
// Counts attempts per key (an address, a login id, an e-mail) in a window that opens with
// the key's first attempt and closes `window` seconds later (Span::FromFirst), or `window`
// seconds after its latest attempt (Span::FromLast: a key stays while its attempts keep
// coming); the next attempt after that opens a new window. Keys whose window has closed are
// dropped as time passes, and the table never holds more than `capacity` keys: when it is
// full, the key whose window closes first goes, so a flood of fresh keys costs memory up to
// the bound and no more.
//
// Times are seconds on one clock that never runs backwards (the accounts module's Realtime).
// Not thread-safe: each table belongs to one thread.

#include <cstddef>
#include <deque>
#include <string>
#include <unordered_map>
#include <utility>

namespace Vessik::MasterServer {

class AttemptWindows {
 public:
  struct Window {
    double opened = 0;
    double last = 0;
    int count = 0;
  };

  enum class Span { FromFirst, FromLast };

  explicit AttemptWindows(std::size_t capacity, Span span = Span::FromFirst)
      : capacity_(capacity == 0 ? 1 : capacity), span_(span) {}

  // The key's open window at `now`, or none.
  const Window* Find(const std::string& key, double now, double window);
  // Counts one attempt at `now` and gives the key's window afterwards.
  const Window& Add(const std::string& key, double now, double window);
  void Forget(const std::string& key) { windows_.erase(key); }

  std::size_t Size() const { return windows_.size(); }
  void SetCapacity(std::size_t capacity) { capacity_ = capacity == 0 ? 1 : capacity; }

 private:
  // The time the window's close counts from.
  double Start(const Window& w) const { return span_ == Span::FromLast ? w.last : w.opened; }
  void Prune(double now, double window);
  void DropOldest();

  std::size_t capacity_;
  Span span_;
  std::unordered_map<std::string, Window> windows_;
  // Keys in the order their windows' starts were set; an entry whose key has moved its
  // start since (or was forgotten) is stale.
  std::deque<std::pair<double, std::string>> order_;
};

}  // namespace Vessik::MasterServer
