/*
 * Holds the figures of guns and gear as public fields that the ReadFields overrides take from an
 * ObjectReader, together with the rules that turn a level and a set of attachments into final
 * statistics. Modifiers are the common tool: a worn item contributes its level's
 * CharacterAttributesModifier to a running total, while a gun starts from its own figures and lets
 * modifiers scale and then shift them. Results go into objects the caller passes in, so the
 * records stay as loaded. Items name one another through ItemRef; GenericWeaponItem also keeps raw
 * pointers and one reused result set, which callers only borrow.
 */
#pragma once
// What a player owns and carries: guns, melee weapons, grenades, ammunition, attachments and
// weapon skins, body equipment, enhancements, emotes and records without a game function.
// Level 0 is the item as bought; upgrade entry i applies from level i + 1.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "content/items/currency.h"
#include "engine/anim/animation_curve.h"
#include "content/items/item.h"
#include "engine/anim/animation_curve.h"
#include "engine/math/vector3.h"

namespace Korvane {

// ---- character attributes ----------------------------------------------------------------

struct CharacterAttributes {
  float movementSpeed = 0;
  int32_t armor = 0;
};

struct CharacterAttributesModifier {
  float movementSpeed = 0;
  int32_t armor = 0;
  std::string description;
  // Adds and does nothing else, so an all-zero modifier has no effect and the order of several
  // modifiers leaves the armor total the same: 10 with modifiers of 20 and -5 ends at 25 either
  // way. Each call adds again, so a modifier goes into one total once. The description takes no
  // part.
  void Apply(CharacterAttributes& attributes) const {
    attributes.movementSpeed += movementSpeed;
    attributes.armor += armor;
  }
};

// ---- weapon statistics ---------------------------------------------------------------------

enum class FireMode { Auto, SemiAuto, Single, Burst };
enum class FireType { Raycast, FireBullet };
enum class BulletType { Bullet, Pellet, Spray };
enum class ReloadType { Fill, Increment };
enum class WeaponType { PrimaryWeapon, SecondaryWeapon };

// Base figures of a gun. Only those with a counterpart in SubGenericWeaponInfoModifier can be
// changed by upgrades and attachments through a modifier; others, such as pelletsPerShot or
// boltActionDelay, have no field there.
struct GenericWeaponInfo {
  bool infiniteAmmo = false;
  FireMode fireMode = FireMode::Auto;
  FireType fireType = FireType::Raycast;
  BulletType bulletType = BulletType::Bullet;
  ReloadType reloadType = ReloadType::Fill;
  float boltActionDelay = 0;
  int32_t maxClipCapacity = 0;
  int32_t additionalInitialAmmoAmount = 0;
  float camShootOriginOffset = 0;
  float detectionRange = 0;
  float fireRate = 0;
  float fireRange = 0;
  float maxDamage = 0;
  float minDamage = 0;
  float damageDropOffStart = 0;
  float damageDropOffEnd = 0;
  int32_t shotsPerBurst = 0;
  float burstInterval = 0;
  int32_t pelletsPerShot = 0;
  float sprayDetectionRadius = 0;
  float spraySpreadAngle = 0;
  float baseInaccuracy = 0;
  float maxInaccuracy = 0;
  float inaccuracyIncreaseTime = 0;
  float inaccuracyIncreaseOverTime = 0;
  float inaccuracyDecreaseOverTime = 0;
  float inaccurarcyMultiplierWhenAiming = 0;
  bool maximizeInaccuracyWhenEquip = false;
  float inaccuracyMultiplier = 0;
  float aimDetectRadius = 0;
  float aimDetectStep = 0;
};

// The kick a shot gives the shooter's weapon hand, as the pose code plays it: a weight curve
// over the seconds since the shot scales the hand offsets; the random parts are drawn per
// shot. Angles are Euler degrees. `durationMultiplier` is carried for the content.
// In the item files `recoilWeight` is a list of curve keys {time, value, inTangent, outTangent}.
struct RecoilControl {
  engine::AnimationCurve recoilWeight;
  float magnitudeMultiplier = 1;
  float durationMultiplier = 1;
  float magnitudeRandom = 0;
  engine::Vector3 lookRotationRandom{0, 0, 0};
  engine::Vector3 handPositionOffset{0, 0, 0};
  engine::Vector3 handPositionOffsetRandom{0, 0, 0};
  engine::Vector3 handRotationOffset{0, 0, 0};
  engine::Vector3 handRotationOffsetRandom{0, 0, 0};
  float recoilAdditivity = 0;
  float maxAdditiveOffsetMagnitude = 0;
  float blendTimeBetweenShots = 0.1f;
  // Older item files' summary figures, read and kept.
  float handRecoil = 0;
  float lookRecoil = 0;
};

struct WeaponRecoilInfo {
  float cameraKickUpPosRange = 0;
  float cameraKickLeftPosRange = 0;
  float cameraKickRightPosRange = 0;
  float cameraKickFrontPosRange = 0;
  // These three are the rotations among the camera figures; the four ranges above them are
  // positions.
  float cameraKickUpRot = 0;
  float cameraKickLeftRotRange = 0;
  float cameraKickRightRotRange = 0;
  float cameraKickSmoothTime = 0;
  float additionalKickbackReturnSpeed = 0;
  RecoilControl recoilControl;
};

// Serves in two roles, as delta and as multiplier, and 0 is neutral in both because a multiplier m
// scales by 1 + m. A multiplier of 0.1 therefore means ten percent more, -0.1 ten percent less,
// and 1 doubles the figure. A field left at its default changes nothing.
struct SubGenericWeaponInfoModifier {
  float damage = 0;
  float fireRate = 0;
  float fireRange = 0;
  float burstInterval = 0;
  float baseInaccuracy = 0;
  float maxInaccuracy = 0;
  float inaccuracyDecreaseOverTime = 0;
  float detectionRange = 0;
  float recoil = 0;
  int32_t maxClipCapacity = 0;
  int32_t additionalInitialAmmoAmount = 0;
};

struct GenericWeaponInfoModifier {
  // With a fireRange of 50, a multiplier of 0.1 and a delta of 5, the result is 50 * 1.1 + 5 = 60;
  // adding first would give 60.5. The delta of one modifier is thus not scaled by its own
  // multiplier, but it is scaled by that of a modifier applied later.
  SubGenericWeaponInfoModifier delta;
  SubGenericWeaponInfoModifier multiplier;
  std::string description;
  // Scales by (1 + multiplier) first, then adds the delta; the recoil delta goes to the three
  // rotations only, and the two integers are only added.
  void Apply(GenericWeaponInfo& info, WeaponRecoilInfo& recoil) const;
};

struct BodyPartDamageMultiplier {
  float nonAimingDamageMultiplier = 1;
  float head = 1.5f;
  float upperTorso = 0.9f;
  float lowerTorso = 0.8f;
  float arms = 0.8f;
  float legs = 0.6f;
};

// A pooled object named by its pool template identifier.
struct PoolObjectRef {
  // A type of its own rather than a bare string, so that overload resolution picks the ReadRecord
  // for PoolObjectRef declared below. A plain string such as GrenadeItem::prefabID does not select
  // that overload.
  std::string prefabID;
};

// ---- upgradable items ----------------------------------------------------------------------

class UpgradableItem : public ItemSystem::Item {
 public:
  // The classes that serve as bases spell this constant out, while the final kinds use
  // KORVANE_ITEM_KIND. Each base declares it anew because the name would otherwise resolve to the
  // constant of its parent.
  static constexpr const char* kTypeName = "Korvane.UpgradableItem";
  // The argument is the level the item has now, not the one wanted. The default refuses, so an
  // upgradable kind that does not override this stays at the level it has.
  virtual bool CanUpgrade(int32_t /*itemLevel*/) const { return false; }
};

class EquipmentItem : public UpgradableItem {
 public:
  static constexpr const char* kTypeName = "Korvane.EquipmentItem";
  struct EquipmentUpgradeInfo {
    int32_t pveLevel = 0;
    // Carries the whole figure for its level, not the step from the level before. If the original
    // modifier gives 10 armor and the first entry gives 15, level 1 is worth 15 and not 25, so an
    // entry has to repeat whatever should be kept from earlier levels.
    CharacterAttributesModifier overrideModifier;
    CurrencyAmount upgradeCost;
  };

