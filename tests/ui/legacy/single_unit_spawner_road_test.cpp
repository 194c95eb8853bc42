// The networked single-unit spawner from its template between a phone hosting the game and a
// second phone over loopback sockets and the game's own transport: the host spawns one unit,
// both sides see exactly one copy, and a client handed authority over the spawner is refused
// without spawning a second.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../toolkit/toolkit_test_support.h"
#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/net/network_client.h"
#include "engine/net/network_manager.h"
#include "engine/net/network_scene.h"
#include "engine/net/network_server.h"
#include "engine/net/network_transport.h"
#include "engine/scene/scene_document.h"
#include "engine/testing/free_port.h"
#include "gameserver/transport/lidgren_network_transport.h"
#include "ui/legacy/single_unit_spawner.h"

namespace singleunitspawnertest {
namespace {

constexpr int kHost = 0, kPhone = 1;

class SpawnerRoad : public ::testing::Test {
 protected:
  template <class F>
  auto In(int world, F&& f) {
    d.MakeCurrent(world);
    return f();
  }
  // Steps both worlds until pred holds, for as long as tens of seconds of wall time allow.
  bool Pump(const std::function<bool()>& pred, const char* what) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!pred()) {
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "not reached: " << what;
        return false;
      }
      d.Step();
      std::this_thread::yield();
    }
    return true;
  }
  bool Logged(const std::string& text) const {
    for (const auto& line : d.logs())
      if (line.text == text) return true;
    return false;
  }
  // The world's spawned units, counted by the template's asset id.
  int Units(int world) {
    return In(world, [&] {
      int count = 0;
      for (const auto& [netId, ref] : engine::ClientScene::objects())
        if (ref.Get() && ref.Get()->assetId() == unitAsset_) ++count;
      return count;
    });
  }

  void SetUp() override {
    engine::SceneDocument document;
    ASSERT_TRUE(document.Parse(toolkittest::ReadData("legacy/SingleUnitSpawner.prefab"), "SingleUnitSpawner.prefab"));
    for (int w = 0; w < d.size(); ++w) {
      In(w, [&] {
        engine::NetworkTransport::SetActive(std::make_shared<Korvane::LidgrenNetworkTransport>());
        // Network templates stay asleep in a scene of their own, as the game keeps them.
        engine::Scene templates = engine::World::Current().CreateScene("templates", {}, -1, false);
        document.Instantiate(templates);
        std::vector<engine::GameObject*> roots;
        templates.GetRootGameObjects(roots);
        ASSERT_EQ(roots.size(), 2u);
        for (engine::GameObject* root : roots) engine::ClientScene::RegisterPrefab(root);
        spawner_[w] = roots[0];
        unitAsset_ = roots[1]->GetComponent<engine::NetworkIdentity>()->assetId();
        auto* go = engine::GameObject::Create("manager");
        managers_[w] = go->AddComponent<engine::NetworkManager>();
        managers_[w]->autoCreatePlayer = false;
      });
    }
    const int port = engine::testing::FreePort();
    In(kHost, [&] {
      managers_[kHost]->networkPort = port;
      ASSERT_NE(managers_[kHost]->StartHost(4), nullptr);
    });
    In(kPhone, [&] { managers_[kPhone]->StartClient("127.0.0.1", port); });
    ASSERT_TRUE(Pump([&] { return In(kHost, [] { return engine::NetworkServer::connections().size() >= 2; }); },
                     "the phone connected"));
    ASSERT_TRUE(Pump([&] { return In(kHost, [] {
                           for (auto* c : engine::NetworkServer::connections())
                             if (c && !c->isLocal() && c->isReady) return true;
                           return false;
                         }); },
                     "the phone ready"));
  }
  void TearDown() override {
    In(kPhone, [&] { managers_[kPhone]->StopClient(); });
    In(kHost, [&] { managers_[kHost]->StopHost(); });
    d.Step();
  }

  engine::testing::MultiDriver d{2};
  engine::GameObject* spawner_[2] = {};
  engine::NetworkManager* managers_[2] = {};
  std::uint32_t unitAsset_ = 0;
};

TEST_F(SpawnerRoad, TheHostSpawnsOneUnitEveryoneSeesOnceAndAClientsAuthorityIsRefused) {
  engine::GameObject* placed = In(kHost, [&] {
    engine::GameObject* made = engine::Object::Instantiate(spawner_[kHost], engine::Vector3{3, 0, 5}, engine::Quaternion::identity);
    engine::NetworkServer::Spawn(made);
    return made;
  });
  ASSERT_TRUE(Pump([&] { return Units(kPhone) == 1; }, "the unit on the phone"));
  EXPECT_EQ(Units(kHost), 1);
  In(kHost, [&] {
    engine::GameObject* unit = placed->GetComponent<SingleUnitSpawner>()->spawned();
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->transform()->position().x, 3.0f) << "at the spawner's place";
    EXPECT_EQ(unit->transform()->position().z, 5.0f);
  });

  // The phone is handed the spawner: it refuses to spawn, and still only one unit exists.
  In(kHost, [&] {
    engine::NetworkConnection* phone = nullptr;
    for (auto* c : engine::NetworkServer::connections())
      if (c && !c->isLocal()) phone = c;
    ASSERT_TRUE(placed->GetComponent<engine::NetworkIdentity>()->AssignClientAuthority(phone));
  });
  ASSERT_TRUE(Pump([&] { return Logged(SingleUnitSpawner::kRefused); }, "the refusal on the phone"));
  for (int frame = 0; frame < 30; ++frame) d.Step();
  EXPECT_EQ(Units(kPhone), 1) << "exactly one copy on the phone";
  EXPECT_EQ(Units(kHost), 1);
  int refusals = 0;
  for (const auto& line : d.logs()) {
    refusals += line.text == SingleUnitSpawner::kRefused;
    if (line.text != SingleUnitSpawner::kRefused) {
      EXPECT_EQ(line.severity, engine::LogSeverity::Info) << line.text;
    }
  }
  EXPECT_EQ(refusals, 1);
}

}  // namespace
}  // namespace singleunitspawnertest
