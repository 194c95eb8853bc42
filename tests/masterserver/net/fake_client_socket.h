#pragma once
// A client socket without a transport: it records what it is asked to do, and the test
// decides when it connects or drops. Handler registrations are recorded too.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/time.h"
#include "masterserver/net/client_socket.h"

namespace Vessik::Networking::testing {

class FakeClientSocket : public BaseClientSocket {
 public:
  struct Attempt {
    std::string ip;
    int port;
    int timeoutMillis;
    bool operator==(const Attempt&) const = default;
  };

  ConnectionStatus Status() const override { return status; }
  bool IsConnected() const override { return status == ConnectionStatus::Connected; }
  bool IsConnecting() const override { return status == ConnectionStatus::Connecting; }
  std::string ConnectionIp() const override { return ip; }
  int ConnectionPort() const override { return port; }
  void Disconnect() override {
    ++disconnects;
    Drop();
  }
  void Update() override {}

  using BaseClientSocket::SetHandler;
  std::shared_ptr<IPacketHandler> SetHandler(std::shared_ptr<IPacketHandler> handler) override {
    registered.push_back(handler);
    return BaseClientSocket::SetHandler(std::move(handler));
  }

  // What the transport would report.
  void Succeed() {
    status = ConnectionStatus::Connected;
    Connected().Invoke();
  }
  void Drop() {
    const bool wasUp = status == ConnectionStatus::Connected;
    status = ConnectionStatus::Disconnected;
    if (wasUp) Disconnected().Invoke();
  }

  ConnectionStatus status = ConnectionStatus::None;
  std::string ip;
  int port = 0;
  std::vector<Attempt> attempts;
  std::vector<double> attemptTimes;  // game time of each attempt
  std::vector<std::shared_ptr<IPacketHandler>> registered;
  int disconnects = 0;

 protected:
  void DoConnect(const std::string& toIp, int toPort, int timeoutMillis) override {
    ip = toIp;
    port = toPort;
    attempts.push_back({toIp, toPort, timeoutMillis});
    attemptTimes.push_back(engine::Time::timeAsDouble());
    status = ConnectionStatus::Connecting;
  }
};

}  // namespace Vessik::Networking::testing
