#pragma once
// Internal to the WebSocket sockets (included by their .cpp files only): the send path that
// the client connection and the server session share.
//
// Owner is the connection itself (it derives from WebSocketOutbox<Owner>) and supplies
//   executor            a ws_detail::LockingExecutor sharing `connection`
//   ws                  the Beast WebSocket stream
//   shared_from_this()  what every handler keeps alive
//   CloseWaiting()      whether a close frame is due once the writes ahead of it are out
//   SendClose()         sends that close frame
// The stream and the executor stay with the owner: they must go before its io_context does.

#include <atomic>
#include <boost/asio/buffer.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core/error.hpp>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "masterserver/net/web_socket_executor.h"

namespace Vessik::Networking::ws_detail {

template <class Owner>
struct WebSocketOutbox {
  // Held by every handler of the connection (LockingExecutor), and by other threads while
  // they work on it. Guards the state here and the owner's; the outbox has its own lock.
  LockingExecutor::Lock connection = std::make_shared<std::recursive_mutex>();
  std::deque<std::vector<std::uint8_t>> writing;  // waiting to be written, in order
  bool writeActive = false;
  bool open = false;
  bool ended = false;
  bool closeSent = false;

  // ---- sends waiting to be taken onto `writing` (any thread)
  std::mutex outboxLock;
  std::vector<std::vector<std::uint8_t>> outbox;
  bool flushPosted = false;
  // What `outbox` and `writing` hold together, readable from any thread: a peer that stops
  // reading makes it grow.
  std::atomic<std::size_t> queuedBytes{0};

  // Any thread, without `connection`. When the connection is free the write starts right
  // here (and usually completes here); when the library thread holds it, the frame waits in
  // the outbox, which that thread empties after each write.
  void Enqueue(std::vector<std::uint8_t> data) {
    {
      std::lock_guard guard(outboxLock);
      queuedBytes += data.size();
      outbox.push_back(std::move(data));
    }
    if (connection->try_lock()) {
      std::lock_guard guard(*connection, std::adopt_lock);
      if (ended) return DropOutbox();
      if (!open || writeActive) return;  // the handshake's end or the write under way takes it
      TakeOutbox();
      WriteNext();
    } else {
      // The holder may be past its last look at the outbox.
      PostFlush();
    }
  }

  // ---- the rest under `connection`
  void PostFlush() {
    {
      std::lock_guard guard(outboxLock);
      if (flushPosted) return;
      flushPosted = true;
    }
    boost::asio::post(Self().executor, [self = Self().shared_from_this()] { self->Flush(); });
  }

  void Flush() {
    {
      std::lock_guard guard(outboxLock);
      flushPosted = false;
    }
    if (ended) return DropOutbox();
    if (!open) return;  // kept until the handshake ends
    TakeOutbox();
    WriteNext();
  }

  void TakeOutbox() {
    std::lock_guard guard(outboxLock);
    for (auto& data : outbox) writing.push_back(std::move(data));
    outbox.clear();
  }

  void DropOutbox() {
    std::size_t dropped = 0;
    for (const auto& data : writing) dropped += data.size();
    writing.clear();
    std::lock_guard guard(outboxLock);
    for (const auto& data : outbox) dropped += data.size();
    outbox.clear();
    queuedBytes -= dropped;
  }

  void WriteNext() {
    if (writeActive || !open || closeSent) return;
    if (writing.empty()) {
      if (Self().CloseWaiting()) Self().SendClose();
      return;
    }
    writeActive = true;
    // Started on a thread other than the library's, the write usually has the frame on the
    // wire before it returns; only its completion goes to the library thread.
    Self().ws.async_write(
        boost::asio::buffer(writing.front()),
        [self = Self().shared_from_this()](boost::beast::error_code ec, std::size_t) { self->OnWritten(ec); });
  }

  void OnWritten(boost::beast::error_code ec) {
    writeActive = false;
    if (!writing.empty()) {
      queuedBytes -= writing.front().size();
      writing.pop_front();
    }
    if (ec) {
      for (const auto& data : writing) queuedBytes -= data.size();
      writing.clear();
      return;  // the read side reports the end of the connection
    }
    if (writing.empty()) TakeOutbox();
    WriteNext();
  }

 private:
  Owner& Self() { return static_cast<Owner&>(*this); }
};

}  // namespace Vessik::Networking::ws_detail
