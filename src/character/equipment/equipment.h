#pragma once
// Worn equipment on a character: the component at the root of a helmet, vest, bag or skin
// template, the parts that keep their offset to a bone of the body, the point where a
// holstered gun hangs, and the component that shows the body model of a character type.
//
// Putting a piece on moves its skinned meshes under the character's model root and hangs
// its rigid parts on the body's named mounting points; taking it off destroys them with it.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "content/settings/settings_documents.h"
#include "engine/core/behaviour.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/core/transform.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "playerdata/player_data.h"

namespace Korvane {

class CharacterEquipmentHandler;

// A character's bones by name.
using BonesMap = std::map<std::string, engine::Transform*>;

// Every transform below root (root included), leaving out the subtrees of `excluded`;
// the first bone of a name wins.
BonesMap BuildBonesMap(engine::Transform* root, const std::vector<engine::Transform*>& excluded);

struct CharacterEquipmentInfo {
  std::string equipmentID;  // the mounting point it hangs on
  engine::Ref<engine::GameObject> equipment;
  static void DeclareFields(engine::Fields<CharacterEquipmentInfo>& f) {
    f.Field("equipmentID", &CharacterEquipmentInfo::equipmentID).Field("equipment", &CharacterEquipmentInfo::equipment);
  }
};

// Materials a piece imposes on the body renderers of one skin identifier.
struct CharacterSkinMaterialInfo {
  std::string skinID;
  std::vector<std::shared_ptr<engine::Material>> materials;
  static void DeclareFields(engine::Fields<CharacterSkinMaterialInfo>& f) {
    f.Field("skinID", &CharacterSkinMaterialInfo::skinID);
  }
};

// A part whose parent is named like a bone of the character: it keeps, relative to the
// character's bone, the offset it has relative to the template's bone.
class EquipmentMounting : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(EquipmentMounting, engine::Behaviour, "Korvane.EquipmentMounting")

 public:
  engine::Vector3 localPosition{0, 0, 0};
  engine::Quaternion localRotation = engine::Quaternion::identity;
  void Mount(const BonesMap& armatureBonesMap);

 protected:
  void Awake() override;
};

class UnequippedWeaponMountingPoint : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(UnequippedWeaponMountingPoint, engine::Behaviour, "Korvane.UnequippedWeaponMountingPoint")

 public:
  // False (zero, identity) when the point's parent is not a bone of the character.
  bool GetMountingPoint(const BonesMap& armatureBonesMap, engine::Vector3& position,
                        engine::Quaternion& rotation) const;
};

class Equipment : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(Equipment, engine::Behaviour, "Korvane.Equipment")

 public:
  int32_t priority = 0;  // lower applies its skin materials first
  std::vector<CharacterEquipmentInfo> characterEquipmentInfos;
  std::vector<CharacterSkinMaterialInfo> characterSkinMaterialInfos;
  std::vector<engine::Ref<engine::SkinnedMeshRenderer>> skinnedMeshRenderers;
  static void DeclareFields(engine::Fields<Equipment>& f) {
    f.Field("priority", &Equipment::priority)
        .Field("characterEquipmentInfos", &Equipment::characterEquipmentInfos)
        .Field("characterSkinMaterialInfos", &Equipment::characterSkinMaterialInfos)
        .Field("skinnedMeshRenderers", &Equipment::skinnedMeshRenderers);
  }

  int CompareTo(const Equipment& other) const { return priority < other.priority ? -1 : priority > other.priority; }
  // Collects the holster point and the mountings below the piece, inactive ones included.
  void OnBeforeSerialize();
  void OnAfterDeserialize() {}
  virtual void Setup(CharacterEquipmentHandler*) {}
  // target: the character's model root.
  virtual void Equip(engine::Transform* target, const BonesMap& characterBonesMap,
                     const std::map<std::string, engine::Transform*>& characterEquipmentMountingPoints);
  // Destroys the rigid parts, then the piece itself.
  virtual void Unequip();
  virtual UnequippedWeaponMountingPoint* GetUnequippedWeaponMountingPoint();
  virtual void ApplyEquipmentMountings(const BonesMap& armatureBonesMap);

 protected:
  // The skinned meshes live under the character by then: they go with the piece.
  void OnDestroy() override;

 private:
  engine::Ref<UnequippedWeaponMountingPoint> unequippedWeaponMountingPoint_;
  std::vector<engine::Ref<EquipmentMounting>> equipmentMountings_;
  bool collected_ = false;
};

// The country of the player whose character a handler equips; the player's replicated record
// carries it. Found on the handler's object.
class IPlayerCountry {
 public:
  virtual ~IPlayerCountry() = default;
  virtual Country GetCountry() const = 0;
};

struct CountrySpecifiedMaterial {
  Country country = Country::None;
  std::shared_ptr<engine::Material> material;
};

struct CountrySpecifiedRenderer {
  engine::Ref<engine::Renderer> renderer;
  int32_t materialIndex = 0;
  std::vector<CountrySpecifiedMaterial> materials;
  static void DeclareFields(engine::Fields<CountrySpecifiedRenderer>& f) {
    f.Field("renderer", &CountrySpecifiedRenderer::renderer).Field("materialIndex", &CountrySpecifiedRenderer::materialIndex);
  }
};

// A piece whose materials follow the player's country: the first entry of that country
// replaces the renderer's material at the index; without one (or without a player, as in a
// preview) the renderer keeps its materials.
class CountrySpecifiedEquipment : public Equipment {
  KORVANE_DECLARE_TYPE(CountrySpecifiedEquipment, Equipment, "Korvane.CountrySpecifiedEquipment")

 public:
  std::vector<CountrySpecifiedRenderer> countrySpecifiedRenderers;
  static void DeclareFields(engine::Fields<CountrySpecifiedEquipment>& f) {
    f.Field("countrySpecifiedRenderers", &CountrySpecifiedEquipment::countrySpecifiedRenderers);
  }
  void Setup(CharacterEquipmentHandler* handler) override;
};

struct CharacterTypeSetup {
  CharacterType characterType = CharacterType::None;
  std::vector<engine::Ref<engine::GameObject>> visibleObjects;
  static void DeclareFields(engine::Fields<CharacterTypeSetup>& f) {
    f.Field("characterType", &CharacterTypeSetup::characterType).Field("visibleObjects", &CharacterTypeSetup::visibleObjects);
  }
};

// Shows the body model of one character type: an object listed by several setups ends in
// the state of the last that lists it.
class CharacterTypeHandler : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(CharacterTypeHandler, engine::Behaviour, "Korvane.CharacterTypeHandler")

 public:
  std::vector<CharacterTypeSetup> characterTypeSetups;
  static void DeclareFields(engine::Fields<CharacterTypeHandler>& f) {
    f.Field("characterTypeSetups", &CharacterTypeHandler::characterTypeSetups);
  }
  void SetCharacterType(CharacterType characterType);
};

// The ability bars of the equipment screens.
struct EquipmentAbility {
  float maxFirePower = 0;
  float minFirePower = 0;
  float fireRange = 0;
  float fireRate = 0;
  float aaccuracy = 0;
  EquipmentAbility() = default;
  EquipmentAbility(float maxFirePower, float minFirePower, float fireRange, float fireRate, float aaccuracy)
      : maxFirePower(maxFirePower), minFirePower(minFirePower), fireRange(fireRange), fireRate(fireRate),
        aaccuracy(aaccuracy) {}
};

}  // namespace Korvane
