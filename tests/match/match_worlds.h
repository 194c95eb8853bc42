#pragma once
// A match on the in-process transport: world 0 a dedicated game server, the others clients
// that join when the test says so, each with the match scene (a GameManager and a
// ScoreManager), the player templates in a sleeping scene, and an equipment handler that
// carries the loadout in its own form.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "content/items/databases.h"
#include "content/templates/spawnable_prefab_manager.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/net/memory_transport.h"
#include "engine/physics/collider.h"
#include "engine/net/network_client.h"
#include "engine/net/network_identity.h"
#include "engine/net/network_manager.h"
#include "engine/net/network_server.h"
#include "engine/net/network_transport.h"
#include "engine/scene/scene_document.h"
#include "engine/testing/driver.h"
#include "engine/testing/free_port.h"
#include "match/dropped_ammo.h"
#include "match/game_manager.h"
#include "match/game_rule.h"
#include "match/player_properties.h"
#include "match/pvp_game_rule.h"
#include "match/score_manager.h"
#include "playerdata/player_data.h"

namespace match_test {

// Carries the loadout as PlayerInventoryData's own form.
class TestEquipment final : public engine::Behaviour, public Korvane::IPlayerEquipmentHandler {
  KORVANE_DECLARE_TYPE(TestEquipment, engine::Behaviour, "MatchTest.TestEquipment")

 public:
  void WriteLoadout(engine::NetworkWriter& w, const Korvane::PlayerInventoryData& loadout) const override {
    loadout.Serialize(w);
  }
  void ReadLoadout(engine::NetworkReader& r, Korvane::PlayerInventoryData& loadout) const override {
    loadout.Deserialize(r);
  }
  void RefreshEquipment(const Korvane::PlayerInventoryData&) override { ++refreshes; }
  int refreshes = 0;

 protected:
  void Awake() override {
    if (auto* props = gameObject()->GetComponent<Korvane::PlayerProperties>()) props->SetEquipmentHandler(this);
  }
};

// A player-against-player mode with a time limit.
class TimedRule final : public Korvane::PvpGameRule {
 public:
  std::int32_t gameDuration = -1;
  bool ended = false;
  int endCalls = 0;
  std::unique_ptr<Korvane::GameRule> Clone() const override { return std::make_unique<TimedRule>(*this); }
  std::int32_t GetGameDuration() override { return gameDuration; }
  bool IsGameEnded() override { return ended; }
  void OnGameEnd() override { ++endCalls; }
};

// The identifiers of a loadout's items in slot order (0 for an empty slot), for comparing
// loadouts across worlds.
inline std::vector<std::uint32_t> LoadoutIds(const Korvane::PlayerInventoryData& l) {
  auto id = [](const ItemSystem::Item* item) { return item ? item->GetID() : 0u; };
  std::vector<std::uint32_t> ids = {id(l.primaryWeapon.weapon), l.primaryWeapon.itemLevel};
  for (const auto* a : l.primaryWeapon.weaponAttachments) ids.push_back(id(a));
  for (std::uint32_t x : {id(l.secondaryWeapon.weapon), id(l.meleeWeapon), id(l.grenade), id(l.helmet.item),
                          l.helmet.itemLevel, id(l.vest.item), id(l.bag.item), id(l.skin.item), id(l.fullSkin.item)})
    ids.push_back(x);
  return ids;
}

class MatchManager final : public engine::NetworkManager {
  KORVANE_DECLARE_TYPE(MatchManager, engine::NetworkManager, "MatchTest.MatchManager")

 public:
  Korvane::SpawnPlayerRequestMessage request;
  // Server: the players' records by name. With any, a player spawns from its record with the
  // loadout it asked for, as the game's admission hands it to the match; else from the request.
  std::map<std::string, Korvane::PlayerData> records;
  void OnServerAddPlayer(engine::NetworkConnection* conn, std::int16_t id, engine::NetworkReader* extra) override {
    auto* manager = Korvane::GameManager::instance();
    if (!manager) return;
    if (records.empty()) return manager->SpawnPlayer(conn, id, extra);
    Korvane::SpawnPlayerRequestMessage asked;
    if (extra) asked.Deserialize(*extra);
    const auto record = records.find(asked.playerName);
    if (!extra || extra->Failed() || record == records.end()) return;
    manager->SpawnPlayer(conn, asked.playerName, id, record->second,
                         std::make_shared<const Korvane::PlayerInventoryData>(asked.inventory), nullptr);
  }
  void OnClientConnect(engine::NetworkConnection* conn) override {
    NetworkManager::OnClientConnect(conn);
    engine::ClientScene::AddPlayer(conn, 0, &request);
  }
};

class MatchWorlds {
 public:
  static constexpr int kServer = 0;

