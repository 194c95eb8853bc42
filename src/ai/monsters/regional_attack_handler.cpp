/*
 * Turns a named attack into damage or projectiles over arena regions, and times the blow from an
 * animation state. Awake indexes the two attack lists by identifier, and later lookups go through
 * those indexes, so the lists must keep their order and size afterwards. RegionalAttackSMB
 * compares the state's time between steps and, on crossing its trigger, calls Impact or Spray on
 * the handler found beside the animator, then shakes the camera. Impact passes receivers and a
 * one-byte index to the damage dealing handler, while Spray draws landings and launches one
 * projectile for each.
 */
#include "ai/monsters/regional_attack_handler.h"

#include <algorithm>
#include <cmath>

#include "ai/ai_unit.h"
#include "character/player/player_camera_controller.h"
#include "character/player/unit.h"
#include "combat/projectiles.h"
#include "content/templates/spawnable_prefab_manager.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/transform.h"
#include "engine/math/mathf.h"
#include "engine/math/quaternion.h"
#include "engine/net/network_identity.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "foundation/math_helper.h"
#include "match/arena_region.h"

namespace Korvane {
namespace {

// Null both when there is no region manager and when the arena has no region of that name, so
// callers need a single test.
ArenaRegion* FindRegion(const std::string& id) {
  ArenaRegionManager* manager = ArenaRegionManager::instance();
  return manager ? manager->GetArenaRegion(id) : nullptr;
}

// A receiver without a network identity counts as owned here, since no other peer could claim it.
bool OwnedHere(IDamageReceiver* receiver) {
  engine::NetworkIdentity* identity = receiver->networkIdentity();
  return !identity || identity->hasAuthority();
}

}  // namespace

// ---- handler

void RegionalAttackHandler::Awake() {
  // The damage dealing handler is looked up on the same object. Without it DealerHasAuthority is
  // false and damageDealer is null, so Impact and Spray both do nothing.
  dealing_ = engine::Ref<AIDamageDealingHandler>(GetComponent<AIDamageDealingHandler>());
  regionalAttackIndexDictionary_.clear();
  // The bound keeps the cast to one byte from wrapping: the last index stored is 254. Impacts
  // beyond that are left out of the dictionary, and CheckRegions reports such a list. Of two
  // entries with the same identifier, the later one wins.
  for (std::size_t i = 0; i < regionalAttackInfos.size() && i < kMaxImpacts; ++i)
    regionalAttackIndexDictionary_[regionalAttackInfos[i].identifier] = static_cast<std::uint8_t>(i);
  regionalSprayAttackDictionary_.clear();
  for (std::size_t i = 0; i < regionalSprayAttackInfos.size(); ++i)
    regionalSprayAttackDictionary_[regionalSprayAttackInfos[i].identifier] = i;
}

// Stops at the first problem, in the order count, impacts, sprays, and returns text that reads on
// from the name of whatever is being checked. It works on the lists themselves and not on the
// dictionaries, so it does not depend on Awake having run.
std::string RegionalAttackHandler::CheckRegions(const std::vector<std::string>& regions) const {
  if (regionalAttackInfos.size() > kMaxImpacts)
    return "has " + std::to_string(regionalAttackInfos.size()) + " impacts (at most 255)";
  auto known = [&](const std::string& id) { return std::find(regions.begin(), regions.end(), id) != regions.end(); };
  for (const RegionalAttackInfo& info : regionalAttackInfos)
    for (const std::string& id : info.arenaRegions)
      if (!known(id)) return "impact \"" + info.identifier + "\" names the region \"" + id + "\" that the arena lacks";
  for (const RegionalSprayAttackInfo& info : regionalSprayAttackInfos)
    for (const std::string& id : info.arenaRegions)
      if (!known(id)) return "spray \"" + info.identifier + "\" names the region \"" + id + "\" that the arena lacks";
  return {};
}

IDamageDealer* RegionalAttackHandler::damageDealer() const {
  AIDamageDealingHandler* d = dealing_.Get();
  return d ? d->GetDamageDealer() : nullptr;
}

// False as well when the damage dealing handler is absent, so a true result also tells the caller
// that dealing_ resolves.
bool RegionalAttackHandler::DealerHasAuthority() const {
  AIDamageDealingHandler* d = dealing_.Get();
  return d && d->hasAuthority();
}

// Sets `index` to -1 and returns null for an unknown identifier. The pointer leads into
// regionalAttackInfos and lasts only while that vector is not resized.
const RegionalAttackInfo* RegionalAttackHandler::GetRegionalAttackInfo(const std::string& identifier, int& index) const {
  index = GetRegionalAttackInfoIndex(identifier);
  return index < 0 ? nullptr : &regionalAttackInfos[static_cast<std::size_t>(index)];
}

int RegionalAttackHandler::GetRegionalAttackInfoIndex(const std::string& identifier) const {
  auto it = regionalAttackIndexDictionary_.find(identifier);
  return it == regionalAttackIndexDictionary_.end() ? -1 : it->second;
}

// Checks the range against the list itself, because an index can come from elsewhere than the
// dictionary, as in GetRegionalAttackDamageMultiplier.
const RegionalAttackInfo* RegionalAttackHandler::GetRegionalAttackInfo(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= regionalAttackInfos.size()) return nullptr;
  return &regionalAttackInfos[static_cast<std::size_t>(index)];
}