  ItemSystem::BundleAssetReference equipment;
  ItemSystem::BundleAssetReference femaleEquipment;
  int32_t originalPveLevel = 0;
  CharacterAttributesModifier originalCharacterAttributesModifier;
  std::vector<EquipmentUpgradeInfo> upgradeInfos;

  // A fixed rank per kind, used by CompareTo: vest 0, helmet 1, bag 2, then skin 100 and full skin
  // 101. Being pure virtual, it forces a new kind of equipment to choose its place.
  virtual int32_t contributionPriority() const = 0;
  // 0 when other is absent, else the comparison of the priorities.
  int CompareTo(const EquipmentItem* other) const;
  bool CanUpgrade(int32_t level) const override;
  // Upgrades replace the modifier; they do not add up.
  const CharacterAttributesModifier& GetCharacterAttributesModifier(int32_t level) const;
  int32_t GetPveLevel(int32_t level) const;
  void Contribute(int32_t level, CharacterAttributes& attributes) const;
  // Titles, values and units come as three separate lists with nothing but the position to tie
  // them together, so an override that adds an entry to one has to add it to the others at the
  // same place. BagItem overrides all three for that reason. Only the values depend on the level.
  virtual std::vector<std::string> GetAbilityTitleList() const;
  virtual std::vector<std::string> GetAbilityValueList(int32_t level) const;
  virtual std::vector<std::string> GetAbilityValueUnitList() const;

