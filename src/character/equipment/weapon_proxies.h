#pragma once
// Guns and melee weapons a character may hold. Each stands in the character's hierarchy as
// a proxy from the start; the weapon's model comes from a bundle and is only instantiated
// when first needed, and a gun's skin material is loaded on demand.
//
// The models' own components are the weapon code's: it derives its gun and melee weapon from
// CharacterWeaponModel and CharacterMeleeWeaponModel (on the template's root) and fills the
// hooks. Main thread only.

#include <cstdint>
#include <functional>
#include <vector>

#include "character/equipment/inventories.h"
#include "content/bundles/bundle_asset_reference.h"
#include "content/items/weapons.h"
#include "content/settings/settings_documents.h"
#include "engine/anim/animator.h"
#include "engine/core/behaviour.h"
#include "engine/core/event.h"

namespace Korvane {

class IDamageDealer;                            // the combat code's dealer of damage
class IAfterSuccessfulShootingCallbackReceiver;  // told of every shot that hit
class CharacterPoseHandler;                     // the character's pose after the animator

// The gun model's root component.
class CharacterWeaponModel : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(CharacterWeaponModel, engine::Behaviour, "Korvane.CharacterWeaponModel")

 public:
  // The animator's parameter value that picks this gun's holster and draw states.
  int32_t weaponAnimationID = 0;
  static void DeclareFields(engine::Fields<CharacterWeaponModel>& f) {
    f.Field("weaponAnimationID", &CharacterWeaponModel::weaponAnimationID);
  }

  virtual void EnableWeapon() { gameObject()->SetActive(true); }
  virtual void DisableWeapon() { gameObject()->SetActive(false); }
  // Back to a fresh gun (respawn).
  virtual void ResetWeapon() {}
  virtual void SetupWeapon(CharacterType, IAmmoInventory*, CharacterPoseHandler*, IDamageDealer*,
                           IAfterSuccessfulShootingCallbackReceiver*) {}
  virtual void SetupWeaponAttachment(uint32_t /*weaponItemLevel*/,
                                     const std::vector<const WeaponAttachmentItem*>& /*attachments*/,
                                     const std::vector<const EnhancementItem*>* /*enhancementItems*/) {}
};

class CharacterMeleeWeaponModel : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(CharacterMeleeWeaponModel, engine::Behaviour, "Korvane.CharacterMeleeWeaponModel")

 public:
  virtual void EnableMeleeWeapon() { gameObject()->SetActive(true); }
  virtual void DisableMeleeWeapon() { gameObject()->SetActive(false); }
  virtual void ResetMeleeWeapon() {}
};

class CharacterWeaponProxy : public AssetBundles::BundleComponentProxy<CharacterWeaponModel> {
  KORVANE_DECLARE_TYPE(CharacterWeaponProxy, AssetBundles::BundleComponentProxyBase, "Korvane.CharacterWeaponProxy")

 public:
  uint32_t weaponIdentityID = 0;
  static void DeclareFields(engine::Fields<CharacterWeaponProxy>& f) {
    f.Field("weaponIdentityID", &CharacterWeaponProxy::weaponIdentityID);
  }

  uint32_t GetID() const { return weaponIdentityID; }
  void Setup() {}
  // The instance's gun; null until the model is instantiated.
  CharacterWeaponModel* weapon() const;

  // The callback runs only when materials are actually loaded.
  void InstantiateCharacterWeapon(bool disableOnInstantiated, const WeaponSkinItem* skinItem, bool asyncLoadMaterials,
                                  std::function<void()> callback);
  void LoadMaterial(const WeaponSkinItem* skinItem, bool asyncLoadMaterials, std::function<void()> callback);
  void Enable(const WeaponSkinItem* skinItem, bool asyncLoadMaterials, std::function<void()> callback);
  void Enable(bool asyncLoadMaterials, std::function<void()> callback) {
    Enable(currentSkinItem_, asyncLoadMaterials, std::move(callback));
  }
  void Disable(bool destructive);
  void Reset();

  bool loadedMaterialOnce() const { return loadedMaterialOnce_; }
  const WeaponSkinItem* currentSkinItem() const { return currentSkinItem_; }

 private:
  bool loadedMaterialOnce_ = false;
  const WeaponSkinItem* currentSkinItem_ = nullptr;
};

class CharacterMeleeWeaponProxy : public AssetBundles::BundleComponentProxy<CharacterMeleeWeaponModel> {
  KORVANE_DECLARE_TYPE(CharacterMeleeWeaponProxy, AssetBundles::BundleComponentProxyBase, "Korvane.CharacterMeleeWeaponProxy")

 public:
  uint32_t meleeWeaponIdentityID = 0;
  static void DeclareFields(engine::Fields<CharacterMeleeWeaponProxy>& f) {
    f.Field("meleeWeaponIdentityID", &CharacterMeleeWeaponProxy::meleeWeaponIdentityID);
  }

  uint32_t GetID() const { return meleeWeaponIdentityID; }
  void Setup() {}
  CharacterMeleeWeaponModel* meleeWeapon() const;

  void InstantiateCharacterWeapon(bool disableOnInstantiated, bool asyncLoadMaterials, std::function<void()> callback);
  void Enable(bool asyncLoadMaterials, std::function<void()> callback);
  void Disable(bool destructive);
  void Reset();
};

// Hands the animator's root-motion callback on to whoever subscribed.
// On the animator's object, it takes over the animator's root motion.
class OnAnimatorMoveReceiver : public engine::Behaviour, public engine::IAnimatorMoveHandler {
  KORVANE_DECLARE_TYPE(OnAnimatorMoveReceiver, engine::Behaviour, "Korvane.OnAnimatorMoveReceiver")

 public:
  engine::Event<> onAnimatorMove;
  void OnAnimatorMove() override {
    if (!onAnimatorMove.empty()) onAnimatorMove.Invoke();
  }
};

}  // namespace Korvane
