/*
 * Fills the attachment page for the chosen weapon, previews and equips a picked attachment, and
 * keeps the kind buttons over the gun in the preview picture. The controller holds just the picked
 * item: the current kind lives in the selector panel, the equipped items in PlayerDataManager and
 * the chosen weapon and rig in EquipmentInventory, and they are read again when needed. Events
 * from EquipmentEventManager start the work, and changes to the model go through MountOnPreview. A
 * kind has to be stored in the panel before a picked item can be previewed or equipped, since both
 * steps stop while it is None.
 */
#include "ui/equipment/weapon_attach_select.h"

#include <algorithm>

#include "client/playerdata/player_data_manager.h"
#include "engine/core/debug.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/routines/routine_waits.h"
#include "ui/equipment/ability_data_manager.h"
#include "ui/equipment/equipment_event_manager.h"
#include "ui/equipment/equipment_inventory.h"
#include "ui/equipment/preview_handlers.h"
#include "ui/equipment/select_equipment_controller.h"

namespace Korvane::UI {

using EquipmentSetting::EquipmentEventManager;
using EquipmentSetting::EquipmentInventory;
using EquipmentSetting::WeaponScrollRectCtrl;
using Enum_WeaponAttachment = EquipmentSetting::Enum_WeaponAttachment;

namespace {

// Null both when there is no inventory and when no weapon is chosen, so callers need a single
// check for the two cases.
const WeaponItem* ChosenWeapon() {
  const EquipmentInventory* inventory = EquipmentInventory::instance();
  return inventory ? inventory->currentSelectWeaponItem : nullptr;
}

// Must name the same four kinds as IsKind: RefreshWeaponAttachmentPreview checks the stored kind
// with IsKind, then walks this table for the others.
constexpr Enum_WeaponAttachment kKinds[] = {Enum_WeaponAttachment::WeaponMuzzleItem, Enum_WeaponAttachment::WeaponScopeItem,
                                            Enum_WeaponAttachment::WeaponRailItem, Enum_WeaponAttachment::WeaponSideRailItem};

bool IsKind(Enum_WeaponAttachment kind) {
  return kind == Enum_WeaponAttachment::WeaponMuzzleItem || kind == Enum_WeaponAttachment::WeaponScopeItem ||
         kind == Enum_WeaponAttachment::WeaponRailItem || kind == Enum_WeaponAttachment::WeaponSideRailItem;
}

}  // namespace

void WeaponAttachSelectController::Awake() {
  if (!selectorPanel.Get())
    selectorPanel = engine::Ref<EquipmentSetting::EquipmentSelectorPanel>(
        gameObject()->GetComponent<EquipmentSetting::EquipmentSelectorPanel>());
}

// Runs at each showing, so the setup starts again for the weapon chosen by then and not for the
// one from the last showing.
void WeaponAttachSelectController::OnEnable() {
  EquipmentEventManager::OnWeaponAttachMode().Add(this, &WeaponAttachSelectController::SetWeaponAttachDisplayEvent);
  EquipmentEventManager::OnWeaponAttachmentItemAction().Add(this, &WeaponAttachSelectController::SetWeaponAttachItem);
  ResetWeaponAttach();
}

// Takes off the same two object and method pairs that OnEnable adds. Without this a hidden page
// would go on reacting, and the next showing would add the handlers a second time.
void WeaponAttachSelectController::OnDisable() {
  EquipmentEventManager::OnWeaponAttachMode().Remove(this, &WeaponAttachSelectController::SetWeaponAttachDisplayEvent);
  EquipmentEventManager::OnWeaponAttachmentItemAction().Remove(this, &WeaponAttachSelectController::SetWeaponAttachItem);
}

// The panel owns the kind. Without a panel the answer is None, which turns
// RefreshWeaponAttachmentPreview and EquipAttachBtnAction into no-ops.
WeaponAttachSelectController::Enum_WeaponAttachment WeaponAttachSelectController::weaponAttachmentMode() const {
  const auto* panel = selectorPanel.Get();
  return panel ? panel->weaponAttachmentMode() : Enum_WeaponAttachment::None;
}

void WeaponAttachSelectController::ResetWeaponAttach() {
  // One setup at a time: a second showing replaces the one still waiting.
  if (resetCor) StopCoroutine(resetCor);
  // The handle is kept so that the next call can stop this routine if it is still polling.
  resetCor = StartCoroutine(SetupWhenReady());
}

// Polls once per frame until the inventory, the chosen weapon and the rig are there together, then
// clears the kind and mounts what is equipped. If the conditions already hold, it goes on without
// waiting a frame.
engine::Routine WeaponAttachSelectController::SetupWhenReady() {
  while (true) {
    const EquipmentInventory* inventory = EquipmentInventory::instance();
    if (inventory && inventory->currentSelectWeaponItem && inventory->selectWeaponPreviewManager()) break;
    co_await engine::NextFrame{};
  }
  SetWeaponAttachmentMode(Enum_WeaponAttachment::None);
  // Read after the wait, because the weapon may have been chosen or changed while the routine was
  // polling.
  const WeaponItem* weapon = ChosenWeapon();
  MountOnPreview(PlayerDataManager::GetEquippedWeaponAttachmentItems(0, weapon).value_or(
      std::vector<const WeaponAttachmentItem*>{}));
}

// Collects the lists to fill: the page's own and the one of the SelectEquipmentController on the
// same object. Either may be missing, so the result can be empty and the callers' loops then do
// nothing.
std::vector<WeaponScrollRectCtrl*> WeaponAttachSelectController::Lists() const {
  std::vector<WeaponScrollRectCtrl*> lists;
  const auto add = [&lists](engine::GameObject* container) {
    if (!container) return;
    auto* list = container->GetComponent<WeaponScrollRectCtrl>();
    // Both references may lead to the same list; the check keeps it from being filled and marked
    // twice.
    if (list && std::find(lists.begin(), lists.end(), list) == lists.end()) lists.push_back(list);
  };
  add(selectScrollView.Get());
  if (auto* controller = gameObject()->GetComponent<EquipmentSetting::SelectEquipmentController>())
    add(controller->selectScrollView.Get());
  return lists;
}

// Switches the page to a kind: gather the items, refill the lists, pick one item, mount the
// equipped set, then store the kind. None or an unknown kind gives an empty list, which still goes
// to the lists in place of the earlier rows.
void WeaponAttachSelectController::SetWeaponAttachDisplayEvent(Enum_WeaponAttachment kind) {
  const WeaponItem* weapon = ChosenWeapon();
  if (!weapon) return engine::Debug::Log("currentWeaponItem is null");
  std::vector<const WeaponAttachmentItem*> list;
  if (IsKind(kind)) {
    if (const auto* panel = selectorPanel.Get()) list = panel->GetTargetWeaponAttachmentItems(weapon, kind);
  } else if (kind == Enum_WeaponAttachment::None) {
    engine::Debug::Log("this not set weapon attachment mode");
  }
  // For None or an unknown kind this is null and the list is empty, so nothing is picked and
  // currentWeaponAttachItem keeps its earlier value.
  const WeaponAttachmentItem* preselected = GetEquippedWeaponAttachmentItems(kind);
  if (!preselected && !list.empty()) preselected = list.front();
  RefreshWeaponAttachDisplay(kind, list);
  if (auto* panel = selectorPanel.Get()) panel->ResetPreviewButton();
  // The panel still holds the previous kind here, so the preview refresh inside this call works
  // with that one; the mount that follows then sets the model to the equipped items.
  if (preselected) SetWeaponAttachItem(preselected);
  MountOnPreview(PlayerDataManager::GetEquippedWeaponAttachmentItems(0, weapon).value_or(
      std::vector<const WeaponAttachmentItem*>{}));
  SetWeaponAttachmentMode(kind);
}

void WeaponAttachSelectController::RefreshWeaponAttachDisplay(Enum_WeaponAttachment kind,
                                                              const std::vector<const WeaponAttachmentItem*>& list) {
  for (WeaponScrollRectCtrl* strip : Lists()) strip->SetWeaponAttachData(list, kind);
  if (auto* panel = selectorPanel.Get()) panel->RefreshEquipmentButton(EquipmentSetting::Enum_EquipmentPanel::AttachmentPanel);
}

// Makes an item the current one and updates name, ability values and preview. Null is accepted and
// shows an empty name. The item must be stored before the last call, which reads it from the
// field.
void WeaponAttachSelectController::SetWeaponAttachItem(const WeaponAttachmentItem* attachment) {
  if (auto* info = gameObject()->GetComponent<EquipmentSetting::EquipmentInfoHandler>())
    info->RefreshEquipmentInfoDisplay(attachment ? attachment->itemName() : std::string());
  currentWeaponAttachItem = attachment;
  const WeaponItem* weapon = ChosenWeapon();
  if (auto* notice = upgradeDetailNoticeHandler.Get(); notice && weapon)
    notice->IncreaseAbilityValue(AbilityDataManager::GetWeaponAttachAbilityValue(weapon, attachment),
                                 nullptr);
  RefreshWeaponAttachmentPreview();
}

// Shows the weapon as it would look with the picked item: that item stands in for its own kind,
// and the other three keep what is equipped. With a scope picked, the list is the scope, then the
// equipped muzzle, rail and side rail items, with null for an empty kind.
void WeaponAttachSelectController::RefreshWeaponAttachmentPreview() {
  const Enum_WeaponAttachment stored = weaponAttachmentMode();
  if (!IsKind(stored)) return;
  std::vector<const WeaponAttachmentItem*> list{currentWeaponAttachItem};
  for (Enum_WeaponAttachment kind : kKinds)
    if (kind != stored) list.push_back(GetEquippedWeaponAttachmentItems(kind));
  MountOnPreview(list);
}

// Writes the kind to the panel, where weaponAttachmentMode reads it back. Going to None leaves the
// preview button alone.
void WeaponAttachSelectController::SetWeaponAttachmentMode(Enum_WeaponAttachment kind) {
  auto* panel = selectorPanel.Get();
  if (!panel) return;
  panel->SetWeaponAttachmentMode(kind);
  if (kind != Enum_WeaponAttachment::None) panel->ResetPreviewButton();
}

const WeaponAttachmentItem* WeaponAttachSelectController::GetEquippedWeaponAttachmentItems(Enum_WeaponAttachment kind) const {
  if (kind == Enum_WeaponAttachment::None) {
    engine::Debug::Log("GetEquippedWeaponAttachmentItems is none");
    return nullptr;
  }
  if (!IsKind(kind)) {
    engine::Debug::Log("GetEquippedWeaponAttachmentItems is default");
    return nullptr;
  }
  // An optional: no value means there is no equipped set to search, which callers see as the same
  // null as a set without this kind.
  const auto equipped = PlayerDataManager::GetEquippedWeaponAttachmentItems(0, ChosenWeapon());
  if (!equipped) return nullptr;
  for (const WeaponAttachmentItem* item : *equipped)
    if (EquipmentSetting::IsOfAttachmentKind(item, kind)) return item;
  return nullptr;
}

// Equips the picked item, then moves the mark in the lists from the old item to the new one. The
// new mark comes from reading the equipped set again, not from the picked item, so it shows what
// was really stored.
void WeaponAttachSelectController::EquipAttachBtnAction() {
  const Enum_WeaponAttachment kind = weaponAttachmentMode();
  if (kind == Enum_WeaponAttachment::None) return engine::Debug::Log("weaponAttachmentMode is none");
  if (!IsKind(kind)) return engine::Debug::Log("weaponAttachmentMode is default");
  const WeaponItem* weapon = ChosenWeapon();
  // Has to be read before equipping, as afterwards the old item could no longer be found to
  // release its mark.
  const WeaponAttachmentItem* previous = GetEquippedWeaponAttachmentItems(kind);
  if (weapon && currentWeaponAttachItem) PlayerDataManager::EquipWeaponAttachmentItem(0, weapon, currentWeaponAttachItem);
  const WeaponAttachmentItem* now = GetEquippedWeaponAttachmentItems(kind);
  for (WeaponScrollRectCtrl* strip : Lists()) {
    // Release comes before set: when the same item is equipped again, previous and now are equal,
    // and the other order would end with the mark removed.
    strip->ReleaseWeaponAttachStatus(previous);
    strip->SetWeaponAttachStatus(now);
  }
}

// Sets up the rig's weapon model with the given items at the weapon's current level. A missing
// rig, proxy, model or weapon ends it quietly, so callers may use it before the preview exists.
// Null entries are allowed in the list.
void WeaponAttachSelectController::MountOnPreview(const std::vector<const WeaponAttachmentItem*>& list) {
  SelectWeaponPreviewManager* rig = EquipmentPreviewHandler::rig();
  CharacterWeaponProxy* proxy = rig ? rig->currentWeaponProxy() : nullptr;
  CharacterWeaponModel* model = proxy ? proxy->weapon() : nullptr;
  const WeaponItem* weapon = ChosenWeapon();
  if (!model || !weapon) return;
  // Empty kinds have nothing to mount.
  std::vector<const WeaponAttachmentItem*> mounted;
  for (const WeaponAttachmentItem* item : list)
    if (item) mounted.push_back(item);
  const std::vector<const EnhancementItem*> enhancements = PlayerDataManager::GetAllowedEnhancementItems();
  model->SetupWeaponAttachment(PlayerDataManager::GetItemLevel(weapon->GetID()), mounted, &enhancements);
}

}  // namespace Korvane::UI

