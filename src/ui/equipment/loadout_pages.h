#pragma once
// The two pages that show what loadout 0 holds, one slot per equipment kind with the
// equipped item's icon and name ("None" in grey when the slot is empty, the name in orange
// otherwise), the soldier dressed in it inside an off-screen preview and the detail notice:
//
// - EquipmentController, the overview of the equipment screen: a press on a slot opens the
//   selector page for that kind at once (the overview is the page the switch hides, so the
//   release that follows never reaches it); during the shop tutorial only the helmet reacts.
// - LoadoutEquipment, the hub's loadout page: touching a slot button shows its details,
//   holding it for a second opens the selector for that slot.
//
// The preview rig is not made here: CharacterPreviewSeam is how the pages ask the world's
// preview code for one (given the page's picture, drag area and camera placement) and have
// it dressed from loadout 0; without it filled the pages simply show no preview. Each
// showing makes a new rig and hiding destroys it. Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "content/items/weapons.h"
#include "engine/core/behaviour.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/math/vector3.h"
#include "engine/ui/event_system.h"
#include "engine/ui/ui.h"
#include "foundation/singleton.h"
#include "ui/equipment/detail_notices.h"
#include "ui/equipment/equipment_inventory.h"
#include "ui/equipment/equipment_lists.h"
#include "ui/toolkit/render_textures.h"

namespace Korvane::EquipmentSetting {

// One equipped item of a loadout with the level the player owns it at.
template <class TItem>
struct EquippedItem {
  const TItem* item = nullptr;
  std::uint32_t level = 0;
};

// Everything a character rig is dressed with: the weapon of the slot shown with its mounted
// attachments, the owned enhancements and its level, and the worn pieces of loadout 0.
struct LoadoutDress {
  const WeaponItem* weapon = nullptr;
  std::vector<const WeaponAttachmentItem*> attachments;
  std::vector<const EnhancementItem*> enhancements;
  std::uint32_t weaponLevel = 0;
  EquippedItem<HelmetItem> helmet;
  EquippedItem<VestItem> vest;
  EquippedItem<BagItem> bag;
  EquippedItem<SkinItem> skin;
  EquippedItem<FullSkinItem> fullSkin;

  // What loadout 0 holds, with the weapon of `weaponType`.
  static LoadoutDress FromLoadout(WeaponType weaponType);
};

// Where a page wants its preview: the picture that shows the rig's camera, the drag area
// that turns it and the camera's placement relative to the rig.
struct CharacterPreviewSpot {
  UI::RenderTextureConsumer* renderTextureConsumer = nullptr;
  UI::RotationGestureHandler* rotationGestureHandler = nullptr;
  engine::Vector3 cameraLocalPosition{0, 0, 0};
  float cameraRotationX = 0;
};

struct CharacterPreviewSeam {
  // Makes a character rig of the player's character type bound to the spot; null: none.
  std::function<engine::GameObject*(const CharacterPreviewSpot&)> spawn;
  // Dresses the rig and shows the result in the same frame.
  std::function<void(engine::GameObject* rig, const LoadoutDress& dress, bool async)> dress;

  // This world's seam.
  static CharacterPreviewSeam& Get();
};

// One slot of the overview.
struct EquipmentReference {
  Enum_EquipmentMode equipmentMode = Enum_EquipmentMode::None;
  engine::Ref<engine::GameObject> rankContetnt;
  std::vector<engine::Ref<engine::Image>> rankImageList;  // the star images, from rankContetnt
  engine::Ref<engine::GameObject> equipmentPressTray;
  engine::Ref<engine::Image> equipmentImage;
  engine::Ref<engine::Text> equipmentNameText;
  bool isEmptyEquipment = true;
  static void DeclareFields(engine::Fields<EquipmentReference>& f) {
    f.Field("equipmentMode", &EquipmentReference::equipmentMode)
        .Field("rankContetnt", &EquipmentReference::rankContetnt)
        .Field("equipmentPressTray", &EquipmentReference::equipmentPressTray)
        .Field("equipmentImage", &EquipmentReference::equipmentImage)
        .Field("equipmentNameText", &EquipmentReference::equipmentNameText);
  }
};

struct EquipAbilityReference {
  Enum_AbilityMode ability_mode = Enum_AbilityMode::None;
  engine::Ref<engine::GameObject> abilityContent;
  std::vector<engine::Ref<engine::Image>> abilityImageList;
  static void DeclareFields(engine::Fields<EquipAbilityReference>& f) {
    f.Field("ability_mode", &EquipAbilityReference::ability_mode)
        .Field("abilityContent", &EquipAbilityReference::abilityContent)
        .Field("abilityImageList", &EquipAbilityReference::abilityImageList);
  }
};

// The slot label of loadout 0's item: its name in orange, "None" in grey.
void ShowSlotName(engine::Text* label, const ItemSystem::Item* item);
// The first loadout's item of a slot, or none.
const ItemSystem::Item* EquippedInSlot(Enum_EquipmentMode mode);
// The detail notice of a slot's item, as both pages show it.
void ShowSlotDetail(UpgradeDetailNoticeHandler* notice, Enum_EquipmentMode mode);

class EquipmentController : public Singleton<EquipmentController>, public engine::IPointerEventHandler {
  KORVANE_DECLARE_TYPE(EquipmentController, engine::Behaviour, "Korvane.EquipmentSetting.EquipmentController")

