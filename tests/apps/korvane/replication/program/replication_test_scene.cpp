/*
 * Builds one side of a two-process replication scene, server or client, depending on which port
 * flag the arguments hold. Both sides make the same two templates by name, then the server spawns
 * a copy of the beacon while a client registers both and connects to loopback. Update moves a body
 * where there is authority; the keyframe methods copy that position out and set it on the playing
 * side. Progress shows up as log lines carrying the object's net id.
 */
#include "replication_test_scene.h"

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/net/network_behaviour.h"
#include "engine/net/network_manager.h"
#include "engine/net/network_server.h"
#include "engine/net/network_transport.h"
#include "gameserver/transport/lidgren_network_transport.h"
#include "foundation/object_pool.h"
#include "gameserver/replication/keyframe_synchronization_handler.h"

namespace korvane {
namespace {

constexpr std::string_view kServerFlag = "-korvaneReplicationServer";
constexpr std::string_view kClientFlag = "-korvaneReplicationClient";
// Keyframes a side must have received from an object before it says so.
constexpr int kEnough = 5;

class PositionKeyframe final : public QeSynchronization::Keyframe {
 public:
  engine::Vector3 position{};
  // Clears the position on release, so a reused keyframe does not start with the one from its last
  // use.
  void OnRelease() override {
    position = {};
    Keyframe::OnRelease();
  }
  // Must match Deserialize field for field: one Vector3 and nothing else.
  void Serialize(engine::NetworkWriter& w) override { w.Write(position); }
  void Deserialize(engine::NetworkReader& r) override { position = r.ReadVector3(); }
};

// The one part of the scene's bodies: its position, moved in a circle where it has authority,
// played back elsewhere; it reports its spawn and the keyframes it received.
class ReplicationTestBody final : public engine::NetworkBehaviour, public QeSynchronization::IKeyframeSynchronization {
  KORVANE_TYPE(ReplicationTestBody, engine::NetworkBehaviour, "ReplicationTestBody")

 public:
  // release() gives up the pool handle's ownership, so the caller takes over the raw pointer. The
  // type must stay PositionKeyframe, because the methods below cast to it unchecked.
  QeSynchronization::Keyframe* CreateEmptyKeyframe() override {
    return QeUtility::AutoObjectPool::Obtain<PositionKeyframe>().release();
  }
  void PopulateSyncKeyframe(QeSynchronization::Keyframe* keyframe) override {
    static_cast<PositionKeyframe*>(keyframe)->position = transform()->position();
  }
  // Snaps to the first keyframe's position; the second keyframe and both floats are ignored, so
  // nothing is interpolated.
  void ApplyKeyframePlayback(QeSynchronization::Keyframe* keyframe, QeSynchronization::Keyframe*, float,
                             float) override {
    transform()->SetPosition(static_cast<PositionKeyframe*>(keyframe)->position);
  }
  void CorrectKeyframe(QeSynchronization::Keyframe*, QeSynchronization::Keyframe*, float) override {}
  void OnPreCorrectKeyframe() override {}
  void OnPostCorrectKeyframe() override {
    // The test for equality gives one line per body: the fifth call logs, the sixth and later ones
    // stay silent.
    if (++received_ == kEnough)
      engine::Debug::Log(std::string("replication-test: ") + (isServer() ? "server" : "client") +
                         " received keyframes of " + std::to_string(netId()));
  }

  void OnStartClient() override {
    if (!isServer()) engine::Debug::Log("replication-test: client spawned " + std::to_string(netId()));
  }
  float GetNetworkSendInterval() const override { return 0; }

 protected:
  void Update() override {
    // Without this check the playing side would overwrite the positions it received.
    if (!hasAuthority()) return;
    // The net id shifts the phase on the unit circle: at time 0, id 1 stands near (0.54, 0, 0.84)
    // and id 2 near (-0.42, 0, 0.91).
    const float t = engine::Time::time() + static_cast<float>(netId());
    transform()->SetPosition({std::cos(t), 0, std::sin(t)});
  }

 private:
  int received_ = 0;
};

class ReplicationTestManager final : public engine::NetworkManager {
  KORVANE_TYPE(ReplicationTestManager, engine::NetworkManager, "ReplicationTestManager")

 public:
  void OnClientConnect(engine::NetworkConnection* conn) override {
    QeSynchronization::KeyframeSynchronizationHandler::RegisterHandler(conn);
    NetworkManager::OnClientConnect(conn);
  }
};

engine::GameObject* MakeBody(std::string name, bool ownerDriven) {
  auto* go = engine::GameObject::Create(name);
  auto* identity = go->AddComponent<engine::NetworkIdentity>();
  // The id comes from the name alone, so server and client must pass identical names.
  identity->SetAssetId(engine::StringHash(name));
  identity->localPlayerAuthority = ownerDriven;
  go->AddComponent<ReplicationTestBody>();
  go->AddComponent<QeSynchronization::KeyframeSynchronizationHandler>()->useLocalSync = ownerDriven;
  return go;
}

// The value after the first match, or -1 when the flag is absent or is the last argument. Writing
// i + 1 < size() also copes with an empty list, where size() - 1 would wrap around.
int PortAfter(const std::vector<std::string>& args, std::string_view flag) {
  for (std::size_t i = 0; i + 1 < args.size(); ++i)
    if (args[i] == flag) return std::atoi(args[i + 1].c_str());
  return -1;
}

}  // namespace

bool IsReplicationTestRun(const std::vector<std::string>& args) {
  return PortAfter(args, kServerFlag) >= 0 || PortAfter(args, kClientFlag) >= 0;
}

bool StartReplicationTest(const std::vector<std::string>& args) {
  engine::NetworkTransport::SetActive(std::make_shared<Korvane::LidgrenNetworkTransport>());
  // Templates for spawning on both ends; they stay unspawned themselves.
  engine::GameObject* player = MakeBody("ReplicationTestPlayer", true);
  engine::GameObject* beacon = MakeBody("ReplicationTestBeacon", false);
  auto* manager = engine::GameObject::Create("ReplicationTest")->AddComponent<ReplicationTestManager>();
  manager->playerPrefab = player;

  // The server flag wins when both are given.
  if (const int port = PortAfter(args, kServerFlag); port >= 0) {
    if (!manager->StartServer(port, 8)) return false;
    engine::NetworkServer::Spawn(engine::Object::Instantiate(beacon));
    engine::Debug::Log("replication-test: listening on " + std::to_string(engine::NetworkServer::listenPort()));
    return true;
  }
  engine::ClientScene::RegisterPrefab(player);
  engine::ClientScene::RegisterPrefab(beacon);
  return manager->StartClient("127.0.0.1", PortAfter(args, kClientFlag)) != nullptr;
}

}  // namespace korvane
