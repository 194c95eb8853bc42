#pragma once
// The screen side of the previews. A handler makes its rig from the rig's template when its
// screen opens (when the holder has none yet), binds the rig's camera to the screen's
// render-texture image and its turntable to the screen's drag area, places the camera,
// dresses the rig and destroys it when the screen closes. Holders share a rig between the
// handlers of one kind: the first to open makes it, the first to close destroys it. A rig
// whose template does not load shows nothing; the handler tries again when next enabled.
//
//   handler          holder                        shows
//   MarketCharacter  MarketPreviewManager          the given items over the player's outfit
//   MarketWeapon     MarketPreviewManager          a gun (highest level) or a melee weapon
//   SafeZoneCharacter SafeZonePreviewDataCenter    the player's loadout with one item tried on
//   SafeZoneWeapon   SafeZonePreviewDataCenter     a gun at a level (kept until the rig exists)
//   MeleeWeapon      SafeZonePreviewDataCenter     the melee weapon the equipment screen shows
//   EquipmentPreview EquipmentInventory            the gun the equipment screen shows, dressed
//                                                  as equipped, its attachment buttons over it
//
// A rig shows a model from its bundle the moment it is dressed. Right after the hub starts a
// model's bundle may still be opening: then the handler has the bundles' keeper open it and
// dresses again once it is open (a later dressing cancels that wait), so that nothing is
// dressed from a bundle not open yet.
//
// The equipped-item records given to a character rig always carry level 0. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "content/items/weapons.h"
#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/core/world_local.h"
#include "engine/routines/routine.h"
#include "engine/ui/ui.h"
#include "ui/equipment/preview_rigs.h"

namespace Korvane::EquipmentSetting {
class EquipmentSelectorPanel;
}

namespace Korvane::UI {

// A handler's wait for its models' bundles.
struct ModelBundleWait {
  bool cancelled = false;  // a later dressing came first
  bool opened = false;     // while true, the dressing runs again with what opened, waiting no more
};

}  // namespace Korvane::UI

class MarketCharacterPreviewHandler : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(MarketCharacterPreviewHandler, engine::Behaviour, "MarketCharacterPreviewHandler")

 public:
  enum class PreviewType : int32_t { head = 0, body = 1, Other = 2 };

  engine::Ref<Korvane::UI::RenderTextureConsumer> renderTextureConsumer;
  engine::Ref<Korvane::UI::RotationGestureHandler> rotationGestureHandler;
  engine::Ref<engine::Toggle> zoomToggle;
  engine::Vector3 defaultCameraLocalPosition{0, 0, 0};
  engine::Vector3 headCameraLocalPosition{0, 0, 0};
  engine::Vector3 bodyCameraLocalPosition{0, 0, 0};
  float cameraRotationX = 0;
  float defaultFOV = 60;
  float zoomFov = 45;
  std::function<void()> onPreviewStart;
  std::function<void()> onPreviewLoaded;
  PreviewType previewType = PreviewType::Other;
  bool isPreviewCallback = false;
  bool isInital = false;
  const Korvane::EmotionItem* emotionItem = nullptr;

  // What to show, each falling back on the player's own (loadout 0) when empty.
  const Korvane::WeaponItem* weaponItem() const;
  const Korvane::HelmetItem* helmetItem() const;
  const Korvane::VestItem* vestItem() const;
  const Korvane::BagItem* bagItem() const;
  const Korvane::SkinItem* skinItem() const;
  const Korvane::FullSkinItem* fullSkinItem() const;

  void SetEquipItem(const std::vector<const ItemSystem::Item*>& items);
  void SetEquipItem(const Korvane::HelmetItem* item);
  void SetEquipItem(const Korvane::VestItem* item);
  void SetEquipItem(const Korvane::BagItem* item);
  void SetEquipItem(const Korvane::SkinItem* item);
  void SetEquipItem(const Korvane::FullSkinItem* item);
  void ResetCharacterPreviewItem();
  virtual void EnableCharacterPreviewManager();
  virtual void DisableCharacterPreviewManager();
  virtual void RefreshCharacterPreview();

  static void DeclareFields(engine::Fields<MarketCharacterPreviewHandler>& f);

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnEnable() override { EnableCharacterPreviewManager(); }
  void OnDisable() override;
  // The rig this handler shows in (the market's shared one here).
  virtual Korvane::UI::CharacterPreviewManager* rig() const;
  // Binds, types, places and shows the rig, then refreshes it.
  void SetUpRig(Korvane::UI::CharacterPreviewManager* r, bool typeFirst);
  virtual void Zoom(bool zoomed);

 private:

  const Korvane::WeaponItem* weaponItem_ = nullptr;
  const Korvane::HelmetItem* helmetItem_ = nullptr;
  const Korvane::VestItem* vestItem_ = nullptr;
  const Korvane::BagItem* bagItem_ = nullptr;
  const Korvane::SkinItem* skinItem_ = nullptr;
  const Korvane::FullSkinItem* fullSkinItem_ = nullptr;
  engine::EventToken zoomToken_;
  std::shared_ptr<Korvane::UI::ModelBundleWait> modelWait_;
};

