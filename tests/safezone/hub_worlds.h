#pragma once
// A hub on the in-process transport: world 0 the dedicated hub server, the others phones, each
// with the hub's grounds, navigation mesh and table of places from the hub scene
// (data/scenes/SafeZone.scene), the avatar and visitor templates of data/safezone and the
// hub's rule asset (data/safezone/SafeZoneRule.json). Game time is the driver's clock.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "content/templates/spawnable_prefab_manager.h"
#include "engine/content/template_sources.h"
#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/nav/nav_bake.h"
#include "engine/nav/nav_mesh.h"
#include "engine/scene/scene_document.h"
#include "match/game_rule_asset.h"
#include "match/match_worlds.h"
#include "safezone/safe_zone_bot_commander.h"
#include "safezone/safe_zone_bot_controller.h"
#include "safezone/safe_zone_rule.h"
#include "safezone/install.h"

namespace hub_test {

// A file of data/ as the bundle build packs it (templates it places, variants made).
inline std::string ReadData(const std::string& relative) {
  return engine::ReadContentDocument(KORVANE_DATA_DIR, std::filesystem::path(KORVANE_DATA_DIR) / relative).text;
}

// The hub scene's objects of those names, as a document of their own.
inline std::string SceneObjects(const std::set<std::string>& names) {
  const nlohmann::json scene = nlohmann::json::parse(ReadData("scenes/SafeZone.scene"));
  nlohmann::json picked = {{"objects", nlohmann::json::array()}};
  for (const auto& object : scene.at("objects"))
    if (names.count(object.at("name").get<std::string>())) picked["objects"].push_back(object);
  return picked.dump();
}

// The hub's rule asset; the fill-ins' preset loadouts name the shipped item database, which
// these worlds do not hold, so they are left out.
inline std::shared_ptr<Korvane::SafeZoneRule> HubRule() {
  Korvane::safezone::RegisterTypes();
  nlohmann::json asset = nlohmann::json::parse(ReadData("safezone/SafeZoneRule.json"));
  asset["fields"].erase("playerInventoryDataList");
  std::string error;
  auto rule = Korvane::LoadGameRuleAsset(asset.dump(), "SafeZoneRule.json", &error);
  EXPECT_TRUE(rule) << error;
  return std::dynamic_pointer_cast<Korvane::SafeZoneRule>(rule);
}

class HubWorlds {
 public:
  explicit HubWorlds(int phones) : m(phones, &Avatar(), [this](int, engine::GameObject&) { Decorate(); }) {
    for (int i = 0; i < m.d.size(); ++i)
      m.In(i, [] { Korvane::SafeZoneRule::LocalHour() = [] { return 8; }; });
  }

  // Starts the hub server with `rule` (the asset's by default); the hub's players walk as the
  // avatar template, which every template identifier of these worlds names.
  void Start(std::shared_ptr<Korvane::SafeZoneRule> rule = HubRule()) {
    if (!rule->playerInventoryDataList) rule->playerInventoryDataList = Presets();
    rule->playerTemplateID = "Player";
    rule->femalePlayerTemplateID = "FemalePlayer";
    m.StartServer(rule);
  }

  Korvane::SafeZoneRule& Rule() {
    return *static_cast<Korvane::SafeZoneRule*>(m.Manager(match_test::kServer)->gameRule());
  }
  int Bots() { return static_cast<int>(Rule().bots().size()); }
  int Humans() { return m.In(match_test::kServer, [] { return Korvane::GameManager::instance()->GetPlayerCount(); }); }
  // The visitors world `index` shows, by name.
  std::vector<Korvane::SafeZoneBotCommander*> Visitors(int index) {
    return m.In(index, [] {
      std::vector<Korvane::SafeZoneBotCommander*> found;
      for (auto* props : Korvane::PlayerProperties::playerPropertiesList())
        if (auto* commander = props->GetComponent<Korvane::SafeZoneBotCommander>()) found.push_back(commander);
      return found;
    });
  }

  // One preset loadout of the server world's items.
  std::shared_ptr<const Korvane::PlayerInventoryDataList> Presets() {
    auto list = std::make_shared<Korvane::PlayerInventoryDataList>();
    Korvane::FakePlayerInventoryData preset;
    preset.primaryWeapon.weapon = m.Item<Korvane::GenericWeaponItem>(match_test::kServer, 101);
    preset.helmet = {m.Item<Korvane::HelmetItem>(match_test::kServer, 42), 0};
    preset.vest = {m.Item<Korvane::VestItem>(match_test::kServer, 9), 0};
    list->fakePlayerInventoryDatas.push_back(preset);
    return list;
  }

  match_test::MatchWorlds m;

 private:
  static const engine::SceneDocument& Avatar() {
    static const engine::SceneDocument avatar = [] {
      Korvane::safezone::RegisterTypes();
      engine::SceneDocument doc;
      EXPECT_TRUE(doc.Parse(ReadData("safezone/SafeZonePlayer.prefab"), "SafeZonePlayer.prefab"));
      return doc;
    }();
    return avatar;
  }
  static const std::shared_ptr<const engine::NavMeshData>& Mesh() {
    static const std::shared_ptr<const engine::NavMeshData> mesh = [] {
      const engine::NavBakeResult baked = engine::BakeSceneNavigation(SceneObjects({"Navigation", "Grounds"}), "SafeZone");
      EXPECT_TRUE(baked.ok && baked.asked) << baked.error;
      return std::shared_ptr<const engine::NavMeshData>(engine::NavMeshData::FromBytes(baked.bytes, "SafeZone"));
    }();
    return mesh;
  }

  static void AddTemplate(const std::string& id, const std::string& file) {
    engine::SceneDocument doc;
    ASSERT_TRUE(doc.Parse(ReadData("safezone/" + file), file));
    auto sleeping = engine::World::Current().CreateScene("Templates " + id, {}, -1, false);
    doc.Instantiate(sleeping);
    std::vector<engine::GameObject*> roots;
    sleeping.GetRootGameObjects(roots);
    Korvane::SpawnablePrefabManager::AddSpawnablePrefab(id, roots.at(0));
  }

  void Decorate() {
    AddTemplate("SafeZoneBot", "SafeZoneBot.prefab");
    AddTemplate("SafeZoneFemaleBot", "SafeZoneFemaleBot.prefab");
    engine::SceneDocument grounds;
    ASSERT_TRUE(grounds.Parse(SceneObjects({"Grounds", "BotDestinations"}), "SafeZone.scene"));
    grounds.Instantiate();
    ASSERT_TRUE(Mesh());
    engine::NavMesh::AddNavMeshData(Mesh());
  }
};

}  // namespace hub_test