  void ReadFields(ObjectReader& r) override;

 private:
  // A pointer rather than a reference because not every level has an entry: level 0 is described
  // by the original fields, and upgradeInfos begins with level 1.
  const EquipmentUpgradeInfo* EntryFor(int32_t level) const;
};

class VestItem final : public EquipmentItem {
  KORVANE_ITEM_KIND(VestItem, "Korvane.VestItem")
  int32_t contributionPriority() const override { return 0; }
};
class HelmetItem final : public EquipmentItem {
  KORVANE_ITEM_KIND(HelmetItem, "Korvane.HelmetItem")
  int32_t contributionPriority() const override { return 1; }
};
class BagItem final : public EquipmentItem {
  KORVANE_ITEM_KIND(BagItem, "Korvane.BagItem")
  float additionalAmmoFactor = 1;
  // An amount, with 0 as its neutral value, whereas additionalAmmoFactor is a factor and is
  // neutral at 1.
  int32_t additionalGrenadeAmount = 0;
  int32_t contributionPriority() const override { return 2; }
  std::vector<std::string> GetAbilityTitleList() const override;
  std::vector<std::string> GetAbilityValueList(int32_t level) const override;
  std::vector<std::string> GetAbilityValueUnitList() const override;
  void ReadFields(ObjectReader& r) override;
};
// Skins are equipment too, so they can carry an attribute modifier and upgrade entries like a
// vest, and they rank behind the vest, helmet and bag.
class SkinItem final : public EquipmentItem {
  KORVANE_ITEM_KIND(SkinItem, "Korvane.SkinItem")
  int32_t contributionPriority() const override { return 100; }
};
class FullSkinItem final : public EquipmentItem {
  KORVANE_ITEM_KIND(FullSkinItem, "Korvane.FullSkinItem")
  int32_t contributionPriority() const override { return 101; }
};

// ---- attachments -----------------------------------------------------------------------------

class WeaponAttachmentItem : public ItemSystem::Item {
 public:
  static constexpr const char* kTypeName = "Korvane.WeaponAttachmentItem";
  GenericWeaponInfoModifier genericWeaponModifier;