  // templateDocument: the player template as a content document (every template identifier
  // is that one template); by default the code's template with a test equipment handler.
  // decorate: runs in each world after the templates are made, on the match object before
  // the GameManager is added (so the manager finds what it adds, a spawn point manager).
  using Decorate = std::function<void(int world, engine::GameObject& matchObject)>;
  explicit MatchWorlds(int clients, const engine::SceneDocument* templateDocument = nullptr, Decorate decorate = {})
      : d(clients + 1), hub_(engine::MemoryTransport::NewHub()), templateDocument_(templateDocument) {
    for (int i = 0; i < d.size(); ++i) {
      d.MakeCurrent(i);
      MakeItems();
      engine::NetworkTransport::SetActive(std::make_shared<engine::MemoryTransport>(hub_));
      MakeTemplate("Player");
      MakeTemplate("FemalePlayer");
      MakeTemplate("FakePlayer");
      MakeTemplate("FakeFemalePlayer");
      auto* scene = engine::GameObject::Create("Match");
      auto* identity = scene->AddComponent<engine::NetworkIdentity>();
      identity->SetSceneId(1);
      if (decorate) decorate(i, *scene);
      scene->AddComponent<Korvane::GameManager>();
      scene->AddComponent<Korvane::ScoreManager>();
      managers_.push_back(scene->AddComponent<MatchManager>());
      managers_.back()->autoCreatePlayer = false;
    }
    d.MakeCurrent(kServer);
  }

  // Starts the dedicated server with this rule asset.
  void StartServer(std::shared_ptr<const Korvane::GameRule> rule) {
    d.MakeCurrent(kServer);
    Korvane::GameManager::instance()->constrainedGameRule = rule;
    managers_[kServer]->StartServer(0, 16);
    port_ = engine::NetworkServer::listenPort();
    for (int i = 1; i < d.size(); ++i) {
      d.MakeCurrent(i);
      Korvane::GameManager::instance()->constrainedGameRule = rule;
    }
    d.MakeCurrent(kServer);
  }

  // The client of world `index` connects and asks to play under that name.
  void Join(int index, const std::string& name, std::uint8_t characterType = 1) {
    d.MakeCurrent(index);
    managers_[index]->request.playerName = name;
    managers_[index]->request.level = 7;
    managers_[index]->request.characterType = characterType;
    managers_[index]->request.country = 3;
    managers_[index]->request.inventory.helmet = {Item<Korvane::HelmetItem>(index, 42), 2};
    managers_[index]->StartClient("localhost", port_);
    d.MakeCurrent(kServer);
  }

  void Leave(int index) {
    d.MakeCurrent(index);
    managers_[index]->StopClient();
    d.MakeCurrent(kServer);
  }

  // Runs `f` with world `index` current.
  template <class F>
  auto In(int index, F f) {
    const int before = d.current();
    d.MakeCurrent(index);
    if constexpr (std::is_void_v<decltype(f())>) {
      f();
      d.MakeCurrent(before);
    } else {
      auto result = f();
      d.MakeCurrent(before);
      return result;
    }
  }

  Korvane::GameManager* Manager(int index) {
    return In(index, [] { return Korvane::GameManager::instance(); });
  }
  Korvane::GameState State(int index) {
    return In(index, [] { return Korvane::GameManager::instance()->gameState(); });
  }
  // The record named `name` in world `index`, null when none.
  Korvane::PlayerProperties* Props(int index, const std::string& name) {
    return In(index, [&]() -> Korvane::PlayerProperties* {
      for (auto* props : Korvane::PlayerProperties::playerPropertiesList())
        if (props->playerName() == name) return props;
      return nullptr;
    });
  }
  MatchManager* NetManager(int index) { return managers_[index]; }

