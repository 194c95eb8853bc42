/*
 * Receives shot, melee, explosion and regional damage for a character and settles it on the
 * server. On the server a Take method goes straight to its Sync step; on a peer with authority it
 * sends a command, whose handler checks the arguments and the dealer before running that same
 * step. The step rounds the amount and gives it to Intake, which scales and records it, lowers the
 * health and reports either damage or death. Except for regional damage, the victim's hook then
 * runs locally, or a notice carries the event to the victim's client, where RegisterHandlers leads
 * it to the hook.
 */
#include "combat/character_health.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <limits>
#include <vector>

#include "combat/body_part.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/net/network_client.h"
#include "engine/net/network_server.h"

namespace Korvane {
namespace {

// Far above any weapon's damage, and small enough to round and multiply without overflow.
constexpr float kMaxDamage = 1e9f;

// The level byte is written only when level is set, and nothing in the message marks its presence,
// so the reader must know from the message type whether to expect it. The pointers are borrowed
// and need to last only until the message has been serialized.
class NoticeMessage final : public engine::MessageBase {
 public:
  const engine::NetworkIdentity* victim = nullptr;
  const engine::NetworkIdentity* dealer = nullptr;
  const DamageLevel* level = nullptr;
  void Serialize(engine::NetworkWriter& w) const override {
    w.Write(victim);
    w.Write(dealer);
    if (level) w.Write(static_cast<std::uint8_t>(*level));
  }
};

// Clamping first keeps the conversion within 32 bits. 2.5 gives 2 and 3.5 gives 4; 0.4 passes the
// callers' test for positive damage yet reaches Intake as 0.
std::uint32_t RoundDamage(float damage) {
  // Halves to even under the default rounding mode.
  return static_cast<std::uint32_t>(std::nearbyint(std::min(std::max(damage, 0.0f), kMaxDamage)));
}

bool IsDeadPlayer(IDamageDealer* dealer) {
  if (!dealer || !dealer->IsPlayer()) return false;
  Health* health = dealer->GetHealthComp();
  return health && health->health() == 0;
}

template <class F>
void HandleNotice(engine::NetworkMessage& msg, bool withLevel, F call) {
  // The reads follow the order in which NoticeMessage writes.
  engine::NetworkReader& r = *msg.reader;
  engine::NetworkIdentity* victim = r.ReadNetworkIdentity();
  engine::NetworkIdentity* dealerIdentity = r.ReadNetworkIdentity();
  const std::uint8_t level = withLevel ? r.ReadByte() : 0;
  // A notice whose victim or dealer does not resolve to an object here is dropped, so a hit
  // without a dealer triggers no hook on the client.
  if (r.Failed() || !victim || !dealerIdentity) return;
  auto* health = victim->GetComponent<CharacterHealth>();
  auto* dealer = dealerIdentity->GetComponent<IDamageDealer>();
  // The level is checked as a plain byte before the cast, so the hooks receive no value above
  // High.
  if (!health || !dealer || level > static_cast<std::uint8_t>(DamageLevel::High)) return;
  call(*health, dealer, static_cast<DamageLevel>(level));
}

}  // namespace

// The handlers of the notices reach the victim's protected hooks through this friend.
struct CharacterHealthNotices {
  static void Shot(CharacterHealth& h, IDamageDealer* d) { h.OnTakeDamage(d); }
  static void Melee(CharacterHealth& h, IDamageDealer* d, DamageLevel l) { h.OnTakeMeleeDamage(d, l); }
  static void Explosion(CharacterHealth& h, IDamageDealer* d) { h.OnTakeExplosionDamage(d); }
};

// The command names must match those passed to SendCommand, and each handler must read its
// arguments in the order the matching Take method writes them.
CharacterHealth::CharacterHealth() {
  RegisterCommand("CharacterHealth.CmdSyncTakeDamage", [this](engine::NetworkReader& r) {
    const float damage = r.ReadSingle();
    const std::uint32_t dealerId = r.ReadPackedUInt32();
    const std::uint32_t bodyPart = r.ReadPackedUInt32();
    if (r.Failed() || !AmountReads(damage, r)) return;
    // Checked at full width, before the cast to eight bits; otherwise 266 would wrap round to bone
    // 10.
    if (!BodyPart::IsValid(bodyPart)) return r.Fail("body part " + std::to_string(bodyPart) + " does not exist");
    if (IDamageDealer* dealer = ResolveCommandDealer(dealerId, r))
      SyncTakeDamage(damage, dealer, static_cast<std::uint8_t>(bodyPart));
  });
  RegisterCommand("CharacterHealth.CmdSyncTakeMeleeDamage", [this](engine::NetworkReader& r) {
    const float damage = r.ReadSingle();
    // In this command the level stands between the damage and the dealer, as TakeMeleeDamage
    // writes it.
    const std::uint32_t level = r.ReadPackedUInt32();
    const std::uint32_t dealerId = r.ReadPackedUInt32();
    if (r.Failed() || !AmountReads(damage, r)) return;
    if (level > static_cast<std::uint32_t>(DamageLevel::High)) return r.Fail("damage level " + std::to_string(level));
    if (IDamageDealer* dealer = ResolveCommandDealer(dealerId, r))
      SyncTakeMeleeDamage(damage, static_cast<DamageLevel>(level), dealer);
  });
  RegisterCommand("CharacterHealth.CmdSyncTakeExplosionDamage", [this](engine::NetworkReader& r) {
    const float damage = r.ReadSingle();
    const std::uint32_t dealerId = r.ReadPackedUInt32();
    if (r.Failed() || !AmountReads(damage, r)) return;
    if (IDamageDealer* dealer = ResolveCommandDealer(dealerId, r)) SyncTakeExplosionDamage(damage, dealer);
  });
  RegisterCommand("CharacterHealth.CmdSyncTakeRegionalDamage", [this](engine::NetworkReader& r) {
    const float damage = r.ReadSingle();
    const std::uint32_t dealerId = r.ReadPackedUInt32();
    if (r.Failed() || !AmountReads(damage, r)) return;
    IDamageDealer* dealer = ResolveCommandDealer(dealerId, r);
    if (!dealer) return;
    // A phone judges a boss's blow on its own soldier; the unit it names must be one that
    // strikes regions at all, or any server-owned unit could be handed a kill.
    engine::NetworkIdentity* identity = dealer->networkIdentity();
    if (!identity || !identity->GetComponent<IRegionalAttackPricing>())
      return r.Fail("regional damage named as dealt by object " + std::to_string(dealerId) +
                    ", which has no regional attacks");
    SyncTakeRegionalDamage(damage, dealer);
  });
}

// Zero is accepted here and dropped later by the Sync steps, which require positive damage.
// Anything negative, infinite or NaN fails the reader.
bool CharacterHealth::AmountReads(float damage, engine::NetworkReader& r) {
  if (std::isfinite(damage) && damage >= 0) return true;
  r.Fail("damage amount " + std::to_string(damage) + " is not a finite non-negative number");
  return false;
}

IDamageDealer* CharacterHealth::ResolveCommandDealer(std::uint32_t netId, engine::NetworkReader& r) const {
  engine::NetworkIdentity* identity = FindDamageCommandObject(netId, r, "dealer");
  if (!identity) return nullptr;
  auto* dealer = identity->GetComponent<IDamageDealer>();
  if (!dealer) {
    r.Fail("object " + std::to_string(netId) + " deals no damage");
    return nullptr;
  }
  // A player's hits reach the server from that player's own client, never from its victim's.
  engine::NetworkConnection* owner = identity->connectionToClient();
  // The connection compared with is the victim's. Dealers that are not players, and players
  // without a client connection, are not held to this rule.
  if (dealer->IsPlayer() && owner && owner != connectionToClient()) {
    r.Fail("damage named as dealt by another client's player " + std::to_string(netId));
    return nullptr;
  }
  return dealer;
}

void CharacterHealth::Setup() {
  Health::Setup();
  // Minus infinity lets the first hit send its notice whatever the clock reads.
  nextSendOnTakeDamageMsgTime_ = -std::numeric_limits<float>::infinity();
  engine::Transform* root = characterLimbRoot.Get();
  if (!root) return;
  std::vector<CharacterBodyPart*> parts;
  // The root's own part is gathered separately and the search below skips parts already listed, so
  // each is set up once even if both lookups find it.
  if (auto* own = root->GetComponent<CharacterBodyPart>()) parts.push_back(own);
  std::vector<CharacterBodyPart*> below;
  root->GetComponentsInChildren(below, false);
  for (auto* part : below)
    if (std::find(parts.begin(), parts.end(), part) == parts.end()) parts.push_back(part);
  for (auto* part : parts) part->Setup(teamIdentity(), damageReceiver());
}

// ---- entry points

engine::NetworkWriter& CharacterHealth::WriteDamageAndDealer(float damage, IDamageDealer* dealer) {
  // The writer is returned so that TakeDamage can append the body part; explosion and regional
  // commands end after the dealer. A null dealer is sent as a null identity.
  engine::NetworkWriter& args = CallArguments();
  args.Write(damage);
  args.Write(static_cast<const engine::NetworkIdentity*>(dealer ? dealer->networkIdentity() : nullptr));
  return args;
}

void CharacterHealth::TakeDamage(float damage, IDamageDealer* dealer, std::uint8_t bodyPart) {
  if (isServer()) return SyncTakeDamage(damage, dealer, bodyPart);
  // On a peer that is neither the server nor the victim's authority the hit is silently ignored;
  // the other Take methods do the same.
  if (!hasAuthority()) return;
  WriteDamageAndDealer(damage, dealer).WritePackedUInt32(bodyPart);
  SendCommand("CharacterHealth.CmdSyncTakeDamage");
}

void CharacterHealth::TakeMeleeDamage(float damage, DamageLevel level, IDamageDealer* dealer) {
  if (isServer()) return SyncTakeMeleeDamage(damage, level, dealer);
  if (!hasAuthority()) return;
  engine::NetworkWriter& args = CallArguments();
  args.Write(damage);
  args.WritePackedUInt32(static_cast<std::uint32_t>(level));
  args.Write(static_cast<const engine::NetworkIdentity*>(dealer ? dealer->networkIdentity() : nullptr));
  SendCommand("CharacterHealth.CmdSyncTakeMeleeDamage");
}

void CharacterHealth::TakeExplosionDamage(float damage, IDamageDealer* dealer) {
  if (isServer()) return SyncTakeExplosionDamage(damage, dealer);
  if (!hasAuthority()) return;
  WriteDamageAndDealer(damage, dealer);
  SendCommand("CharacterHealth.CmdSyncTakeExplosionDamage");
}

void CharacterHealth::TakeRegionalDamage(float damage, IDamageDealer* dealer) {
  if (isServer()) return SyncTakeRegionalDamage(damage, dealer);
  if (!hasAuthority()) return;
  WriteDamageAndDealer(damage, dealer);
  SendCommand("CharacterHealth.CmdSyncTakeRegionalDamage");
}

// ---- server steps

bool CharacterHealth::ShotOrMeleeDropped(float damage, IDamageDealer* dealer) const {
  // Also refuses NaN, which compares false with everything.
  return !isServer() || IsDeadPlayer(dealer) || !(damage > 0) || health() == 0;
}

// Adds up head damage per dealer, restarting when more than headshotTimeThreshold has passed since
// that dealer's last head hit. The window slides: with a threshold of 1, hits of 30 at 0, 0.8 and
// 1.6 add up to 90, and another at 3.0 starts again from 30.
void CharacterHealth::UpdateHeadshot(float damage, IDamageDealer* dealer) {
  const float now = engine::Time::time();
  const InterfaceRef<IDamageDealer> key(dealer);
  // The sweep runs only when a new dealer would join 64 or more entries. Living dealers are kept,
  // so 64 is not a hard limit.
  if (lastHeadshotInfoDict_.size() >= 64 && !lastHeadshotInfoDict_.count(key)) {
    // Dealers that are gone can never headshot again.
    std::erase_if(lastHeadshotInfoDict_, [](const auto& entry) { return entry.first.Get() == nullptr; });
  }
  auto [it, fresh] = lastHeadshotInfoDict_.try_emplace(key);
  LastHeadshotInfo& entry = it->second;
  if (fresh || now - entry.lastHeadshotTime > headshotTimeThreshold) entry.lastAccumulatedHeadshotDamage = damage;
  else entry.lastAccumulatedHeadshotDamage += damage;
  entry.lastHeadshotTime = now;
}

void CharacterHealth::SyncTakeDamage(float damage, IDamageDealer* dealer, std::uint8_t bodyPart) {
  if (ShotOrMeleeDropped(damage, dealer)) return;
  // Capped before it enters the headshot sum, so that an infinite amount cannot get into it.
  damage = std::min(damage, kMaxDamage);
  // The sum is updated before it is read below, so the hit that crosses the threshold already
  // counts. Only the exact bone BodyPart::Head adds to it, not the whole Head region.
  if (bodyPart == BodyPart::Head && dealer) UpdateHeadshot(damage, dealer);
  bool headshot = false;
  if (dealer) {
    // The flag depends on the dealer's recent head damage, not on the bone of this shot: a body
    // shot that kills within the window still counts as a headshot.
    auto it = lastHeadshotInfoDict_.find(InterfaceRef<IDamageDealer>(dealer));
    headshot = it != lastHeadshotInfoDict_.end() &&
               engine::Time::time() < it->second.lastHeadshotTime + headshotTimeThreshold &&
               it->second.lastAccumulatedHeadshotDamage > headshotDamageThreshold;
  }
  Intake(RoundDamage(damage), dealer, Kind::Shot, headshot);
  // Intake returns no result, so the hook or notice follows even when it took nothing.
  if (hasAuthority()) OnTakeDamage(dealer);
  else if (sendOnTakeDamageMsg && engine::Time::time() > nextSendOnTakeDamageMsgTime_) {
    SendNotice(onTakeDamageMsgType, dealer, nullptr);
    // Shots and melee blows share this clock, so a melee blow soon after a shot's notice sends
    // none of its own.
    nextSendOnTakeDamageMsgTime_ = engine::Time::time() + leastSendOnTakeDamageMsgInterval;
  }
}

void CharacterHealth::SyncTakeMeleeDamage(float damage, DamageLevel level, IDamageDealer* dealer) {
  if (ShotOrMeleeDropped(damage, dealer)) return;
  Intake(RoundDamage(damage), dealer, Kind::Melee, false);
  if (hasAuthority()) OnTakeMeleeDamage(dealer, level);
  else if (sendOnTakeDamageMsg && engine::Time::time() > nextSendOnTakeDamageMsgTime_) {
    SendNotice(onTakeMeleeDamageMsgType, dealer, &level);
    nextSendOnTakeDamageMsgTime_ = engine::Time::time() + leastSendOnTakeDamageMsgInterval;
  }
}

void CharacterHealth::SyncTakeExplosionDamage(float damage, IDamageDealer* dealer) {
  // Unlike shots and melee, a blast still counts when the player who dealt it has died.
  if (!(damage > 0) || !isServer() || health() == 0) return;
  Intake(RoundDamage(damage), dealer, Kind::Explosion, false);
  // Explosion notices ignore the interval and leave its clock alone, but they need a dealer.
  if (hasAuthority()) OnTakeExplosionDamage(dealer);
  else if (sendOnTakeDamageMsg && dealer) SendNotice(onTakeExplosionDamageMsgType, dealer, nullptr);
}

void CharacterHealth::SyncTakeRegionalDamage(float damage, IDamageDealer* dealer) {
  if (!(damage > 0) || !isServer() || health() == 0) return;
  // Regional damage calls no hook and sends no notice from here; its effect comes through Intake
  // alone.
  Intake(RoundDamage(damage), dealer, Kind::Regional, false);
}

void CharacterHealth::Intake(std::uint32_t d, IDamageDealer* dealer, Kind kind, bool headshot) {
  if (!isServer() || health() == 0 || isInvulnerable()) return;
  // Damage of any kind needs its dealer for the multiplier and the history; without one
  // (gone since the blow) nothing is taken.
  if (!dealer) return;
  // Only a player's shots and blows are subject to the team rule; explosions, regional attacks and
  // dealers that are not players can hurt their own team. Team 0 means no team, so two characters
  // on 0 can hit each other.
  if (kind == Kind::Shot || kind == Kind::Melee) {
    if (dealer->IsPlayer()) {
      Health* dealerHealth = dealer->GetHealthComp();
      if (dealerHealth && dealerHealth->health() == 0) return;
      ITeamIdentity* team = teamIdentity();
      const std::int8_t ownTeam = team ? team->GetTeamID() : 0;
      if (ownTeam != 0 && ownTeam == dealer->GetTeamID()) return;
    }
  }
  // In single precision, as the multiplier is; truncated toward zero.
  const float scaled = GetDamageTakingMultiplier(dealer) * static_cast<float>(d);
  // A multiplier of 0.75 on 15 gives 11.25, so 11 is taken. A product that is negative or NaN
  // becomes 0, and the cap keeps the conversion in range.
  const std::uint32_t taken = scaled > 0 ? static_cast<std::uint32_t>(std::min(scaled, kMaxDamage)) : 0;
  // The total and the history receive the whole blow, not just the health that was left: 100
  // against 30 health counts as 100. Both are updated before SyncDie runs, so they include the
  // killing blow.
  totalDamageReceived_ += static_cast<float>(taken);
  RecordDamageDealing(static_cast<float>(taken), dealer);
  // The strict comparison keeps the subtraction above zero, and a blow equal to the health goes to
  // CanDie. If that refuses, the health stays as it was and the blow is reported below as damage.
  if (taken < health()) SetHealth(health() - taken);
  else if (CanDie(dealer)) SetHealth(0);
  if (health() > 0) return OnServerTakeDamage(dealer, taken);
  // At most one flag is set, by the kind of the final blow; a shot without the headshot condition
  // sets none.
  KillInfo info;
  switch (kind) {
    case Kind::Shot: info.headshot = headshot; break;
    case Kind::Melee: info.meleeKill = true; break;
    case Kind::Explosion: info.explosionKill = true; break;
    case Kind::Regional: info.regionalKill = true; break;
  }
  SyncDie(dealer, info);
}

// ---- notices

engine::NetworkConnection* CharacterHealth::VictimConnection() const {
  engine::NetworkConnection* conn = connectionToClient();
  return conn && conn->isConnected() ? conn : nullptr;
}

void CharacterHealth::SendNotice(std::int16_t type, IDamageDealer* dealer, const DamageLevel* level) {
  engine::NetworkConnection* conn = VictimConnection();
  if (!conn) return;
  NoticeMessage notice;
  notice.victim = netIdentity();
  notice.dealer = dealer ? dealer->networkIdentity() : nullptr;
  // Points at the caller's variable, which outlives the Send call below.
  notice.level = level;
  conn->Send(type, notice, onTakeDamageMsgChannel);
}

// The handlers capture nothing and take the victim from the message, so one registration per
// client serves every character.
void CharacterHealth::RegisterHandlers(engine::NetworkClient* client) {
  if (!client) return;
  client->RegisterHandler(onTakeDamageMsgType, [](engine::NetworkMessage& msg) {
    HandleNotice(msg, false, [](CharacterHealth& h, IDamageDealer* d, DamageLevel) { CharacterHealthNotices::Shot(h, d); });
  });
  client->RegisterHandler(onTakeMeleeDamageMsgType, [](engine::NetworkMessage& msg) {
    // Passes true because melee notices alone carry a level byte; the flag has to agree with what
    // SendNotice was given for this type.
    HandleNotice(msg, true, [](CharacterHealth& h, IDamageDealer* d, DamageLevel l) { CharacterHealthNotices::Melee(h, d, l); });
  });
  client->RegisterHandler(onTakeExplosionDamageMsgType, [](engine::NetworkMessage& msg) {
    HandleNotice(msg, false,
                 [](CharacterHealth& h, IDamageDealer* d, DamageLevel) { CharacterHealthNotices::Explosion(h, d); });
  });
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::CharacterHealth)
