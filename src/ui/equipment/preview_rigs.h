#pragma once
// The off-screen preview rigs of the hub's screens, as state on the engine's render model:
// a rig's camera renders into the render texture of the screen's image (the toolkit's
// RenderTextureConsumer), and what the camera sees is what the rig puts on the preview layer.
//
// CharacterPreviewManager holds a male and a female body (CharacterPreview); the active one
// follows the character type (Male and Male2 the male body, every other type the female one)
// and alone wears anything. SelectWeaponPreviewManager shows one gun at a time out of the
// proxies under its content object and keeps the guns it showed loaded but hidden for a few
// seconds, so that paging through a list does not reload each model. MarketMeleeWeaponPreview
// Manager does the same for melee weapons, without keeping any.
//
// Each rig comes from a template of the interface bundle ("ui"): PreviewRigTemplate<T> finds
// it there on first use (or takes the one start-up hands it) and makes copies. The holders
// (MarketPreviewManager in the market, SafeZonePreviewDataCenter in the hub, EquipmentInventory
// on the equipment screens) keep the copy that the screens share. Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "character/animation/character_pose_handler.h"
#include "character/animation/animator_state_sets.h"
#include "character/animation/character_state_group_blender.h"
#include "character/animation/weapon_layers.h"
#include "character/equipment/character_equipment_handler.h"
#include "character/equipment/weapon_proxies.h"
#include "character/player/player_animator.h"
#include "content/items/weapons.h"
#include "engine/anim/animator.h"
#include "engine/core/behaviour.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/core/time.h"
#include "engine/core/world_local.h"
#include "engine/render/camera.h"
#include "engine/render/render_texture.h"
#include "engine/routines/routine.h"
#include "engine/ui/ui.h"
#include "foundation/singleton.h"
#include "playerdata/player_inventory_data.h"
#include "ui/equipment/equipment_types.h"
#include "ui/toolkit/render_textures.h"

namespace Korvane::UI {

// The render layer that only the preview cameras draw. The engine's layers are numbers; this
// is the one place that names this one.
struct PreviewLayers {
  static constexpr const char* kCharacterPreviewName = "CharacterPreview";
  static constexpr int kCharacterPreview = 15;
  // The layer of a name, -1 for a name this build does not know.
  static int NameToLayer(std::string_view name) { return name == kCharacterPreviewName ? kCharacterPreview : -1; }
};

// Puts `object` and everything under it, inactive parts included, on `layer`.
void SetLayerRecursively(engine::GameObject* object, int layer);

// The template of a rig class in the interface bundle, and copies of it.
template <class T>
class PreviewRigTemplate {
 public:
  static constexpr const char* kBundle = "ui";
  // The rig component on the template: the one handed over, else the bundle's (found once),
  // else null with the error logged (the caller shows nothing and may try again later).
  static T* asset();
  // Start-up (or a content check) hands the loaded template over; null forgets it.
  static void SetAsset(T* rig) { asset_.Get() = engine::Ref<T>(rig); }
  // A copy of the template as a root of the active scene, or null.
  static T* Instantiate();

 private:
  static inline engine::WorldLocal<engine::Ref<T>> asset_;
};

// Either rig kind's view of its camera and turntable.
class IPreviewManager {
 public:
  virtual engine::Camera* GetOffscreenCamera() = 0;
  virtual Rotator* GetCurrentRotator() = 0;

 protected:
  ~IPreviewManager() = default;
};

enum class PreviewPurpose : int32_t { CharacterSelectionPreview = 0, CharacterPreview = 1, EmotionPreview = 2 };

class CharacterPreview : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(CharacterPreview, engine::Behaviour, "Korvane.UI.CharacterPreview")

 public:
  using Attachments = std::vector<const WeaponAttachmentItem*>;
  using Enhancements = std::vector<const EnhancementItem*>;

