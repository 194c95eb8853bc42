/*
 * Creates weapon models on first use, gives them their materials and switches them on and off.
 * Enable goes through InstantiateCharacterWeapon, which builds the model if there is none, and
 * then activates the component on it; Disable either deactivates the model or destroys it, after
 * which the next Enable builds a new one. The gun proxy also remembers which skin it last applied,
 * so that repeated calls with the same skin load nothing, while the melee proxy loads materials
 * just once per model.
 */
#include "character/equipment/weapon_proxies.h"

#include "content/bundles/bundle_material_loader.h"
#include "engine/core/game_object.h"

namespace Korvane {

namespace {

AssetBundles::BundleMaterialLoader* LoaderOf(engine::GameObject* model) {
  return model ? model->GetComponent<AssetBundles::BundleMaterialLoader>() : nullptr;
}

}  // namespace

CharacterWeaponModel* CharacterWeaponProxy::weapon() const {
  engine::GameObject* model = instantiatedAsset();
  return model ? model->GetComponent<CharacterWeaponModel>() : nullptr;
}

void CharacterWeaponProxy::InstantiateCharacterWeapon(bool disableOnInstantiated, const WeaponSkinItem* skinItem,
                                                      bool asyncLoadMaterials, std::function<void()> callback) {
  // An existing model only gets its skin updated. disableOnInstantiated is ignored here, so
  // preparing a gun in advance cannot switch off one already in use.
  if (instantiatedAsset()) {
    LoadMaterial(skinItem, asyncLoadMaterials, std::move(callback));
    return;
  }
  InstantiateAsset();
  LoadMaterial(skinItem, asyncLoadMaterials, std::move(callback));
  if (disableOnInstantiated)
    if (CharacterWeaponModel* gun = weapon()) gun->DisableWeapon();
}

void CharacterWeaponProxy::LoadMaterial(const WeaponSkinItem* skinItem, bool asyncLoadMaterials,
                                        std::function<void()> callback) {
  engine::GameObject* model = instantiatedAsset();
  if (!model) return;
  // The flag is needed beside the pointer because a null skin is a valid request, for the empty
  // variant name; the pointer alone could not tell that from nothing loaded yet. The callback is
  // not run on this path.
  if (loadedMaterialOnce_ && skinItem == currentSkinItem_) return;
  if (AssetBundles::BundleMaterialLoader* loader = LoaderOf(model)) {
    const std::string variant = skinItem ? skinItem->variantName : std::string();
    if (asyncLoadMaterials) {
      loader->LoadAsync(variant, std::move(callback));
    } else {
      // On the synchronous path the callback runs before the fields below are updated, so inside
      // it currentSkinItem() still gives the previous skin.
      loader->Load(variant);
      if (callback) callback();
    }
  }
  loadedMaterialOnce_ = true;
  currentSkinItem_ = skinItem;
}

void CharacterWeaponProxy::Enable(const WeaponSkinItem* skinItem, bool asyncLoadMaterials,
                                  std::function<void()> callback) {
  InstantiateCharacterWeapon(false, skinItem, asyncLoadMaterials, std::move(callback));
  // Activation does not wait for an asynchronous material load; a caller that needs the materials
  // has to use the callback.
  if (CharacterWeaponModel* gun = weapon()) gun->EnableWeapon();
}

void CharacterWeaponProxy::Disable(bool destructive) {
  engine::GameObject* model = instantiatedAsset();
  if (!model) return;
  if (destructive) {
    // The record belongs to the model being destroyed. If it stayed, enabling the same skin again
    // would return early and leave the new model without its material.
    loadedMaterialOnce_ = false;
    currentSkinItem_ = nullptr;
    engine::Object::DestroyImmediate(model);
  } else if (CharacterWeaponModel* gun = weapon()) {
    gun->DisableWeapon();
  }
}

void CharacterWeaponProxy::Reset() {
  if (CharacterWeaponModel* gun = weapon()) gun->ResetWeapon();
}

CharacterMeleeWeaponModel* CharacterMeleeWeaponProxy::meleeWeapon() const {
  engine::GameObject* model = instantiatedAsset();
  return model ? model->GetComponent<CharacterMeleeWeaponModel>() : nullptr;
}

void CharacterMeleeWeaponProxy::InstantiateCharacterWeapon(bool disableOnInstantiated, bool asyncLoadMaterials,
                                                           std::function<void()> callback) {
  // With no skin to change, an existing model needs nothing more, and the callback is not run.
  if (instantiatedAsset()) return;
  InstantiateAsset();
  if (AssetBundles::BundleMaterialLoader* loader = LoaderOf(instantiatedAsset())) {
    if (asyncLoadMaterials) {
      loader->LoadAsync(std::move(callback));
    } else {
      loader->Load();
      if (callback) callback();
    }
  }
  if (disableOnInstantiated)
    if (CharacterMeleeWeaponModel* melee = meleeWeapon()) melee->DisableMeleeWeapon();
}

void CharacterMeleeWeaponProxy::Enable(bool asyncLoadMaterials, std::function<void()> callback) {
  InstantiateCharacterWeapon(false, asyncLoadMaterials, std::move(callback));
  if (CharacterMeleeWeaponModel* melee = meleeWeapon()) melee->EnableMeleeWeapon();
}

void CharacterMeleeWeaponProxy::Disable(bool destructive) {
  engine::GameObject* model = instantiatedAsset();
  if (!model) return;
  if (destructive) engine::Object::DestroyImmediate(model);
  else if (CharacterMeleeWeaponModel* melee = meleeWeapon()) melee->DisableMeleeWeapon();
}

void CharacterMeleeWeaponProxy::Reset() {
  if (CharacterMeleeWeaponModel* melee = meleeWeapon()) melee->ResetMeleeWeapon();
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::CharacterWeaponModel)
KORVANE_DEFINE_TYPE(Korvane::CharacterMeleeWeaponModel)
KORVANE_DEFINE_TYPE(Korvane::CharacterWeaponProxy)
KORVANE_DEFINE_TYPE(Korvane::CharacterMeleeWeaponProxy)
KORVANE_DEFINE_TYPE(Korvane::OnAnimatorMoveReceiver)