  // The rank matters more here than for equipment, because weapon modifiers scale as well as add.
  // On a figure of 100, a delta of 10 followed by a multiplier of 0.5 gives 165, while the reverse
  // order gives 160. CalculateGenericWeaponInfo sorts ascending by this rank, so a changed rank
  // can change a gun's final figures.
  virtual int32_t contributionPriority() const = 0;
  int CompareTo(const WeaponAttachmentItem* other) const;
  // Works in place on the running figures, on top of whatever was applied before. Pass a working
  // copy and call it once per attachment, as a second call would scale and add again.
  void Contribute(GenericWeaponInfo& info, WeaponRecoilInfo& recoil) const { genericWeaponModifier.Apply(info, recoil); }
  void ReadFields(ObjectReader& r) override;
};

class WeaponScopeItem final : public WeaponAttachmentItem {
  KORVANE_ITEM_KIND(WeaponScopeItem, "Korvane.WeaponScopeItem")
  bool canAim = false;
  float aimMagnification = 1;
  float aimSpeed = 8;
  bool canAutoAim = true;
  float autoAimDuration = 0.5f;
  bool displayCrosshairWhenAiming = true;
  std::string crosshair;
  bool canUseScope = false;
  ItemSystem::BundleAssetReference scopeTexture;
  bool animatedPopUp = false;
  float popUpDurationMultiplier = 1;
  engine::Vector2 posOffset{0, 0};
  float scaleOffset = 0;
  bool useScopeKick = false;
  float kickDurationMultiplier = 1;
  float kickCrossfadeDuration = 0.05f;
  float kickAmount = 1;
  // The scope overlay's pop-up (offsets and scale over time) and its kick on each shot.
  engine::AnimationCurve xCurve, yCurve, scaleCurve, kickCurve;
  int32_t contributionPriority() const override { return 0; }
  void ReadFields(ObjectReader& r) override;
};
class WeaponRailItem final : public WeaponAttachmentItem {
  KORVANE_ITEM_KIND(WeaponRailItem, "Korvane.WeaponRailItem")
  int32_t contributionPriority() const override { return 1; }
};
class WeaponMuzzleItem final : public WeaponAttachmentItem {
  KORVANE_ITEM_KIND(WeaponMuzzleItem, "Korvane.WeaponMuzzleItem")
  int32_t contributionPriority() const override { return 2; }
};
class WeaponSideRailItem final : public WeaponAttachmentItem {
  KORVANE_ITEM_KIND(WeaponSideRailItem, "Korvane.WeaponSideRailItem")
  int32_t contributionPriority() const override { return 3; }
};
class WeaponSkinItem final : public WeaponAttachmentItem {
  KORVANE_ITEM_KIND(WeaponSkinItem, "Korvane.WeaponSkinItem")
  std::string variantName;
  // Far above the ranks 0 to 3 of the scope, rail, muzzle and side rail, so a skin sorts last and
  // any modifier it carries works on figures the other attachments have already changed.
  int32_t contributionPriority() const override { return 1000; }
  void ReadFields(ObjectReader& r) override;
};

// ---- simple kinds -------------------------------------------------------------------------

class AmmoItem final : public ItemSystem::Item {
  KORVANE_ITEM_KIND(AmmoItem, "Korvane.AmmoItem")
  int32_t maxAmount = 0;
  void ReadFields(ObjectReader& r) override;
};

struct ShakeOptions {
  int32_t numberOfShakes = 3;
  engine::Vector3 shakeAmount{1, 1, 1};
  engine::Vector3 rotationAmount{1, 1, 1};
  float distance = 0.015f;
  float speed = 50;
  float decay = 0.2f;
  bool multiplyByTimeScale = true;