  PlayerAnimator::ControllerReference characterPreviewAnimatorController;
  PlayerAnimator::ControllerReference emotionPreviewAnimatorController;
  CharacterType characterType = CharacterType::None;
  bool animatorOnAwake = false;
  const EmotionItem* emotionItem = nullptr;

  void Init();
  void SetPurpose(PreviewPurpose purpose);
  void SetEmotionPreview(const EmotionItem* item) { emotionItem = item; }
  void SetWeapon(const WeaponItem* weapon, const Attachments& attachments, const Enhancements* enhancements,
                 uint32_t level, int layer, engine::Transform* probeAnchor, bool async);
  void SetEquipments(EquippedHelmetItem helmet, EquippedVestItem vest, EquippedBagItem bag, EquippedSkinItem skin,
                     EquippedFullSkinItem fullSkin, int layer, bool async, std::function<void()> callback);
  CharacterWeaponModel* currentWeapon() const;
  // The per-frame step, also run at once by the rig's ForceUpdate.
  void Step(float deltaTime);

  engine::Animator* animator() const { return animator_.Get(); }
  CharacterEquipmentHandler* equipmentHandler() const { return equipmentHandler_.Get(); }
  PreviewPurpose purpose() const { return purpose_; }
  // The controller of each purpose, loaded from its bundle on first need (none when unset).
  const std::shared_ptr<engine::AnimatorController>& characterController();
  const std::shared_ptr<engine::AnimatorController>& emotionController();

  static void DeclareFields(engine::Fields<CharacterPreview>& f) {
    f.Field("characterPreviewAnimatorController", &CharacterPreview::characterPreviewAnimatorController)
        .Field("emotionPreviewAnimatorController", &CharacterPreview::emotionPreviewAnimatorController)
        .Field("characterType", &CharacterPreview::characterType)
        .Field("animatorOnAwake", &CharacterPreview::animatorOnAwake);
  }

 protected:
  void Awake() override { Init(); }
  void Update() override { Step(engine::Time::deltaTime()); }
  void LateUpdate() override;
  void OnDisable() override { emotionItem = nullptr; }

 private:
  engine::Ref<engine::Animator> animator_;
  engine::Ref<CharacterStateGroupBlender> stateGroupBlender_;
  engine::Ref<CharacterPoseHandler> poseHandler_;
  engine::Ref<CharacterEquipmentHandler> equipmentHandler_;
  engine::Ref<WeaponLayerHandler> weaponLayerHandler_;
  std::shared_ptr<engine::AnimatorController> characterController_, emotionController_;
  bool characterControllerTried_ = false, emotionControllerTried_ = false;
  PreviewPurpose purpose_ = PreviewPurpose::CharacterPreview;
};

class CharacterPreviewManager : public engine::Behaviour, public IPreviewManager {
  KORVANE_DECLARE_TYPE(CharacterPreviewManager, engine::Behaviour, "Korvane.UI.CharacterPreviewManager")

 public:
  static constexpr const char* kTemplateName = "CharacterPreviewRig";
  using Attachments = CharacterPreview::Attachments;
  using Enhancements = CharacterPreview::Enhancements;

  engine::Ref<engine::Camera> offscreenCamera;
  engine::Ref<Rotator> rotator;
  engine::Ref<CharacterPreview> characterPreview;        // the male body
  engine::Ref<CharacterPreview> femaleCharacterPreview;  // the female body
  bool playAnimationSetCharacterType = false;
  AnimatorState setCharacterState;
  AnimatorState setFemaleCharacterState;
  CharacterType characterType = CharacterType::None;

  engine::Camera* GetOffscreenCamera() override { return offscreenCamera.Get(); }
  Rotator* GetCurrentRotator() override { return rotator.Get(); }

