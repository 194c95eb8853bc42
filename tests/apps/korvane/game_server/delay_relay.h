#pragma once
// A UDP relay on 127.0.0.1 that holds every datagram for a fixed delay each way: the programs
// that talk to a master through it see a distant master (its answers come a round trip of
// twice the delay later). One upstream socket per sender, so the master tells them apart.
// Runs on a thread of its own until destroyed.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <thread>
#include <utility>
#include <vector>

namespace Vessik::MasterServer::Testing {

class DelayRelay {
 public:
  DelayRelay(int targetPort, std::chrono::milliseconds delay) : delay_(delay) {
    target_ = Loopback(targetPort);
    listener_ = Bound(0);
    sockaddr_in local{};
    socklen_t size = sizeof local;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&local), &size);
    port_ = ntohs(local.sin_port);
    thread_ = std::thread([this] { Run(); });
  }
  ~DelayRelay() {
    stop_ = true;
    thread_.join();
    close(listener_);
    for (auto& [key, socket] : upstream_) close(socket.fd);
  }
  DelayRelay(const DelayRelay&) = delete;
  DelayRelay& operator=(const DelayRelay&) = delete;

  int Port() const { return port_; }

 private:
  using Clock = std::chrono::steady_clock;
  struct Held {
    Clock::time_point due;
    int fd;
    sockaddr_in to;
    std::vector<std::uint8_t> bytes;
  };
  struct Upstream {
    int fd;
    sockaddr_in sender;
  };

  static sockaddr_in Loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
  }
  static int Bound(int port) {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    const sockaddr_in address = Loopback(port);
    bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    return fd;
  }
  static std::uint64_t KeyOf(const sockaddr_in& address) {
    return (std::uint64_t{address.sin_addr.s_addr} << 16) | address.sin_port;
  }

  void Run() {
    std::vector<std::uint8_t> buffer(65536);
    while (!stop_) {
      std::vector<pollfd> fds{{listener_, POLLIN, 0}};
      std::vector<std::uint64_t> keys{0};
      for (auto& [key, socket] : upstream_) {
        fds.push_back({socket.fd, POLLIN, 0});
        keys.push_back(key);
      }
      poll(fds.data(), fds.size(), 2);
      const auto now = Clock::now();
      for (std::size_t i = 0; i < fds.size(); ++i) {
        if (!(fds[i].revents & POLLIN)) continue;
        sockaddr_in from{};
        socklen_t size = sizeof from;
        const ssize_t n = recvfrom(fds[i].fd, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &size);
        if (n < 0) continue;
        std::vector<std::uint8_t> bytes(buffer.begin(), buffer.begin() + n);
        if (i == 0) {
          // From a program to the master, through that program's own upstream socket.
          auto [it, added] = upstream_.try_emplace(KeyOf(from), Upstream{-1, from});
          if (added) it->second.fd = Bound(0);
          held_.push_back({now + delay_, it->second.fd, target_, std::move(bytes)});
        } else {
          held_.push_back({now + delay_, listener_, upstream_.at(keys[i]).sender, std::move(bytes)});
        }
      }
      while (!held_.empty() && held_.front().due <= Clock::now()) {
        const Held& next = held_.front();
        sendto(next.fd, next.bytes.data(), next.bytes.size(), 0, reinterpret_cast<const sockaddr*>(&next.to),
               sizeof next.to);
        held_.pop_front();
      }
    }
  }

  std::chrono::milliseconds delay_;
  sockaddr_in target_{};
  int listener_ = -1;
  int port_ = 0;
  std::map<std::uint64_t, Upstream> upstream_;
  std::deque<Held> held_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace Vessik::MasterServer::Testing