 public:
  engine::Ref<UI::RenderTextureConsumer> renderTextureConsumer;
  engine::Ref<UI::RotationGestureHandler> rotationGestureHandler;
  engine::Ref<EquipmentPanel> equipmentPanel;
  std::vector<EquipmentReference> equipmentReferencesList;
  std::vector<EquipAbilityReference> abilityReferencesList;
  engine::Ref<engine::Image> pressedImage;
  engine::Vector3 cameraLocalPosition{0, 0, 0};
  float cameraRotationX = 0;
  engine::Ref<UpgradeDetailNoticeHandler> upgradeDetailNoticeHandler;

  std::map<Enum_EquipmentMode, EquipmentReference*> equipmentReferenceDict;

  void BackOnClick();
  void RefreshCharacterPreview(bool async) { RefreshCharacterPreview(WeaponType::PrimaryWeapon, async); }
  void RefreshCharacterPreview(WeaponType weaponType, bool async);
  void RefreshEquipmentDetail();
  void RefreshEquipmentDetail(Enum_EquipmentMode mode, const ItemSystem::Item* item);
  void RefreshAbilityDetail(Enum_EquipmentMode mode) { ShowSlotDetail(upgradeDetailNoticeHandler.Get(), mode); }
  void ResetAbilityDetail();
  // Lights the first floor(count * ratio) bars.
  static void UpdateAbilityDisplay(const std::vector<engine::Ref<engine::Image>>& images, float ratio);

  // A press on a slot's touch area; null or another object is no slot.
  void PressSlot(engine::GameObject* pressed);
  void ReleaseSlot();
  engine::GameObject* currentPressTray() const { return currentPressTray_.Get(); }

  bool HandlesPointerEvent(engine::PointerEventType type) const override {
    return type == engine::PointerEventType::Down || type == engine::PointerEventType::Up;
  }
  void OnPointerEvent(engine::PointerEventType type, engine::PointerEventData& data) override;

  static void DeclareFields(engine::Fields<EquipmentController>& f) {
    f.Field("renderTextureConsumer", &EquipmentController::renderTextureConsumer)
        .Field("rotationGestureHandler", &EquipmentController::rotationGestureHandler)
        .Field("equipmentPanel", &EquipmentController::equipmentPanel)
        .Field("equipmentReferencesList", &EquipmentController::equipmentReferencesList)
        .Field("abilityReferencesList", &EquipmentController::abilityReferencesList)
        .Field("pressedImage", &EquipmentController::pressedImage)
        .Field("cameraLocalPosition", &EquipmentController::cameraLocalPosition)
        .Field("cameraRotationX", &EquipmentController::cameraRotationX)
        .Field("upgradeDetailNoticeHandler", &EquipmentController::upgradeDetailNoticeHandler);
  }

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  engine::Ref<engine::GameObject> currentPressTray_;
  bool openedSelector_ = false;
};

class LoadoutEquipmentButton : public engine::Behaviour, public engine::IPointerEventHandler {
  KORVANE_DECLARE_TYPE(LoadoutEquipmentButton, engine::Behaviour, "Korvane.UI.LoadoutEquipmentButton")

 public:
  static constexpr float pressedDuration = 1.0f;

  Enum_EquipmentMode equipmentMode = Enum_EquipmentMode::None;
  engine::Ref<engine::GameObject> rankParent;
  std::vector<engine::Ref<engine::Image>> rankImageList;
  // The hold's progress, 0 to 1.
  engine::Ref<engine::Slider> pressedBar;
  engine::Ref<engine::Image> equipmentImage;
  engine::Ref<engine::Text> equipmentNameText;

  float currentPressedDuration = 0;
  bool isPressed = false;
  std::function<void()> onButtonPressed;
  std::function<void(LoadoutEquipmentButton*)> onPointerDown;

  void Setup(std::function<void()> pressed, std::function<void(LoadoutEquipmentButton*)> down);
  void Setup(const ItemSystem::Item* item);
  void Reset();
  void UpdatePressedBar();
  void PointerDown();
  void PointerUp();

