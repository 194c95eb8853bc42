#pragma once
// The combat road with grenades: each world has the grenade item, the grenade template, a
// floor and the match's grenade manager; the soldiers carry capsules on the target layer
// that answer the blast with their receiver.

#include <cmath>
#include <memory>

#include "combat/grenade.h"
#include "combat/grenade_manager.h"
#include "content/items/databases.h"
#include "content/templates/spawnable_prefab_manager.h"
#include "engine/physics/physics.h"
#include "road_support.h"

namespace Korvane::combattest {

inline constexpr int kTargetLayer = 9;
inline constexpr int kGrenadeLayer = 10;
inline constexpr std::uint32_t kGrenadeItemID = 55;
inline constexpr std::uint32_t kOtherGrenadeItemID = 56;  // in the database, in nobody's loadout

// The blast finds a soldier's receiver through this on its capsule.
class BlastTarget : public engine::Behaviour, public IDamageable {
  KORVANE_DECLARE_TYPE(BlastTarget, engine::Behaviour, "CombatTest.BlastTarget")

 public:
  IDamageReceiver* GetDamageReceiver() const override { return GetComponent<TestSoldier>(); }
};

// A soldier's body as the blast sees it: a capsule two metres tall centred on its position.
inline void GiveBlastBody(engine::GameObject* go) {
  go->SetLayer(kTargetLayer);
  auto* capsule = go->AddComponent<engine::CapsuleCollider>();
  capsule->radius = 0.3f;
  capsule->height = 2;
  go->AddComponent<BlastTarget>();
}

struct GrenadeContent {
  std::unique_ptr<ItemDatabase> database;  // installed
  GrenadeItem* item = nullptr;
  engine::GameObject* managerTemplate = nullptr;  // registered for spawning
};

// In the current world: the item database with one grenade (blasting the target layer,
// stopped by layer 0), the grenade template, the grenade manager's template and a floor.
inline GrenadeContent MakeGrenadeContent(std::uint32_t itemID, int targetLayer) {
  GrenadeContent content;
  content.database = std::make_unique<ItemDatabase>();
  auto item = std::make_unique<GrenadeItem>();
  item->Setup("grenade", itemID);
  item->targetLayer = 1 << targetLayer;
  item->environmentLayer = 1 << 0;
  content.item = item.get();
  content.database->items.push_back(std::move(item));
  auto other = std::make_unique<GrenadeItem>();
  other->Setup("other grenade", kOtherGrenadeItemID);
  content.database->items.push_back(std::move(other));
  ItemDatabase::SetInstance(content.database.get());

  engine::Scene sleeping = engine::World::Current().CreateScene("grenade-templates", {}, -1, false);
  auto* grenade = engine::GameObject::Create("Grenade", sleeping);
  grenade->SetLayer(kGrenadeLayer);
  grenade->AddComponent<engine::SphereCollider>()->radius = 0.1f;
  grenade->AddComponent<engine::Rigidbody>();
  grenade->AddComponent<Grenade>()->groundLayer = 1 << 0;
  SpawnablePrefabManager::AddSpawnablePrefab("Grenade", grenade);

  content.managerTemplate = engine::GameObject::Create("GrenadeManager", sleeping);
  content.managerTemplate->AddComponent<engine::NetworkIdentity>();
  content.managerTemplate->AddComponent<GrenadeManager>();
  engine::ClientScene::RegisterPrefab(content.managerTemplate);

  auto* floor = engine::GameObject::Create("floor");
  floor->transform()->SetPosition({0, -0.5f, 0});
  floor->AddComponent<engine::BoxCollider>()->size = {100, 1, 100};
  return content;
}

class GrenadeRoad : public CombatRoad {
 protected:
  GrenadeRoad() { dressSoldier_ = GiveBlastBody; }

  void SetUp() override {
    for (int i = 0; i < d_.size(); ++i) {
      d_.MakeCurrent(i);
      GrenadeContent content = MakeGrenadeContent(kGrenadeItemID, kTargetLayer);
      items_[i] = content.item;
      managerTemplate_[i] = content.managerTemplate;
      databases_[i] = std::move(content.database);
    }
    d_.MakeCurrent(kServer);
    CombatRoad::SetUp();
    if (HasFatalFailure()) return;
    // Every player's loadout holds the grenade, as each process sees it.
    for (int w = 0; w < d_.size(); ++w)
      for (int client : {kClientA, kClientB}) In(w, [&] { On(w, NetId(client))->grenade = items_[w]; });
    // A host's own soldier stands well away from every blast.
    if (GetParam().host)
      In(kServer, [] { engine::ClientScene::localPlayers().at(0).unetView->transform()->SetPosition({0, 1, 40}); });
    In(kServer, [&] { engine::NetworkServer::Spawn(engine::Object::Instantiate(managerTemplate_[kServer])); });
    ASSERT_TRUE(Pump([&] {
      return In(kClientA, [] { return GrenadeManager::instance() != nullptr; }) &&
             In(kClientB, [] { return GrenadeManager::instance() != nullptr; });
    }));
  }

  void TearDown() override {
    CombatRoad::TearDown();
    for (int i = 0; i < d_.size(); ++i) In(i, [] { ItemDatabase::SetInstance(nullptr); });
  }

  GrenadeManager* Manager(int world) { return In(world, [] { return GrenadeManager::instance(); }); }
  void Place(Soldier soldier, engine::Vector3 position) {
    In(kServer, [&] { soldier->transform()->SetPosition(position); });
  }
  // A computer-driven soldier with a body, which the server alone needs for the blast.
  Soldier SpawnBodyBot(std::int8_t team, engine::Vector3 position) {
    Soldier bot = SpawnBot(team);
    In(kServer, [&] {
      GiveBlastBody(bot->gameObject());
      bot->transform()->SetPosition(position);
    });
    return bot;
  }
  // Client `from` lets its soldier's grenade fall from `origin`.
  void Drop(int from, engine::Vector3 origin) {
    In(from, [&] {
      Manager(from)->RequestThrowGrenade(Own(from).soldier, items_[from], origin, engine::Quaternion::identity,
                                         engine::Vector3::zero, engine::Vector3::zero);
    });
  }
  // Drops the grenade and waits until the server's copy has exploded.
  bool Blast(int from, engine::Vector3 origin) {
    const std::uint32_t thrown = Manager(kServer)->nextGlobalGrenadeID();
    Drop(from, origin);
    return Pump([&] { return Manager(kServer)->nextGlobalGrenadeID() > thrown; }) &&
           Pump([&] { return NoGrenadeLeft(kServer); });
  }
  bool NoGrenadeLeft(int world) {
    return In(world, [&] { return !engine::GameObject::FindObjectOfType<Grenade>() && Manager(world)->globalGrenadeCount() == 0; });
  }

  std::unique_ptr<ItemDatabase> databases_[3];
  GrenadeItem* items_[3] = {};
  engine::GameObject* managerTemplate_[3] = {};
};

}  // namespace Korvane::combattest