  // Loopback roads (the worlds' transport a real socket one): the server listens on a free UDP
  // port. A port found free may be taken by a test beside this one before the server binds it,
  // so another one is tried then.
  bool ListenOnLoopback(int maxConnections = 16) {
    for (int attempt = 0; attempt < 5; ++attempt) {
      loopbackPort_ = engine::testing::FreePort();
      if (In(kServer, [&] { return NetManager(kServer)->StartServer(loopbackPort_, maxConnections); })) return true;
    }
    return false;
  }
  int loopbackPort() const { return loopbackPort_; }
  // The phone of a world connects to the loopback server as `name`.
  void JoinOnLoopback(int world, const std::string& name) {
    In(world, [&] {
      NetManager(world)->request.playerName = name;
      NetManager(world)->StartClient("127.0.0.1", loopbackPort_);
    });
  }
  // Steps every world until pred holds. What travels on loopback does not follow the game clock,
  // so a real deadline guards against a road that never arrives.
  bool StepUntil(const std::function<bool()>& pred, const char* what,
                 std::chrono::seconds patience = std::chrono::seconds(60)) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!pred()) {
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << what << ": not reached on loopback";
        return false;
      }
      d.Step();
      std::this_thread::yield();
    }
    return true;
  }
  // A player without a client in the server world: the player template spawned with that
  // name and team; its score record registers with the rule.
  Korvane::PlayerProperties* SpawnBare(const std::string& name, std::uint8_t team = 0) {
    return In(kServer, [&] {
      auto* player = engine::Object::Instantiate(Korvane::SpawnablePrefabManager::GetSpawnablePrefab("Player"));
      auto* props = player->GetComponent<Korvane::PlayerProperties>();
      props->SetPlayerName(name);
      props->SetTeamID(team);
      engine::NetworkServer::Spawn(player);
      return props;
    });
  }
  // An item of world `index`'s database (each world holds the same items).
  template <class T>
  const T* Item(int index, std::uint32_t id) {
    return dynamic_cast<const T*>(databases_[index]->GetItemByID(id));
  }
  void Steps(int frames, double dt = engine::testing::kDefaultFrame) {
    for (int i = 0; i < frames; ++i) d.Step(dt);
  }

  // Declared before the worlds, so the worlds go first.
 private:
  std::vector<std::unique_ptr<Korvane::ItemDatabase>> databases_;

 public:
  engine::testing::MultiDriver d;

 private:
  template <class T>
  void Add(Korvane::ItemDatabase& database, std::uint32_t id) {
    auto item = std::make_unique<T>();
    item->Setup("item", id);
    database.items.push_back(std::move(item));
  }
  void MakeItems() {
    auto database = std::make_unique<Korvane::ItemDatabase>();
    Add<Korvane::GenericWeaponItem>(*database, 101);
    Add<Korvane::WeaponScopeItem>(*database, 201);
    Add<Korvane::WeaponRailItem>(*database, 202);
    Add<Korvane::GrenadeItem>(*database, 55);
    Add<Korvane::HelmetItem>(*database, 42);
    Add<Korvane::VestItem>(*database, 9);
    Add<Korvane::VestItem>(*database, 31);
    Add<Korvane::BagItem>(*database, 5);
    Korvane::ItemDatabase::SetInstance(database.get());
    databases_.push_back(std::move(database));
  }

  void MakeTemplate(const std::string& id) {
    auto sleeping = engine::World::Current().CreateScene("Templates " + id, {}, -1, false);
    if (templateDocument_) {
      templateDocument_->Instantiate(sleeping);
      std::vector<engine::GameObject*> roots;
      sleeping.GetRootGameObjects(roots);
      Korvane::SpawnablePrefabManager::AddSpawnablePrefab(id, roots.at(0));
      return;
    }
    auto* go = engine::GameObject::Create(id, sleeping);
    go->AddComponent<engine::NetworkIdentity>()->SetAssetId(engine::StringHash(id));
    go->AddComponent<Korvane::PlayerProperties>();
    go->AddComponent<TestEquipment>();
    Korvane::SpawnablePrefabManager::AddSpawnablePrefab(id, go);
  }

  std::shared_ptr<engine::MemoryHub> hub_;
  const engine::SceneDocument* templateDocument_ = nullptr;
  std::vector<MatchManager*> managers_;
  int port_ = 0;
  int loopbackPort_ = 0;
};

// A wide floor with its top at height 0, and the scene's dropped-ammunition manager.
inline void MakeFloorAndDrops(std::uint64_t dropsSceneId) {
  auto* floor = engine::GameObject::Create("Floor")->AddComponent<engine::BoxCollider>();
  floor->size = {200, 1, 200};
  floor->transform()->SetPosition({0, -0.5f, 0});
  auto* drops = engine::GameObject::Create("Drops");
  drops->AddComponent<engine::NetworkIdentity>()->SetSceneId(dropsSceneId);
  drops->AddComponent<Korvane::DroppedAmmoManager>();
}

// The server's world index, shared by the folder's tests.
inline constexpr int kServer = MatchWorlds::kServer;

}  // namespace match_test
