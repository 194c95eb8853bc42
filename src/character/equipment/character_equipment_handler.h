#pragma once
// Puts items on a character's body: the gun in hand, the melee weapons and the worn
// equipment with the skin materials it imposes on the body. Models come from bundles; worn
// equipment may load over several frames, and the old stays on until the new is ready.
//
// A process that runs only a server neither loads nor takes off worn equipment and melee
// weapons; the gun is still chosen, instantiated and set up there, as the weapon logic runs.
//
// Gun and melee proxies lie under holders that are detached from the body at start-up; the
// proxies in use move to in-body holders that take their place. Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "character/equipment/character_attributes.h"
#include "character/equipment/equipment.h"
#include "character/equipment/weapon_proxies.h"
#include "engine/content/asset_bundle.h"
#include "engine/routines/routine.h"
#include "playerdata/player_inventory_data.h"

namespace Korvane {

struct CharacterSkinRendererInfo {
  std::string skinID;
  std::vector<engine::Ref<engine::Renderer>> renderers;
  static void DeclareFields(engine::Fields<CharacterSkinRendererInfo>& f) {
    f.Field("skinID", &CharacterSkinRendererInfo::skinID).Field("renderers", &CharacterSkinRendererInfo::renderers);
  }
};

struct CharacterEquipmentMountingInfo {
  std::string equipmentID;
  engine::Ref<engine::Transform> mountingPoint;
  static void DeclareFields(engine::Fields<CharacterEquipmentMountingInfo>& f) {
    f.Field("equipmentID", &CharacterEquipmentMountingInfo::equipmentID)
        .Field("mountingPoint", &CharacterEquipmentMountingInfo::mountingPoint);
  }
};

template <class T>
EquippedPiece PieceOf(const EquippedItemOf<T>& equipped) {
  return {equipped.item, equipped.itemLevel};
}

// Male and Male2 wear an item's male model, every other type the female one.
const ItemSystem::BundleAssetReference& EquipmentModelFor(const EquipmentItem& item, CharacterType characterType);

class CharacterEquipmentHandler : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(CharacterEquipmentHandler, engine::Behaviour, "Korvane.CharacterEquipmentHandler")

 public:
  using Attachments = std::vector<const WeaponAttachmentItem*>;
  using Enhancements = std::vector<const EnhancementItem*>;

  bool disableWeaponByDestruction = false;
  std::vector<CharacterSkinRendererInfo> characterSkinInfos;
  std::vector<CharacterEquipmentMountingInfo> characterEquipmentMountingInfos;
  engine::Ref<engine::Transform> characterArmature;  // its parent is the model root
  engine::Ref<engine::Transform> weaponInventoryTransform;
  std::vector<engine::Ref<engine::Transform>> meleeWeaponInventoryTransforms;
  static void DeclareFields(engine::Fields<CharacterEquipmentHandler>& f);

  // Whether this process runs a server and no client.
  static bool RunsOnlyServer();

  virtual bool detachWeaponInventoryTransforms() const { return true; }
  virtual void Initialize();
  virtual void EnableCurrentWeapon();
  void DisableAllWeapons(bool forceDisableOnly);
  void EnableCurrentMeleeWeapons();
  void DisableAllMeleeWeapons();
  // Every piece re-places its bone-relative parts; the controllers call it in late update.
  void UpdateEquipmentMountings();
  void UnequipAll(bool finalize);
  void CollectProxies();

  // Nothing happens (and the callback is not called) without a proxy for the gun, or when
  // the gun in hand is the same with the same attachments in the same order and force is
  // false. An equipmentLayer of 0 or below means the handler's own layer.
  void EquipWeapon(const WeaponItem* weaponItem, const Attachments& weaponAttachmentItem,
                   const Enhancements* enhancementItems, uint32_t weaponItemLevel, CharacterType characterType,
                   int equipmentLayer, engine::Transform* probeAnchor, bool async, std::function<void()> callback);
  virtual void EquipWeapon(const WeaponItem* weaponItem, const Attachments& weaponAttachmentItems,
                           const Enhancements* enhancementItems, uint32_t weaponItemLevel,
                           CharacterType characterType, IAmmoInventory* ammoInventory, IDamageDealer* damageDealer,
                           IAfterSuccessfulShootingCallbackReceiver* afterSuccessfulShootingCallbackReceiver,
                           bool force, int equipmentLayer, engine::Transform* probeAnchor, bool async,
                           std::function<void()> callback);
  virtual void OnSetupWeapon(CharacterWeaponModel*) {}
  // Each piece may be empty. A full skin with a model for the character type replaces every
  // other piece. The attributes follow at once, before an asynchronous load finishes. An
  // equipmentLayer below 0 means the handler's own layer.
  virtual void UpdateEquipment(CharacterType characterType, EquippedPiece helmetItem, EquippedPiece vestItem,
                               EquippedPiece bagItem, EquippedPiece skinItem, EquippedPiece fullSkinItem,
                               int equipmentLayer, engine::Transform* probeAnchor, bool async,
                               std::function<void()> callback);
  virtual void OnFinalizedLoadingEquipments(const std::vector<Equipment*>&) {}
  virtual void SetupEquipment(Equipment* equipment) { equipment->Setup(this); }
  virtual void EquipMeleeWeapon(const MeleeWeaponItem* meleeWeaponItem, bool enable, int equipmentLayer,
                                engine::Transform* probeAnchor);

