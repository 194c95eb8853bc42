/*
 * Runs a whole networked match inside one test process, each peer being a world of its own that In
 * makes current for the length of a call. SetUp gives each world its transport, templates and
 * match, starts the server, then connects the clients one after the other. A test acts in one
 * world, for instance with Shoot, and then uses Pump or Settle to step all worlds until the effect
 * has crossed the network. Object pointers are good only in the world they came from, so soldiers
 * are named across worlds by netId and looked up again with On.
 */
#pragma once
// A server and two clients with soldiers of the test kind, stepped by one MultiDriver over
// the in-process transport or the game's transport on loopback sockets.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <thread>

#include "combat_support.h"
#include "engine/core/time.h"
#include "engine/net/network_client.h"
#include "engine/net/network_scene.h"
#include "engine/net/network_server.h"
#include "engine/scene/scene_manager.h"
#include "gameserver/transport/lidgren_network_transport.h"

namespace Korvane::combattest {

struct RoadCase {
  std::string name;
  // Chooses the transport and also how waiting is bounded: by wall clock on sockets, by frames in
  // process.
  bool realSockets = false;
  // World 0 then runs a local client beside the server, so it has a player of its own.
  bool host = false;
};

// The suffix keeps names unique, as the test library requires: two cases both called "Memory"
// become MemoryHost and MemoryDedicated.
inline std::string RoadName(const ::testing::TestParamInfo<RoadCase>& info) {
  return info.param.name + (info.param.host ? "Host" : "Dedicated");
}

class CombatRoad : public ::testing::TestWithParam<RoadCase> {
 protected:
  // These index the driver's worlds and each per-world array below. serverConn_ is filled for the
  // two clients only.
  static constexpr int kServer = 0;
  static constexpr int kClientA = 1;
  static constexpr int kClientB = 2;

  template <class F>
  auto In(int world, F&& f) {
    // The plain auto return type hands the result back by value, even if the function returns a
    // reference.
    return InWorld(d_, world, std::forward<F>(f));
  }

  // Tests the condition before stepping, so one that already holds costs no frame. On a timeout it
  // records a failure and returns false; callers wrap it in ASSERT_TRUE where going on would make
  // no sense.
  bool Pump(const std::function<bool()>& pred) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (int frame = 0;; ++frame) {
      if (pred()) return true;
      // Arrival on sockets depends on real time, not on the number of frames, so a frame limit
      // would be unreliable there.
      if (GetParam().realSockets ? std::chrono::steady_clock::now() > deadline : frame > 600) {
        ADD_FAILURE() << "condition not reached";
        return false;
      }
      d_.Step();
      if (GetParam().realSockets) std::this_thread::yield();
    }
  }
  // Lets what is in flight arrive: a few frames in process, and on real sockets until the
  // server has run a command sent after everything else.
  void Settle(int frames = 10) {
    for (int i = 0; i < frames; ++i) d_.Step();
    if (GetParam().realSockets) {
      for (int client : {kClientA, kClientB}) {
        // Read before the command is sent; read later, the count could already include it and the
        // wait would never end.
        const std::uint32_t before = In(kServer, [&] { return ServerSoldier(client).handler()->totalReloadCount(); });
        In(client, [&] { Own(client).handler()->RecordReload(); });
        Pump([&] { return In(kServer, [&] { return ServerSoldier(client).handler()->totalReloadCount() > before; }); });
      }
      // The server has now run everything sent before; these frames give its answers time to reach
      // the clients.
      for (int i = 0; i < frames; ++i) d_.Step();
    }
  }