const RegionalSprayAttackInfo* RegionalAttackHandler::GetRegionalSprayAttackInfo(const std::string& identifier) const {
  auto it = regionalSprayAttackDictionary_.find(identifier);
  return it == regionalSprayAttackDictionary_.end() ? nullptr : &regionalSprayAttackInfos[it->second];
}

// The other end of the index that Impact hands out: it turns the byte back into the multiplier. An
// index outside the list gives no value rather than a multiplier of 1, so the caller can tell it
// apart from an ordinary impact.
std::optional<float> RegionalAttackHandler::GetRegionalAttackDamageMultiplier(std::uint8_t index) const {
  const RegionalAttackInfo* info = GetRegionalAttackInfo(index);
  if (!info) return std::nullopt;
  return info->damageMultiplier;
}

// True as soon as one of the impact's regions exists in the current arena. An unknown identifier
// or an empty region list gives false.
bool RegionalAttackHandler::IsAnyRegionRegisteredForAttack(const std::string& regionalAttackIdentifier) const {
  int index = -1;
  const RegionalAttackInfo* info = GetRegionalAttackInfo(regionalAttackIdentifier, index);
  if (!info) return false;
  return std::any_of(info->arenaRegions.begin(), info->arenaRegions.end(),
                     [](const std::string& id) { return FindRegion(id) != nullptr; });
}

std::vector<IDamageReceiver*> RegionalAttackHandler::ImpactReceivers(const std::string& regionalAttackIdentifier) const {
  std::vector<IDamageReceiver*> receivers;
  // With damageReceiverAuthoritative set, each peer goes on and deals only to the units it owns,
  // so the dealer's authority is not needed. With it cleared, only the peer with authority over
  // the dealer gets past this line, and it deals to all the units found.
  if (!DealerHasAuthority() && !damageReceiverAuthoritative) return receivers;
  int index = -1;
  const RegionalAttackInfo* info = GetRegionalAttackInfo(regionalAttackIdentifier, index);
  if (!info) return receivers;
  // Units are gathered before filtering so that overlapping regions cannot count twice: with
  // regions A {u1, u2} and B {u2, u3} the list becomes u1, u2, u3. References that no longer
  // resolve are dropped here.
  std::vector<Unit*> units;
  for (const std::string& id : info->arenaRegions)
    if (ArenaRegion* region = FindRegion(id))
      for (const engine::Ref<Unit>& ref : region->units())
        if (Unit* u = ref.Get(); u && std::find(units.begin(), units.end(), u) == units.end()) units.push_back(u);
  for (Unit* unit : units) {
    auto* receiver = dynamic_cast<IDamageReceiver*>(unit);
    if (!receiver) continue;
    if (damageReceiverAuthoritative && !OwnedHere(receiver)) continue;
    const std::int8_t team = receiver->GetTeamID();
    if (team == kAITeamID && team != 0 && !info->neglectDamageReceiverTeamID) continue;
    receivers.push_back(receiver);
  }
  return receivers;
}

