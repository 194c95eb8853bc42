/*
 * Shows guns, melee weapons and worn equipment on a character. Weapons already sit under inventory
 * holders as proxies, which are indexed by ID once and then moved, enabled and disabled. Worn
 * pieces are instead instantiated from loaded templates and bound to the bones map that Initialize
 * builds. Both guns and worn pieces can load at once or in a routine, and both ways end in the
 * same finishing method, FinishWeapon or FinishLoading. A new request stops the pending routine of
 * its own kind, so an older load can't finish over a newer choice.
 */
#include "character/equipment/character_equipment_handler.h"

#include <algorithm>

#include "content/bundles/asset_bundle_manager.h"
#include "content/bundles/load_operations.h"
#include "engine/core/game_object.h"
#include "engine/net/network_client.h"
#include "engine/net/network_server.h"
#include "engine/routines/routine_waits.h"

namespace Korvane {

// Every type other than Male and Male2 takes the female model. The reference points into the item,
// so it lives only as long as the item does.
const ItemSystem::BundleAssetReference& EquipmentModelFor(const EquipmentItem& item, CharacterType characterType) {
  const bool male = characterType == CharacterType::Male || characterType == CharacterType::Male2;
  return male ? item.equipment : item.femaleEquipment;
}

void CharacterEquipmentHandler::DeclareFields(engine::Fields<CharacterEquipmentHandler>& f) {
  f.Field("disableWeaponByDestruction", &CharacterEquipmentHandler::disableWeaponByDestruction)
      .Field("characterSkinInfos", &CharacterEquipmentHandler::characterSkinInfos)
      .Field("characterEquipmentMountingInfos", &CharacterEquipmentHandler::characterEquipmentMountingInfos)
      .Field("characterArmature", &CharacterEquipmentHandler::characterArmature)
      .Field("weaponInventoryTransform", &CharacterEquipmentHandler::weaponInventoryTransform)
      .Field("meleeWeaponInventoryTransforms", &CharacterEquipmentHandler::meleeWeaponInventoryTransforms);
}

// A host, which has a local client beside the server, doesn't count. Where this is true the melee
// and worn equipment methods return before touching any models.
bool CharacterEquipmentHandler::RunsOnlyServer() {
  return engine::NetworkServer::active() && !engine::NetworkServer::localClientActive() &&
         !engine::NetworkClient::active();
}

CharacterWeaponModel* CharacterEquipmentHandler::currentWeapon() const {
  CharacterWeaponProxy* proxy = currentWeaponProxy_.Get();
  return proxy ? proxy->weapon() : nullptr;
}

// References whose equipment is gone are left out, so the result can be shorter than the stored
// list.
std::vector<Equipment*> CharacterEquipmentHandler::currentEquipments() const {
  std::vector<Equipment*> out;
  for (const auto& e : currentEquipments_)
    if (Equipment* equipment = e.Get()) out.push_back(equipment);
  return out;
}

// Gives null for an unknown ID, which EquipWeapon takes as nothing to equip.
CharacterWeaponProxy* CharacterEquipmentHandler::GetWeaponProxy(uint32_t weaponID) const {
  const auto it = weaponProxyDictionary_.find(weaponID);
  return it == weaponProxyDictionary_.end() ? nullptr : it->second.Get();
}

// A slot out of range and an ID that the slot lacks both give null.
CharacterMeleeWeaponProxy* CharacterEquipmentHandler::GetMeleeWeaponProxy(std::size_t slot, uint32_t id) const {
  if (slot >= meleeWeaponProxyDictionaryList_.size()) return nullptr;
  const auto& dictionary = meleeWeaponProxyDictionaryList_[slot];
  const auto it = dictionary.find(id);
  return it == dictionary.end() ? nullptr : it->second.Get();
}

int CharacterEquipmentHandler::OwnLayer() const { return gameObject()->layer(); }

// ---- initialisation ------------------------------------------------------------------------

void CharacterEquipmentHandler::Initialize() {
  // Melee and equipment calls come through here each time, so the work must happen only once.
  if (initialized_) return;
  characterAttributesHandler_ = engine::Ref<CharacterAttributesHandler>(GetComponent<CharacterAttributesHandler>());
  std::vector<engine::Transform*> excluded;
  if (weaponInventoryTransform) excluded.push_back(weaponInventoryTransform.Get());
  if (weaponInventoryProxyTransform_) excluded.push_back(weaponInventoryProxyTransform_.Get());
  for (const auto& t : meleeWeaponInventoryTransforms)
    if (t) excluded.push_back(t.Get());
  for (const auto& t : meleeWeaponInventoryProxyTransforms_)
    if (t) excluded.push_back(t.Get());
  characterBonesMap_ = BuildBonesMap(characterArmature.Get(), excluded);

  for (const CharacterSkinRendererInfo& info : characterSkinInfos) {
    skinRenderersDictionary_[info.skinID] = info.renderers;
    for (const auto& renderer : info.renderers) {
      engine::Renderer* r = renderer.Get();
      // A renderer listed under several skins is recorded once. Its materials are read here,
      // before FinishLoading can override them, because FinishUnequipping restores the body from
      // this record.
      if (!r || defaultMaterialsDictionary_.contains(r)) continue;
      skinnedRenderers_.push_back(renderer);
      defaultMaterialsDictionary_[r] = r->sharedMaterials();
    }
  }
  for (const CharacterEquipmentMountingInfo& info : characterEquipmentMountingInfos)
    characterEquipmentMountingPoints_[info.equipmentID] = info.mountingPoint.Get();

  // Proxies are gathered through the holders and then the holders are moved out of the body, if
  // this character detaches them.
  CollectProxies();
  MakeInventoryProxies();
  initialized_ = true;
}

void CharacterEquipmentHandler::CollectProxies() {
  // This has its own flag because EquipWeapon calls it directly, without Initialize.
  if (initializedProxies_) return;
  initializedProxies_ = true;
  if (engine::Transform* holder = weaponInventoryTransform.Get()) {
    holder->GetComponentsInChildren(weaponProxies_, true);
    for (CharacterWeaponProxy* proxy : weaponProxies_) {
      // If two proxies share an ID the later one wins the lookup, while both stay in
      // weaponProxies_ and so are still reached when all weapons are disabled.
      weaponProxyDictionary_[proxy->GetID()] = engine::Ref<CharacterWeaponProxy>(proxy);
      proxy->Disable(false);
    }
  }
  std::vector<CharacterMeleeWeaponProxy*> found;
  for (std::size_t slot = 0; slot < meleeWeaponInventoryTransforms.size(); ++slot) {
    // The entry is added before the holder is checked, so an empty slot still takes its place and
    // list positions keep matching slot numbers.
    meleeWeaponProxyDictionaryList_.emplace_back();
    engine::Transform* holder = meleeWeaponInventoryTransforms[slot].Get();
    if (!holder) continue;
    holder->GetComponentsInChildren(found, true);
    for (CharacterMeleeWeaponProxy* proxy : found) {
      meleeWeaponProxies_.push_back(proxy);
      // Remembers the home slot, so that a put-away weapon can return to the right holder.
      meleeWeaponInventoryTransformDictionary_[proxy] = slot;
      meleeWeaponProxyDictionaryList_.back()[proxy->GetID()] = engine::Ref<CharacterMeleeWeaponProxy>(proxy);
      proxy->Disable(false);
    }
  }
}

namespace {

// An empty holder in the body where `holder` was; `holder` then leaves the body.
engine::Transform* StandIn(engine::Transform* holder, const char* name) {
  auto* standIn = engine::GameObject::Create(name);
  engine::Transform* t = standIn->transform();
  t->SetParent(holder->parent(), false);
  t->SetLocalPosition(holder->localPosition());
  t->SetLocalRotation(holder->localRotation());
  holder->SetParent(nullptr, true);
  return t;
}

}  // namespace

void CharacterEquipmentHandler::MakeInventoryProxies() {
  if (initializedInventoryProxies_ || !detachWeaponInventoryTransforms()) return;
  initializedInventoryProxies_ = true;
  if (engine::Transform* holder = weaponInventoryTransform.Get())
    weaponInventoryProxyTransform_ = engine::Ref<engine::Transform>(StandIn(holder, "WeaponInventoryProxy"));
  for (const auto& holder : meleeWeaponInventoryTransforms)
    meleeWeaponInventoryProxyTransforms_.emplace_back(holder ? StandIn(holder.Get(), "MeleeWeaponInventoryProxy")
                                                             : nullptr);
}

void CharacterEquipmentHandler::OnDestroy() {
  UnequipAll(true);
  // Detached holders have no parent, so destroying the body doesn't take them along and they must
  // be destroyed here. Holders that were never detached are left to the hierarchy.
  if (!initializedInventoryProxies_) return;
  if (weaponInventoryTransform) engine::Object::Destroy(weaponInventoryTransform->gameObject());
  for (const auto& holder : meleeWeaponInventoryTransforms)
    if (holder) engine::Object::Destroy(holder->gameObject());
}

void CharacterEquipmentHandler::PutOnLayer(engine::GameObject* root, int layer, engine::Transform* probeAnchor,
                                           bool anchorAlways) {
  if (!root) return;
  std::vector<engine::Renderer*> renderers;
  root->GetComponentsInChildren(renderers, true);
  for (engine::Renderer* r : renderers) {
    r->gameObject()->SetLayer(layer);
    // With anchorAlways a null anchor is written too, which clears an earlier one; otherwise null
    // leaves the renderers' anchors as they are.
    if (anchorAlways || probeAnchor) r->SetProbeAnchor(probeAnchor);
  }
}

// ---- guns ------------------------------------------------------------------------------------

void CharacterEquipmentHandler::EquipWeapon(const WeaponItem* weaponItem, const Attachments& weaponAttachmentItem,
                                            const Enhancements* enhancementItems, uint32_t weaponItemLevel,
                                            CharacterType characterType, int equipmentLayer,
                                            engine::Transform* probeAnchor, bool async,
                                            std::function<void()> callback) {
  // Equips with no ammo inventory, damage dealer or shooting receiver, and without force, so
  // asking again for the same gun and attachments changes nothing.
  EquipWeapon(weaponItem, weaponAttachmentItem, enhancementItems, weaponItemLevel, characterType, nullptr, nullptr,
              nullptr, false, equipmentLayer, probeAnchor, async, std::move(callback));
}

void CharacterEquipmentHandler::EquipWeapon(const WeaponItem* weaponItem, const Attachments& weaponAttachmentItems,
                                            const Enhancements* enhancementItems, uint32_t weaponItemLevel,
                                            CharacterType characterType, IAmmoInventory* ammoInventory,
                                            IDamageDealer* damageDealer,
                                            IAfterSuccessfulShootingCallbackReceiver* receiver, bool force,
                                            int equipmentLayer, engine::Transform* probeAnchor, bool async,
                                            std::function<void()> callback) {
  CollectProxies();
  // This return, the one for an unknown ID and the one for an unchanged gun all leave without
  // running the callback.
  if (!weaponItem) return;
  CharacterWeaponProxy* proxy = GetWeaponProxy(weaponItem->GetID());
  if (!proxy) return;
  if (CharacterWeaponProxy* held = currentWeaponProxy_.Get()) {
    // The same gun with different attachments goes on: it is put away and then set up afresh. With
    // force even an identical request does so.
    if (!force && held->GetID() == proxy->GetID() && currentWeaponAttachments_ == weaponAttachmentItems) return;
    // The old gun goes back to the original holder, which is outside the body when holders are
    // detached.
    held->transform()->SetParent(weaponInventoryTransform.Get(), false);
    held->Disable(disableWeaponByDestruction);
  }
  currentWeaponProxy_ = engine::Ref<CharacterWeaponProxy>(proxy);
  currentWeaponAttachments_ = weaponAttachmentItems;
  engine::Transform* inHand = weaponInventoryProxyTransform_ ? weaponInventoryProxyTransform_.Get()
                                                              : weaponInventoryTransform.Get();
  proxy->transform()->SetParent(inHand, false);
  // A load still running for the previous gun would otherwise end in FinishWeapon and enable that
  // gun beside the new one.
  if (pendingWeaponLoad_) StopCoroutine(pendingWeaponLoad_);
  pendingWeaponLoad_ = {};

  // Gathers the arguments in one value, so that the routine owns its copy after this call has
  // returned.
  WeaponRequest request{engine::Ref<CharacterWeaponProxy>(proxy),
                        weaponAttachmentItems,
                        enhancementItems,
                        weaponItemLevel,
                        characterType,
                        ammoInventory,
                        damageDealer,
                        receiver,
                        equipmentLayer,
                        engine::Ref<engine::Transform>(probeAnchor)};
  // A gun whose asset is already loaded is finished at once even when async is asked for, so the
  // callback can run before this method returns.
  if (async && !proxy->isAssetLoaded()) {
    pendingWeaponLoad_ = StartCoroutine(LoadWeaponRoutine(std::move(request), std::move(callback)));
    return;
  }
  FinishWeapon(request, false);
  if (callback) callback();
}

engine::Routine CharacterEquipmentHandler::LoadWeaponRoutine(WeaponRequest request, std::function<void()> callback) {
  // When there is no load operation to wait for, the routine goes straight on to finish the gun.
  if (CharacterWeaponProxy* proxy = request.proxy.Get())
    if (auto op = proxy->assetInBundle.LoadAsync()) co_await engine::KeepWaiting<AssetBundles::ILoadOperation>(*op);
  FinishWeapon(request, true);
  // The handle is cleared before the callback, which may equip another gun: clearing afterwards
  // would wipe the new load's handle, and leaving it set would make that call stop this very
  // routine.
  pendingWeaponLoad_ = {};
  if (callback) callback();
}

void CharacterEquipmentHandler::FinishWeapon(const WeaponRequest& request, bool asyncMaterials) {
  CharacterWeaponProxy* proxy = request.proxy.Get();
  // The proxy may have gone during the wait, so it is looked up again here.
  if (!proxy) return;
  // The first skin among the attachments is used and later ones are ignored; with none, skin ends
  // up null.
  const WeaponSkinItem* skin = nullptr;
  for (const WeaponAttachmentItem* a : request.attachments)
    if ((skin = dynamic_cast<const WeaponSkinItem*>(a))) break;
  // Enabling comes first because the steps below work on the proxy's renderers and on the gun it
  // holds.
  proxy->Enable(skin, asyncMaterials, {});
  // A layer of 0 or less means the character's own layer.
  const int layer = request.equipmentLayer > 0 ? request.equipmentLayer : OwnLayer();
  PutOnLayer(proxy->gameObject(), layer, request.probeAnchor.Get(), true);
  if (CharacterWeaponModel* gun = proxy->weapon()) {
    OnSetupWeapon(gun);
    gun->SetupWeapon(request.characterType, request.ammoInventory, nullptr, request.damageDealer, request.receiver);
    gun->SetupWeaponAttachment(request.level, request.attachments, request.enhancements);
  }
}

void CharacterEquipmentHandler::EnableCurrentWeapon() {
  CharacterWeaponModel* gun = currentWeapon();
  // Nothing happens if no gun model is present or the gun is already active.
  if (!gun || gun->gameObject()->activeSelf()) return;
  // Every proxy is disabled first, the current one included, so only the current gun is left
  // enabled.
  for (CharacterWeaponProxy* proxy : weaponProxies_) proxy->Disable(disableWeaponByDestruction);
  if (CharacterWeaponProxy* proxy = currentWeaponProxy_.Get()) proxy->Enable(true, {});
}

void CharacterEquipmentHandler::DisableAllWeapons(bool forceDisableOnly) {
  // forceDisableOnly overrides the destruction setting, so the models are kept for this call.
  for (CharacterWeaponProxy* proxy : weaponProxies_) proxy->Disable(disableWeaponByDestruction && !forceDisableOnly);
}

// ---- melee weapons ---------------------------------------------------------------------------

void CharacterEquipmentHandler::EquipMeleeWeapon(const MeleeWeaponItem* meleeWeaponItem, bool enable,
                                                 int equipmentLayer, engine::Transform* probeAnchor) {
  if (RunsOnlyServer()) return;
  Initialize();
  // Without enable the old weapons are left as they stand and the new ones are merely recorded,
  // for EnableCurrentMeleeWeapons to show later.
  if (enable) {
    for (CharacterMeleeWeaponProxy* proxy : currentMeleeWeaponProxies_) {
      // The weapon being equipped again is skipped, so it isn't disabled just before being
      // enabled.
      if (meleeWeaponItem && proxy->GetID() == meleeWeaponItem->GetID()) continue;
      const std::size_t slot = meleeWeaponInventoryTransformDictionary_[proxy];
      if (slot < meleeWeaponInventoryTransforms.size())
        proxy->transform()->SetParent(meleeWeaponInventoryTransforms[slot].Get(), false);
      proxy->Disable(disableWeaponByDestruction);
    }
  }
  currentMeleeWeaponProxies_.clear();
  // A null item therefore puts away the current weapons, if enable is set, and leaves none
  // current.
  if (!meleeWeaponItem) return;
  // A negative layer means the character's own layer; 0 is used as given.
  const int layer = equipmentLayer < 0 ? OwnLayer() : equipmentLayer;
  for (std::size_t slot = 0; slot < meleeWeaponProxyDictionaryList_.size(); ++slot) {
    CharacterMeleeWeaponProxy* proxy = GetMeleeWeaponProxy(slot, meleeWeaponItem->GetID());
    // Slots are filled from the first one without gaps. If slots 0 and 2 hold the ID but slot 1
    // doesn't, only slot 0 is used.
    if (!proxy) break;
    if (enable) proxy->Enable(true, {});
    PutOnLayer(proxy->gameObject(), layer, probeAnchor, false);
    currentMeleeWeaponProxies_.push_back(proxy);
  }
}

void CharacterEquipmentHandler::EnableCurrentMeleeWeapons() {
  for (CharacterMeleeWeaponProxy* proxy : currentMeleeWeaponProxies_) {
    CharacterMeleeWeaponModel* melee = proxy->meleeWeapon();
    if (!melee || !melee->gameObject()->activeSelf()) {
      const std::size_t slot = meleeWeaponInventoryTransformDictionary_[proxy];
      if (slot < meleeWeaponInventoryProxyTransforms_.size() && meleeWeaponInventoryProxyTransforms_[slot])
        proxy->transform()->SetParent(meleeWeaponInventoryProxyTransforms_[slot].Get(), false);
    }
    proxy->Enable(true, {});
  }
}

void CharacterEquipmentHandler::DisableAllMeleeWeapons() {
  for (CharacterMeleeWeaponProxy* proxy : meleeWeaponProxies_) proxy->Disable(disableWeaponByDestruction);
}

// ---- worn equipment --------------------------------------------------------------------------

void CharacterEquipmentHandler::UpdateEquipment(CharacterType characterType, EquippedPiece helmetItem,
                                                EquippedPiece vestItem, EquippedPiece bagItem, EquippedPiece skinItem,
                                                EquippedPiece fullSkinItem, int equipmentLayer,
                                                engine::Transform* probeAnchor, bool async,
                                                std::function<void()> callback) {
  Initialize();
  // An async change keeps the old pieces on until the new ones have loaded, and FinishLoading then
  // swaps them in one go. A direct change removes them now.
  UnequipAll(!async);
  currentEquippedItems_.clear();
  for (const EquippedPiece& piece : {vestItem, helmetItem, bagItem, skinItem, fullSkinItem})
    if (piece.item) currentEquippedItems_.push_back(piece);
  // On a server without a client this returns at once and doesn't run the callback, yet the
  // attributes below are still updated there.
  EquipAll(characterType, equipmentLayer, probeAnchor, async, std::move(callback));
  if (CharacterAttributesHandler* attributes = characterAttributesHandler_.Get())
    attributes->UpdateAttributes(currentEquippedItems_);
}

void CharacterEquipmentHandler::UnequipAll(bool finalize) {
  if (RunsOnlyServer()) return;
  // Pieces move to a waiting list rather than being removed here, so several async changes in a
  // row can pile up and all be cleared by one FinishUnequipping.
  for (const auto& equipment : currentEquipments_)
    if (equipment) unequippedEquipments_.push_back(equipment);
  currentEquipments_.clear();
  if (finalize) FinishUnequipping();
}

void CharacterEquipmentHandler::EquipAll(CharacterType characterType, int equipmentLayer,
                                         engine::Transform* probeAnchor, bool async, std::function<void()> callback) {
  if (RunsOnlyServer()) return;
  // Stopping the earlier routine keeps its pieces from being added on top of this request's.
  if (pendingEquipmentsLoad_) StopCoroutine(pendingEquipmentsLoad_);
  pendingEquipmentsLoad_ = {};
  if (!async) {
    loadedEquipmentList_.clear();
    for (const EquipmentItem* item : ChooseTemplates(characterType)) {
      const auto& model = EquipmentModelFor(*item, characterType);
      AddLoadedTemplate(AssetBundles::AssetBundleManager::LoadAsset<engine::TemplateAsset>(model.bundleName, model.assetName));
    }
    FinishLoading(equipmentLayer, probeAnchor);
    if (callback) callback();
    return;
  }
  // A routine needs its object active in the hierarchy.
  engine::Transform* top = transform();
  while (top->parent()) top = top->parent();
  // If this object is itself the top of the hierarchy it isn't activated here.
  if (top != transform()) top->gameObject()->SetActive(true);
  pendingEquipmentsLoad_ = StartCoroutine(LoadEquipmentsRoutine(characterType, equipmentLayer,
                                                                engine::Ref<engine::Transform>(probeAnchor),
                                                                std::move(callback)));
}

std::vector<const EquipmentItem*> CharacterEquipmentHandler::ChooseTemplates(CharacterType characterType) const {
  std::vector<const EquipmentItem*> chosen;
  for (const EquippedPiece& piece : currentEquippedItems_) {
    if (dynamic_cast<const FullSkinItem*>(piece.item)) {
      // A full skin with a model for this character type replaces all other models. One without a
      // model ends the search, and the other pieces are shown as usual.
      if (!EquipmentModelFor(*piece.item, characterType).empty()) return {piece.item};
      break;
    }
  }
  for (const EquippedPiece& piece : currentEquippedItems_)
    if (piece.item && !EquipmentModelFor(*piece.item, characterType).empty()) chosen.push_back(piece.item);
  return chosen;
}

engine::Routine CharacterEquipmentHandler::LoadEquipmentsRoutine(CharacterType characterType, int equipmentLayer,
                                                                 engine::Ref<engine::Transform> probeAnchor,
                                                                 std::function<void()> callback) {
  // A stopped routine may have left templates behind, so the list starts empty.
  loadedEquipmentList_.clear();
  for (const EquipmentItem* item : ChooseTemplates(characterType)) {
    const auto& model = EquipmentModelFor(*item, characterType);
    auto op = AssetBundles::AssetBundleManager::LoadAssetAsync<engine::TemplateAsset>(model.bundleName, model.assetName);
    // A piece that can't start loading or ends in error is skipped, and the rest are still put on.
    if (!op) continue;
    co_await engine::KeepWaiting<AssetBundles::ILoadOperation>(*op);
    if (!op->isError()) AddLoadedTemplate(op->asset());
  }
  FinishLoading(equipmentLayer, probeAnchor.Get());
  // As with guns, the handle is cleared first so that the callback can begin another change.
  pendingEquipmentsLoad_ = {};
  if (callback) callback();
}

void CharacterEquipmentHandler::AddLoadedTemplate(std::shared_ptr<engine::TemplateAsset> asset) {
  if (!asset || !asset->gameObject) return;
  // The equipment pointer points into the template, so the shared asset is stored beside it to
  // keep it alive until FinishLoading has made its copies.
  if (Equipment* equipment = asset->gameObject->GetComponent<Equipment>())
    loadedEquipmentList_.push_back({std::move(asset), equipment});
}

void CharacterEquipmentHandler::FinishUnequipping() {
  for (const auto& equipment : unequippedEquipments_)
    if (Equipment* e = equipment.Get()) e->Unequip();
  unequippedEquipments_.clear();
  // Restores the body's recorded materials on all skin renderers, whichever piece had changed
  // them.
  for (const auto& renderer : skinnedRenderers_)
    if (engine::Renderer* r = renderer.Get()) r->SetSharedMaterials(defaultMaterialsDictionary_[r]);
}

void CharacterEquipmentHandler::FinishLoading(int equipmentLayer, engine::Transform* probeAnchor) {
  // The old pieces must go first: this also resets the skin materials, and run later it would undo
  // the overrides set below.
  FinishUnequipping();
  const int layer = equipmentLayer < 0 ? OwnLayer() : equipmentLayer;
  engine::Transform* armature = characterArmature.Get();
  // Copies go beside the armature, or under this object if the armature is missing or has no
  // parent.
  engine::Transform* modelRoot = armature && armature->parent() ? armature->parent() : transform();
  for (const LoadedTemplate& loaded : loadedEquipmentList_) {
    auto* copy = engine::Object::Instantiate(loaded.asset->gameObject.Get(), modelRoot, false);
    Equipment* instance = copy ? copy->GetComponent<Equipment>() : nullptr;
    if (!instance) continue;
    PutOnLayer(copy, layer, probeAnchor, false);
    SetupEquipment(instance);
    instance->Equip(modelRoot, characterBonesMap_, characterEquipmentMountingPoints_);
    currentEquipments_.emplace_back(instance);
  }
  loadedEquipmentList_.clear();
  // Sorting comes before the materials because, when two pieces override the same renderer, the
  // later one in this order wins.
  std::stable_sort(currentEquipments_.begin(), currentEquipments_.end(),
                   [](const engine::Ref<Equipment>& a, const engine::Ref<Equipment>& b) {
                     return a->CompareTo(*b) < 0;
                   });
  for (const auto& equipment : currentEquipments_)
    for (const CharacterSkinMaterialInfo& info : equipment->characterSkinMaterialInfos) {
      const auto it = skinRenderersDictionary_.find(info.skinID);
      if (it == skinRenderersDictionary_.end()) continue;
      for (const auto& renderer : it->second)
        if (engine::Renderer* r = renderer.Get()) r->SetSharedMaterials(info.materials);
    }
  // The hook runs last, when every piece is bound and the skin materials are final.
  OnFinalizedLoadingEquipments(currentEquipments());
}

void CharacterEquipmentHandler::UpdateEquipmentMountings() {
  // Applies the mountings again to the pieces now worn, using the bones map from Initialize.
  for (const auto& equipment : currentEquipments_)
    if (Equipment* e = equipment.Get()) e->ApplyEquipmentMountings(characterBonesMap_);
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::CharacterEquipmentHandler)