  // ---- read access
  CharacterWeaponProxy* currentWeaponProxy() const { return currentWeaponProxy_.Get(); }
  CharacterWeaponModel* currentWeapon() const;
  const std::vector<CharacterMeleeWeaponProxy*>& currentMeleeWeaponProxies() const { return currentMeleeWeaponProxies_; }
  const std::vector<EquippedPiece>& currentEquippedItems() const { return currentEquippedItems_; }
  std::vector<Equipment*> currentEquipments() const;
  const std::vector<CharacterWeaponProxy*>& weaponProxies() const { return weaponProxies_; }
  CharacterWeaponProxy* GetWeaponProxy(uint32_t weaponID) const;
  const std::vector<CharacterMeleeWeaponProxy*>& meleeWeaponProxies() const { return meleeWeaponProxies_; }
  // The proxy of the item in that melee slot, or null.
  CharacterMeleeWeaponProxy* GetMeleeWeaponProxy(std::size_t slot, uint32_t meleeWeaponID) const;
  const BonesMap& characterBonesMap() const { return characterBonesMap_; }
  engine::Transform* weaponInventoryProxyTransform() const { return weaponInventoryProxyTransform_.Get(); }
  CharacterAttributesHandler* characterAttributesHandler() const { return characterAttributesHandler_.Get(); }
  bool isLoadingEquipment() const { return static_cast<bool>(pendingEquipmentsLoad_); }
  bool isLoadingWeapon() const { return static_cast<bool>(pendingWeaponLoad_); }

 protected:
  void Awake() override { Initialize(); }
  void OnDestroy() override;

 private:
  struct LoadedTemplate {
    std::shared_ptr<engine::TemplateAsset> asset;
    Equipment* equipment = nullptr;
  };
  struct WeaponRequest {
    engine::Ref<CharacterWeaponProxy> proxy;
    Attachments attachments;
    const Enhancements* enhancements = nullptr;
    uint32_t level = 0;
    CharacterType characterType = CharacterType::None;
    IAmmoInventory* ammoInventory = nullptr;
    IDamageDealer* damageDealer = nullptr;
    IAfterSuccessfulShootingCallbackReceiver* receiver = nullptr;
    int equipmentLayer = 0;
    engine::Ref<engine::Transform> probeAnchor;
  };

  void MakeInventoryProxies();
  void FinishWeapon(const WeaponRequest& request, bool asyncMaterials);
  engine::Routine LoadWeaponRoutine(WeaponRequest request, std::function<void()> callback);
  void EquipAll(CharacterType characterType, int equipmentLayer, engine::Transform* probeAnchor, bool async,
                std::function<void()> callback);
  std::vector<const EquipmentItem*> ChooseTemplates(CharacterType characterType) const;
  engine::Routine LoadEquipmentsRoutine(CharacterType characterType, int equipmentLayer,
                                        engine::Ref<engine::Transform> probeAnchor, std::function<void()> callback);
  void AddLoadedTemplate(std::shared_ptr<engine::TemplateAsset> asset);
  void FinishUnequipping();
  void FinishLoading(int equipmentLayer, engine::Transform* probeAnchor);
  void PutOnLayer(engine::GameObject* root, int layer, engine::Transform* probeAnchor, bool anchorAlways);
  int OwnLayer() const;

  engine::Ref<CharacterWeaponProxy> currentWeaponProxy_;
  Attachments currentWeaponAttachments_;
  std::vector<CharacterMeleeWeaponProxy*> currentMeleeWeaponProxies_;
  std::vector<EquippedPiece> currentEquippedItems_;
  std::vector<engine::Ref<Equipment>> currentEquipments_;
  std::vector<engine::Ref<Equipment>> unequippedEquipments_;
  std::vector<LoadedTemplate> loadedEquipmentList_;
  engine::Ref<CharacterAttributesHandler> characterAttributesHandler_;
  BonesMap characterBonesMap_;

  std::vector<CharacterWeaponProxy*> weaponProxies_;
  std::map<uint32_t, engine::Ref<CharacterWeaponProxy>> weaponProxyDictionary_;
  std::vector<CharacterMeleeWeaponProxy*> meleeWeaponProxies_;
  std::vector<std::map<uint32_t, engine::Ref<CharacterMeleeWeaponProxy>>> meleeWeaponProxyDictionaryList_;
  std::map<const CharacterMeleeWeaponProxy*, std::size_t> meleeWeaponInventoryTransformDictionary_;
  std::map<std::string, engine::Transform*> characterEquipmentMountingPoints_;
  std::map<std::string, std::vector<engine::Ref<engine::Renderer>>> skinRenderersDictionary_;
  std::vector<engine::Ref<engine::Renderer>> skinnedRenderers_;
  std::map<const engine::Renderer*, std::vector<std::shared_ptr<engine::Material>>> defaultMaterialsDictionary_;
  engine::Ref<engine::Transform> weaponInventoryProxyTransform_;
  std::vector<engine::Ref<engine::Transform>> meleeWeaponInventoryProxyTransforms_;

  bool initialized_ = false;
  bool initializedProxies_ = false;
  bool initializedInventoryProxies_ = false;
  engine::RoutineHandle pendingWeaponLoad_;
  engine::RoutineHandle pendingEquipmentsLoad_;
};

}  // namespace Korvane
