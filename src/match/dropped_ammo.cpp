/*
 * Carries ammo packs from a drop to a pickup. A drop is applied directly on the server or sent
 * there as a message, and both ways end in SyncDropAmmo, which finds the ground, spawns the pack
 * and records its net id in droppedAmmos_. That set is the server's list of live packs: a pickup,
 * the expiry and a restart take ids out of it and destroy the objects. A client receives a pack's
 * team and amounts once, with the spawn, and shows or hides it by team. The peer steering a player
 * who touches a pack refills that player's inventory and asks the server to destroy the pack.
 */
#include "match/dropped_ammo.h"

#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "character/equipment/player_inventory.h"
#include "character/player/player_motor.h"
#include "content/items/databases.h"
#include "content/items/effects.h"
#include "content/items/weapons.h"
#include "content/templates/spawnable_prefab_manager.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/core/world_local.h"
#include "engine/math/quaternion.h"
#include "engine/net/network_client.h"
#include "engine/net/network_connection.h"
#include "engine/net/network_identity.h"
#include "engine/net/network_message.h"
#include "engine/net/network_server.h"
#include "match/game_manager.h"
#include "match/game_rule.h"
#include "match/player_properties.h"
#include "match/sub_check_point_process.h"
#include "playerdata/player_inventory_data.h"