class MarketWeaponPreviewHandler : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(MarketWeaponPreviewHandler, engine::Behaviour, "MarketWeaponPreviewHandler")

 public:
  using Attachments = std::vector<const Korvane::WeaponAttachmentItem*>;

  engine::Vector3 cameraLocalPosition{0, 0, 0};
  int32_t cameraFieldOfView = 60;
  Korvane::WeaponType weaponType = Korvane::WeaponType::PrimaryWeapon;
  bool isMeleeWeapon = false;
  bool isInitalWeaponPreviewManager = false;
  engine::Ref<Korvane::UI::RenderTextureConsumer> renderTextureConsumer;
  engine::Ref<Korvane::UI::RotationGestureHandler> rotationGestureHandler;
  float zoomFov = 0;
  // Called (and cleared) once the weapon given next is on show, or cannot be shown.
  std::function<void()> onPreviewLoaded;

  float defaultFOV() const { return weaponType == Korvane::WeaponType::SecondaryWeapon ? 15.0f : 60.0f; }
  // Guns are shown at the highest level, so that every level-bound attachment can show.
  static constexpr uint32_t kMarketWeaponLevel = 2147483647u;

  virtual void SetWeapon(const Korvane::WeaponItem* gun, const Attachments* attachments, std::function<void()> callback);
  // The level guns are set up at here.
  virtual uint32_t weaponLevel() const { return kMarketWeaponLevel; }
  virtual void SetWeapon(const Korvane::MeleeWeaponItem* melee, std::function<void()> callback);
  void WaitForWeaponPreviewInital(const ItemSystem::Item* item);
  virtual void EnableWeaponPreviewManager();
  virtual void EnableMeleeWeaponPreviewManager();
  virtual void DisableWeaponPreviewManager();
  virtual void DisableMeleeWeaponPreviewManager();

  static void DeclareFields(engine::Fields<MarketWeaponPreviewHandler>& f);

 protected:
  void Awake() override { zoomFov = weaponType == Korvane::WeaponType::SecondaryWeapon ? 7.5f : 30.0f; }
  void OnEnable() override;
  void OnDisable() override;
  // The rigs this handler shows in (the market's shared ones here) and where they are kept.
  virtual engine::Ref<Korvane::UI::SelectWeaponPreviewManager>* gunSlot();
  virtual engine::Ref<Korvane::UI::MarketMeleeWeaponPreviewManager>* meleeSlot();
  // Places a rig's camera when it is enabled.
  virtual void PlaceCamera(Korvane::UI::SelectWeaponPreviewManager* rig);
  virtual void PlaceCamera(Korvane::UI::MarketMeleeWeaponPreviewManager* rig);

 private:
  engine::Routine WaitAndShow(const ItemSystem::Item* item);
  void PreviewLoaded();
  engine::RoutineHandle WaitForWeaponPreviewCor;
  std::shared_ptr<Korvane::UI::ModelBundleWait> modelWait_;
};

namespace Korvane::UI {

// The battle pass's character: its own rig, the reward shown over the player's outfit; the
// zoom toggle's label says "-" when zoomed in and "+" when out.
class BattlePassCharPreviewer : public ::MarketCharacterPreviewHandler {
  KORVANE_DECLARE_TYPE(BattlePassCharPreviewer, ::MarketCharacterPreviewHandler, "Korvane.UI.BattlePassCharPreviewer")

 public:
  engine::Ref<CharacterPreviewManager> previewer;
  // The last one made in this world, or null.
  static BattlePassCharPreviewer* instance() { return instance_.Get().Get(); }
  bool isPreviewerExist() const { return previewer.Get() != nullptr; }
  void EnableCharacterPreviewManager() override;
  void DisableCharacterPreviewManager() override;

 protected:
  void Awake() override { instance_.Get() = engine::Ref<BattlePassCharPreviewer>(this); }
  CharacterPreviewManager* rig() const override { return previewer.Get(); }
  void Zoom(bool zoomed) override;