void WeaponAttachSelector::Awake() {
  if (!attachBtn.Get()) attachBtn = engine::Ref<engine::Button>(gameObject()->GetComponent<engine::Button>());
  if (engine::Button* button = attachBtn.Get()) {
    // The handler holds a Ref and asks it at click time, so a click does nothing once the object
    // is gone. The kind is also read at the click, so a later change of attachment_mode counts.
    engine::Ref<WeaponAttachSelector> self(this);
    button->onClick.Subscribe([self] {
      if (WeaponAttachSelector* alive = self.Get()) alive->SendWeapobnAttachMassage(alive->attachment_mode);
    });
  }
}

// Without a hub the click is dropped; nothing is queued for later.
void WeaponAttachSelector::SendWeapobnAttachMassage(Korvane::EquipmentSetting::Enum_WeaponAttachment mode) {
  if (auto* hub = Korvane::EquipmentSetting::EquipmentEventManager::instance()) hub->WeaponAttachReposene(mode);
}

namespace Korvane::UI {

void WeaponAttachButtonPreview::OnEnable() {
  // The handler captures plain this, so the subscription must not outlive the object. The token is
  // what OnDisable needs to end it.
  if (CommonUIMotionController* motion = attachButtonCtrl.Get())
    motionToken_ = motion->OnChangePanelMotion.Subscribe([this](PanelMode mode) { ResetAttachType(mode); });
}

void WeaponAttachButtonPreview::OnDisable() {
  if (CommonUIMotionController* motion = attachButtonCtrl.Get()) motion->OnChangePanelMotion.Unsubscribe(motionToken_);
}

// Closing the panel forgets the type; other motions leave it as it was.
void WeaponAttachButtonPreview::ResetAttachType(PanelMode mode) {
  if (mode == PanelMode::CloseMode) currentAttachType = WeaponAttachmentType::None;
}

void WeaponAttachButtonPreview::LateUpdate() {
  EquipmentSetting::EquipmentInventory* inventory = EquipmentSetting::EquipmentInventory::instance();
  if (!inventory || !inventory->selectWeaponPreviewManager()) return engine::Debug::Log("selectWeaponPreviewManager is null");
  RefreshAttachButton(weaponMuzzleBtn.Get(), Enum_WeaponAttachment::WeaponMuzzleItem);
  RefreshAttachButton(weaponScopeBtn.Get(), Enum_WeaponAttachment::WeaponScopeItem);
  RefreshAttachButton(weaponRailBtn.Get(), Enum_WeaponAttachment::WeaponRailItem);
  // Uses the rail button again, so the order matters: a side rail mark overrides the position just
  // set, and without one the call returns early and the rail position stays.
  RefreshAttachButton(weaponRailBtn.Get(), Enum_WeaponAttachment::WeaponSideRailItem);
}

void WeaponAttachButtonPreview::RefreshAttachButton(engine::Button* button, Enum_WeaponAttachment kind) {
  EquipmentSetting::EquipmentInventory* inventory = EquipmentSetting::EquipmentInventory::instance();
  engine::GameObject* rig = inventory ? inventory->selectWeaponPreviewManager() : nullptr;
  // Tested before the child searches below, which would otherwise run each frame for hidden
  // buttons too.
  if (!button || !button->gameObject()->activeInHierarchy() || !rig) return;
  std::vector<WeaponAttachButtonPoint*> marks;
  rig->GetComponentsInChildren(marks);
  const auto mark = std::find_if(marks.begin(), marks.end(), [kind](auto* m) { return m->attachmentType == kind; });
  engine::Camera* camera = rig->GetComponentInChildren<engine::Camera>();
  // Without a mark of this kind or a camera the button stays where it last was.
  if (mark == marks.end() || !camera) return;
  UpdateWeaponAttachmentButton(button, equipmentPreviewImage.Get(), *camera, (*mark)->targetPointPos());
}

// Turns canvas units into screen units; 1 leaves sizes unchanged when there is no canvas above.
float WeaponAttachButtonPreview::ScaleFactor() const {
  const auto* canvas = gameObject()->GetComponentInParent<engine::Canvas>();
  return canvas ? canvas->scaleFactor : 1.0f;
}

void WeaponAttachButtonPreview::UpdateWeaponAttachmentButton(engine::Button* button, engine::RectTransform* previewRect,
                                                             const engine::Camera& camera, engine::Vector3 worldPosition) const {
  if (!button || !previewRect) return;
  const engine::Vector3 screen = camera.WorldToScreenPoint(worldPosition);
  // Position as a share of the camera picture, 0 to 1 inside it. The lower limit of 1 avoids
  // dividing by zero when the picture has no size.
  engine::Vector2 v{screen.x / static_cast<float>(std::max(camera.pixelWidth(), 1)),
                    screen.y / static_cast<float>(std::max(camera.pixelHeight(), 1))};
  // For example, (0.25, 0.4) becomes (0.75, 0.6).
  if (screen.z < 0) v = engine::Vector2{1 - v.x, 1 - v.y};
  const float scale = ScaleFactor();
  const engine::Rect rect = previewRect->rect();
  const engine::Vector2 size{rect.width * scale, rect.height * scale};
  const engine::Vector3 origin = previewRect->transform()->position();
  // The rect's centre is relative to its pivot, so it is added to the pivot's position before
  // stepping back half the size. This gives the lower left corner for any pivot.
  const engine::Vector2 corner{origin.x + rect.center().x * scale - size.x * 0.5f,
                               origin.y + rect.center().y * scale - size.y * 0.5f};
  // With a 400 by 200 rect, scale 2, a centred pivot at (960, 540) and v (0.25, 0.5), the size is
  // 800 by 400, the corner (560, 340) and the button lands at (760, 540).
  button->transform()->SetPosition(engine::Vector3{corner.x + v.x * size.x, corner.y + v.y * size.y, 0});
}

}  // namespace Korvane::UI

KORVANE_DEFINE_TYPE(Korvane::UI::WeaponAttachButtonPreview)
KORVANE_DEFINE_TYPE(Korvane::UI::WeaponAttachSelectController)
KORVANE_DEFINE_TYPE(WeaponAttachSelector)