  bool HandlesPointerEvent(engine::PointerEventType type) const override {
    return type == engine::PointerEventType::Down || type == engine::PointerEventType::Up;
  }
  void OnPointerEvent(engine::PointerEventType type, engine::PointerEventData&) override {
    if (type == engine::PointerEventType::Down) PointerDown();
    else PointerUp();
  }

  static void DeclareFields(engine::Fields<LoadoutEquipmentButton>& f) {
    f.Field("equipmentMode", &LoadoutEquipmentButton::equipmentMode)
        .Field("rankParent", &LoadoutEquipmentButton::rankParent)
        .Field("pressedBar", &LoadoutEquipmentButton::pressedBar)
        .Field("equipmentImage", &LoadoutEquipmentButton::equipmentImage)
        .Field("equipmentNameText", &LoadoutEquipmentButton::equipmentNameText);
  }

 protected:
  void Awake() override;
  void Update() override;
};

class LoadoutEquipment : public Singleton<LoadoutEquipment> {
  KORVANE_DECLARE_TYPE(LoadoutEquipment, engine::Behaviour, "Korvane.UI.LoadoutEquipment")

 public:
  engine::Ref<engine::GameObject> selectorPanel;
  engine::Ref<engine::GameObject> equipmentPanel;
  engine::Ref<UpgradeDetailNoticeHandler> upgradeDetailNoticeHandler;
  engine::Ref<UI::RenderTextureConsumer> renderTextureConsumer;
  engine::Ref<UI::RotationGestureHandler> rotationGestureHandler;
  engine::Ref<EquipmentInventory> equipmentInventory;
  std::vector<engine::Ref<LoadoutEquipmentButton>> equipments;
  engine::Vector3 cameraLocalPosition{0, 0, 0};
  float cameraRotationX = 0;

  engine::GameObject* characterPreview() const;

  void SwitchToSelectorPanel(bool isSelectorPanel);
  void OnButtonPressed() { SwitchToSelectorPanel(true); }
  void OnButtonPointerDown(LoadoutEquipmentButton* button);
  void RefreshAbilityDetail(Enum_EquipmentMode mode) { ShowSlotDetail(upgradeDetailNoticeHandler.Get(), mode); }
  void RefreshEquipmentDetail();
  void RefreshEquipmentDetail(Enum_EquipmentMode mode, const ItemSystem::Item* item);
  void RefreshCharacterPreview(WeaponType weaponType, bool async);
  void SpawnCharacterPreviewer();
  void DestroyCharacterPreviewer();

  static void DeclareFields(engine::Fields<LoadoutEquipment>& f) {
    f.Field("selectorPanel", &LoadoutEquipment::selectorPanel)
        .Field("equipmentPanel", &LoadoutEquipment::equipmentPanel)
        .Field("upgradeDetailNoticeHandler", &LoadoutEquipment::upgradeDetailNoticeHandler)
        .Field("renderTextureConsumer", &LoadoutEquipment::renderTextureConsumer)
        .Field("rotationGestureHandler", &LoadoutEquipment::rotationGestureHandler)
        .Field("equipmentInventory", &LoadoutEquipment::equipmentInventory)
        .Field("equipments", &LoadoutEquipment::equipments)
        .Field("cameraLocalPosition", &LoadoutEquipment::cameraLocalPosition)
        .Field("cameraRotationX", &LoadoutEquipment::cameraRotationX);
  }

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  EquipmentInventory* Inventory() const;
};

// A row container of the loadout page (the rows of the equipment lists).
class LoadoutEquipmentList : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(LoadoutEquipmentList, engine::Behaviour, "Korvane.UI.LoadoutEquipmentList")

 public:
  engine::Ref<engine::GameObject> itemSample;
  engine::Ref<engine::GameObject> contentRect;
  std::vector<engine::Ref<EquipScrollItemReference>> equipmentItems;
  // Per item class, the row last selected for it.
  std::map<std::string, engine::Ref<EquipScrollItemReference>> lastSelectedItem;

  void Setup(int32_t itemCount);
  void SetSelectedItem(const std::string& itemType, EquipScrollItemReference* row);
  void SetFocusImage(EquipScrollItemReference* row);
  void SetEquipment(const ItemSystem::Item*) {}

  static void DeclareFields(engine::Fields<LoadoutEquipmentList>& f) {
    f.Field("itemSample", &LoadoutEquipmentList::itemSample).Field("contentRect", &LoadoutEquipmentList::contentRect);
  }

 protected:
  void OnDisable() override;
};

}  // namespace Korvane::EquipmentSetting
