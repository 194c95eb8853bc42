#pragma once
// The earlier panel system's upgrade prototype over mock records (ui/legacy/upgrade_records.h)
// that its debug menu places in EquipmentInventory; nothing is sent to a server.
//
// - UpgradeEquipDebugGUI: stores its first pair of records when shown; its four buttons
//   ("Both Enough", "Material Enough", "Money Enough", "Both Not Enough", 150 by 30 along the
//   top edge at x = 900, 750, 600 and 450, made under it when it wakes) store their pair.
// - UpgradeEquipmentCtrl: when shown reads the stored pair (nothing shown without one) and
//   shows the held and required material (green when more is held, plain when equal, red
//   with what is missing when short), the cost or the missing funds with the buy-more button,
//   and the bank line of the mock balance, which follows the balance notice while shown. The
//   confirm button shows once both checks are made, unless either is short; confirming opens
//   the payment popup on the upgrade's price.
// - EquipUpdateConfirmNotice: that popup; a confirmed payment shows its success object.
// Main thread only.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/routines/routine.h"
#include "engine/ui/ui.h"
#include "ui/legacy/store.h"
#include "ui/legacy/upgrade_records.h"

class EquipUpdateConfirmNotice : public PaymentConfirmPopupBase {
  KORVANE_DECLARE_TYPE(EquipUpdateConfirmNotice, PaymentConfirmPopupBase, "EquipUpdateConfirmNotice")

 public:
  engine::Ref<engine::GameObject> successPopup;

  void SetupUpgradeEquipment(const UpgradeEquipment& upgradeEquipment);
  void SetContirmAction();

  static void DeclareFields(engine::Fields<EquipUpdateConfirmNotice>& f) {
    f.Field("successPopup", &EquipUpdateConfirmNotice::successPopup);
  }
};

class UpgradeEquipmentCtrl : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(UpgradeEquipmentCtrl, engine::Behaviour, "UpgradeEquipmentCtrl")

 public:
  enum class UpdateRequireState : int32_t { None = 0, NotEnough = 1, Equal = 2, Enough = 3 };
  static constexpr const char* kNoEquipment = "you not set selectUpgradeEquipment";

  engine::Ref<engine::Text> upgradeComponentText, bankText, materialNameText, materialRequireText, materialCostText,
      notEnoughMaterialText, moneyText, wenponDescriptionText;
  engine::Ref<engine::Image> materialImage;
  engine::Ref<engine::Button> buyMoreBtn, confirmBtn, cancelBtn;
  engine::Ref<EquipUpdateConfirmNotice> equipUpdateConfirmNotice;
  UpdateRequireState materialRequireState = UpdateRequireState::None;
  UpdateRequireState bankRequireState = UpdateRequireState::None;
  std::optional<UpgradeEquipment> selectUpgradeEquipment;

  void Setup(const UpgradeEquipment& upgradeEquipment, const UserUpgradeHold& userUpgradeHold);
  void SetupGlobalDetail();
  void SetMaterial();
  void SetMoneny();
  void RefreshMaterial();
  void RefreshMoneny();
  void RefreshUpgardeDescription();
  void SetBankAccountDisplay(int32_t accountTotal);
  void SetupFooterButton();
  void ConfirmButton();
  void CancelButton();

  static void DeclareFields(engine::Fields<UpgradeEquipmentCtrl>& f) {
    f.Field("upgradeComponentText", &UpgradeEquipmentCtrl::upgradeComponentText)
        .Field("bankText", &UpgradeEquipmentCtrl::bankText)
        .Field("materialNameText", &UpgradeEquipmentCtrl::materialNameText)
        .Field("materialRequireText", &UpgradeEquipmentCtrl::materialRequireText)
        .Field("materialCostText", &UpgradeEquipmentCtrl::materialCostText)
        .Field("notEnoughMaterialText", &UpgradeEquipmentCtrl::notEnoughMaterialText)
        .Field("moneyText", &UpgradeEquipmentCtrl::moneyText)
        .Field("wenponDescriptionText", &UpgradeEquipmentCtrl::wenponDescriptionText)
        .Field("materialImage", &UpgradeEquipmentCtrl::materialImage)
        .Field("buyMoreBtn", &UpgradeEquipmentCtrl::buyMoreBtn)
        .Field("confirmBtn", &UpgradeEquipmentCtrl::confirmBtn)
        .Field("cancelBtn", &UpgradeEquipmentCtrl::cancelBtn)
        .Field("equipUpdateConfirmNotice", &UpgradeEquipmentCtrl::equipUpdateConfirmNotice);
  }

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;

 private:
  engine::Routine ShowFooterWhenChecked();
  UserUpgradeHold hold_;
};

class UpgradeEquipDebugGUI : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(UpgradeEquipDebugGUI, engine::Behaviour, "UpgradeEquipDebugGUI")

 public:
  struct Choice {
    const char* label;
    float x;
  };
  static constexpr std::array<Choice, 4> kChoices{
      {{"Both Enough", 900}, {"Material Enough", 750}, {"Money Enough", 600}, {"Both Not Enough", 450}}};

  UpgradeEquipment _bothEquipmentEnough, _MaterialEquipmentEnough, _MoneyEquipmentEnough, _bothNOTEquipmentEnough;
  UserUpgradeHold _bothUpdateEnough, _MaterialUpgradeEnough, _MoneyUpgradeEnough, _bothNOTUpdateEnough;

  // Stores pair `index` of kChoices' order; other indices do nothing.
  void Choose(int index);

  static void DeclareFields(engine::Fields<UpgradeEquipDebugGUI>& f) {
    f.Field("_bothEquipmentEnough", &UpgradeEquipDebugGUI::_bothEquipmentEnough)
        .Field("_bothUpdateEnough", &UpgradeEquipDebugGUI::_bothUpdateEnough)
        .Field("_MaterialEquipmentEnough", &UpgradeEquipDebugGUI::_MaterialEquipmentEnough)
        .Field("_MaterialUpgradeEnough", &UpgradeEquipDebugGUI::_MaterialUpgradeEnough)
        .Field("_MoneyEquipmentEnough", &UpgradeEquipDebugGUI::_MoneyEquipmentEnough)
        .Field("_MoneyUpgradeEnough", &UpgradeEquipDebugGUI::_MoneyUpgradeEnough)
        .Field("_bothNOTEquipmentEnough", &UpgradeEquipDebugGUI::_bothNOTEquipmentEnough)
        .Field("_bothNOTUpdateEnough", &UpgradeEquipDebugGUI::_bothNOTUpdateEnough);
  }

 protected:
  void Awake() override;
  void OnEnable() override { Choose(0); }
};
