/*
 * Carries out a monster's special moves, such as dropping a damage area, teleporting, throwing a
 * grenade or spawning a unit, when its animation reaches a set time. SpecialAttackSMB hashes its
 * identifier and calls the matching method, which finds its definition in dictionaries keyed by
 * the same hash, so Awake must have built them first. A move whose definition or needed component
 * is missing does nothing. Teleports and grenades need authority over the dealer, and spawned
 * units need an active server. AutoDirectSMB separately opens and closes a window of automatic
 * targeting, also by normalised time.
 */
#include "ai/monsters/special_attack.h"

#include <cmath>

#include "ai/ai_target_detector.h"
#include "ai/ai_unit.h"
#include "ai/monsters/damage_area.h"
#include "combat/grenade_manager.h"
#include "content/items/weapons.h"
#include "content/templates/spawnable_prefab_manager.h"
#include "engine/anim/string_hash.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/math/quaternion.h"
#include "engine/nav/nav_mesh.h"
#include "engine/net/network_identity.h"
#include "engine/net/network_server.h"
#include "engine/physics/physics.h"
#include "foundation/math_helper.h"
#include "match/check_point.h"
#include "match/check_point_manager.h"
#include "match/check_point_process.h"

namespace Korvane {

using engine::Quaternion;
using engine::Vector3;

namespace {

// Drops the height so that headings come from the ground plane only. The result can be zero, which
// is why callers test its length before LookRotation.
Vector3 AttackFlat(Vector3 v) { return {v.x, 0, v.z}; }

// Stores copies under the identifier's hash, so later edits to a list have no effect until
// BuildDictionaries runs again. Of two entries with the same hash, the later one wins.
template <class D>
void IndexDefinitions(const std::vector<D>& list, std::unordered_map<int, D>& out) {
  out.clear();
  for (const D& d : list) out[engine::StringHash(d.identifier)] = d;
}

// The pointer leads into the dictionary and holds until that dictionary is next rebuilt.
template <class D>
const D* FindDefinition(const std::unordered_map<int, D>& dictionary, int identifier) {
  auto it = dictionary.find(identifier);
  return it == dictionary.end() ? nullptr : &it->second;
}

// A Unit answers for itself, and other dealers are judged by their network identity. A dealer that
// is neither a Unit nor has an identity has no authority.
bool DealerHasAuthority(IDamageDealer* dealer) {
  if (!dealer) return false;
  if (auto* unit = dynamic_cast<Unit*>(dealer)) return unit->hasAuthority();
  engine::NetworkIdentity* identity = dealer->networkIdentity();
  return identity && identity->hasAuthority();
}

}  // namespace

// ---- the handler

void SpecialAttackHandler::Awake() {
  targetDetector_ = engine::Ref<AITargetDetector>(GetComponent<AITargetDetector>());
  damageDealer_ = GetComponent<IDamageDealer>();
  teleportable_ = engine::Ref<AIUnitMotor>(GetComponent<AIUnitMotor>());
  BuildDictionaries();
}

void SpecialAttackHandler::BuildDictionaries() {
  IndexDefinitions(dotDropDefinitions, dotDrops_);
  IndexDefinitions(teleportDefinitions, teleports_);
  IndexDefinitions(throwGrenadeDefinitions, throws_);
  IndexDefinitions(spawnUnitDefinitions, spawns_);
}

IUnitTarget* SpecialAttackHandler::currentTarget() const {
  AITargetDetector* detector = targetDetector_.Get();
  return detector ? detector->currentTarget() : nullptr;
}

// Casts a ray down from a point beside the dealer and places the area where it meets the drop
// layer. If the ray finds nothing within dropTestDistance, no area is made.
void SpecialAttackHandler::DropDOT(int identifier) {
  IDamageDealer* dealer = damageDealer_.Get();
  const DotDropDefinition* definition = FindDefinition(dotDrops_, identifier);
  if (!dealer || !definition) return;
  engine::GameObject* prefab = SpawnablePrefabManager::GetSpawnablePrefab(definition->dotPrefab);
  const DamageDealerDOT* area = prefab ? prefab->GetComponent<DamageDealerDOT>() : nullptr;
  // Areas that live on the network exist only through the server.
  if (!area || (area->networkSpawn && !engine::NetworkServer::active())) return;
  engine::Transform* t = dealer->GetTransform();
  // Only the dealer's heading is used, so a leaning body neither swings the test point up or down
  // nor tilts the area.
  const Vector3 forward = AttackFlat(t->forward());
  const Quaternion r = forward.sqrMagnitude() > 0 ? Quaternion::LookRotation(forward) : Quaternion::identity;
  engine::RaycastHit hit;
  if (!engine::Physics::Raycast(t->position() + r * definition->dropTestOffsetOffset, Vector3::down, hit,
                                definition->dropTestDistance, definition->dropLayer,
                                engine::TriggerMode::Ignore))
    return;
  engine::GameObject* go = engine::Object::Instantiate(prefab, hit.point, r);
  go->GetComponent<DamageDealerDOT>()->Setup(dealer, definition->dotDamage, definition->dotDamageInterval,
                                             definition->dotLifeTime);
}

// Picks a spot around the target on the side the unit stands on. `at` is set only when the result
// is true, but `offset` is written before the mesh tests and so may hold a value after a failure.
bool SpecialAttackHandler::ArrivalPoint(const TeleportDefinition& definition, Vector3& at, Vector3& offset) const {
  IUnitTarget* target = currentTarget();
  if (!target) return false;
  const Vector3 p = target->GetPosition();
  const float distance = definition.distanceOffset.GetRandom();
  const float angle = engine::Random::Range(-definition.angleSpread, definition.angleSpread);
  // The direction runs from the target back to the unit. With the unit 10 m south of the target, a
  // distance of 3 and an angle of 0, the offset is 3 m south, so the unit lands in front of the
  // target on its own side.
  offset = Quaternion::Euler(0, angle, 0) * AttackFlat(transform()->position() - p).normalized() * distance;
  engine::NavMeshHit onTarget, arrival, blocked;
  // Both ends are first moved onto the navigation mesh, the target within 2 m and the arrival
  // within 4 m, because the mesh ray below needs points on the mesh.
  if (!engine::NavMesh::SamplePosition(p, onTarget, 2, definition.areaMask)) return false;
  if (!engine::NavMesh::SamplePosition(p + offset, arrival, 4, definition.areaMask)) return false;
  // The mesh ray returns true when an edge blocks the way. The unit then arrives at that edge, so
  // it does not end up beyond a wall from its target.
  at = engine::NavMesh::Raycast(onTarget.position, arrival.position, blocked, definition.areaMask) ? blocked.position
                                                                                                  : arrival.position;
  return true;
}

void SpecialAttackHandler::TeleportToTarget(int identifier) {
  IDamageDealer* dealer = damageDealer_.Get();
  const TeleportDefinition* definition = FindDefinition(teleports_, identifier);
  AIUnitMotor* motor = teleportable_.Get();
  if (!DealerHasAuthority(dealer) || !definition || !motor) return;
  Vector3 at, offset;
  if (!ArrivalPoint(*definition, at, offset)) return;
  // The offset leads away from the target, so its reverse faces it. With a zero offset there is no
  // direction to face and the unit keeps its rotation.
  const Vector3 facing = AttackFlat(-offset);
  motor->TeleportTo(at, facing.sqrMagnitude() > 0 ? Quaternion::LookRotation(facing) : transform()->rotation());
}

void SpecialAttackHandler::ThrowGrenade(int identifier) {
  IDamageDealer* dealer = damageDealer_.Get();
  const ThrowGrenadeDefinition* definition = FindDefinition(throws_, identifier);
  if (!DealerHasAuthority(dealer) || !definition || !definition->grenadeItem) return;
  GrenadeManager* grenades = GrenadeManager::instance();
  if (!grenades) return;
  const GrenadeItem& item = *definition->grenadeItem;
  const Vector3 position = transform()->position();
  IUnitTarget* target = currentTarget();
  // Without a target the aim is a point given in the monster's own frame, so the throw still
  // follows its facing.
  const Vector3 aim = target ? target->GetPosition() : position + transform()->rotation() * definition->throwPositionWithoutTarget;
  const Vector3 towards = AttackFlat(aim - position);
  const Quaternion f = towards.sqrMagnitude() > 0 ? Quaternion::LookRotation(towards) : transform()->rotation();
  // The hand offset is turned by the heading to the aim, not by the body's rotation, so the
  // grenade starts on the correct side even if the monster has not finished turning.
  const Vector3 origin = position + f * definition->throwGrenadeOriginOffset;
  float angle = 0;
  Vector3 direction;
  // World gravity points down, so its y is negated to give the solver a positive strength. The
  // angle found is negated in turn, because a negative pitch looks up.
  if (MathHelper::GetThrowingAngle(origin, aim, item.throwVelocity, -engine::Physics::gravity().y, angle)) {
    direction = f * Quaternion::Euler(-angle, 0, 0) * Vector3::forward;
  } else {
    // Out of reach: thrown at a point 15 m toward the aim, as far as the speed carries it.
    direction = (position + (aim - position).normalized() * 15 - origin).normalized();
  }
  // Applied after the solution as a turn about the vertical axis, so it swings the throw sideways
  // and leaves its elevation as solved.
  direction = Quaternion::Euler(0, definition->angleOffset, 0) * direction;
  if (!DealerHasAuthority(dealer)) return;
  grenades->RequestThrowGrenade(dealer, &item, origin, Quaternion::LookRotation(direction),
                                direction.normalized() * item.throwVelocity,
                                engine::Random::insideUnitSphere() * item.throwTorque);
}

void SpecialAttackHandler::SpawnUnit(int identifier) {
  IDamageDealer* dealer = damageDealer_.Get();
  const SpawnUnitDefinition* definition = FindDefinition(spawns_, identifier);
  if (!engine::NetworkServer::active() || !dealer || !definition) return;
  engine::GameObject* prefab = SpawnablePrefabManager::GetSpawnablePrefab(definition->prefabId);
  if (!prefab) return;
  engine::Transform* d = dealer->GetTransform();
  // The position offset is in the dealer's frame, so a spawn point set in front stays in front as
  // the dealer turns.
  const Vector3 source = d->position() + d->rotation() * definition->spawnPositionOffset;
  const Quaternion rotation = d->rotation() * Quaternion::Euler(0, definition->spawnRotationOffset, 0);
  engine::NavMeshHit snapped, blocked;
  // The point is moved onto the mesh within 5 m, or the spawn is dropped. The mesh ray that
  // follows starts at the dealer and stops at the first edge, which keeps the new unit from
  // appearing behind a wall.
  if (!engine::NavMesh::SamplePosition(source, snapped, 5, engine::NavMesh::AllAreas)) return;
  const Vector3 at = engine::NavMesh::Raycast(d->position(), snapped.position, blocked, engine::NavMesh::AllAreas)
                         ? blocked.position
                         : snapped.position;
  engine::GameObject* go = engine::Object::Instantiate(prefab, at, rotation);
  Unit* unit = go->GetComponent<Unit>();
  if (engine::Animator* animator = go->GetComponentInChildren<engine::Animator>();
      unit && animator && !definition->spawnAnimation.empty()) {
    // The opening animation is put in place before the network spawn below. HasState guards
    // against a name the animator lacks, and the zero-length update applies the state without
    // advancing time.
    const std::int32_t hash = engine::StringHash(definition->spawnAnimation);
    if (animator->HasState(0, hash)) {
      animator->Play(hash, 0, 0);
      animator->Update(0);
    }
  }
  engine::NetworkServer::Spawn(go);
  CheckPointManager* manager = CheckPointManager::instance();
  CheckPoint* checkPoint = manager ? manager->currentCheckPoint() : nullptr;
  // Only a checkpoint that has started has its process taken. Otherwise the unit is still spawned
  // but is not counted.
  CheckPointProcess* process = checkPoint && checkPoint->status() == CheckPointStatus::Started
                                   ? checkPoint->currentProcess()
                                   : nullptr;
  if (!unit || !process) return;
  process->RegisterCustomSpawnUnit(*unit);
  // Unregistered from the process that counted it, even once the checkpoint has moved on.
  const engine::Ref<CheckPointProcess> owner(process);
  // The callback can run long after this method, so it captures references and tests both when the
  // death comes, instead of holding raw pointers to objects that may be gone.
  const engine::Ref<Unit> spawned(unit);
  unit->onDie.Subscribe([owner, spawned](IDamageDealer*) {
    engine::Debug::Log("SpawnedUnit Dead");
    if (CheckPointProcess* p = owner.Get(); p && spawned.Get()) p->UnregisterCustomSpawnUnit(*spawned.Get());
  });
}

// ---- the state behaviours

void SpecialAttackSMB::Update(float t) {
  ISpecialAttackBehaviour* unit = behaviour_.Get();
  // Fires when the trigger lies after the last time and at or before t: from 0.48 to 0.52 a
  // trigger at 0.5 fires once, as the next call starts from 0.52.
  if (unit && t >= triggerTime && triggerTime > lastNormalizedTime_) {
    const int id = engine::StringHash(identifier);
    switch (type) {
      case SpecialAttackType::SpawnDOT: unit->DropDOT(id); break;
      case SpecialAttackType::TeleportToTarget: unit->TeleportToTarget(id); break;
      case SpecialAttackType::ThrowGrenade: unit->ThrowGrenade(id); break;
      case SpecialAttackType::Dead: unit->Dead(); break;
      case SpecialAttackType::SpawnUnit: unit->SpawnUnit(id); break;
    }
  }
  // Updated even when there is no behaviour, so a trigger passed in the meantime is not made up
  // for later.
  lastNormalizedTime_ = t;
}

void AutoDirectSMB::Enter() {
  if (IAutoDirectBehaviour* unit = behaviour_.Get(); unit && selectTargetOnStart)
    unit->SelectAutoDirectTarget(detectionRadius, autoDirectAngleLimit);
  // Below any time from 0 up, so a window starting at 0 opens on the first Update.
  lastNormalizedTime_ = -1;
}

void AutoDirectSMB::Update(float t, bool hasAuthority) {
  // Returns before the last time is stored. A peer that gains authority midway therefore still
  // sees the start as uncrossed and opens the window then.
  if (!hasAuthority) return;
  if (IAutoDirectBehaviour* unit = behaviour_.Get()) {
    // Start is tested before end, so a single long step that crosses both leaves targeting
    // stopped.
    if (t >= autoDirect.start && autoDirect.start > lastNormalizedTime_) unit->StartAutoTargeting();
    if (t >= autoDirect.end && autoDirect.end > lastNormalizedTime_) unit->StopAutoTargeting();
  }
  lastNormalizedTime_ = t;
}

// Closes the window when the state is left before autoDirect.end. After a full window this is a
// second stop, so StopAutoTargeting has to tolerate being repeated.
void AutoDirectSMB::Exit(bool hasAuthority) {
  if (!hasAuthority) return;
  if (IAutoDirectBehaviour* unit = behaviour_.Get()) unit->StopAutoTargeting();
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::SpecialAttackHandler)
KORVANE_DEFINE_TYPE(Korvane::SpecialAttackSMB)
KORVANE_DEFINE_TYPE(Korvane::AutoDirectSMB)
