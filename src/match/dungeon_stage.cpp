/*
 * Builds a dungeon's scene from bundle data and drives its simple enemies. DungeonStage applies
 * the rule, then loads the checkpoint document and instantiates it against the set of templates
 * the scene may use. DungeonTemplateSpawner later turns a template identifier into an enemy. That
 * enemy is a pair of components on one object which look each other up: DungeonEnemy takes hits
 * and passes them to DungeonEnemyHealth, whose Die sets dead_ on the enemy, after which further
 * hits are refused.
 */
#include "match/dungeon_stage.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "combat/body_part.h"
#include "content/bundles/asset_bundle_manager.h"
#include "content/templates/spawnable_prefab_manager.h"
#include "engine/content/asset_bundle.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/net/network_server.h"
#include "engine/physics/collider.h"
#include "match/check_point_document.h"
#include "match/check_point_manager.h"
#include "match/dungeon_check_points.h"
#include "match/dungeon_rule.h"
#include "match/game_manager.h"
#include "match/game_rule.h"
#include "match/game_rule_asset.h"
#include "match/scene_game_rule.h"

namespace Korvane {
namespace {

// A hit goes to a living enemy's health; false when there is none to take it.
template <class Take>
bool ApplyToLivingHealth(DungeonEnemyHealth* health, Take take) {
  // True means that the hit was handed to the health, not that it cost any points; the health's
  // own decision is not reported back.
  if (!health) return false;
  take(*health);
  return true;
}

// The templates a spawner of the scene may make: those registered now and those the scene's
// own template lists register when they start, after the stage has been built.
std::set<std::string> KnownTemplates(engine::Scene scene) {
  std::set<std::string> known;
  for (const auto& [id, prefab] : SpawnablePrefabManager::prefabDict()) known.insert(id);
  std::vector<engine::GameObject*> roots;
  // An invalid scene adds no roots, which leaves just the templates registered so far.
  if (scene.IsValid()) scene.GetRootGameObjects(roots);
  for (engine::GameObject* root : roots) {
    std::vector<SceneBasedSpawnablePrefabManager*> lists;
    // The flag includes inactive children, whose lists may register their templates later.
    root->GetComponentsInChildren(lists, true);
    for (const SceneBasedSpawnablePrefabManager* list : lists)
      for (const SpawnablePrefabSetup& setup : list->spawnablePrefabSetups) known.insert(setup.prefabId);
  }
  return known;
}

std::shared_ptr<engine::TextAsset> StageText(const std::string& bundle, const std::string& asset) {
  // Null for a missing name as well as a failed load, so Awake needs a single test.
  if (bundle.empty() || asset.empty()) return nullptr;
  return AssetBundles::AssetBundleManager::LoadAsset<engine::TextAsset>(bundle, asset);
}

}  // namespace

void DungeonStage::Awake() {
  const std::string where = "dungeon stage " + gameObject()->name() + ": ";
  // Comes before the checkpoints, because the early returns below would otherwise leave the scene
  // without its rule when only the document is bad.
  ApplySceneGameRule(bundleName, ruleAsset, where);
  const auto text = StageText(bundleName, checkPointsAsset);
  if (!text) {
    engine::Debug::LogError(where + "no checkpoints " + checkPointsAsset + " in bundle " + bundleName);
    return;
  }
  std::string error;
  const auto document = CheckPointDocument::Load(text->text, checkPointsAsset + "@" + bundleName, error);
  if (!document) {
    engine::Debug::LogError(where + error);
    return;
  }
  // Collected once, so the lookup handed to Instantiate need not walk the scene for each
  // identifier.
  const std::set<std::string> known = KnownTemplates(gameObject()->scene());
  if (!document->Instantiate(checkPointsSceneId, gameObject()->scene(),
                             [&known](const std::string& id) { return known.contains(id); }, &error))
    engine::Debug::LogError(where + error);
}

Unit* DungeonTemplateSpawner::Spawn(CheckPoint* /*checkPoint*/, engine::Vector3 position, engine::Quaternion rotation,
                                    engine::Transform* /*destination*/, const std::string& /*spawnAnimatorStateOverride*/) {
  engine::GameObject* prefab = SpawnablePrefabManager::GetSpawnablePrefab(templateId);
  // Tested on the prefab, before anything is created, so a wrong template leaves no stray object
  // in the scene.
  if (!prefab || !prefab->GetComponent<DungeonEnemy>()) return nullptr;
  engine::GameObject* go = engine::Object::Instantiate(prefab, position, rotation);
  // Without an active server the enemy stays a local object of this process.
  if (engine::NetworkServer::active()) engine::NetworkServer::Spawn(go);
  return go->GetComponent<DungeonEnemy>();
}

ITeamIdentity* DungeonEnemyHealth::teamIdentity() const { return gameObject()->GetComponent<DungeonEnemy>(); }

void DungeonEnemyHealth::Die(engine::NetworkIdentity* killer, const KillInfo& /*info*/, std::uint32_t /*deathCount*/) {
  auto* enemy = gameObject()->GetComponent<DungeonEnemy>();
  // A second death is ignored; otherwise onDie would fire twice and the kill would count twice.
  if (!enemy || enemy->dead_) return;
  // Set before onDie is invoked, so listeners already see IsDead as true and a hit they cause is
  // refused.
  enemy->dead_ = true;
  // A body stops no more shots: one at the same place as a living enemy would shield it.
  if (engine::Transform* root = characterLimbRoot.Get()) {
    std::vector<CharacterBodyPart*> parts;
    root->GetComponentsInChildren(parts, true);
    for (CharacterBodyPart* part : parts)
      if (auto* collider = part->GetComponent<engine::Collider>()) collider->enabled = false;
  }
  // The kill counts for whoever dealt it (the missions and boards listen to onDie).
  enemy->InvokeOnDie(killer ? killer->GetComponent<IDamageDealer>() : nullptr);
}

IDamageReceiver* DungeonEnemyHealth::damageReceiver() const { return gameObject()->GetComponent<DungeonEnemy>(); }

// Looked up at each call and null when the object has no such component; GetLifeId then answers 0
// and hits return false.
DungeonEnemyHealth* DungeonEnemy::health() const { return gameObject()->GetComponent<DungeonEnemyHealth>(); }
Health* DungeonEnemy::GetHealthComp() { return health(); }
std::uint8_t DungeonEnemy::GetLifeId() const {
  DungeonEnemyHealth* h = health();
  return h ? h->lifeId() : 0;
}

// The health decides on the server whether a hit lands; a dead enemy takes nothing more.
DungeonEnemyHealth* DungeonEnemy::LivingHealth() const { return dead_ ? nullptr : health(); }

// A hit that names no body part counts as one to the hips.
bool DungeonEnemy::TakeDamage(float damage, IDamageDealer* dealer) {
  return TakeDamage(damage, dealer, BodyPart::Hips);
}
// LivingHealth is null for a dead enemy and for one without a health, and both give false. The
// methods below differ just in the health method they call, so a new kind of damage should go
// through the same check.
bool DungeonEnemy::TakeDamage(float damage, IDamageDealer* dealer, std::uint8_t bodyPart) {
  return ApplyToLivingHealth(LivingHealth(), [&](DungeonEnemyHealth& h) { h.TakeDamage(damage, dealer, bodyPart); });
}
bool DungeonEnemy::TakeExplosionDamage(float damage, IDamageDealer* dealer) {
  return ApplyToLivingHealth(LivingHealth(), [&](DungeonEnemyHealth& h) { h.TakeExplosionDamage(damage, dealer); });
}
bool DungeonEnemy::TakeMeleeDamage(float damage, DamageLevel level, IDamageDealer* dealer) {
  return ApplyToLivingHealth(LivingHealth(), [&](DungeonEnemyHealth& h) { h.TakeMeleeDamage(damage, level, dealer); });
}
bool DungeonEnemy::TakeRegionalDamage(float damage, IDamageDealer* dealer) {
  return ApplyToLivingHealth(LivingHealth(), [&](DungeonEnemyHealth& h) { h.TakeRegionalDamage(damage, dealer); });
}

}  // namespace Korvane

// Each class that uses KORVANE_DECLARE_TYPE in the header has its matching definition here,
// outside the namespace and with its full name. A new component needs both.
KORVANE_DEFINE_TYPE(Korvane::DungeonStage)
KORVANE_DEFINE_TYPE(Korvane::DungeonTemplateSpawner)
KORVANE_DEFINE_TYPE(Korvane::DungeonEnemyHealth)
KORVANE_DEFINE_TYPE(Korvane::DungeonEnemy)
