#pragma once
// A player's game client for tests: a world of its own holding the network manager on the
// client side, stepped beside the world of the test's master. With `gameTransport` the world
// talks over the game's reliable-UDP transport (to a real game-server process); without, over
// the in-process transport of the test's own worlds. `Manager` is the network manager kind
// the client's world holds.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/net/memory_transport.h"
#include "engine/net/network_client.h"
#include "engine/net/network_transport.h"
#include "gameserver/transport/lidgren_network_transport.h"
#include "engine/net/network_writer.h"
#include "engine/testing/driver.h"
#include "gameserver/network/qe_unet_hrx_network_manager.h"

namespace QeHrx::Testing {

template <class Manager = QeUnetHrxNetworkManager>
class BasicGameClient {
 public:
  // `address`: the source address its in-process connections carry, or the loopback
  // address its game transport's connections come from.
  explicit BasicGameClient(bool gameTransport = false, const std::string& address = "") {
    engine::World::Scope scope(test.world());
    if (!gameTransport && !address.empty()) {
      auto transport = std::make_shared<engine::MemoryTransport>();
      transport->SetSourceAddress(address);
      engine::NetworkTransport::SetActive(transport);
    }
    engine::GameObject* object = engine::GameObject::Create("NetworkManager");
    object->SetActive(false);
    manager = object->AddComponent<Manager>();
    manager->installGameTransport = gameTransport;
    manager->autoCreatePlayer = false;
    object->SetActive(true);
    if (gameTransport && !address.empty()) {
      if (auto* lidgren = dynamic_cast<Korvane::LidgrenNetworkTransport*>(&engine::NetworkTransport::Active())) {
        lidgren->SetClientLocalAddress(address);
      }
    }
  }

  engine::testing::TestWorld test;
  Manager* manager = nullptr;

  void Step(double dt = engine::testing::kDefaultFrame) { test.Step(dt); }

  template <class F>
  auto In(F&& work) {
    engine::World::Scope scope(test.world());
    return work();
  }
  void Start(const Vessik::MasterServer::RoomAccessPacket& access) {
    In([&] { manager->StartClient(access); });
  }
  bool Connected() {
    return In([&] { return manager->client() && manager->client()->isConnected(); });
  }
  // Whether the manager has stopped its client (after 30001, say).
  bool Stopped() {
    return In([&] { return manager->client() == nullptr; });
  }
  void Leave() {
    In([&] { manager->Disconnect(); });
  }
  void SendToken(const std::string& token) {
    In([&] {
      AccessTokenMessage message;
      message.token = token;
      manager->client()->Send(manager->roomAccessValidationMsgType, message);
    });
  }
  // A message of this type with these bytes as its body.
  void SendBytes(std::int16_t type, const std::vector<std::uint8_t>& body) {
    In([&] {
      engine::NetworkWriter writer;
      writer.StartMessage(type);
      for (std::uint8_t b : body) writer.Write(b);
      writer.FinishMessage();
      manager->client()->connection()->SendBytes(writer.AsSpan(), 0);
    });
  }
};

using GameClient = BasicGameClient<>;

}  // namespace QeHrx::Testing