  void SetCharacterType(CharacterType type);
  void SetCharacterPreview();
  void SetCharacterSelectionPreview();
  void SetEmotionPreview(const EmotionItem* item);
  void SetCameraLocalPosition(engine::Vector3 position);
  void SetCameraRotation(float pitch);
  void SetCameraFieldOfView(float fieldOfView);
  void SetWeapon(const WeaponItem* weapon, const Attachments& attachments, const Enhancements* enhancements,
                 uint32_t level, bool async);
  void SetEquipments(EquippedHelmetItem helmet, EquippedVestItem vest, EquippedBagItem bag, EquippedSkinItem skin,
                     EquippedFullSkinItem fullSkin, std::function<void()> callback, bool async);
  void ForceUpdate();
  std::shared_ptr<const engine::AnimatorController> GetCharacterAnimator() const;
  std::shared_ptr<const engine::AnimatorController> GetFemaleCharacterAnimator() const;
  // The body the character type shows.
  CharacterPreview* activePreview() const;

  static void DeclareFields(engine::Fields<CharacterPreviewManager>& f) {
    f.Field("offscreenCamera", &CharacterPreviewManager::offscreenCamera)
        .Field("rotator", &CharacterPreviewManager::rotator)
        .Field("characterPreview", &CharacterPreviewManager::characterPreview)
        .Field("femaleCharacterPreview", &CharacterPreviewManager::femaleCharacterPreview)
        .Field("playAnimationSetCharacterType", &CharacterPreviewManager::playAnimationSetCharacterType)
        .Field("setCharacterState", &CharacterPreviewManager::setCharacterState)
        .Field("setFemaleCharacterState", &CharacterPreviewManager::setFemaleCharacterState);
  }

 protected:
  void OnDisable() override { offscreenCamera = nullptr; }
};

struct AspectRatioPOV {
  float ratio = 0;  // width / height
  float fov = 0;    // vertical, degrees
  static void DeclareFields(engine::Fields<AspectRatioPOV>& f) {
    f.Field("ratio", &AspectRatioPOV::ratio).Field("fov", &AspectRatioPOV::fov);
  }
};

// A field of view chosen by the screen's shape: the entry whose ratio is nearest the screen's
// (the earliest on a tie). A screen of no height, or a ratio that is not a number, keeps the
// value it has.
class PreviewerAspectRatioFOV : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(PreviewerAspectRatioFOV, engine::Behaviour, "Korvane.UI.PreviewerAspectRatioFOV")

 public:
  std::vector<AspectRatioPOV> povData;
  float currentFOV = 0;

  void UpdateFOV();
  void UpdateFOV(float screenRatio);

  static void DeclareFields(engine::Fields<PreviewerAspectRatioFOV>& f) {
    f.Field("povData", &PreviewerAspectRatioFOV::povData);
  }

 protected:
  void OnEnable() override { UpdateFOV(); }
  void Start() override { currentFOV = povData.empty() ? 10.0f : povData.front().fov; }
};

}  // namespace Korvane::UI

// A camera bound to the raw image on the same object through a texture of its own, sized to
// the image's rectangle times the canvas scale (whole pixels, cut down).
class PreviewCamera : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(PreviewCamera, engine::Behaviour, "PreviewCamera")

 public:
  engine::Ref<engine::Camera> m_OffscreenCam;
  const std::shared_ptr<engine::RenderTexture>& currentRt() const { return m_CurrentRt_; }

  static void DeclareFields(engine::Fields<PreviewCamera>& f) { f.Field("m_OffscreenCam", &PreviewCamera::m_OffscreenCam); }

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  engine::Ref<engine::RectTransform> m_Rect_;
  engine::Ref<engine::Canvas> m_Canvas_;
  engine::Ref<engine::RawImage> m_Image_;
  std::shared_ptr<engine::RenderTexture> m_CurrentRt_;
};

// Drag forwarders of a preview area: horizontal movement turns the turntable.
class PreviewDrag : public engine::Behaviour, public engine::IPointerEventHandler {
  KORVANE_DECLARE_TYPE(PreviewDrag, engine::Behaviour, "PreviewDrag")

