#pragma once
// Internal to the WebSocket sockets (included by their .cpp files only): the Asio executor
// that every handler of one connection runs through.
//
// Each handler runs while the connection's lock is held. The executor shares the lock, since
// a handler often drops the last hold on its connection while the lock is still taken. A thread other than the
// library's can therefore take the same lock and start an operation on the connection itself (a write goes onto the
// wire at once, from that thread) instead of posting it to the library thread and waiting for that thread to wake: on
// the path of every message that saves a thread hand-off.

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/execution.hpp>
#include <boost/asio/io_context.hpp>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>

namespace Vessik::Networking::ws_detail {

class LockingExecutor {
 public:
  using Lock = std::shared_ptr<std::recursive_mutex>;

  LockingExecutor(boost::asio::io_context& context, Lock lock)
      : LockingExecutor(context.get_executor(), &context, std::move(lock), false) {}

  boost::asio::execution_context& query(boost::asio::execution::context_t) const noexcept {
    return boost::asio::query(inner_, boost::asio::execution::context);
  }
  boost::asio::execution::blocking_t query(boost::asio::execution::blocking_t) const noexcept {
    return never_ ? boost::asio::execution::blocking_t(boost::asio::execution::blocking.never)
                  : boost::asio::execution::blocking_t(boost::asio::execution::blocking.possibly);
  }
  LockingExecutor require(boost::asio::execution::blocking_t::never_t) const { return {inner_, context_, lock_, true}; }
  LockingExecutor require(boost::asio::execution::blocking_t::possibly_t) const {
    return {inner_, context_, lock_, false};
  }
  template <class Property>
  requires std::is_same_v<Property, boost::asio::execution::outstanding_work_t::tracked_t> ||
      std::is_same_v<Property, boost::asio::execution::outstanding_work_t::untracked_t> ||
      std::is_same_v<Property, boost::asio::execution::relationship_t::fork_t> ||
      std::is_same_v<Property, boost::asio::execution::relationship_t::continuation_t>
          LockingExecutor prefer(Property property)
  const { return {boost::asio::prefer(inner_, property), context_, lock_, never_}; }

  template <class F>
  void execute(F&& f) const {
    Lock lock = lock_;
    // At once only where that is allowed and on the library thread itself; otherwise the
    // handler is posted to the library thread.
    if (!never_ && context_->get_executor().running_in_this_thread()) {
      std::lock_guard guard(*lock);
      std::forward<F>(f)();
      return;
    }
    boost::asio::execution::execute(boost::asio::require(inner_, boost::asio::execution::blocking.never),
                                    [lock, fn = std::decay_t<F>(std::forward<F>(f))]() mutable {
                                      std::lock_guard guard(*lock);
                                      fn();
                                    });
  }

  friend bool operator==(const LockingExecutor& a, const LockingExecutor& b) noexcept {
    return a.inner_ == b.inner_ && a.lock_ == b.lock_ && a.never_ == b.never_;
  }
  friend bool operator!=(const LockingExecutor& a, const LockingExecutor& b) noexcept { return !(a == b); }

 private:
  LockingExecutor(boost::asio::any_io_executor inner, boost::asio::io_context* context, Lock lock, bool never)
      : inner_(std::move(inner)), context_(context), lock_(std::move(lock)), never_(never) {}

  boost::asio::any_io_executor inner_;
  boost::asio::io_context* context_;
  Lock lock_;
  bool never_;
};

}  // namespace Vessik::Networking::ws_detail