  // Has to be declared because the constructor below suppresses the implicit one, and Default()
  // relies on it: its empty braces yield the member initializers above, for example 3 shakes with
  // a decay of 0.2.
  ShakeOptions() = default;
  ShakeOptions(int32_t numberOfShakes, engine::Vector3 shakeAmount, engine::Vector3 rotationAmount, float distance,
               float speed, float decay, bool multiplyByTimeScale)
      : numberOfShakes(numberOfShakes), shakeAmount(shakeAmount), rotationAmount(rotationAmount), distance(distance),
        speed(speed), decay(decay), multiplyByTimeScale(multiplyByTimeScale) {}
  // What a shake uses when its content names none.
  static ShakeOptions Default() { return {}; }
};

class GrenadeItem final : public ItemSystem::Item {
  KORVANE_ITEM_KIND(GrenadeItem, "Korvane.GrenadeItem")
  int32_t defaultAmount = 1;
  float throwVelocity = 13;
  float throwTorque = 1;
  int32_t maxAmount = 0;
  float killImpact = 25;
  std::string prefabID = "Grenade";
  PoolObjectRef grenadeExplosion;
  int32_t targetLayer = 0;
  int32_t environmentLayer = 0;
  float range = 3.25f;
  float maxDamage = 400;
  float minDamage = 50;
  // Both PvE figures are neutral as declared, since adding 0 and multiplying by 1 change nothing.
  // Melee weapons and guns carry the same pair with the same defaults.
  float additionalPveDamage = 0;
  float additionalPveDamageMultiplier = 1;
  float leastExplosionDelay = 1.25f;
  float additionalExplosionDelayWhenGrounded = 0.25f;
  float longestLifeTime = 4;
  bool explodeWhenGrounded = true;
  // As declared, the shake keeps its strength up to 3.5, slightly beyond the explosion range of
  // 3.25, and falls off until 12, so it reaches farther than the damage.
  float shakeMagnitudeDropOffStart = 3.5f;
  float shakeMagnitudeDropOffEnd = 12;
  float minShakeMagnitude = 0;
  ShakeOptions shakeOptions;
  void ReadFields(ObjectReader& r) override;
};

class MeleeWeaponItem final : public ItemSystem::Item {
  KORVANE_ITEM_KIND(MeleeWeaponItem, "Korvane.MeleeWeaponItem")
  float damage = 100;
  int32_t meleeAttackType = 0;
  float killImpact = 2;
  int32_t pveLevel = 0;
  float additionalPveDamage = 0;
  float additionalPveDamageMultiplier = 1;
  // Takes a level only to be called like the methods of the same name on guns and equipment. A
  // melee weapon is not an UpgradableItem and has no upgrade entries, so the answer is the same
  // for each level.
  int32_t GetPveLevel(int32_t /*level*/) const { return pveLevel; }
  void ReadFields(ObjectReader& r) override;
};

// Declared ahead because the two classes refer to each other: an enhancement previews a gun, and a
// gun lists attachments per enhancement. ItemRef therefore has to work with a type that is still
// incomplete here.
class GenericWeaponItem;
enum class EnhancementPreviewType { None, GenericWeapon };

class EnhancementItem final : public ItemSystem::Item {
  KORVANE_ITEM_KIND(EnhancementItem, "Korvane.EnhancementItem")
  bool hidden = false;
  EnhancementPreviewType previewType = EnhancementPreviewType::None;
  ItemSystem::ItemRef<GenericWeaponItem> previewGenericWeapon;
  std::vector<ItemSystem::ItemRef<WeaponAttachmentItem>> previewGenericWeaponItemAttachments;
  void ReadFields(ObjectReader& r) override;
};

class EmotionItem final : public ItemSystem::Item {
  KORVANE_ITEM_KIND(EmotionItem, "Korvane.EmotionItem")
  std::string emotionActionType;
  std::string animatorTriggerName;
  ItemSystem::BundleAssetReference emotionIcon;
  int32_t animatorTriggerHash = 0;  // the animator's hash of animatorTriggerName, set when read
  void ReadFields(ObjectReader& r) override;
};

enum class DummyResetType { None, PerWeek };
class DummyItem final : public ItemSystem::Item {
  KORVANE_ITEM_KIND(DummyItem, "Korvane.DummyItem")
  DummyResetType resetType = DummyResetType::None;
  void ReadFields(ObjectReader& r) override;
};

// ---- guns ------------------------------------------------------------------------------------

class SoundItem;

class WeaponItem : public UpgradableItem {
 public:
  static constexpr const char* kTypeName = "Korvane.WeaponItem";
  int32_t pveLevel = 0;
  float additionalPveDamage = 0;
  float additionalPveDamageMultiplier = 1;
  WeaponType weaponType = WeaponType::PrimaryWeapon;
  ItemSystem::ItemRef<AmmoItem> ammo;
  int32_t initialAmmoAmount = 0;
  float killImpact = 25;
  float fakeBulletProjectileInitialAdvance = 1;
  PoolObjectRef fakeBulletProjectile;
  bool enableAimAssist = true;
  float aimAssistCorrectSpeed = 7;
  bool playTakeDamageSound = false;
  // SoundItem is only declared in this header, so code that uses the sound itself needs its full
  // definition as well.
  ItemSystem::ItemRef<SoundItem> takeDamageSound;

