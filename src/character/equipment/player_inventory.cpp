/*
 * Dresses a networked player from its loadout record and keeps the gun choice, ammunition and
 * grenade counts that go with it. The gun choice is held as a wanted and a current type: input or
 * replication sets the wanted one, and a later switch makes it current and equips it. On a copy
 * without authority, keyframe playback fills the sync fields, which then have to be copied to the
 * wanted type before the switch is forced. Equipment is loaded only once Start has run, so a
 * record that arrives earlier is stored and worn at Start.
 */
#include "character/equipment/player_inventory.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/input/input.h"
#include "foundation/object_pool.h"

namespace Korvane {

namespace {

// Drops the null entries, so code that takes the result can use each attachment without a check.
std::vector<const WeaponAttachmentItem*> SetAttachments(const WeaponWithAttachments& weapon) {
  std::vector<const WeaponAttachmentItem*> set;
  for (const WeaponAttachmentItem* a : weapon.weaponAttachments)
    if (a) set.push_back(a);
  return set;
}

// The first skin in list order wins; null means the gun has none.
const WeaponSkinItem* SkinOf(const std::vector<const WeaponAttachmentItem*>& attachments) {
  for (const WeaponAttachmentItem* a : attachments)
    if (const auto* skin = dynamic_cast<const WeaponSkinItem*>(a)) return skin;
  return nullptr;
}

// The cast cuts toward zero, so a fractional bonus never rounds up: 112.5 becomes 112.
int Truncated(double value) { return static_cast<int>(value); }

}  // namespace

// ---- the player's equipment ----------------------------------------------------------------

IPlayerEquipmentSource* PlayerEquipmentHandler::source() {
  // The flag, not the pointer, records that the lookup was done, so a missing source is not
  // searched for again. A source added to the object after the first call is therefore not picked
  // up.
  if (!sourceLooked_) {
    source_ = GetComponent<IPlayerEquipmentSource>();
    sourceLooked_ = true;
  }
  return source_;
}

engine::NetworkIdentity* PlayerEquipmentHandler::networkIdentity() {
  // Looked up once, like the source, but held through a Ref and fetched with Get() at each call.
  if (!identityLooked_) {
    networkIdentity_ = engine::Ref<engine::NetworkIdentity>(GetComponent<engine::NetworkIdentity>());
    identityLooked_ = true;
  }
  return networkIdentity_.Get();
}

bool PlayerEquipmentHandler::hasAuthority() {
  engine::NetworkIdentity* identity = networkIdentity();
  return !identity || identity->hasAuthority();
}

// Unlike hasAuthority(), this is false when there is no network identity.
bool PlayerEquipmentHandler::isLocalPlayer() {
  engine::NetworkIdentity* identity = networkIdentity();
  return identity && identity->isLocalPlayer();
}

// The reference is to the live record, and DeserializeInventory writes through it. The handler's
// own record is used both when there is no source and when the source returns null.
PlayerInventoryData& PlayerEquipmentHandler::inventoryData() {
  IPlayerEquipmentSource* s = source();
  PlayerInventoryData* data = s ? s->inventoryData() : nullptr;
  return data ? *data : ownInventoryData_;
}

const std::vector<const EnhancementItem*>* PlayerEquipmentHandler::enhancementItems() {
  IPlayerEquipmentSource* s = source();
  return s ? s->enhancementItems() : nullptr;
}

CharacterType PlayerEquipmentHandler::characterType() {
  IPlayerEquipmentSource* s = source();
  return s ? s->characterType() : CharacterType::Male;
}

int PlayerEquipmentHandler::GetRendererLayer() {
  IPlayerEquipmentSource* s = source();
  return s ? s->GetRendererLayer() : gameObject()->layer();
}

engine::Transform* PlayerEquipmentHandler::GetProbeAnchor() {
  IPlayerEquipmentSource* s = source();
  return s ? s->GetProbeAnchor() : nullptr;
}

void PlayerEquipmentHandler::SerializeInventory(engine::NetworkWriter& writer) {
  inventoryData().SerializeInventoryData(writer);
}

bool PlayerEquipmentHandler::DeserializeInventory(engine::NetworkReader& reader) {
  // Reading goes into a temporary, because a failure shows only after the whole record was read;
  // reading straight into the live one would leave it half overwritten.
  PlayerInventoryData read;
  read.DeserializeInventoryData(reader);
  if (reader.Failed()) return false;
  inventoryData() = read;
  // The argument is true for the first good record only. The flag is set after the hook, so
  // inventorySynchronized() is still false while the hook handles that first record.
  OnDeserializeInventory(!inventorySynchronized_);
  inventorySynchronized_ = true;
  return true;
}

void PlayerEquipmentHandler::UpdateEquipment() {
  const int layer = GetRendererLayer();
  engine::Transform* anchor = GetProbeAnchor();
  PlayerInventoryData& data = inventoryData();
  EquipMeleeWeapon(data.meleeWeapon, false, layer, anchor);
  UpdateEquipment(characterType(), PieceOf(data.helmet), PieceOf(data.vest), PieceOf(data.bag), PieceOf(data.skin),
                  PieceOf(data.fullSkin), layer, anchor, true, {});
}

void PlayerEquipmentHandler::Start() {
  UpdateEquipment();
  started_ = true;
}

// Before Start the new record is only kept, since Start itself dresses the player from it.
void PlayerEquipmentHandler::OnDeserializeInventory(bool /*initial*/) {
  if (started_) UpdateEquipment();
}

// ---- the keyframe byte -----------------------------------------------------------------------

void PlayerInventoryKeyframe::OnRelease() {
  Keyframe::OnRelease();
  currentWeaponType = WeaponType::PrimaryWeapon;
  targetWeaponType = WeaponType::PrimaryWeapon;
}

void PlayerInventoryKeyframe::Serialize(engine::NetworkWriter& writer) {
  // Example: primary in hand with the secondary wanted writes 2; secondary both in hand and wanted
  // writes 3.
  std::uint8_t bits = 0;
  if (currentWeaponType == WeaponType::SecondaryWeapon) bits |= 1;
  if (targetWeaponType == WeaponType::SecondaryWeapon) bits |= 2;
  writer.Write(bits);
}

void PlayerInventoryKeyframe::Deserialize(engine::NetworkReader& reader) {
  // The upper six bits are ignored, so every byte value decodes to a valid pair.
  const std::uint8_t bits = reader.ReadByte();
  currentWeaponType = (bits & 1) ? WeaponType::SecondaryWeapon : WeaponType::PrimaryWeapon;
  targetWeaponType = (bits & 2) ? WeaponType::SecondaryWeapon : WeaponType::PrimaryWeapon;
}

// ---- the inventory -----------------------------------------------------------------------------

void PlayerInventory::Start() {
  UpdateEquipment();
  started_ = true;
  if (hasAuthority()) Preload();
  targetWeaponType = currentWeaponType = WeaponType::PrimaryWeapon;
  // A copy without authority equips its gun here unless an initial record, arriving before Start,
  // already did. The types are set just above because the switch equips whatever targetWeaponType
  // names.
  if (!hasAuthority() && !currentWeaponProxy()) ApplyWeaponSwitch(false);
  ResetAmmo();
  ResetGrenade();
}

void PlayerInventory::OnDeserializeInventory(bool initial) {
  if (started_) UpdateEquipment();
  // The first record puts a gun in hand even before Start. Later records refresh the worn
  // equipment but do not re-equip the gun here.
  if (initial) ApplyWeaponSwitch(false);
}

WeaponWithAttachments& PlayerInventory::GetWeaponWithAttachments(WeaponType weaponType) {
  return inventoryData().GetWeaponWithAttachments(static_cast<int32_t>(weaponType));
}

CharacterWeaponProxy* PlayerInventory::GetCharacterWeaponProxy(const WeaponItem* weaponItem) {
  return weaponItem ? GetCharacterWeaponProxy(weaponItem->GetID()) : nullptr;
}

// Proxies are collected before the lookup, so callers need not do it first.
CharacterWeaponProxy* PlayerInventory::GetCharacterWeaponProxy(uint32_t weaponID) {
  CollectProxies();
  return GetWeaponProxy(weaponID);
}

// The animation ID is for the wanted gun and is filled in even when the answer is false. It stays
// 0 without authority, or when that gun has no proxy or loaded model.
bool PlayerInventory::ShouldSwitchWeapon(int& targetWeaponAnimationID) {
  targetWeaponAnimationID = 0;
  if (!hasAuthority()) return false;
  if (CharacterWeaponProxy* proxy = GetCharacterWeaponProxy(GetTargetWeapon().weapon))
    if (CharacterWeaponModel* model = proxy->asset()) targetWeaponAnimationID = model->weaponAnimationID;
  return currentWeaponType != targetWeaponType;
}

void PlayerInventory::ApplyWeaponSwitch(bool force) {
  CollectProxies();
  // Has to precede GetCurrentWeapon(), which reads currentWeaponType; otherwise the old gun would
  // be equipped again.
  currentWeaponType = targetWeaponType;
  const WeaponWithAttachments& weapon = GetCurrentWeapon();
  IPlayerEquipmentSource* s = source();
  EquipWeapon(weapon.weapon, SetAttachments(weapon), enhancementItems(), weapon.itemLevel, characterType(), this,
              s ? s->damageDealer() : nullptr, s ? s->afterSuccessfulShootingCallbackReceiver() : nullptr, force,
              GetRendererLayer(), GetProbeAnchor(), true, {});
}

// Only the side with authority switches this way; other copies go through
// ForceApplyingWeaponSwitch.
void PlayerInventory::ApplyWeaponSwitchIfNeeded(bool force) {
  (void)force;  // a pending switch never forces the same gun again
  if (hasAuthority() && currentWeaponType != targetWeaponType) ApplyWeaponSwitch(false);
}

// Changes only the wanted gun and leaves the equipping to a later switch. It does not test whose
// player this is, so it is to be called for the local player alone.
void PlayerInventory::UpdateInventoryInput() {
  IPlayerEquipmentSource* s = source();
  if (s && !s->CanSwitchWeapon()) return;
  const engine::TouchRig* rig = engine::TouchRig::active();
  // An active touch rig replaces the ordinary input entirely; the two are not combined.
  auto pressed = [rig](const char* button) {
    return rig ? rig->GetButtonDown(button) : engine::Input::GetButtonDown(button);
  };
  // With two guns, previous and next mean the same flip. Both pressed in one step still flip once,
  // because they share one condition.
  if (pressed("SetPrevWeapon") || pressed("SetNextWeapon"))
    targetWeaponType = targetWeaponType == WeaponType::PrimaryWeapon ? WeaponType::SecondaryWeapon
                                                                      : WeaponType::PrimaryWeapon;
}

// Passes the replicated wish on to the field that ApplyWeaponSwitch reads. With authority the
// local choice stands and the sync fields are ignored.
void PlayerInventory::ApplyWeaponTypesSynchronization() {
  if (!hasAuthority()) targetWeaponType = syncTargetWeaponType;
}

// The replicated current type decides when to switch, but the switch goes to targetWeaponType, so
// ApplyWeaponTypesSynchronization has to run first. Example: with primary in hand and secondary
// wanted at the owner, this copy waits; once the owner's current type is secondary, it switches
// too.
void PlayerInventory::ForceApplyingWeaponSwitch() {
  if (!hasAuthority() && syncCurrentWeaponType != currentWeaponType) ApplyWeaponSwitch(false);
}

const MeleeWeaponItem* PlayerInventory::GetCurrentMeleeWeaponItem() { return inventoryData().meleeWeapon; }

// Instantiates both guns, each with its skin, and the melee weapon of every slot ahead of use, not
// just the gun in hand.
void PlayerInventory::Preload() {
  CollectProxies();
  for (WeaponType type : {WeaponType::PrimaryWeapon, WeaponType::SecondaryWeapon}) {
    const WeaponWithAttachments& weapon = GetWeaponWithAttachments(type);
    if (CharacterWeaponProxy* proxy = GetCharacterWeaponProxy(weapon.weapon))
      proxy->InstantiateCharacterWeapon(true, SkinOf(SetAttachments(weapon)), false, {});
  }
  if (const MeleeWeaponItem* melee = GetCurrentMeleeWeaponItem())
    for (std::size_t slot = 0; slot < meleeWeaponInventoryTransforms.size(); ++slot)
      if (CharacterMeleeWeaponProxy* proxy = GetMeleeWeaponProxy(slot, melee->GetID()))
        proxy->InstantiateCharacterWeapon(true, false, {});
}

// ---- ammunition ------------------------------------------------------------------------------

void PlayerInventory::ResetAmmo() {
  if (!hasAuthority()) return;
  InitializeAmmoAmount(GetWeaponWithAttachments(WeaponType::PrimaryWeapon));
  InitializeAmmoAmount(GetWeaponWithAttachments(WeaponType::SecondaryWeapon));
}

// Sets the carried rounds for the gun's ammo and overwrites any earlier count. A gun that is not a
// GenericWeaponItem starts with 0, and one without an ammo item gets no entry.
void PlayerInventory::InitializeAmmoAmount(const WeaponWithAttachments& weaponWithAttachments) {
  const WeaponItem* weapon = weaponWithAttachments.weapon;
  if (!weapon) return;
  int count = 0;
  if (const auto* generic = dynamic_cast<const GenericWeaponItem*>(weapon)) {
    GenericWeaponInfo info;
    WeaponRecoilInfo recoil;
    auto attachments = SetAttachments(weaponWithAttachments);
    generic->CalculateGenericWeaponInfo(static_cast<int32_t>(weaponWithAttachments.itemLevel), &attachments, info,
                                        recoil);
    // The attachment and level bonus may be negative, so the sum is floored at 0 before the bag
    // multiplies it. Example: 60 initial plus 10 additional with a bag factor of 0.25 gives 87.5,
    // stored as 87.
    count = std::max(0, info.additionalInitialAmmoAmount + generic->initialAmmoAmount);
    if (const BagItem* b = bag()) count = Truncated(count * (1.0 + static_cast<double>(b->additionalAmmoFactor)));
  }
  if (const AmmoItem* ammo = weapon->ammo.get()) ammoAmountDictionary_[ammo] = count;
}

// A maximum below 1 means no limit, and the bag does not enlarge that. Example: a maximum of 90
// with a bag factor of 0.25 gives 112.5, so 112.
int PlayerInventory::AmmoCapacity(const AmmoItem* ammo) {
  if (!ammo || ammo->maxAmount < 1) return kUnlimitedCapacity;
  const BagItem* b = bag();
  const double factor = b ? 1.0 + static_cast<double>(b->additionalAmmoFactor) : 1.0;
  return Truncated(ammo->maxAmount * factor);
}

void PlayerInventory::SetAmmoAmount(const AmmoItem* ammo, int amount) {
  if (!ammo) return;
  ammoAmountDictionary_[ammo] = std::clamp(amount, 0, AmmoCapacity(ammo));
}

// False means nothing was changed: a zero change, no ammo, or an addition when already full. An
// addition that fits only partly is cut to the capacity and returns true: 110 of 112 plus 5
// becomes 112.
bool PlayerInventory::AmmoAmountChange(const AmmoItem* ammo, int changedAmount) {
  if (changedAmount == 0 || !ammo) return false;
  const int capacity = AmmoCapacity(ammo);
  const auto it = ammoAmountDictionary_.find(ammo);
  if (it == ammoAmountDictionary_.end()) {
    // Ammo without an entry counts as 0 carried, so a removal here stores 0.
    ammoAmountDictionary_[ammo] = std::clamp(changedAmount, 0, capacity);
    return true;
  }
  if (changedAmount >= 0 && it->second >= capacity) return false;
  // The sum is formed in long long, so a very large change cannot overflow int before the clamp.
  it->second = static_cast<int>(std::clamp<long long>(static_cast<long long>(it->second) + changedAmount, 0, capacity));
  return true;
}

// Null is never stored as a key, so it gives 0 like any unknown ammo.
int PlayerInventory::GetAmmoAmount(const AmmoItem* ammo) {
  const auto it = ammoAmountDictionary_.find(ammo);
  return it == ammoAmountDictionary_.end() ? 0 : it->second;
}

// Moves rounds from the carried count to the clip and returns the new clip content; storing it is
// up to the caller. With nothing carried the clip comes back unchanged and no reload is recorded.
// It does not check clip space, which ReloadFill and ReloadIncrement do beforehand.
int PlayerInventory::Reload(const AmmoItem* ammo, int currentClipCapacity, int change) {
  int carried = GetAmmoAmount(ammo);
  if (carried < 1) return currentClipCapacity;
  if (IPlayerEquipmentSource* s = source()) s->RecordReload();
  // Example: a clip of 5 asking for 25 more with 20 carried takes all 20 and ends at 25 with 0
  // left; with 40 carried it ends at 30 with 15 left.
  if (change < carried) {
    carried -= change;
  } else {
    change = carried;
    carried = 0;
  }
  ammoAmountDictionary_[ammo] = carried;
  return currentClipCapacity + change;
}

int PlayerInventory::ReloadFill(const AmmoItem* ammo, int currentClipCapacity, int maxClipCapacity) {
  return Reload(ammo, currentClipCapacity, std::max(0, maxClipCapacity - currentClipCapacity));
}

int PlayerInventory::ReloadIncrement(const AmmoItem* ammo, int currentClipCapacity, int maxClipCapacity,
                                     int incrementAmount) {
  // A clip already above its maximum has no space, not a negative one, which would also break the
  // clamp below by putting its upper bound under its lower.
  const int space = std::max(0, maxClipCapacity - currentClipCapacity);
  return Reload(ammo, currentClipCapacity, std::clamp(incrementAmount, 0, space));
}

// ---- grenades --------------------------------------------------------------------------------

const GrenadeItem* PlayerInventory::GetCurrentGrenadeItem() { return inventoryData().grenade; }

void PlayerInventory::ResetGrenade() {
  if (!hasAuthority()) return;
  // Clearing first makes a grenade from an earlier loadout count as 0. The bag's bonus is then
  // added to the default: 2 plus 1 gives 3.
  grenadeAmountDictionary_.clear();
  if (const GrenadeItem* grenade = GetCurrentGrenadeItem()) {
    const BagItem* b = bag();
    grenadeAmountDictionary_[grenade] = std::max(0, grenade->defaultAmount + (b ? b->additionalGrenadeAmount : 0));
  }
}

int PlayerInventory::GrenadeCapacity(const GrenadeItem* grenade) {
  if (!grenade || grenade->maxAmount < 1) return kUnlimitedCapacity;
  const BagItem* b = bag();
  const double factor = b ? 1.0 + static_cast<double>(b->additionalGrenadeAmount) : 1.0;
  return Truncated(grenade->maxAmount * factor);
}

void PlayerInventory::SetGrenadeAmount(const GrenadeItem* grenade, int amount) {
  if (grenade) grenadeAmountDictionary_[grenade] = std::max(0, amount);
}

bool PlayerInventory::GrenadeAmountChange(const GrenadeItem* grenade, int changedAmount) {
  if (changedAmount == 0 || !grenade) return false;
  const auto it = grenadeAmountDictionary_.find(grenade);
  if (it == grenadeAmountDictionary_.end()) return true;
  const int capacity = GrenadeCapacity(grenade);
  if (changedAmount >= 0 && it->second >= capacity) return false;
  // Widened before adding for the same reason as the ammunition count.
  it->second = static_cast<int>(std::clamp<long long>(static_cast<long long>(it->second) + changedAmount, 0, capacity));
  return true;
}

int PlayerInventory::GetGrenadeAmount(const GrenadeItem* grenade) {
  if (!grenade) return 0;
  const auto it = grenadeAmountDictionary_.find(grenade);
  return it == grenadeAmountDictionary_.end() ? 0 : it->second;
}

// ---- keyframe part -----------------------------------------------------------------------------

QeSynchronization::Keyframe* PlayerInventory::CreateEmptyKeyframe() {
  // release() lets go of the pool's handle, so the keyframe outlives this call and the caller
  // holds it as a raw pointer.
  return QeUtility::AutoObjectPool::Obtain<PlayerInventoryKeyframe>().release();
}

void PlayerInventory::PopulateSyncKeyframe(QeSynchronization::Keyframe* keyframe) {
  // The cast is unchecked, so the keyframe has to be one made by CreateEmptyKeyframe.
  auto* k = static_cast<PlayerInventoryKeyframe*>(keyframe);
  k->currentWeaponType = currentWeaponType;
  k->targetWeaponType = targetWeaponType;
}

void PlayerInventory::ApplyKeyframePlayback(QeSynchronization::Keyframe* keyframe,
                                            QeSynchronization::Keyframe* nextKeyframe, float, float) {
  // A gun choice cannot be blended between two keyframes, so the later one is taken whole and the
  // playback times are unused.
  auto* k = static_cast<PlayerInventoryKeyframe*>(nextKeyframe ? nextKeyframe : keyframe);
  // Playback may offer the same keyframe again; only a higher ID than the last applied one counts.
  // As the counter starts at 0, a keyframe with ID 0 is skipped.
  if (!k || k->localKeyframeID <= currentLocalKeyframeID_) return;
  currentLocalKeyframeID_ = k->localKeyframeID;
  syncCurrentWeaponType = k->currentWeaponType;
  syncTargetWeaponType = k->targetWeaponType;
}

// ---- respawn ---------------------------------------------------------------------------------

void PlayerInventory::OnRespawn() {
  if (hasAuthority()) {
    // Only the wanted type is set. If the secondary was in hand, the difference remains as a
    // pending switch for ApplyWeaponSwitchIfNeeded.
    targetWeaponType = WeaponType::PrimaryWeapon;
    for (CharacterWeaponProxy* proxy : weaponProxies()) proxy->Reset();
  }
  ResetAmmo();
  ResetGrenade();
  if (IPlayerEquipmentSource* s = source()) s->RecordReload();
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::PlayerEquipmentHandler)
KORVANE_DEFINE_TYPE(Korvane::PlayerInventory)
