#pragma once
// EquipmentInventory: the equipment screens' shared state in one scene: the slot being
// chosen, the item chosen per kind (empty when none), the preview rigs the screens register
// and the legacy upgrade prototype's mock records. The records of the selector page's
// information block come with it. Main thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "content/items/weapons.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/ui/ui.h"
#include "foundation/singleton.h"
#include "ui/equipment/equipment_types.h"
#include "ui/legacy/upgrade_records.h"

namespace Korvane::EquipmentSetting {

enum class Enum_AbilityMode : int32_t { None = 0, MaxFirePower = 1, MinFirePower = 2, FireRange = 3, FireRate = 4, Accuracy = 5 };

struct EquipAbilityInSelect {
  Enum_AbilityMode ability_mode = Enum_AbilityMode::None;
  engine::Ref<engine::Text> compareText;
  engine::Ref<engine::Text> abilityValueText;
  engine::Ref<engine::Slider> abilitySlider;
  static void DeclareFields(engine::Fields<EquipAbilityInSelect>& f) {
    f.Field("ability_mode", &EquipAbilityInSelect::ability_mode)
        .Field("compareText", &EquipAbilityInSelect::compareText)
        .Field("abilityValueText", &EquipAbilityInSelect::abilityValueText)
        .Field("abilitySlider", &EquipAbilityInSelect::abilitySlider);
  }
};

struct EquipmentRefInSelect {
  engine::Ref<engine::Text> equipmentNameText;
  engine::Ref<engine::GameObject> rankContent;
  std::vector<engine::Ref<engine::Image>> rankImageList;  // filled from rankContent's children
  engine::Ref<engine::Text> ratingText;
  engine::Ref<engine::Text> ratingCompare;
  std::vector<EquipAbilityInSelect> selectEquipAbilityRef;
  static void DeclareFields(engine::Fields<EquipmentRefInSelect>& f) {
    f.Field("equipmentNameText", &EquipmentRefInSelect::equipmentNameText)
        .Field("rankContent", &EquipmentRefInSelect::rankContent)
        .Field("ratingText", &EquipmentRefInSelect::ratingText)
        .Field("ratingCompare", &EquipmentRefInSelect::ratingCompare)
        .Field("selectEquipAbilityRef", &EquipmentRefInSelect::selectEquipAbilityRef);
  }
};

struct EquipmentAbility {
  float maxFirePower = 0;
  float minFirePower = 0;
  float fireRange = 0;
  float fireRate = 0;
  float aaccuracy = 0;
};

// The full scale of each ability slider.
struct WeaponReferenceValue {
  static constexpr float maxFirePower = 100;
  static constexpr float minFirePower = 70;
  static constexpr float fireRange = 150;
  static constexpr float fireRate = 1000;
  static constexpr float accuracy = 3;
};

struct EquipmentSetup {
  std::string equipName;
  int32_t rank = 0;
  int32_t rating = 0;
  EquipmentSetup() = default;
  EquipmentSetup(std::string name, int32_t rank, int32_t rating) : equipName(std::move(name)), rank(rank), rating(rating) {}
  static void DeclareFields(engine::Fields<EquipmentSetup>& f) {
    f.Field("equipName", &EquipmentSetup::equipName).Field("rank", &EquipmentSetup::rank).Field("rating", &EquipmentSetup::rating);
  }
};

// A numbered choice among setups, kept in the preferences under `key`.
struct Equipments {
  std::string key;
  int32_t defaultIndex = 0;
  std::vector<EquipmentSetup> equipment;
  std::string rankSpr;
  int32_t index = 0;
  bool initialized = false;
  // Wraps the index into the table (-1 is the last entry), stores it and, with `save`, writes
  // it under `key`. An empty table stores 0.
  void SetIndex(int32_t newIndex, bool save);
  static void DeclareFields(engine::Fields<Equipments>& f) {
    f.Field("key", &Equipments::key)
        .Field("defaultIndex", &Equipments::defaultIndex)
        .Field("equipment", &Equipments::equipment)
        .Field("rankSpr", &Equipments::rankSpr);
  }
};

class EquipmentInventory : public Singleton<EquipmentInventory> {
  KORVANE_DECLARE_TYPE(EquipmentInventory, engine::Behaviour, "Korvane.EquipmentSetting.EquipmentInventory")

 public:
  Enum_EquipmentMode selectEquipmentMode = Enum_EquipmentMode::None;

  const WeaponItem* currentSelectWeaponItem = nullptr;
  const HelmetItem* currentSelectHelmetItem = nullptr;
  const MeleeWeaponItem* currentSelectMeleeWeaponItem = nullptr;
  const VestItem* currentSelectVestItem = nullptr;
  const SkinItem* currentSelectSkinItem = nullptr;
  const FullSkinItem* currentSelectFullSkinItem = nullptr;
  const BagItem* currentSelectBagItem = nullptr;
  const GrenadeItem* currentSelectGrenadeItem = nullptr;

  bool isEmptySelectWeapon() const { return !currentSelectWeaponItem; }
  bool isEmptySelectHelmet() const { return !currentSelectHelmetItem; }
  bool isEmptySelectMeleeWeapon() const { return !currentSelectMeleeWeaponItem; }
  bool isEmptySelectGrenade() const { return !currentSelectGrenadeItem; }
  bool isEmptySelectBag() const { return !currentSelectBagItem; }
  bool isEmptySelectSkin() const { return !currentSelectSkinItem; }
  bool isEmptySelectFullSkin() const { return !currentSelectFullSkinItem; }
  bool isEmptySelectVest() const { return !currentSelectVestItem; }

  // The preview rigs (made by the screens that own them).
  engine::GameObject* characterPreviewManager() const { return characterPreviewManager_.Get(); }
  void SetCharacterPreviewManager(engine::GameObject* rig) { characterPreviewManager_ = engine::Ref<engine::GameObject>(rig); }
  engine::GameObject* selectWeaponPreviewManager() const { return selectWeaponPreviewManager_.Get(); }
  void SetSelectWeaponPreviewManager(engine::GameObject* rig) {
    selectWeaponPreviewManager_ = engine::Ref<engine::GameObject>(rig);
  }
  // The legacy upgrade prototype's mock records, both set together; none until then.
  const UpgradeEquipment* upgradeEquipment() const { return upgradeEquipment_ ? &*upgradeEquipment_ : nullptr; }
  const UserUpgradeHold* userUpgradeHold() const { return userUpgradeHold_ ? &*userUpgradeHold_ : nullptr; }
  void SetUpgradeEquipment(const UpgradeEquipment& upgradeEquipment, const UserUpgradeHold& userUpgradeHold) {
    upgradeEquipment_ = upgradeEquipment;
    userUpgradeHold_ = userUpgradeHold;
  }

  static void DeclareFields(engine::Fields<EquipmentInventory>& f) {
    f.Field("selectEquipmentMode", &EquipmentInventory::selectEquipmentMode);
  }

 private:
  engine::Ref<engine::GameObject> characterPreviewManager_;
  engine::Ref<engine::GameObject> selectWeaponPreviewManager_;
  std::optional<UpgradeEquipment> upgradeEquipment_;
  std::optional<UserUpgradeHold> userUpgradeHold_;
};

}  // namespace Korvane::EquipmentSetting