  void SetUp() override {
    // One hub shared by all three in-process transports is what lets them find each other.
    hub_ = engine::MemoryTransport::NewHub();
    for (int i = 0; i < d_.size(); ++i) {
      d_.MakeCurrent(i);
      if (GetParam().realSockets) engine::NetworkTransport::SetActive(std::make_shared<LidgrenNetworkTransport>());
      else engine::NetworkTransport::SetActive(std::make_shared<engine::MemoryTransport>(hub_));
      engine::Scene scene = engine::World::Current().CreateScene("templates-" + std::to_string(i), {}, -1, false);
      soldier_[i] = MakeSoldier("Soldier", &scene);
      // The hook runs before the template is registered and before any player is made from it, so
      // every copy carries its additions.
      if (dressSoldier_) dressSoldier_(soldier_[i]);
      bot_[i] = MakeSoldier("Bot", &scene);
      engine::ClientScene::RegisterPrefab(soldier_[i]);
      engine::ClientScene::RegisterPrefab(bot_[i]);
      auto* go = engine::GameObject::Create("manager");
      managers_[i] = go->AddComponent<engine::NetworkManager>();
      managers_[i]->playerPrefab = soldier_[i];
      // Copied here once, so a derived fixture has to set its limit in its constructor.
      managers_[i]->badMessageLimit = badMessageLimit_;
      SetCombatMatch(&match_[i]);
      SetPlayerHitFeedback(&feedback_[i]);
    }
    const int port = GetParam().realSockets ? engine::testing::FreePort() : 0;
    In(kServer, [&] {
      managers_[kServer]->networkPort = port;
      if (GetParam().host) {
        auto* client = managers_[kServer]->StartHost(4);
        ASSERT_NE(client, nullptr);
        CharacterHealth::RegisterHandlers(client);
      } else {
        ASSERT_TRUE(managers_[kServer]->StartServer(port, 4));
      }
      // Read back from the server because the in-process case asks for port 0. A failed ASSERT in
      // this lambda leaves only the lambda, with port_ still 0, and the check after it then ends
      // SetUp.
      port_ = engine::NetworkServer::listenPort();
    });
    ASSERT_NE(port_, 0);
    for (int client : {kClientA, kClientB}) {
      In(client, [&] { CharacterHealth::RegisterHandlers(managers_[client]->StartClient("127.0.0.1", port_)); });
      ASSERT_TRUE(Pump([&] {
        return In(client, [] {
          return engine::ClientScene::localPlayers().size() == 1 && engine::ClientScene::localPlayers()[0].IsValid();
        });
      }));
      // Clients connect one at a time, so the last remote connection belongs to the client just
      // accepted. A host's local connection is skipped, or it could be taken for a client's.
      serverConn_[client] = In(kServer, [] {
        engine::NetworkConnection* last = nullptr;
        for (auto* c : engine::NetworkServer::connections())
          if (c && !c->isLocal()) last = c;
        return last;
      });
      ASSERT_NE(serverConn_[client], nullptr);
    }
    // Each client sees the other's soldier.
    ASSERT_TRUE(Pump([&] { return On(kClientA, NetId(kClientB)) && On(kClientB, NetId(kClientA)); }));
    // Opposing teams, so that shots between A and B are not friendly fire unless a test changes
    // this.
    In(kServer, [&] {
      ServerSoldier(kClientA)->team = 1;
      ServerSoldier(kClientB)->team = 2;
    });
  }

  void TearDown() override {
    // Counts down so that both clients stop before the server in world 0. The match and feedback
    // pointers are cleared because they point into this fixture.
    for (int i = d_.size() - 1; i >= 0; --i) {
      In(i, [&] {
        SetCombatMatch(nullptr);
        SetPlayerHitFeedback(nullptr);
        if (GetParam().host && i == kServer) managers_[i]->StopHost();
        else if (i == kServer) managers_[i]->StopServer();
        else managers_[i]->StopClient();
      });
    }
    d_.Step();
  }

  // A non-owning view of a soldier in one world. It is empty when that world does not see the
  // soldier, and health() and handler() must not be called then.
  struct Soldier {
    TestSoldier* soldier = nullptr;
    explicit operator bool() const { return soldier != nullptr; }
    TestSoldier* operator->() const { return soldier; }
    TestPlayerHealth* health() const { return soldier->GetComponent<TestPlayerHealth>(); }
    TestDealingHandler* handler() const { return soldier->GetComponent<TestDealingHandler>(); }
  };

