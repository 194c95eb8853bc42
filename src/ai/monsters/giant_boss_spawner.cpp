/*
 * A boss prefab is checked in full when its template is loaded, which lets Spawn get by with null
 * guards. Spawn instantiates the prefab, poses it, announces it on the network and ties the health
 * bar to its death. The roar step then picks the unit up from the spawn step, takes its commander
 * and asks it to roar on each update until that succeeds or can no longer happen.
 */
#include "ai/monsters/giant_boss_spawner.h"

#include "ai/ai_unit_templates.h"
#include "ai/monsters/giant_boss_commander.h"
#include "ai/monsters/giant_boss_controller.h"
#include "ai/monsters/giant_boss_health.h"
#include "ai/monsters/laser_beam_controller.h"
#include "ai/monsters/regional_attack_handler.h"
#include "ai/monsters/spider_boss.h"
#include "content/templates/spawnable_prefab_manager.h"
#include "engine/anim/animator.h"
#include "engine/anim/ik.h"
#include "engine/anim/string_hash.h"
#include "engine/core/game_object.h"
#include "engine/net/network_server.h"
#include "match/arena_region.h"

namespace Korvane {

namespace {

// Returns the first reason found, or an empty string when the prefab passes. The order matters,
// because later checks dereference what earlier ones proved present. Each reason is a sentence
// without its subject: a null prefab with the id GiantBoss ends up as: boss template "GiantBoss"
// is missing.
std::string WhyNotABoss(const engine::GameObject* prefab) {
  if (!prefab) return "is missing";
  auto* motor = prefab->GetComponent<GiantBossMotor>();
  if (!motor) return "has no Korvane.GiantBossMotor";
  if (!prefab->GetComponent<GiantBossHealth>()) return "has no Korvane.GiantBossHealth";
  auto* commander = prefab->GetComponent<GiantBossCommander>();
  if (!commander) return "has no Korvane.GiantBossCommander";
  if (commander->arenaRegions.empty()) return "names no arena regions";
  auto* pose = prefab->GetComponent<GiantBossPoseHandler>();
  // A missing pose handler and a missing solver both become null here, so they are reported as
  // having no aim bones.
  engine::AimIK* ik = pose ? pose->aimIK.Get() : nullptr;
  if (!ik || ik->bones.empty()) return "has no aim bones";
  for (const engine::AimIK::Bone& bone : ik->bones)
    if (!bone.transform) return "has an aim bone without a transform";
  if (!ik->aimTransform) return "has no aim transform";
  // The boss's attacks may only name regions of its arena.
  if (auto* attacks = prefab->GetComponent<RegionalAttackHandler>()) {
    // The attack handler is optional. Without one there are no region names to compare, and the
    // prefab passes.
    std::string wrong = attacks->CheckRegions(commander->arenaRegions);
    if (!wrong.empty()) return wrong;
  }
  return {};
}

}  // namespace

std::string CheckGiantBossTemplate(const std::string& id, const engine::GameObject* prefab) {
  const std::string why = WhyNotABoss(prefab);
  return why.empty() ? why : "boss template \"" + id + "\" " + why;
}

bool LoadGiantBossTemplate(const std::string& id, std::string_view documentText, const std::string& source) {
  // The lambda borrows id by reference, so it is valid only during this call.
  return LoadUnitTemplate("boss template", id, documentText, source,
                          [&id](const engine::GameObject* prefab) { return CheckGiantBossTemplate(id, prefab); });
}

Unit* GiantBossSpawner::Spawn(CheckPoint*, engine::Vector3 position, engine::Quaternion rotation, engine::Transform*,
                              const std::string&) {
  engine::GameObject* prefab = SpawnablePrefabManager::GetSpawnablePrefab(prefabId);
  if (!prefab) return nullptr;
  engine::GameObject* go = engine::Object::Instantiate(prefab, position, rotation);
  auto* commander = go->GetComponent<GiantBossCommander>();
  // The commander's own controller is preferred. The component lookup below covers a commander
  // that has no controller yet or one of another type.
  auto* boss = commander ? dynamic_cast<GiantBossMotor*>(commander->controller()) : nullptr;
  if (!boss) boss = go->GetComponent<GiantBossMotor>();
  if (engine::Animator* a = boss ? boss->animator() : nullptr; a && !spawnAnimatorState.empty()) {
    const std::int32_t hash = engine::StringHash(spawnAnimatorState);
    // A state name the animator does not know is skipped, and the boss keeps its default
    // animation.
    if (a->HasState(0, hash)) {
      a->Play(hash, 0, 0);
      // A zero-time update applies the state just started without advancing it, so the pose is set
      // before the object is spawned on the network.
      a->Update(0);
    }
  }
  if (engine::NetworkServer::active()) engine::NetworkServer::Spawn(go);
  if (EnemyHealthBar* bar = healthBar.Get(); bar && boss && boss->health()) {
    bar->Show(boss->health());
    // The handler holds a Ref instead of the raw pointer because the bar may be gone by the time
    // the boss dies.
    engine::Ref<EnemyHealthBar> ref(bar);
    boss->onDie.Subscribe([ref](IDamageDealer*) {
      if (EnemyHealthBar* b = ref.Get()) b->Hide();
    });
  }
  return boss;
}

bool GiantBossSpawner::TakeHealthBar(engine::GameObject& bar) {
  // A bar object without the component still replaces the earlier reference with null, and the
  // call returns false.
  healthBar = engine::Ref<EnemyHealthBar>(bar.GetComponent<EnemyHealthBar>());
  return healthBar.Get() != nullptr;
}

// The flags are cleared before TakeCommander, which would otherwise return early and keep the boss
// of a previous run.
void GiantBossRoarSubProcess::OnStartProcess(CheckPoint* checkPoint, CheckPointProcess* process) {
  SubCheckPointProcess::OnStartProcess(checkPoint, process);
  commanderTaken_ = false;
  commander_ = nullptr;
  TakeCommander();
  isDone_ = false;
}

GiantBossCommander* GiantBossRoarSubProcess::commander() const { return commander_.Get(); }

// Without a spawn step the decision falls at once with a null commander, and the first update then
// ends the step.
void GiantBossRoarSubProcess::TakeCommander() {
  // A spawn still to come is waited for; one that came (with or without a unit) decides.
  if (commanderTaken_ || (unitSpawnProcess && !unitSpawnProcess->isUnitSpawned())) return;
  Unit* unit = unitSpawnProcess ? unitSpawnProcess->spawnedUnit() : nullptr;
  commander_ = engine::Ref<GiantBossCommander>(unit ? unit->GetComponent<GiantBossCommander>() : nullptr);
  commanderTaken_ = true;
}

void GiantBossRoarSubProcess::OnUpdateProcess() {
  if (isDone_) return;
  TakeCommander();
  if (!commanderTaken_) return;
  GiantBossCommander* c = commander_.Get();
  // Roar() stands last because it acts: the tests before it rule out a null commander, a missing
  // controller and a dead boss. When it returns false, the step stays open and tries again at the
  // next update.
  if ((unitSpawnProcess && unitSpawnProcess->isUnitSpawned() && unitSpawnProcess->isSpawnedUnitDead()) || !c ||
      !c->controller() || c->controller()->IsDead() || c->Roar())
    isDone_ = true;
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::GiantBossSpawner)
KORVANE_DEFINE_TYPE(Korvane::GiantBossRoarSubProcess)
