/*
 * Runs a unit's life on the server: damage is recorded per dealer, SyncDie picks the assist from
 * that history, and a respawn request passes permission and payment before RespawnStep. Death and
 * respawn are applied on the server first and then sent as remote calls, whose handlers return
 * where isServer() holds, so a host does not apply them twice. The setters gather changes in
 * dirty_ for the next delta. OnDestroy leaves tombstones that let FindDamageCommandObject tell a
 * late command from a bad one.
 */
#include "combat/health.h"

#include <algorithm>
#include <deque>
#include <limits>
#include <string>
#include <utility>

#include "combat/match_hook.h"
#include "content/items/weapons.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/core/world_local.h"
#include "engine/net/network_client.h"
#include "engine/net/network_server.h"

namespace Korvane {
namespace {

engine::WorldLocal<std::vector<Health*>> registry;

// Identifiers of units destroyed on the server, with the time they went. Entries are appended as
// units go, so both the age limit and the size limit can drop from the front.
struct Tombstones {
  static constexpr double Seconds = 10;
  static constexpr std::size_t Max = 256;
  std::deque<std::pair<std::uint32_t, double>> entries;  // oldest first
};
engine::WorldLocal<Tombstones> tombstones;

std::uint32_t Bit(Health::DirtyProperty p) { return static_cast<std::uint32_t>(p); }

// Asks for the item the killer has when the death is handled. The explosion flag is tested before
// the melee flag, and -1 stands for no item.
std::int32_t KillerWeaponID(IDamageDealer* killer, const KillInfo& info) {
  const ItemSystem::Item* item = nullptr;
  if (info.explosionKill) item = killer->GetCurrentGrenadeItem();
  else if (info.meleeKill) item = killer->GetCurrentMeleeWeaponItem();
  else item = killer->GetCurrentWeaponItem();
  return item ? static_cast<std::int32_t>(item->GetID()) : -1;
}

}  // namespace

namespace {
// Expired entries go first: at time 25 an entry from 14.9 is dropped, while one from exactly 15
// stays and is found.
bool RecentlyDestroyed(std::uint32_t netId) {
  const double now = engine::Time::realtimeSinceStartupAsDouble();
  auto& t = tombstones.Get();
  while (!t.entries.empty() && t.entries.front().second < now - Tombstones::Seconds) t.entries.pop_front();
  for (const auto& [id, when] : t.entries)
    if (id == netId) return true;
  return false;
}
}  // namespace

engine::NetworkIdentity* FindDamageCommandObject(std::uint32_t netId, engine::NetworkReader& r, const char* role) {
  if (netId == 0) {
    r.Fail(std::string("damage command without a ") + role);
    return nullptr;
  }
  engine::NetworkIdentity* identity = engine::NetworkServer::FindLocalObject(netId);
  if (!identity && !RecentlyDestroyed(netId)) r.Fail(std::string(role) + " " + std::to_string(netId) + " is unknown");
  return identity;
}

Health::Health() {
  RegisterCommand("Health.CmdCancelInvulnerable", [this](engine::NetworkReader&) { CancelInvulnerable(); });
  RegisterCommand("Health.CmdRespawn", [this](engine::NetworkReader&) { ServerRespawnRequest(); });
  RegisterRpc("Health.RpcRespawn", [this](engine::NetworkReader& r) {
    // The reads follow the order in which RespawnStep writes. The life identifier travels as a
    // packed integer, so a value above 255 is rejected rather than cut to a byte.
    const engine::Vector3 position = r.ReadVector3();
    const engine::Quaternion rotation = r.ReadQuaternion();
    const std::uint32_t lifeId = r.ReadPackedUInt32();
    const std::uint32_t health = r.ReadPackedUInt32();
    if (r.Failed() || lifeId > 255 || isServer()) return;
    InternalRespawn(position, rotation, static_cast<std::uint8_t>(lifeId), health);
  });
  RegisterRpc("Health.RpcSyncDie", [this](engine::NetworkReader& r) {
    engine::NetworkIdentity* killer = r.ReadNetworkIdentity();
    engine::NetworkIdentity* assistant = r.ReadNetworkIdentity();
    // The cast brings back the -1 of no weapon, which SyncDie sends as 4294967295.
    const auto weapon = static_cast<std::int32_t>(r.ReadPackedUInt32());
    const std::uint32_t encoded = r.ReadPackedUInt32();
    const std::uint32_t deathCount = r.ReadPackedUInt32();
    if (r.Failed() || isServer()) return;
    InternalSyncDie(killer, assistant, weapon, static_cast<std::uint8_t>(encoded), deathCount);
  });
  RegisterRpc("Health.RpcRefuseRespawn", [this](engine::NetworkReader&) {
    if (hasAuthority()) requestingRespawn_ = false;
  });
}

const std::vector<Health*>& Health::healths() { return registry.Get(); }

void Health::Awake() {
  lifeId_ = 0;
  health_ = GetMaxHealth();
  isInvulnerable_ = false;
  isInvulnerableInvisible_ = false;
  invisibleTimer_ = 0;
  Initialization();
}

void Health::Start() {
  Setup();
  // The unit is listed from here until OnDestroy. The search keeps a repeated Start from listing
  // it twice, which would make SyncRespawnAll respawn it twice.
  auto& all = registry.Get();
  if (std::find(all.begin(), all.end(), this) == all.end()) all.push_back(this);
}

void Health::OnDestroy() {
  auto& all = registry.Get();
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
  if (isServer() && netId() != 0) {
    auto& t = tombstones.Get();
    if (t.entries.size() >= Tombstones::Max) t.entries.pop_front();
    t.entries.emplace_back(netId(), engine::Time::realtimeSinceStartupAsDouble());
  }
}

// ---- replicated state

void Health::SetDirty(DirtyProperty property) {
  // Two marks are needed: dirty_ says which fields a delta carries, and the base class bit tells
  // the networking layer that this component has changed.
  dirty_ |= Bit(property);
  SetDirtyBit(1u);
}

void Health::SetHealth(std::uint32_t value) {
  if (health_ == value) return;
  health_ = value;
  SetDirty(DirtyProperty::Health);
}

void Health::SetLifeId(std::uint8_t value) {
  if (lifeId_ == value) return;
  lifeId_ = value;
  SetDirty(DirtyProperty::LifeId);
}

void Health::SetIsInvulnerable(bool value) {
  if (isInvulnerable_ == value) return;
  isInvulnerable_ = value;
  SetDirty(DirtyProperty::IsInvulnerable);
}

void Health::SetIsInvulnerableInvisible(bool value) {
  if (isInvulnerableInvisible_ == value) return;
  isInvulnerableInvisible_ = value;
  SetDirty(DirtyProperty::IsInvulnerableInvisible);
}

bool Health::OnSerialize(engine::NetworkWriter& w, bool initialState) {
  // The full state goes out without a mask. dirty_ is left alone, so clients that already follow
  // the unit still get the pending changes in the next delta.
  if (initialState) {
    w.Write(lifeId_);
    w.WritePackedUInt32(health_);
    w.Write(isInvulnerable_);
    w.Write(isInvulnerableInvisible_);
    return true;
  }
  // The mask tells the reader which fields follow, and OnDeserialize must test them in the same
  // order. A change of life and health gives 1 | 2 = 3, then the life byte and the packed health.
  const std::uint32_t mask = dirty_;
  dirty_ = 0;
  w.WritePackedUInt32(mask);
  if (mask & Bit(DirtyProperty::LifeId)) w.Write(lifeId_);
  if (mask & Bit(DirtyProperty::Health)) w.WritePackedUInt32(health_);
  if (mask & Bit(DirtyProperty::IsInvulnerable)) w.Write(isInvulnerable_);
  if (mask & Bit(DirtyProperty::IsInvulnerableInvisible)) w.Write(isInvulnerableInvisible_);
  return mask != 0;
}

void Health::OnDeserialize(engine::NetworkReader& r, bool initialState) {
  // Reads into copies that begin with the present values: a field missing from the delta keeps its
  // value, and a failed read leaves the whole state as it was.
  std::uint8_t lifeId = lifeId_;
  std::uint32_t health = health_;
  bool invulnerable = isInvulnerable_;
  bool invisible = isInvulnerableInvisible_;
  if (initialState) {
    lifeId = r.ReadByte();
    health = r.ReadPackedUInt32();
    invulnerable = r.ReadBoolean();
    invisible = r.ReadBoolean();
  } else {
    const std::uint32_t mask = r.ReadPackedUInt32();
    if (mask & Bit(DirtyProperty::LifeId)) lifeId = r.ReadByte();
    if (mask & Bit(DirtyProperty::Health)) health = r.ReadPackedUInt32();
    if (mask & Bit(DirtyProperty::IsInvulnerable)) invulnerable = r.ReadBoolean();
    if (mask & Bit(DirtyProperty::IsInvulnerableInvisible)) invisible = r.ReadBoolean();
  }
  if (r.Failed()) return;
  lifeId_ = lifeId;
  health_ = health;
  isInvulnerable_ = invulnerable;
  isInvulnerableInvisible_ = invisible;
  syncInitialized_ = true;
}

// ---- invulnerability

void Health::FixedStep() {
  if (!isInvulnerable_) return;
  invisibleTimer_ = std::max(0.0f, invisibleTimer_ - engine::Time::fixedDeltaTime());
  // The timer is clamped at zero and denorm_min is the smallest positive float, so this holds only
  // once the timer is exactly zero.
  if (invisibleTimer_ < std::numeric_limits<float>::denorm_min()) SetIsInvulnerable(false);
}

void Health::SetInvulnerable(float duration, bool invulnerableInvisible) {
  if (!isServer()) return;
  // A shorter grant never cuts a longer one: with 3 seconds left, a call for 1 leaves 3 and a call
  // for 5 gives 5. The invisible flag follows the latest call.
  invisibleTimer_ = std::max(invisibleTimer_, duration);
  SetIsInvulnerable(true);
  SetIsInvulnerableInvisible(invulnerableInvisible);
}

void Health::CancelInvulnerable() {
  if (isServer()) {
    invisibleTimer_ = 0;
    SetIsInvulnerable(false);
  } else if (hasAuthority()) {
    CallArguments();
    SendCommand("Health.CmdCancelInvulnerable");
  }
}

// ---- damage history

void Health::RecordLastDamagedTime() { lastDamagedTime_ = engine::Time::time(); }
void Health::RecordLocalLastDamagedTime() { localLastDamagedTime_ = engine::Time::time(); }

void Health::RecordDamageDealing(float damage, IDamageDealer* dealer) {
  if (!dealer) return;
  // Damage from the unit itself or from a teammate earns no assist and does not refresh the last
  // damaged time. Team 0 counts as no team, so a hit between two units of team 0 is recorded.
  engine::NetworkIdentity* own = netIdentity();
  if (own && dealer->networkIdentity() == own) return;
  ITeamIdentity* team = teamIdentity();
  const std::int8_t ownTeam = team ? team->GetTeamID() : 0;
  if (dealer->GetTeamID() != 0 && dealer->GetTeamID() == ownTeam) return;
  RecordLastDamagedTime();
  const float now = engine::Time::time();
  const InterfaceRef<IDamageDealer> key(dealer);
  for (auto& entry : damageHistoryList_) {
    if (entry.damageDealer == key) {
      entry.lastDamageTime = now;
      // The sum grows until a respawn clears the list, however far apart the hits are: 30 and then
      // 25 make 55, enough for the default threshold of 50.
      entry.accumulatedDamage += damage;
      return;
    }
  }
  damageHistoryList_.push_back({key, now, damage});
}

IDamageDealer* Health::GetAssistant(IDamageDealer* killer) {
  engine::NetworkIdentity* own = netIdentity();
  if (!killer || (own && killer->networkIdentity() == own) || damageHistoryList_.empty()) return nullptr;
  const float now = engine::Time::time();
  const InterfaceRef<IDamageDealer> killerKey(killer);
  // With the default limits of 50 damage and 5 seconds, a dealer with 90 whose last hit was 6
  // seconds ago is passed over, and 60 beats 55 among the recent ones. On a tie the dealer
  // recorded first stays.
  const DamageHistory* best = nullptr;
  for (const auto& entry : damageHistoryList_) {
    if (entry.damageDealer == killerKey || !entry.damageDealer.Get()) continue;
    if (entry.accumulatedDamage < assistDamageThreshold) continue;
    if (now - entry.lastDamageTime > assistTimeThreshold) continue;
    if (!best || entry.accumulatedDamage > best->accumulatedDamage) best = &entry;
  }
  return best ? best->damageDealer.Get() : nullptr;
}

// ---- death

void Health::SyncDie() { SyncDie(nullptr, KillInfo{}); }

void Health::SyncDie(IDamageDealer* killer, KillInfo killInfo) {
  if (!isServer()) return;
  SetHealth(0);
  engine::NetworkIdentity* killerIdentity = nullptr;
  engine::NetworkIdentity* assistantIdentity = nullptr;
  std::int32_t killerWeaponID = -1;
  if (killer) {
    ICombatMatch& match = CombatMatch();
    killerIdentity = killer->networkIdentity();
    match.HandleKill(netIdentity(), killerIdentity, provideScore, killInfo);
    if (IDamageDealer* assistant = GetAssistant(killer)) {
      // The assistant is named to clients only when the match accepts the assist; otherwise the
      // identity stays null.
      if (match.HandleAssist(netIdentity(), killerIdentity, assistant->networkIdentity(), provideScore))
        assistantIdentity = assistant->networkIdentity();
    }
    killerWeaponID = KillerWeaponID(killer, killInfo);
  }
  const std::uint32_t deathCount = GetDeathCount();
  const auto encoded = static_cast<std::uint8_t>(killInfo);
  InternalSyncDie(killerIdentity, assistantIdentity, killerWeaponID, encoded, deathCount);
  engine::NetworkWriter& args = CallArguments();
  args.Write(static_cast<const engine::NetworkIdentity*>(killerIdentity));
  args.Write(static_cast<const engine::NetworkIdentity*>(assistantIdentity));
  args.WritePackedUInt32(static_cast<std::uint32_t>(killerWeaponID));
  args.WritePackedUInt32(encoded);
  args.WritePackedUInt32(deathCount);
  SendRpc("Health.RpcSyncDie");
}

void Health::InternalSyncDie(engine::NetworkIdentity* killer, engine::NetworkIdentity* assistant,
                             std::int32_t killerWeaponID, std::uint8_t encodedKillInfo, std::uint32_t deathCount) {
  const KillInfo info = KillInfo::FromByte(encodedKillInfo);
  // A client zeroes its copy here because this call may arrive before the replicated health, and
  // Die should find the unit dead.
  if (!isServer()) health_ = 0;
  Die(killer, info, deathCount);
  if (!provideScore || !engine::NetworkClient::active()) return;
  ICombatMatch& match = CombatMatch();
  if (killer) {
    if (killer->isLocalPlayer()) match.ShowPlayerKill(killerWeaponID, info);
    match.IndicateKill(killer, netIdentity(), killerWeaponID, info);
  }
  if (assistant && assistant->isLocalPlayer()) match.ShowPlayerAssist();
}

// ---- respawn

void Health::RequestRespawn() {
  if (CombatMatch().IsMatchOver() || requestingRespawn_ || health_ > 0) return;
  // On both paths the flag goes up before the request is made. On the server a respawn or refusal
  // can finish within the call and clear it; raised afterwards, the flag would stay set and block
  // later requests.
  if (isServer()) {
    // The flag is the owner's; a server asking for a client's unit leaves it to that client.
    if (hasAuthority()) requestingRespawn_ = true;
    ServerRespawnRequest();
  } else if (hasAuthority()) {
    requestingRespawn_ = true;
    CallArguments();
    SendCommand("Health.CmdRespawn");
  }
}

void Health::ServerRespawnRequest() {
  // Health is tested again here because a command can arrive after a respawn of everyone has
  // already revived the unit.
  if (!isServer() || health_ != 0) return;
  // The owner checks this before it asks; a client that skips the check is held to it here.
  if (CombatMatch().IsMatchOver()) return RefuseRespawn();
  bool isPaidRespawn = false;
  if (!IsAllowedToRespawn(isPaidRespawn)) return RefuseRespawn();
  SyncRespawn(isPaidRespawn);
}

void Health::SyncRespawn(bool isPaidRespawn) {
  if (!isPaidRespawn) return RespawnStep();
  // The answer may come after the unit is destroyed, so the callback holds a reference it can test
  // instead of a bare pointer.
  engine::Ref<Health> self(this);
  ServerRequestPaidRespawn([self](bool success) {
    Health* health = self.Get();
    if (!health) return;
    // A respawn of everyone may have come first; a paid answer never gives a second life.
    if (success && health->health_ == 0) health->RespawnStep();
    else if (!success) health->RefuseRespawn();
  });
}

void Health::RefuseRespawn() {
  if (hasAuthority()) requestingRespawn_ = false;
  if (connectionToClient()) {
    CallArguments();
    SendRpc("Health.RpcRefuseRespawn");
  }
}

void Health::RespawnStep() {
  // The cast wraps the identifier from 255 to 0.
  SetLifeId(static_cast<std::uint8_t>(lifeId_ + 1));
  SetHealth(GetMaxHealth());
  const float d = GetInvulnerableDurationAfterRespawn();
  if (d > 0) SetInvulnerable(d, false);
  engine::Vector3 position;
  engine::Quaternion rotation;
  GetRespawnPoint(position, rotation);
  InternalRespawn(position, rotation, lifeId_, health_);
  engine::NetworkWriter& args = CallArguments();
  args.Write(position);
  args.Write(rotation);
  args.WritePackedUInt32(lifeId_);
  args.WritePackedUInt32(health_);
  SendRpc("Health.RpcRespawn");
}

void Health::SyncRespawnAll() {
  SyncRespawnAll([](Health&) { return true; });
}

void Health::SyncRespawnAll(const std::function<bool(Health&)>& condition) {
  // A respawn may make or destroy units: walk a copy and skip the ones gone meanwhile.
  std::vector<engine::Ref<Health>> all(registry.Get().begin(), registry.Get().end());
  for (const auto& ref : all) {
    Health* health = ref.Get();
    // RespawnStep does not look at health, so living units that meet the condition also get a new
    // life identifier, full health and a spawn point.
    if (health && health->isServer() && condition(*health)) health->RespawnStep();
  }
}

void Health::InternalRespawn(const engine::Vector3& position, const engine::Quaternion& rotation, std::uint8_t lifeId,
                             std::uint32_t health) {
  lifeId_ = lifeId;
  health_ = health;
  damageHistoryList_.clear();
  ResponseRespawn(position, rotation);
}

// requestingRespawn_ is private, so an override has to call this version; otherwise the owner's
// flag stays set and RequestRespawn ignores every later call.
void Health::ResponseRespawn(const engine::Vector3&, const engine::Quaternion&) {
  if (hasAuthority()) requestingRespawn_ = false;
}

void Health::GetRespawnPoint(engine::Vector3& position, engine::Quaternion& rotation) {
  ITeamIdentity* team = teamIdentity();
  // The present pose is the starting value, so a unit respawns where it stands if the match leaves
  // both arguments untouched.
  position = transform()->position();
  rotation = transform()->rotation();
  CombatMatch().GetSpawnPoint(team ? team->GetTeamID() : 0, position, rotation);
}

bool Health::IsAllowedToRespawn(bool& isPaidRespawn) {
  isPaidRespawn = false;
  return canRespawn;
}

// Grants the payment within the call itself, so RespawnStep has run before SyncRespawn returns. An
// override may answer later.
void Health::ServerRequestPaidRespawn(std::function<void(bool)> callback) { callback(true); }

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::Health)
KORVANE_DEFINE_TYPE(Korvane::KillHandler)
