#pragma once
// Event<Args...>: the multicast behind every `onX`.
//
// - Handlers run in subscription order, over a snapshot taken when the event is raised:
//   handlers added or removed while it runs take effect from the next raise.
// - The same handler added twice runs twice; removing it drops the last one added.
// - Adding and removing are safe from any thread.
//
// Two kinds of handler: free functions and member bindings are identified by equality
// (`+=` / `-=`, `Add` / `Remove`); any other callable is identified by the token that
// `Subscribe` returns.

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace engine {

struct EventToken {
  uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
  friend bool operator==(EventToken, EventToken) = default;
};

template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;

  Event() = default;
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  EventToken Subscribe(Handler handler) {
    std::lock_guard lock(mutex_);
    const EventToken token{nextToken_++};
    Entry entry;
    entry.token = token.id;
    entry.handler = std::move(handler);
    Append(std::move(entry));
    return token;
  }
  // False when the token is not (or no longer) subscribed.
  bool Unsubscribe(EventToken token) {
    std::lock_guard lock(mutex_);
    return RemoveLast([&](const Entry& e) { return e.token == token.id && token.id != 0; });
  }

  Event& operator+=(void (*function)(Args...)) {
    Add(KeyOf(function), [function](Args... args) { function(args...); });
    return *this;
  }
  Event& operator-=(void (*function)(Args...)) {
    Remove(KeyOf(function));
    return *this;
  }

  template <class C>
  void Add(C* object, void (C::*method)(Args...)) {
    Add(KeyOf(object, method), [object, method](Args... args) { (object->*method)(args...); });
  }
  template <class C>
  void Add(const C* object, void (C::*method)(Args...) const) {
    Add(KeyOf(object, method), [object, method](Args... args) { (object->*method)(args...); });
  }
  template <class C>
  void Remove(C* object, void (C::*method)(Args...)) {
    Remove(KeyOf(object, method));
  }
  template <class C>
  void Remove(const C* object, void (C::*method)(Args...) const) {
    Remove(KeyOf(object, method));
  }

  void Invoke(Args... args) const {
    std::shared_ptr<const std::vector<Entry>> snapshot;
    {
      std::lock_guard lock(mutex_);
      snapshot = entries_;
    }
    if (!snapshot) return;
    for (const Entry& entry : *snapshot) entry.handler(args...);
  }
  void operator()(Args... args) const { Invoke(args...); }

  bool empty() const {
    std::lock_guard lock(mutex_);
    return !entries_ || entries_->empty();
  }
  std::size_t count() const {
    std::lock_guard lock(mutex_);
    return entries_ ? entries_->size() : 0;
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    entries_.reset();
  }

 private:
  // Identity of an equality-compared handler: the bound object (null for free functions)
  // and the bytes of the function or member-function pointer.
  struct Key {
    const void* object = nullptr;
    unsigned char bytes[2 * sizeof(void*)] = {};
    bool set = false;
    bool operator==(const Key& o) const {
      return set && o.set && object == o.object && std::memcmp(bytes, o.bytes, sizeof bytes) == 0;
    }
  };
  struct Entry {
    uint64_t token = 0;
    Key key;
    Handler handler;
  };

  template <class P>
  static Key MakeKey(const void* object, P pointer) {
    static_assert(sizeof(P) <= sizeof(Key::bytes), "unexpected function pointer size");
    Key key;
    key.object = object;
    std::memcpy(key.bytes, &pointer, sizeof(P));
    key.set = true;
    return key;
  }
  static Key KeyOf(void (*function)(Args...)) { return MakeKey(nullptr, function); }
  template <class C, class M>
  static Key KeyOf(const C* object, M method) {
    return MakeKey(object, method);
  }

  void Add(Key key, Handler handler) {
    std::lock_guard lock(mutex_);
    Entry entry;
    entry.key = key;
    entry.handler = std::move(handler);
    Append(std::move(entry));
  }
  void Remove(Key key) {
    std::lock_guard lock(mutex_);
    RemoveLast([&](const Entry& e) { return e.key == key; });
  }

  // Copy-on-write keeps snapshots handed to running raises untouched; with none handed out the
  // list changes in place, so subscribing n handlers costs O(n), not O(n^2). Every snapshot is
  // taken under the lock, so a count of one cannot grow while it is held.
  std::vector<Entry>& Writable() {
    if (!entries_)
      entries_ = std::make_shared<std::vector<Entry>>();
    else if (entries_.use_count() > 1)
      entries_ = std::make_shared<std::vector<Entry>>(*entries_);
    return *entries_;
  }
  void Append(Entry entry) { Writable().push_back(std::move(entry)); }
  template <class Match>
  bool RemoveLast(Match match) {
    if (!entries_) return false;
    for (std::size_t i = entries_->size(); i-- > 0;) {
      if (!match((*entries_)[i])) continue;
      auto& list = Writable();
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
      return true;
    }
    return false;
  }

  mutable std::mutex mutex_;
  std::shared_ptr<std::vector<Entry>> entries_;
  uint64_t nextToken_ = 1;
};

}  // namespace engine
