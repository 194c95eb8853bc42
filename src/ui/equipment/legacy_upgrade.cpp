/*
 * Runs the upgrade prototype from a pair of records to a payment popup. The debug menu stores a
 * pair in EquipmentInventory, the page copies it when enabled, compares what is held with what is
 * required, and keeps the two results as states. Those states choose the texts and colours and
 * decide whether the confirm button appears. Confirming hands the copied record to the popup, so
 * the page has to be set up before its confirm button is of use.
 */
#include "ui/equipment/legacy_upgrade.h"

#include "engine/core/debug.h"
#include "engine/core/transform.h"
#include "ui/equipment/equipment_inventory.h"
#include "ui/legacy/mock_store.h"
#include "ui/legacy/utility.h"
#include "ui/toolkit/game_ui_setting_center.h"

using Korvane::EquipmentSetting::EquipmentInventory;
using Korvane::UI::GameUISettingCenter;
using State = UpgradeEquipmentCtrl::UpdateRequireState;

namespace {

// An unset label is skipped, so a page with some labels left unwired still fills in the others.
void SetText(const engine::Ref<engine::Text>& label, const std::string& text) {
  if (engine::Text* t = label.Get()) t->text = text;
}

// Switches the whole game object that holds the component, so its children go with it. An unset
// reference is skipped.
template <class T>
void Show(const engine::Ref<T>& ref, bool on) {
  if (T* t = ref.Get()) t->gameObject()->SetActive(on);
}

// Takes 64 bits so that both the 32-bit prices and the differences computed in 64 bits fit without
// narrowing.
std::string Currency(int64_t value) { return Utility::FormatRelate::Currency(value); }

}  // namespace

// ---- the popup ----------------------------------------------------------------------------

void EquipUpdateConfirmNotice::SetupUpgradeEquipment(const UpgradeEquipment& upgradeEquipment) {
  const std::string& name = upgradeEquipment.equipName;
  PayItemSetup("Upgrade " + name, "Upgrade  " + name + " will expend " + Currency(upgradeEquipment.requireMoney),
               upgradeEquipment.requireMoney);
  AddConfrimListener([this] { SetContirmAction(); });
}

void EquipUpdateConfirmNotice::SetContirmAction() {
  if (engine::GameObject* popup = successPopup.Get()) popup->SetActive(true);
}

// ---- the upgrade page ---------------------------------------------------------------------

void UpgradeEquipmentCtrl::OnEnable() {
  // Subscribed before the early return below, so the Remove in OnDisable has a matching Add even
  // when no records are stored.
  GameUISettingCenter::OnPriceNoticeAction().Add(this, &UpgradeEquipmentCtrl::SetBankAccountDisplay);
  const EquipmentInventory* inventory = EquipmentInventory::instance();
  // Setup takes references, so both records must exist before they are dereferenced.
  if (!inventory || !inventory->upgradeEquipment() || !inventory->userUpgradeHold()) return;
  Setup(*inventory->upgradeEquipment(), *inventory->userUpgradeHold());
}

void UpgradeEquipmentCtrl::OnDisable() {
  GameUISettingCenter::OnPriceNoticeAction().Remove(this, &UpgradeEquipmentCtrl::SetBankAccountDisplay);
}

void UpgradeEquipmentCtrl::Start() {
  // The click handlers are added here and not in OnEnable because OnDisable does not take them off
  // again.
  if (engine::Button* button = confirmBtn.Get()) button->onClick.Add(this, &UpgradeEquipmentCtrl::ConfirmButton);
  if (engine::Button* button = cancelBtn.Get()) button->onClick.Add(this, &UpgradeEquipmentCtrl::CancelButton);
}