// The index is resolved once and sent in place of the name. It fits a byte because Awake stores no
// index above 254, and the -1 of an unknown identifier is turned away before the cast.
void RegionalAttackHandler::Impact(const std::string& regionalAttackIdentifier) {
  AIDamageDealingHandler* dealing = dealing_.Get();
  const int index = GetRegionalAttackInfoIndex(regionalAttackIdentifier);
  if (!dealing || index < 0) return;
  for (IDamageReceiver* receiver : ImpactReceivers(regionalAttackIdentifier))
    dealing->RegionalAttack(receiver, static_cast<std::uint8_t>(index));
}

// Draws a region for each projectile, picks an aim point level with the top of its box, drops a
// ray to the floor and solves the throw to the point hit. The result can be shorter than
// numberOfSprays, because a draw whose region or box is missing, or whose unit is gone, is skipped
// and not drawn again.
std::vector<SprayLanding> RegionalAttackHandler::SprayLandings(const RegionalSprayAttackInfo& info) const {
  std::vector<SprayLanding> landings;
  if (info.arenaRegions.empty()) return landings;
  // Spray works out its start with the same expression. The two must stay alike, or the solved
  // speed and angle would belong to a different launch point.
  const engine::Vector3 start = info.throwingStartPoint ? info.throwingStartPoint->position() : transform()->position();
  // The solver takes gravity as a positive strength, while the field is a signed upward
  // acceleration: the default -10 becomes 10 here.
  const float gravity = -info.throwingGravity;
  for (int n = 0; n < info.numberOfSprays; ++n) {
    const std::string& id = info.arenaRegions[static_cast<std::size_t>(
        engine::Random::Range(0, static_cast<int>(info.arenaRegions.size())))];
    ArenaRegion* region = FindRegion(id);
    engine::BoxCollider* box = region ? region->gameObject()->GetComponentInChildren<engine::BoxCollider>(true) : nullptr;
    if (!box) continue;
    engine::Transform* t = box->transform();
    const engine::Vector3 s = box->size, c = box->center, k = t->lossyScale(), p = t->position();
    SprayLanding landing;
    landing.region = id;
    engine::Vector3 aim;
    const auto& units = region->units();
    if (units.empty()) {
      // The draw spans the full size either way and the scale is halved below, which together
      // cover the box: with size 4 and scale 1, u lies in -4 to 4 and the offset in -2 to 2.
      const float u = engine::Random::Range(-s.x, s.x), w = engine::Random::Range(-s.z, s.z);
      const engine::Vector3 local = c + engine::Vector3::Scale(k * 0.5f, {u, s.y, w});
      aim = p + t->rotation() * local;
    } else {
      Unit* unit = units[static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(units.size())))].Get();
      if (!unit) continue;
      landing.unit = unit;
      const engine::Vector3 at = unit->GetPosition();
      // Only the unit's x and z are used. The height comes from the region's box, so a jumping
      // unit is still aimed at through the floor beneath it.
      aim = engine::Vector3(at.x, 0, at.z) + engine::Vector3::up * (s.y * k.y * 0.5f + c.y + p.y);
    }
    // Both defaults are set first, so they stand when the ray finds no floor or the solver finds
    // no solution.
    landing.speed = info.throwingVelocity;
    landing.angle = info.defaultThrowingAngle;
    engine::RaycastHit hit;
    // The ray is twice the box's scaled height: from the top of a box 3 high it reaches 6 down, so
    // a floor somewhat below the box is still found. Triggers are ignored, so trigger volumes do
    // not stop it.
    if (engine::Physics::Raycast(aim, engine::Vector3::down, hit, s.y * k.y * 2, info.floorLayer,
                                 engine::TriggerMode::Ignore)) {
      landing.point = hit.point;
      float solved = 0;
      // One of the two quantities is held and the other solved: a fixed angle gets a new speed,
      // otherwise the speed stays and the angle changes.
      if (info.fixThrowingAngle) {
        if (MathHelper::GetThrowingVelocity(start, landing.point, info.defaultThrowingAngle, gravity, solved))
          landing.speed = solved;
      } else if (MathHelper::GetThrowingAngle(start, landing.point, info.throwingVelocity, gravity, solved)) {
        landing.angle = solved;
      }
    } else {
      landing.point = aim;
    }
    landings.push_back(landing);
  }
  return landings;
}