  std::uint32_t NetId(int client) {
    // Asks the server even when called from inside a client's In, so these calls have to nest.
    // Works only for a client whose connection SetUp has stored.
    return In(kServer, [&] {
      engine::PlayerController player;
      serverConn_[client]->GetPlayerController(0, player);
      return player.unetView->netId();
    });
  }
  // The soldier with that netId as one world sees it (none when it sees none).
  Soldier On(int world, std::uint32_t netId) {
    // Server and clients keep separate tables of spawned objects, so the same netId gives a
    // different object in each world.
    return In(world, [&] {
      engine::NetworkIdentity* identity = world == kServer
                                               ? engine::NetworkServer::FindLocalObject(netId)
                                               : engine::ClientScene::FindLocalObject(netId);
      return Soldier{identity ? identity->GetComponent<TestSoldier>() : nullptr};
    });
  }
  Soldier ServerSoldier(int client) { return On(kServer, NetId(client)); }
  Soldier Own(int client) { return On(client, NetId(client)); }
  // A computer-driven soldier the server owns.
  Soldier SpawnBot(std::int8_t team, std::uint32_t weaponID = 0) {
    Soldier bot = In(kServer, [&] {
      auto* go = engine::Object::Instantiate(bot_[kServer]);
      auto* soldier = go->GetComponent<TestSoldier>();
      soldier->player = false;
      soldier->team = team;
      if (weaponID) {
        // The soldier holds a plain pointer, so the fixture owns the weapon. Each one is allocated
        // separately and stays in place when the vector grows. With weaponID 0 no weapon is
        // assigned.
        weapons_.push_back(std::make_unique<GenericWeaponItem>());
        weapons_.back()->id = weaponID;
        soldier->weapon = weapons_.back().get();
      }
      engine::NetworkServer::Spawn(go);
      return Soldier{soldier};
    });
    const std::uint32_t netId = In(kServer, [&] { return bot->networkIdentity()->netId(); });
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(Pump([&] { return On(kClientA, netId) && On(kClientB, netId); }));
    return bot;
  }

  std::uint32_t ServerHealth(int client) {
    return In(kServer, [&] { return ServerSoldier(client).health()->health(); });
  }
  // Waits until both clients see the server's health of that client's soldier.
  bool ClientsAgree(int client) {
    const std::uint32_t netId = NetId(client);
    return Pump([&] {
      // Read anew on each try, so the clients are compared with the server's present health even
      // while it changes.
      const std::uint32_t want = ServerHealth(client);
      return In(kClientA, [&] { return On(kClientA, netId).health()->health() == want; }) &&
             In(kClientB, [&] { return On(kClientB, netId).health()->health() == want; });
    });
  }
  // Client `from` shoots client `to`'s soldier.
  void Shoot(int from, int to, std::uint8_t bodyPart, bool aiming) {
    // The target is the shooter's own copy of the victim, not the server's object.
    In(from, [&] { Own(from).handler()->Shoot(On(from, NetId(to)).soldier, bodyPart, aiming); });
  }
  int BadMessages(int client) { return In(kServer, [&] { return serverConn_[client]->badMessages; }); }

  // High enough that tests which count refusals keep their client: the bad-input test alone causes
  // 4 + 7 = 11, which a limit of 8 would cut short.
  int badMessageLimit_ = 100;
  // Adds to each world's player soldier template before anything is spawned.
  std::function<void(engine::GameObject*)> dressSoldier_;
  engine::testing::MultiDriver d_{3};
  std::shared_ptr<engine::MemoryHub> hub_;
  engine::GameObject* soldier_[3] = {};
  engine::GameObject* bot_[3] = {};
  engine::NetworkManager* managers_[3] = {};
  engine::NetworkConnection* serverConn_[3] = {};
  // One per world, so a test can change a rule on the server without the clients knowing.
  TestMatch match_[3];
  TestFeedback feedback_[3];
  std::vector<std::unique_ptr<GenericWeaponItem>> weapons_;
  int port_ = 0;
};

}  // namespace Korvane::combattest
