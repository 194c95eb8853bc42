/*
 * Works out the final numbers of equipment and guns from their base records, upgrade level and
 * attachments, and reads those records from content documents. Data enters through the ReadRecord
 * and ReadFields functions; GenericWeaponItem::OnLoaded then derives a list of defaults and a
 * lookup table from the references, and the attachment queries depend on both. Equipment picks one
 * upgrade entry that replaces its base values, while a gun builds on its base values with the
 * entries up to its level. The set of allowed attachments is a member rebuilt on each query, so a
 * result lasts only until the next one.
 */
#include "content/items/weapons.h"

#include <algorithm>
#include <cmath>

#include "content/items/content_reader.h"
#include "engine/anim/animation_curve.h"
#include "content/items/databases.h"
#include "content/items/pool_objects.h"
#include "engine/anim/string_hash.h"

namespace Korvane {

// ---- modifiers -------------------------------------------------------------------------------

void GenericWeaponInfoModifier::Apply(GenericWeaponInfo& info, WeaponRecoilInfo& recoil) const {
  // Scaling comes before the additions further down, so a flat bonus is not scaled by its own
  // modifier. With maxDamage 100, multiplier.damage 0.1 and delta.damage 5, the result is 100 *
  // 1.1 + 5 = 115. Multiplier fields are fractions of change: 0 keeps a stat and -0.2 takes a
  // fifth off.
  const auto& m = multiplier;
  info.minDamage *= 1 + m.damage;
  info.maxDamage *= 1 + m.damage;
  info.fireRate *= 1 + m.fireRate;
  // The drop-off end takes the same factor as the range, so the two keep their ratio;
  // damageDropOffStart stays where the base record put it.
  info.damageDropOffEnd *= 1 + m.fireRange;
  info.fireRange *= 1 + m.fireRange;
  info.burstInterval *= 1 + m.burstInterval;
  info.baseInaccuracy *= 1 + m.baseInaccuracy;
  info.maxInaccuracy *= 1 + m.maxInaccuracy;
  info.inaccuracyDecreaseOverTime *= 1 + m.inaccuracyDecreaseOverTime;
  info.detectionRange *= 1 + m.detectionRange;
  // One recoil fraction scales these six values alike, which keeps the proportions between them.
  for (float* v : {&recoil.cameraKickUpPosRange, &recoil.cameraKickLeftPosRange, &recoil.cameraKickRightPosRange,
                   &recoil.cameraKickUpRot, &recoil.cameraKickLeftRotRange, &recoil.cameraKickRightRotRange})
    *v *= 1 + m.recoil;

  const auto& d = delta;
  info.minDamage += d.damage;
  info.maxDamage += d.damage;
  info.fireRate += d.fireRate;
  info.damageDropOffEnd += d.fireRange;
  info.fireRange += d.fireRange;
  info.burstInterval += d.burstInterval;
  info.baseInaccuracy += d.baseInaccuracy;
  info.maxInaccuracy += d.maxInaccuracy;
  info.inaccuracyDecreaseOverTime += d.inaccuracyDecreaseOverTime;
  info.detectionRange += d.detectionRange;
  // The flat recoil amount goes to the rotation kicks alone; the position kicks change by scaling
  // only.
  for (float* v : {&recoil.cameraKickUpRot, &recoil.cameraKickLeftRotRange, &recoil.cameraKickRightRotRange})
    *v += d.recoil;
  // Ammunition counts change by addition only; the multiplier has no part in them.
  info.maxClipCapacity += d.maxClipCapacity;
  info.additionalInitialAmmoAmount += d.additionalInitialAmmoAmount;
}

// ---- equipment -------------------------------------------------------------------------------

namespace {
// Compares instead of subtracting, since the difference of two int32_t values can overflow and
// come out with the wrong sign.
int Compare(int32_t a, int32_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

// std::to_string prints six decimals, so fractions are trimmed afterwards: 12.5 becomes
// "12.500000" and then "12.5". The 1e9 bound keeps the cast to long long in range and sends
// infinity to the text branch; a NaN lands there too, because it equals nothing.
std::string Decimal(float v) {
  // Ability values are shown as whole numbers when they are whole.
  if (std::floor(v) == v && std::fabs(v) < 1e9f) return std::to_string(static_cast<long long>(v));
  std::string text = std::to_string(v);
  while (!text.empty() && text.back() == '0') text.pop_back();
  // The point goes only after the zeros behind it. It also stops the trimming, so
  // "2000000000.000000" keeps the zeros of the number itself.
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}
}  // namespace

// A lower contributionPriority comes first. A null `other` counts as equal.
int EquipmentItem::CompareTo(const EquipmentItem* other) const {
  return other ? Compare(contributionPriority(), other->contributionPriority()) : 0;
}

// The level counts the upgrades already taken, so it is also the index of the next entry: with
// three entries, levels 0 to 2 can be upgraded and 3 cannot.
bool EquipmentItem::CanUpgrade(int32_t level) const {
  return level >= 0 && level < static_cast<int32_t>(upgradeInfos.size());
}

// Levels start at 1 and the list at 0: with three entries, level 1 gives entry 0, and level 7
// gives entry 2, the last. Null means no upgrade applies, and the callers fall back on the
// original values. Testing the level before the cast keeps a negative one from becoming a huge
// index.
const EquipmentItem::EquipmentUpgradeInfo* EquipmentItem::EntryFor(int32_t level) const {
  if (level <= 0 || upgradeInfos.empty()) return nullptr;
  return &upgradeInfos[std::min<std::size_t>(upgradeInfos.size() - 1, static_cast<std::size_t>(level - 1))];
}

// The entry replaces the original modifier and is not added to it, so an entry has to hold the
// full values for its level. The reference points into this item and is good only while its
// upgrade list stays unchanged.
const CharacterAttributesModifier& EquipmentItem::GetCharacterAttributesModifier(int32_t level) const {
  const auto* entry = EntryFor(level);
  return entry ? entry->overrideModifier : originalCharacterAttributesModifier;
}

// An entry holds the whole level here, whereas GenericWeaponItem::GetPveLevel sums increments.
int32_t EquipmentItem::GetPveLevel(int32_t level) const {
  const auto* entry = EntryFor(level);
  return entry ? entry->pveLevel : originalPveLevel;
}

void EquipmentItem::Contribute(int32_t level, CharacterAttributes& attributes) const {
  GetCharacterAttributesModifier(level).Apply(attributes);
}

// Titles, values and units are matched by position, so an entry added or moved in one list needs
// the same change in the other two. BagItem appends to all three and follows the same rule.
std::vector<std::string> EquipmentItem::GetAbilityTitleList() const { return {"Anti-Infected Strength", "Armor", "Speed"}; }

std::vector<std::string> EquipmentItem::GetAbilityValueList(int32_t level) const {
  const auto& modifier = GetCharacterAttributesModifier(level);
  // Speed is stored as a fraction and shown as a percentage: 0.125 gives "12.5", and the sign
  // comes from the unit list.
  return {std::to_string(GetPveLevel(level)), std::to_string(modifier.armor), Decimal(modifier.movementSpeed * 100)};
}

std::vector<std::string> EquipmentItem::GetAbilityValueUnitList() const { return {"", "", "%"}; }

std::vector<std::string> BagItem::GetAbilityTitleList() const {
  auto titles = EquipmentItem::GetAbilityTitleList();
  titles.insert(titles.end(), {"ExtraAmmo", "ExtraGrenade"});
  return titles;
}

std::vector<std::string> BagItem::GetAbilityValueList(int32_t level) const {
  auto values = EquipmentItem::GetAbilityValueList(level);
  // A factor of 0.25 is shown as "25", next to the "%" that the unit list appends; the grenade
  // count after it has an empty unit.
  values.push_back(Decimal(additionalAmmoFactor * 100));
  values.push_back(std::to_string(additionalGrenadeAmount));
  return values;
}

std::vector<std::string> BagItem::GetAbilityValueUnitList() const {
  auto units = EquipmentItem::GetAbilityValueUnitList();
  units.insert(units.end(), {"%", ""});
  return units;
}

// CalculateGenericWeaponInfo compares priorities itself and does not call this, because its list
// may hold nulls.
int WeaponAttachmentItem::CompareTo(const WeaponAttachmentItem* other) const {
  return other ? Compare(contributionPriority(), other->contributionPriority()) : 0;
}

// ---- guns ------------------------------------------------------------------------------------

void WeaponItem::FilterAllowedWeaponAttachments(int32_t weaponLevel,
                                                const std::vector<const EnhancementItem*>* enhancementItems,
                                                std::vector<const WeaponAttachmentItem*>& list) const {
  // The reference leads to state that the next query overwrites, so it is used at once.
  // GenericWeaponItem's set never holds null, so for such a gun empty slots are dropped from the
  // list as well.
  const auto& allowed = GetAllowedWeaponAttachmentItems(weaponLevel, enhancementItems);
  std::erase_if(list, [&](const WeaponAttachmentItem* a) { return !allowed.contains(a); });
}

namespace {
// The number of upgrade entries in force at a level. With five entries, level 2 gives 2, level 9
// gives 5 and level -1 gives 0. The negative case is caught before the cast, which would wrap it
// to a huge count.
std::size_t AppliedEntries(int32_t level, std::size_t count) {
  return level <= 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(level), count);
}
}  // namespace

int32_t GenericWeaponItem::GetPveLevel(int32_t level) const {
  // Entries hold increments: a base of 10 with entries of 2, 3 and 4 gives 15 at level 2.
  int32_t result = pveLevel;
  for (std::size_t i = 0; i < AppliedEntries(level, upgradeInfos.size()); ++i) result += upgradeInfos[i].additionalPveLevel;
  return result;
}

// Rebuilds what is derived from the item references, so it has to run after they are read and
// again whenever they change. Both lists and the table are cleared first, so a second run leaves
// no stale or doubled entries.
void GenericWeaponItem::OnLoaded() {
  defaultWeaponAttachmentItems.clear();
  // The casts bring the pointers to the single type an initializer list needs. An empty slot gives
  // null and is left out, so users of the list need no null test.
  for (const WeaponAttachmentItem* a : {static_cast<const WeaponAttachmentItem*>(defaultScope.get()),
                                        static_cast<const WeaponAttachmentItem*>(defaultRail.get()),
                                        static_cast<const WeaponAttachmentItem*>(defaultMuzzle.get()),
                                        static_cast<const WeaponAttachmentItem*>(defaultSkin.get()),
                                        static_cast<const WeaponAttachmentItem*>(defaultSideRail.get())})
    if (a) defaultWeaponAttachmentItems.push_back(a);
  allowedWeaponAttachmentItems.clear();
  enhancementItemToWeaponAttachmentsDict.clear();
  // The table stores addresses of vectors inside enhancementItemToWeaponAttachments: growing or
  // replacing that list leaves them dangling until this runs again. If two entries name the same
  // enhancement, the later one takes the place in the table.
  for (const auto& entry : enhancementItemToWeaponAttachments)
    if (entry.enhancementItem && !entry.WeaponAttachments.empty())
      enhancementItemToWeaponAttachmentsDict[entry.enhancementItem->id] = &entry.WeaponAttachments;
}

// Unites the defaults, the unlocks of the levels reached and the attachments that enhancements
// bring. A null `enhancementItems` means no restriction, so the attachments of all entries count,
// while an empty list brings none. The result is a member shared by all calls on this item; copy
// it to keep it past the next call.
const std::unordered_set<const WeaponAttachmentItem*>& GenericWeaponItem::GetAllowedWeaponAttachmentItems(
    int32_t level, const std::vector<const EnhancementItem*>* enhancementItems) const {
  auto& allowed = allowedWeaponAttachmentItems;
  // Without this, unlocks from an earlier call at a higher level would stay allowed.
  allowed.clear();
  allowed.insert(defaultWeaponAttachmentItems.begin(), defaultWeaponAttachmentItems.end());
  for (std::size_t i = 0; i < AppliedEntries(level, upgradeInfos.size()); ++i)
    for (const auto& unlock : upgradeInfos[i].weaponAttachmentItemUnlocks)
      if (unlock) allowed.insert(unlock.get());
  auto addAll = [&](const std::vector<ItemSystem::ItemRef<WeaponAttachmentItem>>& attachments) {
    for (const auto& a : attachments)
      if (a) allowed.insert(a.get());
  };
  if (enhancementItems) {
    for (const EnhancementItem* enhancement : *enhancementItems) {
      if (!enhancement) continue;
      // An enhancement absent from the table has no attachments for this gun; that is an ordinary
      // case, not an error.
      const auto it = enhancementItemToWeaponAttachmentsDict.find(enhancement->id);
      if (it != enhancementItemToWeaponAttachmentsDict.end()) addAll(*it->second);
    }
  } else {
    for (const auto& entry : enhancementItemToWeaponAttachments) addAll(entry.WeaponAttachments);
  }
  return allowed;
}

// Overwrites the caller's `info` and `recoil` in a fixed order: base values, growth by level,
// upgrade entries, then attachments. The item's own records stay untouched, so repeated calls do
// not pile up.
void GenericWeaponItem::CalculateGenericWeaponInfo(int32_t level, std::vector<const WeaponAttachmentItem*>* attachments,
                                                   GenericWeaponInfo& info, WeaponRecoilInfo& recoil) const {
  info = weaponInfo;
  recoil = weaponRecoilInfo;
  // A level past the gun's upgrades (or below none) counts as the nearest one it has.
  level = std::clamp<int32_t>(level, 0, static_cast<int32_t>(upgradeInfos.size()));
  // Growth compounds: maxDamage 100 with a multiplier of 1.1 is 121 at level 2, and level 0 gives
  // a factor of 1. The clamp above matters most here, because pow has no limit of its own: with
  // three entries, level 9 counts as 3 and level -1 as 0.
  const float damageFactor = std::pow(upgradeDamageMultiplier, static_cast<float>(level));
  info.maxDamage *= damageFactor;
  info.minDamage *= damageFactor;
  info.fireRate *= std::pow(upgradeFireRateMultiplier, static_cast<float>(level));
  // Entries act on the result of those before them, so their order counts. If entry 0 adds 10
  // damage and entry 1 scales by 0.1, 100 becomes 121; the other way round it becomes 120.
  for (std::size_t i = 0; i < AppliedEntries(level, upgradeInfos.size()); ++i)
    upgradeInfos[i].accumulatedModifier.Apply(info, recoil);
  // Without a list the result is the upgraded gun alone; the default attachments are not added
  // either, so a caller that wants them has to pass them in.
  if (!attachments) return;
  // Empty slots sort first and contribute nothing.
  std::stable_sort(attachments->begin(), attachments->end(),
                   [](const WeaponAttachmentItem* a, const WeaponAttachmentItem* b) {
                     // Two nulls compare as equal and a null comes before an item. That keeps the
                     // order strict, as std::stable_sort requires, and no priority is read through
                     // a null pointer.
                     if (!a || !b) return !a && b;
                     // Equal priorities keep the order the caller gave. The sort works on the
                     // caller's own vector, which stays reordered afterwards.
                     return a->contributionPriority() < b->contributionPriority();
                   });
  for (const WeaponAttachmentItem* a : *attachments)
    if (a) a->Contribute(info, recoil);
}

// ---- reading ---------------------------------------------------------------------------------

void ReadRecord(ObjectReader& r, CharacterAttributes& v) { r("movementSpeed", v.movementSpeed)("armor", v.armor); }
void ReadRecord(ObjectReader& r, CharacterAttributesModifier& v) {
  r("movementSpeed", v.movementSpeed)("armor", v.armor)("description", v.description);
}
void ReadRecord(ObjectReader& r, EquipmentItem::EquipmentUpgradeInfo& v) {
  r("pveLevel", v.pveLevel)("overrideModifier", v.overrideModifier)("upgradeCost", v.upgradeCost);
}
void ReadRecord(ObjectReader& r, GenericWeaponInfo& v) {
  r("infiniteAmmo", v.infiniteAmmo)("fireMode", v.fireMode)("fireType", v.fireType)("bulletType", v.bulletType)(
      "reloadType", v.reloadType)("boltActionDelay", v.boltActionDelay)("maxClipCapacity", v.maxClipCapacity)(
      "additionalInitialAmmoAmount", v.additionalInitialAmmoAmount)("camShootOriginOffset", v.camShootOriginOffset)(
      "detectionRange", v.detectionRange)("fireRate", v.fireRate)("fireRange", v.fireRange)("maxDamage", v.maxDamage)(
      "minDamage", v.minDamage)("damageDropOffStart", v.damageDropOffStart)("damageDropOffEnd", v.damageDropOffEnd)(
      "shotsPerBurst", v.shotsPerBurst)("burstInterval", v.burstInterval)("pelletsPerShot", v.pelletsPerShot)(
      "sprayDetectionRadius", v.sprayDetectionRadius)("spraySpreadAngle", v.spraySpreadAngle)(
      "baseInaccuracy", v.baseInaccuracy)("maxInaccuracy", v.maxInaccuracy)(
      "inaccuracyIncreaseTime", v.inaccuracyIncreaseTime)("inaccuracyIncreaseOverTime", v.inaccuracyIncreaseOverTime)(
      "inaccuracyDecreaseOverTime", v.inaccuracyDecreaseOverTime)(
      "inaccurarcyMultiplierWhenAiming", v.inaccurarcyMultiplierWhenAiming)(
      "maximizeInaccuracyWhenEquip", v.maximizeInaccuracyWhenEquip)("inaccuracyMultiplier", v.inaccuracyMultiplier)(
      "aimDetectRadius", v.aimDetectRadius)("aimDetectStep", v.aimDetectStep);
}
void ReadRecord(ObjectReader& r, RecoilControl& v) {
  // The keys go to a local list first, so that they can be put in order before the curve is built
  // from them.
  std::vector<engine::CurveKey> keys;
  r("recoilWeight", keys)("magnitudeMultiplier", v.magnitudeMultiplier)("durationMultiplier", v.durationMultiplier)(
      "magnitudeRandom", v.magnitudeRandom)("lookRotationRandom", v.lookRotationRandom)(
      "handPositionOffset", v.handPositionOffset)("handPositionOffsetRandom", v.handPositionOffsetRandom)(
      "handRotationOffset", v.handRotationOffset)("handRotationOffsetRandom", v.handRotationOffsetRandom)(
      "recoilAdditivity", v.recoilAdditivity)("maxAdditiveOffsetMagnitude", v.maxAdditiveOffsetMagnitude)(
      "blendTimeBetweenShots", v.blendTimeBetweenShots)("handRecoil", v.handRecoil)("lookRecoil", v.lookRecoil);
  // A curve is followed along rising time, while a document may list its keys in any order. Keys
  // with equal times end up in no guaranteed order, because std::sort is not stable.
  std::sort(keys.begin(), keys.end(), [](const engine::CurveKey& a, const engine::CurveKey& b) { return a.time < b.time; });
  // Without keys, `v` keeps the curve it already had. The list is moved from, so nothing after
  // this may use it.
  if (!keys.empty()) v.recoilWeight = engine::AnimationCurve(std::move(keys));
}
void ReadRecord(ObjectReader& r, WeaponRecoilInfo& v) {
  r("cameraKickUpPosRange", v.cameraKickUpPosRange)("cameraKickLeftPosRange", v.cameraKickLeftPosRange)(
      "cameraKickRightPosRange", v.cameraKickRightPosRange)("cameraKickFrontPosRange", v.cameraKickFrontPosRange)(
      "cameraKickUpRot", v.cameraKickUpRot)("cameraKickLeftRotRange", v.cameraKickLeftRotRange)(
      "cameraKickRightRotRange", v.cameraKickRightRotRange)("cameraKickSmoothTime", v.cameraKickSmoothTime)(
      "additionalKickbackReturnSpeed", v.additionalKickbackReturnSpeed)("recoilControl", v.recoilControl);
}
void ReadRecord(ObjectReader& r, SubGenericWeaponInfoModifier& v) {
  r("damage", v.damage)("fireRate", v.fireRate)("fireRange", v.fireRange)("burstInterval", v.burstInterval)(
      "baseInaccuracy", v.baseInaccuracy)("maxInaccuracy", v.maxInaccuracy)(
      "inaccuracyDecreaseOverTime", v.inaccuracyDecreaseOverTime)("detectionRange", v.detectionRange)(
      "recoil", v.recoil)("maxClipCapacity", v.maxClipCapacity)(
      "additionalInitialAmmoAmount", v.additionalInitialAmmoAmount);
}
void ReadRecord(ObjectReader& r, GenericWeaponInfoModifier& v) {
  // The two parts share field names but not units: in Apply, a damage of 0.1 under multiplier
  // means ten percent more, and under delta a tenth of a point.
  r("delta", v.delta)("multiplier", v.multiplier)("description", v.description);
}
void ReadRecord(ObjectReader& r, BodyPartDamageMultiplier& v) {
  r("nonAimingDamageMultiplier", v.nonAimingDamageMultiplier)("head", v.head)("upperTorso", v.upperTorso)(
      "lowerTorso", v.lowerTorso)("arms", v.arms)("legs", v.legs);
}
void ReadRecord(ObjectReader& r, PoolObjectRef& v) {
  r("prefabID", v.prefabID);
  // A blank identifier is accepted as no effect, so no check is queued for it.
  if (v.prefabID.empty()) return;
  // A misspelt identifier would only show as an effect that never appears.
  const std::string id = v.prefabID;
  // The check is queued here and gets the databases when it is run. The lambda owns a copy of the
  // identifier, because `v` may have moved or gone by then. Empty text means the reference holds;
  // other text is the error message.
  r.context().AddReference(r.FieldPath("prefabID"), [id](const ItemDatabases& dbs) -> std::string {
    // Without a pool object database there is nothing to compare with, so the reference passes.
    if (!dbs.poolObjectDatabase || dbs.poolObjectDatabase->Contains(id)) return {};
    return "\"" + id + "\" names no template of " + PoolObjectDatabaseDocument::kName;
  });
}
void ReadRecord(ObjectReader& r, ShakeOptions& v) {
  r("numberOfShakes", v.numberOfShakes)("shakeAmount", v.shakeAmount)("rotationAmount", v.rotationAmount)(
      "distance", v.distance)("speed", v.speed)("decay", v.decay)("multiplyByTimeScale", v.multiplyByTimeScale);
}
// The level and the unlocks are steps that GenericWeaponItem adds up over the entries reached, so
// an entry lists just what its own level brings.
void ReadRecord(ObjectReader& r, GenericWeaponItem::GenericWeaponUpgradeInfo& v) {
  r("additionalPveLevel", v.additionalPveLevel)("weaponAttachmentItemUnlocks", v.weaponAttachmentItemUnlocks)(
      "accumulatedModifier", v.accumulatedModifier)("upgradeCost", v.upgradeCost);
}
// An entry that lacks its enhancement or its attachments is still read into the list, but OnLoaded
// keeps it out of the lookup table.
void ReadRecord(ObjectReader& r, GenericWeaponItem::EnhancementItemToWeaponAttachment& v) {
  r("enhancementItem", v.enhancementItem)("WeaponAttachments", v.WeaponAttachments);
}

void EquipmentItem::ReadFields(ObjectReader& r) {
  // The ReadFields functions from here on call their base class first; one that left the call out
  // would lose the inherited fields.
  Item::ReadFields(r);
  r("equipment", equipment)("femaleEquipment", femaleEquipment)("originalPveLevel", originalPveLevel)(
      "originalCharacterAttributesModifier", originalCharacterAttributesModifier)("upgradeInfos", upgradeInfos);
}
void BagItem::ReadFields(ObjectReader& r) {
  // Goes through EquipmentItem, not Item, so that a bag also gets the modifiers and upgrade
  // entries its ability values are taken from.
  EquipmentItem::ReadFields(r);
  r("additionalAmmoFactor", additionalAmmoFactor)("additionalGrenadeAmount", additionalGrenadeAmount);
}
void WeaponAttachmentItem::ReadFields(ObjectReader& r) {
  Item::ReadFields(r);
  r("genericWeaponModifier", genericWeaponModifier);
}
void WeaponScopeItem::ReadFields(ObjectReader& r) {
  // The scope's genericWeaponModifier is read by this call; the fields below are the ones a scope
  // adds.
  WeaponAttachmentItem::ReadFields(r);
  r("canAim", canAim)("aimMagnification", aimMagnification)("aimSpeed", aimSpeed)("canAutoAim", canAutoAim)(
      "autoAimDuration", autoAimDuration)("displayCrosshairWhenAiming", displayCrosshairWhenAiming)(
      "crosshair", crosshair)("canUseScope", canUseScope)("scopeTexture", scopeTexture)("animatedPopUp", animatedPopUp)(
      "popUpDurationMultiplier", popUpDurationMultiplier)("posOffset", posOffset)("scaleOffset", scaleOffset)(
      "useScopeKick", useScopeKick)("kickDurationMultiplier", kickDurationMultiplier)(
      "kickCrossfadeDuration", kickCrossfadeDuration)("kickAmount", kickAmount)("xCurve", xCurve)("yCurve", yCurve)(
      "scaleCurve", scaleCurve)("kickCurve", kickCurve);
}
void WeaponSkinItem::ReadFields(ObjectReader& r) {
  WeaponAttachmentItem::ReadFields(r);
  r("variantName", variantName);
}
void AmmoItem::ReadFields(ObjectReader& r) {
  Item::ReadFields(r);
  r("maxAmount", maxAmount);
}
void GrenadeItem::ReadFields(ObjectReader& r) {
  Item::ReadFields(r);
  r("defaultAmount", defaultAmount)("throwVelocity", throwVelocity)("throwTorque", throwTorque)("maxAmount", maxAmount)(
      "killImpact", killImpact)("prefabID", prefabID)("grenadeExplosion", grenadeExplosion)("targetLayer", targetLayer)(
      "environmentLayer", environmentLayer)("range", range)("maxDamage", maxDamage)("minDamage", minDamage)(
      "additionalPveDamage", additionalPveDamage)("additionalPveDamageMultiplier", additionalPveDamageMultiplier)(
      "leastExplosionDelay", leastExplosionDelay)(
      "additionalExplosionDelayWhenGrounded", additionalExplosionDelayWhenGrounded)("longestLifeTime", longestLifeTime)(
      "explodeWhenGrounded", explodeWhenGrounded)("shakeMagnitudeDropOffStart", shakeMagnitudeDropOffStart)(
      "shakeMagnitudeDropOffEnd", shakeMagnitudeDropOffEnd)("minShakeMagnitude", minShakeMagnitude)(
      "shakeOptions", shakeOptions);
}
void MeleeWeaponItem::ReadFields(ObjectReader& r) {
  Item::ReadFields(r);
  r("damage", damage)("meleeAttackType", meleeAttackType)("killImpact", killImpact)("pveLevel", pveLevel)(
      "additionalPveDamage", additionalPveDamage)("additionalPveDamageMultiplier", additionalPveDamageMultiplier);
}
void EnhancementItem::ReadFields(ObjectReader& r) {
  Item::ReadFields(r);
  r("hidden", hidden)("previewType", previewType)("previewGenericWeapon", previewGenericWeapon)(
      "previewGenericWeaponItemAttachments", previewGenericWeaponItemAttachments);
}
void EmotionItem::ReadFields(ObjectReader& r) {
  Item::ReadFields(r);
  // The assignment below has to stay after this call: placed before it, the hash would come from a
  // name not read yet and then be overwritten by the document's value.
  r("emotionActionType", emotionActionType)("animatorTriggerName", animatorTriggerName)("emotionIcon", emotionIcon)(
      "animatorTriggerHash", animatorTriggerHash);
  // The animator is triggered by the hash: one written by hand that disagrees with the name
  // would play another emote.
  animatorTriggerHash = engine::StringHash(animatorTriggerName);
}
void DummyItem::ReadFields(ObjectReader& r) {
  Item::ReadFields(r);
  r("resetType", resetType);
}
void WeaponItem::ReadFields(ObjectReader& r) {
  Item::ReadFields(r);
  r("pveLevel", pveLevel)("additionalPveDamage", additionalPveDamage)(
      "additionalPveDamageMultiplier", additionalPveDamageMultiplier)("weaponType", weaponType)("ammo", ammo)(
      "initialAmmoAmount", initialAmmoAmount)("killImpact", killImpact)(
      "fakeBulletProjectileInitialAdvance", fakeBulletProjectileInitialAdvance)(
      "fakeBulletProjectile", fakeBulletProjectile)("enableAimAssist", enableAimAssist)(
      "aimAssistCorrectSpeed", aimAssistCorrectSpeed)("playTakeDamageSound", playTakeDamageSound)(
      "takeDamageSound", takeDamageSound);
}
void GenericWeaponItem::ReadFields(ObjectReader& r) {
  WeaponItem::ReadFields(r);
  // Reads the raw references only. OnLoaded builds the list of defaults and the enhancement table
  // from them, so a new default slot has to be added there as well as here.
  r("targetLayer", targetLayer)("environmentLayer", environmentLayer)("defaultMuzzle", defaultMuzzle)(
      "defaultScope", defaultScope)("defaultRail", defaultRail)("defaultSideRail", defaultSideRail)(
      "defaultSkin", defaultSkin)("weaponInfo", weaponInfo)("weaponRecoilInfo", weaponRecoilInfo)(
      "damageMultiplier", damageMultiplier)("upgradeDamageMultiplier", upgradeDamageMultiplier)(
      "upgradeFireRateMultiplier", upgradeFireRateMultiplier)("upgradeInfos", upgradeInfos)(
      "enhancementItemToWeaponAttachments", enhancementItemToWeaponAttachments);
}

}  // namespace Korvane