namespace Korvane {

namespace {

// Set in Awake and cleared in OnDestroy; in between, the static entry points and message handlers
// find the manager through it.
engine::WorldLocal<engine::Ref<DroppedAmmoManager>> managerSlot;
// Empty until a player is installed; pickups are silent until then.
engine::WorldLocal<std::function<void(const SoundItem&)>> pickupSoundSlot;

// The drop request, read whole before anything is applied.
struct DropRequest {
  engine::Vector3 position;
  std::uint8_t team = 0;
  // Counts clips, not rounds. They become rounds at pickup, by the clip size of the gun the taker
  // carries.
  std::uint32_t primary = 0;
  std::uint32_t secondary = 0;
  std::uint32_t grenades = 0;
};

// The order and encoding of the fields must match ReadDrop exactly, since nothing in the message
// names them.
void WriteDrop(engine::NetworkWriter& w, const DropRequest& drop) {
  w.Write(drop.position.x);
  w.Write(drop.position.y);
  w.Write(drop.position.z);
  w.Write(drop.team);
  w.WritePackedUInt32(drop.primary);
  w.WritePackedUInt32(drop.secondary);
  w.WritePackedUInt32(drop.grenades);
}

bool ReadDrop(engine::NetworkReader& r, DropRequest& drop) {
  drop.position.x = r.ReadSingle();
  drop.position.y = r.ReadSingle();
  drop.position.z = r.ReadSingle();
  drop.team = r.ReadByte();
  drop.primary = r.ReadPackedUInt32();
  drop.secondary = r.ReadPackedUInt32();
  drop.grenades = r.ReadPackedUInt32();
  // One check after all the reads covers a message cut short anywhere. The finite test keeps NaN
  // or infinite coordinates out of the raycast and the spawn position.
  return !r.Failed() && std::isfinite(drop.position.x) && std::isfinite(drop.position.y) &&
         std::isfinite(drop.position.z);
}

// A peer asking for more than a gun's own load is lying; the figure only bounds the refill.
constexpr std::uint32_t kMaxClipsPerPack = 64;
// Packs lying about at once: a match's deaths within a pack's lifetime stay far below it, so
// only a flood of requests meets it, and its further drops are refused.
constexpr size_t kMaxPacks = 256;

void SendToServer(std::int16_t msgType, const std::function<void(engine::NetworkWriter&)>& body) {
  // Without a ready connection the request is dropped silently; nothing queues it for later.
  engine::NetworkConnection* conn = engine::ClientScene::readyConnection();
  if (!conn) return;
  engine::NetworkWriter w;
  w.StartMessage(msgType);
  body(w);
  w.FinishMessage();
  conn->SendBytes(w.ToArray(), 0);
}

void OnDropMessage(engine::NetworkMessage& message) {
  DroppedAmmoManager* manager = DroppedAmmoManager::instance();
  if (!manager) return;
  DropRequest drop;
  if (!ReadDrop(*message.reader, drop)) {
    engine::NetworkServer::RefuseMessage(message.conn, "a drop request that does not read");
    return;
  }
  // 64 clips pass and 65 are refused. The limit also keeps the pickup's product small: 64 clips of
  // 30 rounds make 1920.
  if (drop.primary > kMaxClipsPerPack || drop.secondary > kMaxClipsPerPack || drop.grenades > kMaxClipsPerPack) {
    engine::NetworkServer::RefuseMessage(message.conn, "a drop request beyond any pack's load");
    return;
  }
  manager->SyncDropAmmo(drop.position, drop.team, drop.primary, drop.secondary, drop.grenades);
}

void OnDestroyMessage(engine::NetworkMessage& message) {
  const std::uint32_t netId = message.reader->ReadPackedUInt32();
  if (message.reader->Failed()) {
    engine::NetworkServer::RefuseMessage(message.conn, "a destroy request that does not read");
    return;
  }
  // The manager acts only on ids it recorded itself, so an id that belongs to some other networked
  // object changes nothing.
  if (DroppedAmmoManager* manager = DroppedAmmoManager::instance()) manager->SyncDestroyDropped(netId);
}

// The local player's team: its match record's, else its soldier's; none without one.
std::optional<int> LocalPlayerTeam() {
  // An optional keeps "no team known" apart from team 0, which a plain number could not do.
  if (PlayerProperties* props = PlayerProperties::mine()) return props->teamID();
  if (PlayerMotor* motor = PlayerMotor::mine()) return motor->GetTeamID();
  return std::nullopt;
}

}  // namespace

// ---- the manager

DroppedAmmoManager* DroppedAmmoManager::instance() { return managerSlot.Get().Get(); }

// Two primary and two secondary clips without grenades, so the ammo template is used. It can be
// called on either side, as RequestDropAmmo picks the way.
void DroppedAmmoManager::DropForKill(engine::Vector3 position, std::uint8_t killerTeamID) {
  if (DroppedAmmoManager* manager = instance()) manager->RequestDropAmmo(position, killerTeamID, 2, 2, 0);
}

void DroppedAmmoManager::Awake() {
  managerSlot.Get() = this;
  // The checkpoints' scattering of packs places them through this manager.
  AmmoDroppingSubCheckPointProcess::SetDropAmmo(
      [](engine::Vector3 position, std::uint8_t team, std::uint32_t primary, std::uint32_t secondary,
         std::uint32_t grenades) -> engine::GameObject* {
        // Looks the manager up at each call instead of capturing this, so a call made after the
        // manager is gone yields null.
        DroppedAmmoManager* manager = instance();
        DroppedAmmo* pack = manager ? manager->SyncDropAmmo(position, team, primary, secondary, grenades) : nullptr;
        return pack ? pack->gameObject() : nullptr;
      });
  // The server may already be running when the manager awakes; the handlers are then registered
  // here.
  if (engine::NetworkServer::active()) OnStartServer();
}

void DroppedAmmoManager::Start() {
  GameManager* game = GameManager::instance();
  if (!game) return;
  // The subscription holds a reference that is tested before use, so a state change arriving after
  // the manager's destruction does nothing.
  engine::Ref<DroppedAmmoManager> self = this;
  restartToken_ = game->onGameStateChanged.Subscribe([self](GameState state) {
    if (self && state == GameState::Restarting) self->SyncDestroyAllDropped();
  });
  subscribed_ = true;
}

void DroppedAmmoManager::OnDestroy() {
  // The token means something only once Start has subscribed, and Start leaves early when there is
  // no game manager.
  if (subscribed_)
    if (GameManager* game = GameManager::instance()) game->onGameStateChanged.Unsubscribe(restartToken_);
  // If another manager has taken the slot since, the slot and the drop hook are its own and must
  // stay.
  if (managerSlot.Get().Get() != this) return;
  managerSlot.Get() = nullptr;
  AmmoDroppingSubCheckPointProcess::SetDropAmmo({});
}

void DroppedAmmoManager::OnStartServer() {
  engine::NetworkServer::RegisterHandler(kDropMsgType, OnDropMessage);
  engine::NetworkServer::RegisterHandler(kDestroyMsgType, OnDestroyMessage);
}

void DroppedAmmoManager::RequestDropAmmo(engine::Vector3 position, std::uint8_t observableTeam,
                                         std::uint32_t primaryClipAmount, std::uint32_t secondaryClipAmount,
                                         std::uint32_t grenadeAmount) {
  // The server needs no message and applies the drop in the same call.
  if (engine::NetworkServer::active()) {
    SyncDropAmmo(position, observableTeam, primaryClipAmount, secondaryClipAmount, grenadeAmount);
    return;
  }
  const DropRequest drop{position, observableTeam, primaryClipAmount, secondaryClipAmount, grenadeAmount};
  SendToServer(kDropMsgType, [&drop](engine::NetworkWriter& w) { WriteDrop(w, drop); });
}

// Returns the spawned pack, or null when this is not the server, the limit is reached, no ground
// lies below or the template is unusable. Nothing is recorded or left in the scene in the null
// cases.
DroppedAmmo* DroppedAmmoManager::SyncDropAmmo(engine::Vector3 position, std::uint8_t observableTeam,
                                              std::uint32_t primaryClipAmount, std::uint32_t secondaryClipAmount,
                                              std::uint32_t grenadeAmount) {
  if (!engine::NetworkServer::active()) return nullptr;
  if (droppedAmmos_.size() >= kMaxPacks) {
    engine::Debug::LogWarning("A drop was refused: too many packs lie about");
    return nullptr;
  }
  engine::RaycastHit hit;
  // Starting above the given point lets a position at or slightly under the floor still hit it.
  // With an offset of 1, a position at height 0 is probed from height 1 downwards.
  const engine::Vector3 origin = position + engine::Vector3{0, checkGroundOffset, 0};
  // Triggers are ignored, so a pack lands on solid ground and not on a trigger volume in between.
  if (!engine::Physics::Raycast(origin, engine::Vector3{0, -1, 0}, hit, checkGroundDistance, groundLayer,
                                engine::TriggerMode::Ignore))
    return nullptr;
  // Any grenade at all selects the grenade template, even if the pack holds clips too.
  const std::string& templateId = grenadeAmount != 0 ? droppedGrenadeTemplateID : droppedAmmoTemplateID;
  engine::GameObject* prefab = SpawnablePrefabManager::GetSpawnablePrefab(templateId);
  if (!prefab) return nullptr;
  engine::GameObject* object = engine::Object::Instantiate(prefab, hit.point, engine::Quaternion::identity);
  auto* pack = object ? object->GetComponent<DroppedAmmo>() : nullptr;
  // A prefab without the pack component is of no use here, so its fresh copy is destroyed before
  // it is ever spawned on the network.
  if (!pack) {
    if (object) engine::Object::Destroy(object);
    return nullptr;
  }
  // Must come before Spawn: the amounts travel only in the initial state, so values set afterwards
  // would not reach the clients.
  pack->Setup(observableTeam, primaryClipAmount, secondaryClipAmount, grenadeAmount);
  engine::NetworkServer::Spawn(object);
  // Recorded after Spawn, because the net id is assigned there.
  if (auto* identity = object->GetComponent<engine::NetworkIdentity>()) droppedAmmos_.insert(identity->netId());
  return pack;
}

// Always goes over the client connection; unlike RequestDropAmmo it has no direct branch for the
// server.
void DroppedAmmoManager::RequestDestroyAmmo(engine::NetworkIdentity* identity) {
  if (!identity) return;
  const std::uint32_t netId = identity->netId();
  SendToServer(kDestroyMsgType, [netId](engine::NetworkWriter& w) { w.WritePackedUInt32(netId); });
}

void DroppedAmmoManager::SyncDestroyDropped(engine::NetworkIdentity* identity) {
  if (identity) SyncDestroyDropped(identity->netId());
}

void DroppedAmmoManager::SyncDestroyDropped(std::uint32_t netId) {
  if (!engine::NetworkServer::active()) return;
  // Two players may take the same pack before its destruction reaches them: the second
  // request finds it gone and is dropped quietly.
  if (droppedAmmos_.erase(netId) == 0) return;
  // The id has already left the set, so an object that vanished by other means needs no further
  // handling.
  if (engine::NetworkIdentity* identity = engine::NetworkServer::FindLocalObject(netId))
    engine::NetworkServer::Destroy(identity->gameObject());
}

void DroppedAmmoManager::SyncDestroyAllDropped() {
  if (!engine::NetworkServer::active()) return;
  // Empties the set before destroying anything, so whatever a destruction sets off cannot alter
  // the set being walked.
  const std::set<std::uint32_t> all = std::exchange(droppedAmmos_, {});
  for (std::uint32_t netId : all)
    if (engine::NetworkIdentity* identity = engine::NetworkServer::FindLocalObject(netId))
      engine::NetworkServer::Destroy(identity->gameObject());
}

void DroppedAmmoManager::Update() {
  if (!engine::NetworkServer::active() || droppedAmmos_.empty()) return;
  const float now = engine::Time::time();
  // Collected first and destroyed after the loop, since SyncDestroyDropped erases from the set
  // that the loop walks.
  std::vector<std::uint32_t> expired;
  for (std::uint32_t netId : droppedAmmos_) {
    engine::NetworkIdentity* identity = engine::NetworkServer::FindLocalObject(netId);
    auto* pack = identity ? identity->GetComponent<DroppedAmmo>() : nullptr;
    // An id whose object is gone counts as expired too; otherwise it would stay in the set and use
    // up room under kMaxPacks.
    if (!pack || now > pack->destroyTime()) expired.push_back(netId);
  }
  for (std::uint32_t netId : expired) SyncDestroyDropped(netId);
}

// ---- a pack

void DroppedAmmo::SetPickupSoundPlayer(std::function<void(const SoundItem&)> player) {
  pickupSoundSlot.Get() = std::move(player);
}


void DroppedAmmo::Setup(std::uint8_t observableTeam, std::uint32_t primaryClipAmount,
                        std::uint32_t secondaryClipAmount, std::uint32_t grenadeAmount) {
  observableTeam_ = observableTeam;
  primaryClipAmount_ = primaryClipAmount;
  sceondaryClipAmount_ = secondaryClipAmount;
  grenadeAmount_ = grenadeAmount;
  // Measured on the server's clock and not sent to clients. With destroyAfter at 30, a pack set up
  // at time 100 goes in the first Update after 130.
  destroyTime_ = engine::Time::time() + destroyAfter;
}

// Hides the visible part only; the networked object stays until the server destroys it.
void DroppedAmmo::HideLocally() {
  if (content) content->SetActive(false);
}

// Gives the rounds in one full clip and, through ammo, the kind they are. An empty slot or a
// weapon that is no gun leaves ammo null, and the caller tests that before it refills.
int DroppedAmmo::GetAmmoClipSize(const WeaponWithAttachments& weapon, const AmmoItem*& ammo) {
  ammo = nullptr;
  const auto* gun = dynamic_cast<const GenericWeaponItem*>(weapon.weapon);
  if (!gun) return 0;
  std::vector<const WeaponAttachmentItem*> attachments;
  for (const WeaponAttachmentItem* attachment : weapon.weaponAttachments)
    if (attachment) attachments.push_back(attachment);
  GenericWeaponInfo info;
  WeaponRecoilInfo recoil;
  // Uses the capacity computed from level and attachments, not a bare base value. If an attachment
  // raises a clip from 30 to 40, two clips give 80 rounds.
  gun->CalculateGenericWeaponInfo(static_cast<std::int32_t>(weapon.itemLevel), &attachments, info, recoil);
  ammo = gun->ammo.get();
  return info.maxClipCapacity;
}

bool DroppedAmmo::OnSerialize(engine::NetworkWriter& writer, bool initialState) {
  // The contents are fixed at Setup, so later updates have nothing to carry.
  if (!initialState) return false;
  writer.Write(observableTeam_);
  writer.WritePackedUInt32(primaryClipAmount_);
  writer.WritePackedUInt32(sceondaryClipAmount_);
  writer.WritePackedUInt32(grenadeAmount_);
  return true;
}

void DroppedAmmo::OnDeserialize(engine::NetworkReader& reader, bool initialState) {
  if (!initialState) return;
  const std::uint8_t team = reader.ReadByte();
  const std::uint32_t primary = reader.ReadPackedUInt32();
  const std::uint32_t secondary = reader.ReadPackedUInt32();
  const std::uint32_t grenades = reader.ReadPackedUInt32();
  // The values are read into locals first, so a failed read leaves the pack's fields as they were.
  if (reader.Failed()) return;
  observableTeam_ = team;
  primaryClipAmount_ = primary;
  sceondaryClipAmount_ = secondary;
  grenadeAmount_ = grenades;
  // A local player without a known team matches no number, not even 0, so the pack is hidden for
  // them too.
  if (LocalPlayerTeam() != std::optional<int>(observableTeam_)) HideLocally();
}

void DroppedAmmo::OnTriggerEnter(engine::Collider* other) {
  if (!other) return;
  auto* motor = other->gameObject()->GetComponent<PlayerMotor>();
  // Only the peer that steers the player takes the pack; there is no team test.
  if (!motor || motor != PlayerMotor::mine() || motor->IsDead()) return;
  auto* inventory = other->gameObject()->GetComponent<PlayerInventory>();
  if (!inventory) return;
  const AmmoItem* primaryAmmo = nullptr;
  const AmmoItem* secondaryAmmo = nullptr;
  const int primaryClip = GetAmmoClipSize(inventory->GetWeaponWithAttachments(WeaponType::PrimaryWeapon), primaryAmmo);
  const int secondaryClip =
      GetAmmoClipSize(inventory->GetWeaponWithAttachments(WeaponType::SecondaryWeapon), secondaryAmmo);
  // Each kind is tried in turn, as |= does not short-circuit; one accepted refill is enough to use
  // up the pack.
  bool changed = false;
  // Two clips for a gun with a 30-round clip ask for 60 rounds.
  if (primaryAmmo) changed |= inventory->AmmoAmountChange(primaryAmmo, static_cast<int>(primaryClipAmount_) * primaryClip);
  if (secondaryAmmo)
    changed |= inventory->AmmoAmountChange(secondaryAmmo, static_cast<int>(sceondaryClipAmount_) * secondaryClip);
  if (const GrenadeItem* grenade = inventory->GetCurrentGrenadeItem())
    changed |= inventory->GrenadeAmountChange(grenade, static_cast<int>(grenadeAmount_));
  if (!changed) return;  // everything full: the pack stays for someone else
  // A negative id means the pack has no pickup sound.
  if (pickupSound >= 0) {
    const EffectDatabase* effects = EffectDatabase::instance();
    const auto* sound = effects ? dynamic_cast<const SoundItem*>(effects->GetItemByID(static_cast<std::uint32_t>(pickupSound)))
                                : nullptr;
    if (sound && pickupSoundSlot.Get()) pickupSoundSlot.Get()(*sound);
  }
  // Hidden at once, without waiting for the server's destruction to arrive.
  HideLocally();
  // If the request cannot be sent, the server still removes the pack when its lifetime ends.
  if (DroppedAmmoManager* manager = DroppedAmmoManager::instance()) manager->RequestDestroyAmmo(netIdentity());
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::DroppedAmmoManager)
KORVANE_DEFINE_TYPE(Korvane::DroppedAmmo)