// Only the peer with authority over the dealer throws. That test also covers the unchecked use of
// `dealing` below, since it fails when the handler is missing.
void RegionalAttackHandler::Spray(const std::string& identifier) {
  if (!DealerHasAuthority()) return;
  const RegionalSprayAttackInfo* info = GetRegionalSprayAttackInfo(identifier);
  if (!info) return;
  AIDamageDealingHandler* dealing = dealing_.Get();
  engine::GameObject* prefab = SpawnablePrefabManager::GetSpawnablePrefab(info->projectile);
  const engine::Vector3 start = info->throwingStartPoint ? info->throwingStartPoint->position() : transform()->position();
  for (const SprayLanding& landing : SprayLandings(*info)) {
    // The heading is taken on the ground plane, because the landing's angle supplies all the
    // elevation. A landing straight above or below the start has no heading, so the handler's own
    // rotation is used.
    engine::Vector3 flat = landing.point - start;
    flat.y = 0;
    const engine::Quaternion look = flat.sqrMagnitude() > 0 ? engine::Quaternion::LookRotation(flat) : transform()->rotation();
    // The angle is negated because a negative turn about the right axis tilts forward upwards.
    const engine::Vector3 forward = look * engine::Quaternion::AngleAxis(-landing.angle, engine::Vector3::right) * engine::Vector3::forward;
    if (!prefab) continue;
    engine::GameObject* go = engine::Object::Instantiate(prefab, start, engine::Quaternion::LookRotation(forward));
    if (auto* projectile = go->GetComponent<DamageDealerProjectile>())
      projectile->Setup(damageDealer(), info->damage * dealing->damageFactor(), forward * landing.speed,
                        engine::Vector3::up * info->throwingGravity);
  }
}

// ---- camera shake

std::optional<float> ArenaCameraShake::MagnitudeAt(float d) const {
  // Written as a negated test so that a NaN distance also yields no shake. With the defaults, 20 m
  // lies halfway between 10 and 30, which gives 0.5.
  if (!(d < shakeMagnitudeDropOffEnd)) return std::nullopt;
  return engine::Mathf::Lerp(1, minShakeMagnitude,
                             engine::Mathf::InverseLerp(shakeMagnitudeDropOffStart, shakeMagnitudeDropOffEnd, d));
}

void ArenaCameraShake::Shake() const {
  PlayerCameraController* camera = PlayerCameraController::instance();
  if (!shakeCamera || !ArenaRegionManager::instance() || !camera) return;
  // Each region in range shakes the camera with its own magnitude, so a blow naming two nearby
  // regions makes two calls.
  for (const std::string& id : shakeArenaRegions) {
    ArenaRegion* region = FindRegion(id);
    if (!region) continue;
    if (auto m = MagnitudeAt(engine::Vector3::Distance(region->transform()->position(), camera->transform()->position())))
      camera->ShakeCamera(*m, shakeOptions);
  }
}