// The order matters. The states go back to None first, so results from an earlier pair cannot
// decide the footer, and the record is stored before the steps below, which dereference the
// optional unchecked. Both records are copied, so a later change in the inventory shows up only
// after another Setup.
void UpgradeEquipmentCtrl::Setup(const UpgradeEquipment& upgradeEquipment, const UserUpgradeHold& userUpgradeHold) {
  materialRequireState = bankRequireState = State::None;
  selectUpgradeEquipment = upgradeEquipment;
  hold_ = userUpgradeHold;
  SetupGlobalDetail();
  SetMaterial();
  SetMoneny();
  RefreshUpgardeDescription();
  SetupFooterButton();
}

void UpgradeEquipmentCtrl::SetupGlobalDetail() {
  // This line shows the mock store's balance, while the money check in SetMoneny uses the
  // bankAccount of the copied hold record.
  if (const auto* store = Korvane::UI::FakeUserInventory::instance()) SetBankAccountDisplay(store->userBankAccount);
  SetText(upgradeComponentText, "UPGRADE [" + selectUpgradeEquipment->equipName + "]");
}

void UpgradeEquipmentCtrl::SetBankAccountDisplay(int32_t accountTotal) {
  SetText(bankText, "Bank Account " + Currency(accountTotal));
}

void UpgradeEquipmentCtrl::SetMaterial() {
  // Widened before subtracting so that the difference cannot overflow 32 bits. Holding 3 of 5
  // gives -2 and NotEnough, 5 of 5 gives 0 and Equal, 7 of 5 gives 2 and Enough.
  const int64_t d = int64_t{hold_.hasMaterial} - selectUpgradeEquipment->requireMaterialValue;
  materialRequireState = d < 0 ? State::NotEnough : d == 0 ? State::Equal : State::Enough;
  RefreshMaterial();
}

void UpgradeEquipmentCtrl::RefreshMaterial() {
  const UpgradeEquipment& equipment = *selectUpgradeEquipment;
  if (engine::Image* image = materialImage.Get()) image->sprite = equipment.materialSpr;
  SetText(materialNameText, equipment.materialName);
  const std::string held = std::to_string(hold_.hasMaterial);
  const std::string required = std::to_string(equipment.requireMaterialValue);
  switch (materialRequireState) {
    case State::Enough:
      Show(notEnoughMaterialText, false);
      SetText(materialRequireText, " <color=green>" + held + "</color>/" + required);
      break;
    case State::Equal:
      Show(notEnoughMaterialText, false);
      SetText(materialRequireText, held + "/" + required);
      break;
    case State::NotEnough:
      // With 3 held of 5 required the label reads 3/5 with the 3 in red, and the hint below asks
      // for 2.
      SetText(materialRequireText, " <color=red>" + held + "</color>/" + required);
      Show(notEnoughMaterialText, true);
      SetText(notEnoughMaterialText, "You need to find " +
                                         std::to_string(int64_t{equipment.requireMaterialValue} - hold_.hasMaterial) +
                                         " component in order to upgrade");
      break;
    case State::None: break;
  }
}

void UpgradeEquipmentCtrl::SetMoneny() {
  // Money has no Equal case: a balance of 500 against a price of 500 is Enough. With 300 against
  // 500 the state is NotEnough and the text shows the missing 200.
  bankRequireState = hold_.bankAccount < selectUpgradeEquipment->requireMoney ? State::NotEnough : State::Enough;
  RefreshMoneny();
}

void UpgradeEquipmentCtrl::RefreshMoneny() {
  const int32_t price = selectUpgradeEquipment->requireMoney;
  engine::Text* money = moneyText.Get();
  switch (bankRequireState) {
    case State::Enough:
      if (money) {
        money->color = engine::Color::white;
        money->text = "UPGRADE COST \n " + Currency(price);
      }
      Show(buyMoreBtn, false);
      break;
    case State::NotEnough:
      if (money) {
        money->color = engine::Color::red;
        money->text = "not enough funds \n" + Currency(int64_t{price} - hold_.bankAccount);
      }
      Show(buyMoreBtn, true);
      break;
    // SetMoneny stores NotEnough or Enough before it calls this, so the branch is met when the
    // method is called directly while the state is still None.
    default: engine::Debug::Log("not expect state in RefreshMoneny");
  }
}