  // Returned by value, so the caller owns the list and may hand it to
  // FilterAllowedWeaponAttachments, which removes entries, or to CalculateGenericWeaponInfo, which
  // sorts it, without disturbing the gun's defaults. The pointed-to attachments are still shared.
  virtual std::vector<const WeaponAttachmentItem*> GetDefaultWeaponAttachmentItems() const = 0;
  // enhancementItems null = no list given (every enhancement counts); empty = none owned.
  virtual const std::unordered_set<const WeaponAttachmentItem*>& GetAllowedWeaponAttachmentItems(
      int32_t itemLevel, const std::vector<const EnhancementItem*>* enhancementItems) const = 0;
  // Removes from the list every attachment the level and enhancements do not allow.
  void FilterAllowedWeaponAttachments(int32_t weaponLevel, const std::vector<const EnhancementItem*>* enhancementItems,
                                      std::vector<const WeaponAttachmentItem*>& list) const;
  // The level is ignored here; GenericWeaponItem overrides this because its upgrade entries carry
  // an additionalPveLevel.
  virtual int32_t GetPveLevel(int32_t /*itemLevel*/) const { return pveLevel; }

  void ReadFields(ObjectReader& r) override;
};

class GenericWeaponItem final : public WeaponItem {
  KORVANE_ITEM_KIND(GenericWeaponItem, "Korvane.GenericWeaponItem")

  struct GenericWeaponUpgradeInfo {
    int32_t additionalPveLevel = 0;
    std::vector<ItemSystem::ItemRef<WeaponAttachmentItem>> weaponAttachmentItemUnlocks;
    GenericWeaponInfoModifier accumulatedModifier;
    CurrencyAmount upgradeCost;
  };
  // One enhancement and the attachments it opens up, in addition to those that upgrade entries
  // unlock by level.
  struct EnhancementItemToWeaponAttachment {
    ItemSystem::ItemRef<EnhancementItem> enhancementItem;
    std::vector<ItemSystem::ItemRef<WeaponAttachmentItem>> WeaponAttachments;
  };

  int32_t targetLayer = 0;
  int32_t environmentLayer = 0;
  ItemSystem::ItemRef<WeaponMuzzleItem> defaultMuzzle;
  ItemSystem::ItemRef<WeaponScopeItem> defaultScope;
  ItemSystem::ItemRef<WeaponRailItem> defaultRail;
  ItemSystem::ItemRef<WeaponSideRailItem> defaultSideRail;
  ItemSystem::ItemRef<WeaponSkinItem> defaultSkin;
  GenericWeaponInfo weaponInfo;
  WeaponRecoilInfo weaponRecoilInfo;
  BodyPartDamageMultiplier damageMultiplier;
  float upgradeDamageMultiplier = 1;
  float upgradeFireRateMultiplier = 1;
  std::vector<GenericWeaponUpgradeInfo> upgradeInfos;
  std::vector<EnhancementItemToWeaponAttachment> enhancementItemToWeaponAttachments;