 public:
  engine::Ref<RotatePlayer> rotatePlayer;
  bool HandlesPointerEvent(engine::PointerEventType type) const override;
  void OnPointerEvent(engine::PointerEventType type, engine::PointerEventData& data) override;
  static void DeclareFields(engine::Fields<PreviewDrag>& f) { f.Field("rotatePlayer", &PreviewDrag::rotatePlayer); }
};

class PreviewDragItem : public engine::Behaviour, public engine::IPointerEventHandler {
  KORVANE_DECLARE_TYPE(PreviewDragItem, engine::Behaviour, "PreviewDragItem")

 public:
  engine::Ref<RotateItem> rotateItem;
  bool HandlesPointerEvent(engine::PointerEventType type) const override;
  void OnPointerEvent(engine::PointerEventType type, engine::PointerEventData& data) override;
  static void DeclareFields(engine::Fields<PreviewDragItem>& f) { f.Field("rotateItem", &PreviewDragItem::rotateItem); }
};

namespace Korvane::UI {

using EquipmentSetting::Enum_WeaponAttachment;

class SelectWeaponPreviewManager : public engine::Behaviour, public IPreviewManager {
  KORVANE_DECLARE_TYPE(SelectWeaponPreviewManager, engine::Behaviour, "Korvane.UI.SelectWeaponPreviewManager")

 public:
  static constexpr const char* kTemplateName = "WeaponPreviewRig";

  engine::Ref<engine::Camera> offscreenCamera;
  engine::Ref<Rotator> rotator;
  float fieldOfView = 0;
  engine::Ref<engine::GameObject> WeaponContent;
  bool useCache = false;
  float maxCachedDuration = 5;
  int32_t maxCacheCount = 5;

  engine::Camera* GetOffscreenCamera() override { return offscreenCamera.Get(); }
  Rotator* GetCurrentRotator() override { return rotator.Get(); }

  CharacterWeaponProxy* currentWeaponProxy() const { return currentWeaponProxy_.Get(); }
  void SetCurrentWeaponProxy(CharacterWeaponProxy* proxy);
  void SetCameraPosition(engine::Vector3 position);
  void SetCameraFOV(float value);
  // A smaller count than the cache holds evicts at once, least time left first, down to it.
  void SetupCache(bool enabled, int32_t cacheCount, float cacheDuration);
  // False (and the rig reset) when no proxy is registered for the gun.
  bool SetWeapon(const WeaponItem* weaponItem, std::function<void()> callback);
  void RefreshEquippedWeaponAttachment(const WeaponItem* weaponItem);
  void ResetRotator();
  const std::vector<WeaponAttachButtonPoint*>& GetAllAttachButtonPoint();
  WeaponAttachButtonPoint* GetAttachButtonPoint(Enum_WeaponAttachment type);
  void SetAttachCameraView(Enum_WeaponAttachment type);
  void ResetCameraToDefault();

  // Remaining seconds of each cached gun, by item identifier.
  const std::map<uint32_t, float>& cachedWeapons() const { return cachedWeapons_; }
  const std::vector<CharacterWeaponProxy*>& weaponProxies() {
    RegisterProxies();
    return weaponProxyList_;
  }
  CharacterWeaponProxy* GetWeaponProxy(uint32_t id);

  static void DeclareFields(engine::Fields<SelectWeaponPreviewManager>& f) {
    f.Field("offscreenCamera", &SelectWeaponPreviewManager::offscreenCamera)
        .Field("rotator", &SelectWeaponPreviewManager::rotator)
        .Field("fieldOfView", &SelectWeaponPreviewManager::fieldOfView)
        .Field("WeaponContent", &SelectWeaponPreviewManager::WeaponContent)
        .Field("useCache", &SelectWeaponPreviewManager::useCache)
        .Field("maxCachedDuration", &SelectWeaponPreviewManager::maxCachedDuration)
        .Field("maxCacheCount", &SelectWeaponPreviewManager::maxCacheCount);
  }

 protected:
  void OnEnable() override;
  void OnDisable() override { ResetWeaponPreviewer(); }
  void Update() override;

