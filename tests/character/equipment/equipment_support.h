#pragma once
// The equipment tests' ground: the content of data/ installed in the test's world, item
// records a test makes itself, and a soldier rig (armature with bones and mounting points,
// gun and melee holders with proxies, a body renderer of skin "Body") that a handler of the
// test's kind is put on.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "character/equipment/character_equipment_handler.h"
#include "character/equipment/player_inventory.h"
#include "content/settings/content_set.h"
#include "engine/core/game_object.h"
#include "engine/testing/driver.h"

namespace equipment_test {

// The content set of data/, loaded once per test program.
inline const Korvane::ContentSet& DataContent() {
  static const Korvane::ContentLoadResult result = Korvane::LoadContentSetFromFolder(KORVANE_DATA_DIR);
  EXPECT_TRUE(result.ok()) << result.ErrorText();
  return *result.content;
}

template <class T>
const T* DataItem(std::uint32_t id) {
  const auto* database = Korvane::ItemDatabase::instance();
  return database ? dynamic_cast<const T*>(database->GetItemByID(id)) : nullptr;
}

// The files of data/<folder> as bundle tree entries ("<folder>/<file>").
inline void AddDataFolder(std::map<std::string, std::string>& tree, const std::string& folder) {
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(KORVANE_DATA_DIR) / folder)) {
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    tree[folder + "/" + entry.path().filename().string()] = text.str();
  }
}

// The player's record as the player code gives it: a loadout, the reloads it was told of,
// and the dealer and shot receiver the guns are set up with (none unless set).
class TestEquipmentSource final : public engine::Behaviour, public Korvane::IPlayerEquipmentSource {
  KORVANE_TYPE(TestEquipmentSource, engine::Behaviour, "EquipmentTestInventorySource")

 public:
  Korvane::PlayerInventoryData loadout;
  int reloads = 0;
  Korvane::IDamageDealer* dealer = nullptr;
  Korvane::IAfterSuccessfulShootingCallbackReceiver* receiver = nullptr;
  Korvane::PlayerInventoryData* inventoryData() override { return &loadout; }
  const std::vector<const Korvane::EnhancementItem*>* enhancementItems() override { return nullptr; }
  Korvane::CharacterType characterType() override { return Korvane::CharacterType::Male; }
  int GetRendererLayer() override { return 0; }
  engine::Transform* GetProbeAnchor() override { return nullptr; }
  Korvane::IDamageDealer* damageDealer() override { return dealer; }
  Korvane::IAfterSuccessfulShootingCallbackReceiver* afterSuccessfulShootingCallbackReceiver() override {
    return receiver;
  }
  void RecordReload() override { ++reloads; }
};

struct GunProxy {
  std::uint32_t id;
  std::string bundle;
  std::string asset;
};

// The soldier: Soldier > Model > Armature > Hips > Spine > Head, with mounting points
// "Head" (under Head) and "Back" (under Spine), holders "Weapons" and "Melee0", "Melee1"
// under Spine, and a body renderer under Model.
struct Rig {
  engine::GameObject* root = nullptr;
  engine::Transform* model = nullptr;
  engine::Transform* armature = nullptr;
  engine::Transform* spine = nullptr;
  engine::Transform* headMount = nullptr;
  engine::Transform* backMount = nullptr;
  engine::Transform* weapons = nullptr;
  std::vector<engine::Transform*> melee;
  engine::SkinnedMeshRenderer* body = nullptr;
};

inline engine::Transform* Child(engine::Transform* parent, const std::string& name) {
  auto* go = engine::GameObject::Create(name);
  go->transform()->SetParent(parent, false);
  return go->transform();
}

// Guns go under the gun holder; melee proxies (bundle, asset, id) into every slot listed.
template <class Handler>
Handler* MakeSoldier(Rig& rig, const std::vector<GunProxy>& guns, const std::vector<std::vector<GunProxy>>& meleeSlots,
                     const std::function<void(Handler&)>& configure = {}) {
  rig.root = engine::GameObject::Create("Soldier");
  rig.root->SetActive(false);
  rig.model = Child(rig.root->transform(), "Model");
  rig.armature = Child(rig.model, "Armature");
  engine::Transform* hips = Child(rig.armature, "Hips");
  rig.spine = Child(hips, "Spine");
  engine::Transform* head = Child(rig.spine, "Head");
  rig.headMount = Child(head, "HeadMount");
  rig.backMount = Child(rig.spine, "BackMount");
  rig.weapons = Child(rig.spine, "Weapons");
  for (const GunProxy& gun : guns) {
    auto* proxy = Child(rig.weapons, gun.asset + "Proxy")->gameObject()->AddComponent<Korvane::CharacterWeaponProxy>();
    proxy->weaponIdentityID = gun.id;
    proxy->assetInBundle.assetBundleName = gun.bundle;
    proxy->assetInBundle.assetName = gun.asset;
  }
  for (std::size_t slot = 0; slot < meleeSlots.size(); ++slot) {
    engine::Transform* holder = Child(rig.spine, "Melee" + std::to_string(slot));
    rig.melee.push_back(holder);
    for (const GunProxy& m : meleeSlots[slot]) {
      auto* proxy = Child(holder, m.asset + "Proxy")->gameObject()->AddComponent<Korvane::CharacterMeleeWeaponProxy>();
      proxy->meleeWeaponIdentityID = m.id;
      proxy->assetInBundle.assetBundleName = m.bundle;
      proxy->assetInBundle.assetName = m.asset;
    }
  }
  rig.body = Child(rig.model, "Body")->gameObject()->AddComponent<engine::SkinnedMeshRenderer>();
  rig.root->AddComponent<Korvane::CharacterAttributesHandler>();
  auto* handler = rig.root->AddComponent<Handler>();
  handler->characterArmature = engine::Ref<engine::Transform>(rig.armature);
  handler->weaponInventoryTransform = engine::Ref<engine::Transform>(rig.weapons);
  for (engine::Transform* holder : rig.melee) handler->meleeWeaponInventoryTransforms.emplace_back(holder);
  handler->characterEquipmentMountingInfos = {{"Head", engine::Ref<engine::Transform>(rig.headMount)},
                                              {"Back", engine::Ref<engine::Transform>(rig.backMount)}};
  handler->characterSkinInfos = {{"Body", {engine::Ref<engine::Renderer>(rig.body)}}};
  if (configure) configure(*handler);
  rig.root->SetActive(true);
  return handler;
}

}  // namespace equipment_test