 private:
  static inline engine::WorldLocal<engine::Ref<BattlePassCharPreviewer>> instance_;
};

// The battle pass's weapon reward in rigs of its own, the camera by a table per kind, guns
// at level 0.
class BattlePassWeaponPreviewer : public ::MarketWeaponPreviewHandler {
  KORVANE_DECLARE_TYPE(BattlePassWeaponPreviewer, ::MarketWeaponPreviewHandler, "Korvane.UI.BattlePassWeaponPreviewer")

 public:
  enum class WeaponType : int32_t { PrimaryWeapon = 0, SecondaryWeapon = 1, MeleeWeapon = 2 };
  struct CameraSetting {
    WeaponType weaponType = WeaponType::PrimaryWeapon;
    engine::Vector3 cameraPosition{0, 0, 0};
    float cameraFoV = 0;
    static void DeclareFields(engine::Fields<CameraSetting>& f) {
      f.Field("weaponType", &CameraSetting::weaponType)
          .Field("cameraPosition", &CameraSetting::cameraPosition)
          .Field("cameraFoV", &CameraSetting::cameraFoV);
    }
  };

  std::vector<CameraSetting> cameraSettings;
  WeaponType currentWeaponType = WeaponType::PrimaryWeapon;
  engine::Ref<SelectWeaponPreviewManager> weaponPreviewer;
  engine::Ref<MarketMeleeWeaponPreviewManager> meleeWeaponPreviewer;

  static BattlePassWeaponPreviewer* instance() { return instance_.Get().Get(); }
  bool isPreviewerExist() const { return weaponPreviewer.Get() || meleeWeaponPreviewer.Get(); }
  // Only a generic gun or a melee weapon shows; any other kind is ignored.
  void SetWeapon(const ItemSystem::Item* item);
  void SetWeaponWithAttachment(const WeaponItem* gun, const std::vector<const WeaponAttachmentItem*>& attachments);
  uint32_t weaponLevel() const override { return 0; }

  static void DeclareFields(engine::Fields<BattlePassWeaponPreviewer>& f) {
    f.Field("cameraSettings", &BattlePassWeaponPreviewer::cameraSettings);
  }

 protected:
  void Awake() override {
    MarketWeaponPreviewHandler::Awake();
    instance_.Get() = engine::Ref<BattlePassWeaponPreviewer>(this);
  }
  engine::Ref<SelectWeaponPreviewManager>* gunSlot() override { return &weaponPreviewer; }
  engine::Ref<MarketMeleeWeaponPreviewManager>* meleeSlot() override { return &meleeWeaponPreviewer; }
  void PlaceCamera(SelectWeaponPreviewManager* rig) override;
  void PlaceCamera(MarketMeleeWeaponPreviewManager* rig) override;

 private:
  const CameraSetting* Setting() const;
  static inline engine::WorldLocal<engine::Ref<BattlePassWeaponPreviewer>> instance_;
};


class SafeZoneCharacterPreviewHandler : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(SafeZoneCharacterPreviewHandler, engine::Behaviour, "Korvane.UI.SafeZoneCharacterPreviewHandler")

 public:
  using PreviewType = MarketCharacterPreviewHandler::PreviewType;

  engine::Ref<RenderTextureConsumer> renderTextureConsumer;
  engine::Ref<RotationGestureHandler> rotationGestureHandler;
  PreviewType previewType = PreviewType::Other;
  engine::Vector3 defaultCameraLocalPosition{0, 0, 0};
  engine::Vector3 headCameraLocalPosition{0, 0, 0};
  engine::Vector3 bodyCameraLocalPosition{0, 0, 0};
  engine::Ref<PreviewerAspectRatioFOV> previewerFOV;
  float cameraRotationX = 0;
  bool enableAdvancedCameraRotation = false;
  float defaultCameraLocalRotationX = 0;
  float headCameraLocalRotationX = 0;
  float bodyCameraLocalRotationX = 0;
  bool isPreviewCallback = false;

  // What to show, each falling back on the player's own when empty: the first owned helmet
  // and vest, the equipped bag and skin (loadout 0), the first owned full skin.
  const HelmetItem* helmetItem() const;
  const VestItem* vestItem() const;
  const BagItem* bagItem() const;
  const SkinItem* skinItem() const;
  const FullSkinItem* fullSkinItem() const;

  void SetPreviewType(PreviewType type);
  // Tries one item on: it replaces its slot and the other four go back to the fallbacks.
  void SetEquipItem(const HelmetItem* item);
  void SetEquipItem(const VestItem* item);
  void SetEquipItem(const FullSkinItem* item);
  void SetEquipItem(const SkinItem* item);
  void SetEquipItem(const BagItem* item);
  void SetEquipItem(const ItemSystem::Item* item);
  void RefreshCharacterPreview();
  void RefreshCameraLocalPosition();
  void RefreshCameraLocalRotation();

