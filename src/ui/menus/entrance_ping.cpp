/*
 * Times one echo to a host through a handle that is polled. The handle's constructor resolves the
 * address, opens the socket and sends; isDone() then reads whatever has arrived and fixes the time
 * at the first echo reply. Every setup failure leaves the handle done with time -1, so callers
 * need no separate error path. An installed factory takes the place of all this.
 */
#include "ui/menus/entrance_ping.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/ip_icmp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "engine/core/world_local.h"

namespace Korvane::UI {
namespace {

engine::WorldLocal<PingFacility::Factory> factory;

class FailedPing final : public Ping {
 public:
  bool isDone() override { return true; }
  int time() const override { return -1; }
};

class IcmpPing final : public Ping {
 public:
  explicit IcmpPing(const std::string& host) {
    sockaddr_in target{};
    target.sin_family = AF_INET;
    if (inet_pton(AF_INET, host.c_str(), &target.sin_addr) != 1) {
      addrinfo hints{};
      hints.ai_family = AF_INET;
      hints.ai_socktype = SOCK_DGRAM;
      addrinfo* found = nullptr;
      if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) {
        if (found) freeaddrinfo(found);
        done_ = true;
        return;
      }
      target.sin_addr = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
      freeaddrinfo(found);
    }
    socket_ = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (socket_ < 0) {
      done_ = true;
      return;
    }
    // Identifier and checksum stay zero: on this kind of socket Linux fills both in.
    icmphdr request{};
    request.type = ICMP_ECHO;
    request.un.echo.sequence = htons(1);
    started_ = std::chrono::steady_clock::now();
    if (sendto(socket_, &request, sizeof request, 0, reinterpret_cast<const sockaddr*>(&target), sizeof target) < 0)
      done_ = true;
  }
  ~IcmpPing() override {
    // The socket belongs to the handle, so dropping an unfinished ping also ends its wait.
    if (socket_ >= 0) close(socket_);
  }

  bool isDone() override {
    if (done_) return true;
    unsigned char reply[256];
    // Unprivileged echo sockets see only their own replies; anything else is skipped.
    for (;;) {
      const ssize_t got = recv(socket_, reply, sizeof reply, 0);
      if (got < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK) return false;
        if (errno == EINTR) continue;
        done_ = true;
        return true;
      }
      // Datagram ICMP sockets deliver the message without an IP header, so byte 0 is the ICMP
      // type.
      if (got >= static_cast<ssize_t>(sizeof(icmphdr)) && reply[0] == ICMP_ECHOREPLY) {
        // Measured when polled, not on arrival: a reply after 20 ms first seen by a poll at 33 ms
        // reads 33.
        const auto elapsed = std::chrono::steady_clock::now() - started_;
        time_ = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
        done_ = true;
        return true;
      }
    }
  }
  int time() const override { return time_; }

 private:
  int socket_ = -1;
  bool done_ = false;
  int time_ = -1;
  std::chrono::steady_clock::time_point started_;
};

}  // namespace

std::unique_ptr<Ping> PingFacility::Start(const std::string& host) {
  if (const auto& custom = factory.Get()) {
    if (auto ping = custom(host)) return ping;
    // Turns a factory's null into a finished handle without a time.
    return std::make_unique<FailedPing>();
  }
  return std::make_unique<IcmpPing>(host);
}

void PingFacility::SetFactory(Factory custom) { factory.Get() = std::move(custom); }

}  // namespace Korvane::UI