// ---- state behaviour

engine::StateSnapshot BossStateInfo(const engine::Animator& animator, const engine::StateSnapshot& stateInfo, int layer) {
  // The next state is tried first because a state that transitions to itself matches on both
  // sides, and the instance being entered is the next one. If neither side matches, the snapshot
  // passed in is used.
  if (animator.IsInTransition(layer)) {
    const engine::StateSnapshot next = animator.GetNextStateSnapshot(layer);
    if (next.fullPathHash == stateInfo.fullPathHash) return next;
  }
  const engine::StateSnapshot current = animator.GetCurrentStateSnapshot(layer);
  if (current.fullPathHash == stateInfo.fullPathHash) return current;
  return stateInfo;
}

// In a transition the current state is the one being left, so an equal path hash means the state
// re-enters itself and the last time is kept. On any other entry, -infinity lies below every
// finite trigger, so even a trigger at 0 is crossed by the first step.
float BossStateEntryTime(const engine::Animator& animator, const engine::StateSnapshot& stateInfo, int layer,
                         float lastNormalizedTime) {
  const bool fromItself = animator.IsInTransition(layer) &&
                          animator.GetCurrentStateSnapshot(layer).fullPathHash == stateInfo.fullPathHash;
  return fromItself ? lastNormalizedTime : -std::numeric_limits<float>::infinity();
}

void RegionalAttackSMB::DeclareFields(engine::Fields<RegionalAttackSMB>& f) {
  f.Field("action", &RegionalAttackSMB::action)
      .Field("regionAttackIdentifier", &RegionalAttackSMB::regionAttackIdentifier)
      .Field("triggerNormalizedTime", &RegionalAttackSMB::triggerNormalizedTime);
}

void RegionalAttackSMB::OnStateEnter(engine::Animator& animator, const engine::StateSnapshot& stateInfo, int layer) {
  lastNormalizedTime = BossStateEntryTime(animator, stateInfo, layer, lastNormalizedTime);
  Step(animator, stateInfo, layer);
}

void RegionalAttackSMB::OnStateUpdate(engine::Animator& animator, const engine::StateSnapshot& stateInfo, int layer) {
  Step(animator, stateInfo, layer);
}

// Steps once more so that a trigger passed since the last update still strikes: last time 0.93,
// trigger 0.95 and exit at 0.97 fires here.
void RegionalAttackSMB::OnStateExit(engine::Animator& animator, const engine::StateSnapshot& stateInfo, int layer) {
  Step(animator, stateInfo, layer);
}

void RegionalAttackSMB::Step(engine::Animator& animator, const engine::StateSnapshot& stateInfo, int layer) {
  // The search happens once, even when it finds nothing, so an animator without a handler does not
  // repeat it on each step.
  if (!searched_) {
    handler_ = engine::Ref<RegionalAttackHandler>(animator.GetComponent<RegionalAttackHandler>());
    searched_ = true;
  }
  RegionalAttackHandler* handler = handler_.Get();
  if (!handler) return;
  const float t = BossStateInfo(animator, stateInfo, layer).normalizedTime;
  // Half-open test: the trigger must lie after the last time and at or before this one. Going from
  // 0.48 to 0.52 fires a trigger at 0.5, and the next step starts from 0.52 and does not.
  if (lastNormalizedTime < triggerNormalizedTime && triggerNormalizedTime <= t) {
    if (action == AttackType::Impact) handler->Impact(regionAttackIdentifier);
    else if (action == AttackType::Spray) handler->Spray(regionAttackIdentifier);
    // Runs whatever the action and without an authority test, so peers on which Impact or Spray
    // does nothing still shake their own camera.
    shake.Shake();
  }
  lastNormalizedTime = t;
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::RegionalAttackHandler)
KORVANE_DEFINE_TYPE(Korvane::RegionalAttackSMB)