  // With three upgrade entries, levels 0, 1 and 2 can be upgraded and level 3 is the top. A true
  // result also means that upgradeInfos[level] exists, and that entry is the one taking effect at
  // level + 1. A negative level is refused before the comparison, and without entries the answer
  // is false for each level.
  bool CanUpgrade(int32_t level) const override { return level >= 0 && level < static_cast<int32_t>(upgradeInfos.size()); }
  int32_t GetPveLevel(int32_t level) const override;
  std::vector<const WeaponAttachmentItem*> GetDefaultWeaponAttachmentItems() const override {
    return defaultWeaponAttachmentItems;
  }
  // The same set object on every call: a caller that keeps it sees the next call's result.
  const std::unordered_set<const WeaponAttachmentItem*>& GetAllowedWeaponAttachmentItems(
      int32_t level, const std::vector<const EnhancementItem*>* enhancementItems) const override;
  // attachments may be null; when given it is sorted in place by ascending priority.
  void CalculateGenericWeaponInfo(int32_t level, std::vector<const WeaponAttachmentItem*>* attachments,
                                  GenericWeaponInfo& info, WeaponRecoilInfo& recoil) const;

  void ReadFields(ObjectReader& r) override;
  void OnLoaded() override;

 private:
  // Non-owning pointers, usable only as long as the attachment items live. Of the methods declared
  // here, only ReadFields and OnLoaded are non-const and can fill this list, so it is empty until
  // the gun has been loaded.
  std::vector<const WeaponAttachmentItem*> defaultWeaponAttachmentItems;
  // Mutable because the const GetAllowedWeaponAttachmentItems writes its result here. Const does
  // not mean read-only in this case: calls on the same gun must not overlap between threads, and a
  // caller that needs two results side by side has to copy the first.
  mutable std::unordered_set<const WeaponAttachmentItem*> allowedWeaponAttachmentItems;
  // The values point to attachment lists instead of copying them. Adding to or replacing
  // enhancementItemToWeaponAttachments can move or destroy its lists, so that vector has to be
  // complete before this map is built and stay unchanged afterwards.
  std::unordered_map<uint32_t, const std::vector<ItemSystem::ItemRef<WeaponAttachmentItem>>*>
      enhancementItemToWeaponAttachmentsDict;
};

void ReadRecord(ObjectReader& r, CharacterAttributes& v);
void ReadRecord(ObjectReader& r, CharacterAttributesModifier& v);
// Checked against the pool object database when the content set links.
void ReadRecord(ObjectReader& r, PoolObjectRef& v);

// These tables hold only strings, so the position is the sole link to the enumerator: names[1] is
// "SemiAuto" because FireMode::SemiAuto has the value 1. A new or moved enumerator needs the same
// change here, at the same place, or the texts after it shift to the wrong values.
template <>
struct EnumNames<FireMode> {
  static constexpr const char* names[] = {"Auto", "SemiAuto", "Single", "Burst"};
};
template <>
struct EnumNames<FireType> {
  static constexpr const char* names[] = {"Raycast", "FireBullet"};
};
template <>
struct EnumNames<BulletType> {
  static constexpr const char* names[] = {"Bullet", "Pellet", "Spray"};
};
template <>
struct EnumNames<ReloadType> {
  static constexpr const char* names[] = {"Fill", "Increment"};
};
template <>
struct EnumNames<WeaponType> {
  static constexpr const char* names[] = {"PrimaryWeapon", "SecondaryWeapon"};
};
template <>
struct EnumNames<EnhancementPreviewType> {
  static constexpr const char* names[] = {"None", "GenericWeapon"};
};
template <>
struct EnumNames<DummyResetType> {
  static constexpr const char* names[] = {"None", "PerWeek"};
};

}  // namespace Korvane