void UpgradeEquipmentCtrl::RefreshUpgardeDescription() {
  SetText(wenponDescriptionText, selectUpgradeEquipment->upgradeDescription);
}

void UpgradeEquipmentCtrl::SetupFooterButton() { StartCoroutine(ShowFooterWhenChecked()); }

// Setup makes both checks before it starts this routine, so the wait ends at once there. It
// matters when SetupFooterButton is called before the checks, as it keeps the buttons from being
// decided on None.
engine::Routine UpgradeEquipmentCtrl::ShowFooterWhenChecked() {
  while (materialRequireState == State::None || bankRequireState == State::None) co_await engine::NextFrame{};
  Show(confirmBtn, materialRequireState != State::NotEnough && bankRequireState != State::NotEnough);
  Show(cancelBtn, true);
}

void UpgradeEquipmentCtrl::ConfirmButton() {
  EquipUpdateConfirmNotice* notice = equipUpdateConfirmNotice.Get();
  // An empty popup is not shown: without a chosen upgrade there is nothing to pay for.
  if (!selectUpgradeEquipment) return engine::Debug::LogError(kNoEquipment);
  if (!notice) return;
  notice->gameObject()->SetActive(true);
  notice->SetupUpgradeEquipment(*selectUpgradeEquipment);
}

void UpgradeEquipmentCtrl::CancelButton() { gameObject()->SetActive(false); }

// ---- the debug menu -----------------------------------------------------------------------

void UpgradeEquipDebugGUI::Awake() {
  for (std::size_t i = 0; i < kChoices.size(); ++i) {
    engine::GameObject* button = engine::GameObject::Create(kChoices[i].label, transform());
    auto* rect = button->AddComponent<engine::RectTransform>();
    // Both anchors sit on the parent's top left corner, so the position below is measured from
    // there and y runs negative downwards.
    rect->anchorMin = rect->anchorMax = engine::Vector2{0, 1};
    rect->sizeDelta = engine::Vector2{150, 30};
    // Adds half of the 150 width and half of the 30 height, which with a centred pivot puts the
    // left edge at x and the top edge at 0. For x = 450 the centre is 525 and the button spans 450
    // to 600, where the next one begins.
    rect->anchoredPosition = engine::Vector2{kChoices[i].x + 75, -15};
    // The index is captured by value because the handler runs long after the loop variable is
    // gone.
    button->AddComponent<engine::Button>()->onClick.Subscribe([this, i] { Choose(static_cast<int>(i)); });
    engine::GameObject* label = engine::GameObject::Create("Label", button->transform());
    label->AddComponent<engine::RectTransform>();
    label->AddComponent<engine::Text>()->text = kChoices[i].label;
  }
}

void UpgradeEquipDebugGUI::Choose(int index) {
  EquipmentInventory* inventory = EquipmentInventory::instance();
  if (!inventory) return;
  // The case numbers follow the order of kChoices, so reordering the labels means reordering these
  // too. Case 0 is also the pair stored when the menu is enabled.
  switch (index) {
    case 0: return inventory->SetUpgradeEquipment(_bothEquipmentEnough, _bothUpdateEnough);
    case 1: return inventory->SetUpgradeEquipment(_MaterialEquipmentEnough, _MaterialUpgradeEnough);
    case 2: return inventory->SetUpgradeEquipment(_MoneyEquipmentEnough, _MoneyUpgradeEnough);
    case 3: return inventory->SetUpgradeEquipment(_bothNOTEquipmentEnough, _bothNOTUpdateEnough);
    default: return;
  }
}

KORVANE_DEFINE_TYPE(EquipUpdateConfirmNotice)
KORVANE_DEFINE_TYPE(UpgradeEquipmentCtrl)
KORVANE_DEFINE_TYPE(UpgradeEquipDebugGUI)
