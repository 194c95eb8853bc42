#pragma once

// A publish-subscribe channel. A subscriber is called either directly on the
// publishing thread or, when it names a fiber, later on that fiber in publication
// order. The receiver list is replaced as a whole on every change, so a publication in
// progress keeps delivering to the list it started with.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "foundation/pool_fiber.h"

namespace QeConcurrencyUtility {

class IChannelUnsubscriber {
 public:
  virtual ~IChannelUnsubscriber() = default;
  virtual void Unsubscribe() = 0;
};

template <typename T>
class Channel;

template <typename T>
class ChannelSubscription;

namespace detail {

// What a subscription refers to, so that a subscription outliving its channel finds it
// gone instead of dangling.
template <typename T>
struct ChannelState {
  using Receivers = std::vector<std::shared_ptr<ChannelSubscription<T>>>;
  using List = std::shared_ptr<const Receivers>;

  // The list pointer is read and swapped under its own short guard (never held while
  // receivers run), which stands for an atomic pointer; subscriptionLock additionally
  // serialises the changes.
  List Load() const {
    std::lock_guard guard(listGuard);
    return subscriptions;
  }
  bool CompareExchange(const List& expected, List desired) {
    std::lock_guard guard(listGuard);
    if (subscriptions != expected) return false;
    subscriptions.swap(desired);  // the old list dies outside the guard, with desired
    return true;
  }
  void Store(List desired) {
    std::lock_guard guard(listGuard);
    subscriptions.swap(desired);
  }

  void Add(const std::shared_ptr<ChannelSubscription<T>>& subscription) {
    std::lock_guard lock(subscriptionLock);
    for (;;) {
      const List current = Load();
      auto grown = current ? std::make_shared<Receivers>(*current) : std::make_shared<Receivers>();
      grown->push_back(subscription);
      if (CompareExchange(current, std::move(grown))) return;
    }
  }

  void Remove(const ChannelSubscription<T>* subscription) {
    std::lock_guard lock(subscriptionLock);
    for (;;) {
      const List current = Load();
      if (!current) return;
      auto shrunk = std::make_shared<Receivers>(*current);
      auto it = shrunk->begin();
      while (it != shrunk->end() && it->get() != subscription) ++it;
      if (it == shrunk->end()) return;
      shrunk->erase(it);
      if (CompareExchange(current, shrunk->empty() ? nullptr : std::move(shrunk))) return;
    }
  }

  std::mutex subscriptionLock;
  mutable std::mutex listGuard;
  List subscriptions;
};

}  // namespace detail

template <typename T>
class ChannelSubscription : public IChannelUnsubscriber {
 public:
  using Receiver = std::function<void(const T&)>;

  ChannelSubscription(Channel<T>& channel, Receiver action);
  ~ChannelSubscription() override = default;

  void ReceiveMessage(const T& message) { action_(message); }

  // Leaves the channel if still on it; only the first of racing calls does.
  void Unsubscribe() override {
    std::weak_ptr<detail::ChannelState<T>> channel;
    {
      std::lock_guard guard(channelGuard_);
      channel.swap(channel_);
    }
    if (auto state = channel.lock()) state->Remove(this);
  }

  // The first call unsubscribes; later calls do nothing.
  virtual void Dispose() {
    if (disposed_.exchange(true)) return;
    Unsubscribe();
  }

 private:
  std::mutex channelGuard_;
  std::weak_ptr<detail::ChannelState<T>> channel_;
  const Receiver action_;
  std::atomic<bool> disposed_{false};
};

template <typename T>
class Channel {
 public:
  using Receiver = std::function<void(const T&)>;

  Channel() : state_(std::make_shared<detail::ChannelState<T>>()) {}
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  // Called directly on the publishing thread.
  std::shared_ptr<IChannelUnsubscriber> Subscribe(Receiver action) {
    return Subscribe(std::make_shared<ChannelSubscription<T>>(*this, std::move(action)));
  }

  // Each message is copied into an action queued on the fiber.
  std::shared_ptr<IChannelUnsubscriber> Subscribe(std::shared_ptr<PoolFiber> fiber, Receiver action) {
    auto shared = std::make_shared<const Receiver>(std::move(action));
    return Subscribe(std::make_shared<ChannelSubscription<T>>(
        *this, [fiber = std::move(fiber), shared = std::move(shared)](const T& message) {
          fiber->Enqueue([shared, message] { (*shared)(message); });
        }));
  }

  std::shared_ptr<ChannelSubscription<T>> Subscribe(std::shared_ptr<ChannelSubscription<T>> subscription) {
    state_->Add(subscription);
    return subscription;
  }

  void Unsubscribe(const ChannelSubscription<T>* subscription) { state_->Remove(subscription); }

  // False when nobody is subscribed; otherwise calls every receiver in subscription
  // order. A direct subscriber's failure stops the publication and reaches the caller.
  bool PublishMessage(const T& message) {
    const std::shared_ptr<const Receivers> receivers = state_->Load();
    if (!receivers) return false;
    for (const auto& subscription : *receivers) subscription->ReceiveMessage(message);
    return true;
  }

  // Drops every receiver at once, without waiting for a concurrent subscription change.
  void ClearSubscriptions() { state_->Store(nullptr); }

 private:
  friend class ChannelSubscription<T>;
  using Receivers = typename detail::ChannelState<T>::Receivers;

  const std::shared_ptr<detail::ChannelState<T>> state_;
};

template <typename T>
ChannelSubscription<T>::ChannelSubscription(Channel<T>& channel, Receiver action)
    : channel_(std::weak_ptr<detail::ChannelState<T>>(channel.state_)), action_(std::move(action)) {}

}  // namespace QeConcurrencyUtility
