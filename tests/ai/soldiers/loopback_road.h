#pragma once
// The soldier roads' worlds: a dedicated game server and two phones over loopback sockets and
// the game's own transport, in a cooperative match whose players are all on team 1, with the
// test navigation mesh on the server. A road waits in frames for what travels on loopback,
// joins its phones and finds the soldier it spawned in each world.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "character/animation/animator_descriptions.h"
#include "content/templates/spawnable_prefab_manager.h"
#include "engine/core/game_object.h"
#include "engine/nav/nav_test_support.h"
#include "engine/net/network_client.h"
#include "engine/net/network_identity.h"
#include "engine/net/network_server.h"
#include "engine/testing/free_port.h"
#include "gameserver/transport/lidgren_network_transport.h"
#include "match/game_manager.h"
#include "match/match_worlds.h"
#include "match/pve_game_rule.h"

namespace soldier_test {

class AllOnTeamOne final : public Korvane::PveGameRule {
 public:
  std::unique_ptr<Korvane::GameRule> Clone() const override { return std::make_unique<AllOnTeamOne>(*this); }
  std::uint8_t GetNextPlayerTeamID(engine::NetworkConnection*) override { return 1; }
};

class LoopbackRoad : public ::testing::Test {
 protected:
  static constexpr int kServer = match_test::kServer;

  // decorate: the road's own content, in each world after the common set-up; it may touch only
  // what its worlds hold (the road's own members are not made yet).
  explicit LoopbackRoad(std::function<void(int world)> decorate)
      : m(2, nullptr, [this, decorate](int world, engine::GameObject&) {
          engine::NetworkTransport::SetActive(std::make_shared<Korvane::LidgrenNetworkTransport>());
          Korvane::InstallAnimatorDescriptions();
          if (world == kServer) mesh_ = navtest::AddTestMesh();
          if (decorate) decorate(world);
        }) {
    auto rule = std::make_shared<AllOnTeamOne>();
    rule->minPlayerCountToStart = 0;
    rule->gameStartDelay = 0.1f;
    for (int i = 0; i < m.d.size(); ++i) m.In(i, [&] { Korvane::GameManager::instance()->constrainedGameRule = rule; });
    EXPECT_TRUE(m.ListenOnLoopback()) << "no free port to listen on";
  }

  // Frames until pred holds (a real deadline guards the road).
  bool Wait(const std::function<bool()>& pred, const char* what) { return m.StepUntil(pred, what); }
  void Join(int world, const std::string& name) { m.JoinOnLoopback(world, name); }
  // The server spawns the template registered under prefabId at `at` for every peer; the
  // soldier's component T there.
  template <class T>
  T* SpawnSoldier(const char* prefabId, engine::Vector3 at,
                  const std::function<void(engine::GameObject&)>& beforeSpawn = {}) {
    return m.In(kServer, [&]() -> T* {
      engine::GameObject* prefab = Korvane::SpawnablePrefabManager::GetSpawnablePrefab(prefabId);
      if (!prefab) return nullptr;
      engine::GameObject* go = engine::Object::Instantiate(prefab, at, engine::Quaternion::identity);
      if (beforeSpawn) beforeSpawn(*go);
      engine::NetworkServer::Spawn(go);
      netId_ = go->GetComponent<engine::NetworkIdentity>()->netId();
      return go->GetComponent<T>();
    });
  }
  // The spawned soldier's component T in a world (its copy on a phone), or null.
  template <class T>
  T* Soldier(int world) {
    return m.In(world, [&]() -> T* {
      engine::NetworkIdentity* identity = world == kServer ? engine::NetworkServer::FindLocalObject(netId_)
                                                           : engine::ClientScene::FindLocalObject(netId_);
      return identity ? identity->GetComponent<T>() : nullptr;
    });
  }

  engine::NavMeshDataInstance mesh_{};
  match_test::MatchWorlds m;
  std::uint32_t netId_ = 0;
};

}  // namespace soldier_test