  static void DeclareFields(engine::Fields<SafeZoneCharacterPreviewHandler>& f);

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  CharacterPreviewManager* rig() const;
  void ClearItems();

  const HelmetItem* helmetItem_ = nullptr;
  const VestItem* vestItem_ = nullptr;
  const BagItem* bagItem_ = nullptr;
  const SkinItem* skinItem_ = nullptr;
  const FullSkinItem* fullSkinItem_ = nullptr;
  std::shared_ptr<Korvane::UI::ModelBundleWait> modelWait_;
};

class MeleeWeaponPreviewHandler : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(MeleeWeaponPreviewHandler, engine::Behaviour, "Korvane.UI.MeleeWeaponPreviewHandler")

 public:
  engine::Vector3 cameraLocalPosition{0, 0, 0};
  int32_t cameraFieldOfView = 60;
  bool isInitalWeaponPreviewManager = false;
  engine::Ref<RenderTextureConsumer> renderTextureConsumer;
  engine::Ref<RotationGestureHandler> rotationGestureHandler;

  void SetMeleeWeapon(const MeleeWeaponItem* item);

  static void DeclareFields(engine::Fields<MeleeWeaponPreviewHandler>& f);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  engine::Routine WaitAndShow(const MeleeWeaponItem* item);
  engine::RoutineHandle WaitForWeaponPreviewCor;
  std::shared_ptr<Korvane::UI::ModelBundleWait> modelWait_;
};

class EquipmentPreviewHandler : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(EquipmentPreviewHandler, engine::Behaviour, "Korvane.UI.EquipmentPreviewHandler")

 public:
  engine::Ref<engine::RectTransform> equipmentPreviewImage;
  engine::Ref<RenderTextureConsumer> renderTextureConsumer;
  engine::Ref<RotationGestureHandler> rotationGestureHandler;
  engine::Ref<EquipmentSetting::EquipmentSelectorPanel> selectorPanel;
  engine::Ref<PreviewerAspectRatioFOV> primaryWeaponFOV;
  engine::Ref<PreviewerAspectRatioFOV> secondaryWeaponnFOV;
  bool useCacheWeapon = false;
  float cacheWeaponDuration = 5;
  int32_t maxCachedWeapons = 5;

  bool isOnEnableWeapon() const { return _isOnEnableWeapon; }
  engine::Button* weaponMuzzleBtn() const;
  engine::Button* WeaponScopeBtn() const;
  engine::Button* weaponRailBtn() const;
  engine::Button* weaponSideRailBtn() const;
  // The rig the equipment screens share, or null.
  static SelectWeaponPreviewManager* rig();

  void SetWeaponPreview(const WeaponItem* gun);
  void ActiveWeaponAttach(bool active);
  static void SetActive(engine::RectTransform* target, bool value);
  void UpdateWeaponAttachmentButton(engine::RectTransform* button, engine::RectTransform* image, engine::Camera* camera,
                                    engine::Vector3 worldPoint);
  void RefreshEquipmentPreview() {}

  static void DeclareFields(engine::Fields<EquipmentPreviewHandler>& f);

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;

 private:
  void EnableWeaponPreviewManager();
  engine::Ref<engine::Canvas> canvas_;
  bool _isOnEnableWeapon = false;
  std::shared_ptr<Korvane::UI::ModelBundleWait> modelWait_;
};

}  // namespace Korvane::UI

class SafeZoneWeaponPreviewHandler : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(SafeZoneWeaponPreviewHandler, engine::Behaviour, "SafeZoneWeaponPreviewHandler")

 public:
  engine::Vector3 cameraLocalPosition{0, 0, 0};
  float defaultFOV = 50;
  engine::Ref<Korvane::UI::RenderTextureConsumer> renderTextureConsumer;
  engine::Ref<Korvane::UI::RotationGestureHandler> rotationGestureHandler;
  Korvane::WeaponType weaponType = Korvane::WeaponType::PrimaryWeapon;
  engine::Event<> onWeaponPreviewInstantiated;

  bool initialized() const { return _initialized; }
  void SetWeapon(const Korvane::WeaponItem* gun, uint32_t level);
  void SetCameraFieldOfView(float value);

  static void DeclareFields(engine::Fields<SafeZoneWeaponPreviewHandler>& f);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void Show(const Korvane::WeaponItem* gun, uint32_t level);
  const Korvane::WeaponItem* _defaultWeaponItem = nullptr;
  uint32_t _defaultWeaponItemLevel = 0;
  bool _initialized = false;
  std::shared_ptr<Korvane::UI::ModelBundleWait> modelWait_;
};