 private:
  void RegisterProxies();
  void ResetWeaponPreviewer();
  void Evict(uint32_t id);
  void EvictLeastTimeLeft();
  void TurnRotator();
  engine::Routine AttachView(engine::Ref<WeaponAttachButtonPoint> point);
  engine::Routine DefaultView();

  std::vector<CharacterWeaponProxy*> weaponProxyList_;
  std::map<uint32_t, engine::Ref<CharacterWeaponProxy>> weaponProxyDict_;
  std::map<uint32_t, float> cachedWeapons_;
  engine::Ref<CharacterWeaponProxy> currentWeaponProxy_;
  std::vector<WeaponAttachButtonPoint*> attachButtonPoints_;
  bool attachButtonPointsFound_ = false;
  bool registered_ = false;
  engine::RoutineHandle attachCameraCor_;
};

class MarketMeleeWeaponPreviewManager : public engine::Behaviour, public IPreviewManager {
  KORVANE_DECLARE_TYPE(MarketMeleeWeaponPreviewManager, engine::Behaviour, "Korvane.UI.MarketMeleeWeaponPreviewManager")

 public:
  static constexpr const char* kTemplateName = "MeleePreviewRig";

  engine::Ref<engine::Camera> offscreenCamera;
  engine::Ref<Rotator> rotator;
  engine::Ref<engine::GameObject> WeaponContent;

  engine::Camera* GetOffscreenCamera() override { return offscreenCamera.Get(); }
  Rotator* GetCurrentRotator() override { return rotator.Get(); }
  void SetCameraPosition(engine::Vector3 position);
  void SetCameraFOV(float value);
  void SetMeleeWeapon(const MeleeWeaponItem* item, std::function<void()> callback);
  CharacterMeleeWeaponProxy* currentMainWeaponProxy() const { return currentMainWeaponProxy_.Get(); }
  const std::vector<CharacterMeleeWeaponProxy*>& weaponProxies();

  static void DeclareFields(engine::Fields<MarketMeleeWeaponPreviewManager>& f) {
    f.Field("offscreenCamera", &MarketMeleeWeaponPreviewManager::offscreenCamera)
        .Field("rotator", &MarketMeleeWeaponPreviewManager::rotator)
        .Field("WeaponContent", &MarketMeleeWeaponPreviewManager::WeaponContent);
  }

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void RegisterProxies();
  void DisableAll();
  bool registered_ = false;
  std::vector<CharacterMeleeWeaponProxy*> weaponProxyList_;
  engine::Ref<CharacterMeleeWeaponProxy> currentMainWeaponProxy_;
};

// The rigs one market scene's pages share; each empty until a page's handler makes it.
class MarketPreviewManager : public Singleton<MarketPreviewManager> {
  KORVANE_DECLARE_TYPE(MarketPreviewManager, engine::Behaviour, "Korvane.UI.MarketPreviewManager")

 public:
  engine::Ref<CharacterPreviewManager> characterPreviewManager;
  engine::Ref<MarketMeleeWeaponPreviewManager> marketMeleeWeaponPreviewManager;
  engine::Ref<SelectWeaponPreviewManager> selectWeaponPreviewManager;
};

}  // namespace Korvane::UI

// The rigs the hub's screens share; each empty until a screen's handler makes it.
class SafeZonePreviewDataCenter : public Korvane::Singleton<SafeZonePreviewDataCenter> {
  KORVANE_DECLARE_TYPE(SafeZonePreviewDataCenter, engine::Behaviour, "SafeZonePreviewDataCenter")

 public:
  engine::Ref<Korvane::UI::CharacterPreviewManager> characterPreviewManager;
  engine::Ref<Korvane::UI::SelectWeaponPreviewManager> selectWeaponPreviewManager;
  engine::Ref<Korvane::UI::MarketMeleeWeaponPreviewManager> meleeWeaponPreviewManager;
};
