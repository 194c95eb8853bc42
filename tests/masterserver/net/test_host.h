#pragma once
// A server host for tests: it keeps a security record per peer (level and identifier),
// standing in for the master's, and listens with the framework's socket or with the one
// `makeSocket` gives (set it before the host's object becomes active: the socket is made
// in Awake).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "masterserver/net/peer.h"
#include "masterserver/net/server_behaviour.h"
#include "masterserver/net/server_socket.h"

namespace Vessik::MasterServer::Testing {

struct TestPeerRecord {
  std::int32_t level = 0;
  PeerGuidBytes guid{};
};

class TestHost : public ServerBehaviour {
  KORVANE_DECLARE_TYPE(TestHost, ServerBehaviour, "Tests.ServerHost.TestHost")

 public:
  int nextGuid = 1;
  std::function<std::shared_ptr<Networking::IServerSocket>()> makeSocket;

 protected:
  std::shared_ptr<Networking::IServerSocket> CreateServerSocket() override {
    return makeSocket ? makeSocket() : ServerBehaviour::CreateServerSocket();
  }
  void AttachPeerSecurity(Networking::IPeer& peer) override {
    auto record = std::make_shared<TestPeerRecord>();
    record->guid.fill(static_cast<std::uint8_t>(nextGuid++));
    record->guid[15] = 0xAB;
    peer.AddExtension(record);
  }
  std::optional<std::int32_t> PeerPermissionLevel(const Networking::IPeer& peer) const override {
    auto record = peer.GetExtension<TestPeerRecord>();
    return record ? std::optional(record->level) : std::nullopt;
  }
  void SetPeerPermissionLevel(Networking::IPeer& peer, std::int32_t level) override {
    if (auto record = peer.GetExtension<TestPeerRecord>()) record->level = level;
  }
  std::optional<PeerGuidBytes> PeerGuid(const Networking::IPeer& peer) const override {
    auto record = peer.GetExtension<TestPeerRecord>();
    return record ? std::optional(record->guid) : std::nullopt;
  }
};

}  // namespace Vessik::MasterServer::Testing
