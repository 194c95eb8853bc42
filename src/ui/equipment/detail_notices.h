#pragma once
// Item detail notices: a table of an item's abilities beside a preview, one row per ability
// with its translated title, the value at a level, the value at the highest level and, on the
// upgrade screens, the gain an upgrade or the equipped attachments would bring.
//
// - CommonDetailNoticeHandler builds the rows from parallel lists (titles, values, highest
//   values, units); lists whose counts disagree leave the rows as they were.
// - A value below 10 shows at most three decimals, others at most two, without trailing
//   zeros ("9.877", "12.35"); a highest value the same way, in brackets unless the row says
//   otherwise ("(250)").
// - A gain between -0.001 and 0.001 counts as none and is hidden; a gain shows in the
//   positive colour with the up mark above 0, in the negative colour with the down mark below.
// - UpgradeDetailNoticeHandler fills the lists for a gun (at a level, with its attachments'
//   or its next level's gains), a melee weapon, a piece of equipment (with its next level's
//   gains), a gun with worn equipment (rows of the same title added up) and a list of items.
// Main thread only.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "content/items/weapons.h"
#include "engine/core/behaviour.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/math/color.h"
#include "engine/ui/ui.h"
#include "ui/toolkit/scroll_list_bases.h"

class CommonDetailNoticeComponent : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(CommonDetailNoticeComponent, engine::Behaviour, "CommonDetailNoticeComponent")

 public:
  engine::Ref<engine::Image> backguardImage;
  engine::Ref<engine::Text> titleText;
  engine::Ref<engine::Text> valueText;
  engine::Ref<engine::Text> maxValueText;
  bool usingBracketForMaxValue = true;
  std::string title;
  float value = 0;
  std::string unit;

  // The value text of one row: "0.###" below 10, else "0.##", then the unit.
  static std::string FormatValue(float value, const std::string& unit);

  virtual void Setup(const std::string& backgroundSprite, const std::string& title, std::optional<float> value,
                     std::optional<float> maxValue, const std::string& unit);

  static void DeclareFields(engine::Fields<CommonDetailNoticeComponent>& f) {
    f.Field("backguardImage", &CommonDetailNoticeComponent::backguardImage)
        .Field("titleText", &CommonDetailNoticeComponent::titleText)
        .Field("valueText", &CommonDetailNoticeComponent::valueText)
        .Field("maxValueText", &CommonDetailNoticeComponent::maxValueText)
        .Field("usingBracketForMaxValue", &CommonDetailNoticeComponent::usingBracketForMaxValue);
  }
};

class UpgradeDetailNoticeComponent : public CommonDetailNoticeComponent {
  KORVANE_DECLARE_TYPE(UpgradeDetailNoticeComponent, CommonDetailNoticeComponent, "UpgradeDetailNoticeComponent")

 public:
  engine::Color positiveColor = engine::Color::green;
  engine::Color negativeColor = engine::Color::red;
  engine::Ref<engine::GameObject> increaseMark;
  engine::Ref<engine::GameObject> decreaseMark;
  engine::Ref<engine::Text> increaseText;
  float increaseValue = 0;
  float detailValue = 0;

  void Setup(const std::string& backgroundSprite, const std::string& title, std::optional<float> value,
             std::optional<float> maxValue, const std::string& unit) override;
  // The row without a background, the increase label showing the next value's text.
  void Setup(const std::string& title, std::optional<float> value, std::optional<float> maxValue,
             const std::string& nextValueText, const std::string& unit);
  void IncreaseValueDisplay(float value, const std::string& unit);
  void ReleaseIncreaseDisplay();
  void CalculateDetailValue(float value);

  static void DeclareFields(engine::Fields<UpgradeDetailNoticeComponent>& f) {
    f.Field("positiveColor", &UpgradeDetailNoticeComponent::positiveColor)
        .Field("negativeColor", &UpgradeDetailNoticeComponent::negativeColor)
        .Field("increaseMark", &UpgradeDetailNoticeComponent::increaseMark)
        .Field("decreaseMark", &UpgradeDetailNoticeComponent::decreaseMark)
        .Field("increaseText", &UpgradeDetailNoticeComponent::increaseText);
  }
};

namespace Korvane::UI {

class CommonDetailNoticeHandler : public ScrollRectBase {
  KORVANE_DECLARE_TYPE(CommonDetailNoticeHandler, ScrollRectBase, "Korvane.UI.CommonDetailNoticeHandler")

 public:
  std::string topBackgroundSpr;  // empty: none
  std::string backgroundSpr;
  std::vector<std::string> abilityTitleList;
  std::optional<std::vector<float>> abilityValueList;
  std::optional<std::vector<float>> abilityMaxValueList;
  std::optional<std::vector<std::string>> abilityValueUnitList;
  std::map<std::string, engine::Ref<CommonDetailNoticeComponent>> detailComponentDict;

  void SetupCallback(engine::GameObject* itemObj, int32_t index) override;
  virtual void SetupItemDetail(const std::vector<std::string>& titles, std::optional<std::vector<float>> values,
                               std::optional<std::vector<float>> maxValues,
                               std::optional<std::vector<std::string>> units);
  virtual void ResetItemDetail() { ResetInitiatedItem(); }
  virtual CommonDetailNoticeComponent* GetTargetComponent(const std::string& title);

  static void DeclareFields(engine::Fields<CommonDetailNoticeHandler>& f) {
    f.Field("topBackgroundSpr", &CommonDetailNoticeHandler::topBackgroundSpr)
        .Field("backgroundSpr", &CommonDetailNoticeHandler::backgroundSpr);
  }
};

}  // namespace Korvane::UI

class UpgradeDetailNoticeHandler : public Korvane::UI::CommonDetailNoticeHandler {
  KORVANE_DECLARE_TYPE(UpgradeDetailNoticeHandler, Korvane::UI::CommonDetailNoticeHandler, "UpgradeDetailNoticeHandler")

 public:
  engine::Ref<engine::Toggle> weaponsDetailToggle;
  bool autoDisplayContent = false;

  virtual void SetWeaponDetail(const Korvane::WeaponItem* weapon, bool hideIncreaseValue, bool previewUpgrade);
  virtual void SetWeaponDetail(const Korvane::WeaponItem* weapon, uint32_t level, bool hideIncreaseValue,
                               bool previewUpgrade);
  virtual void SetMeleeWeaponDetail(const Korvane::MeleeWeaponItem* melee);
  virtual void SetEquipmentDetail(const Korvane::EquipmentItem* item, bool hideIncreaseValue);
  virtual void SetEquipmentDetail(const Korvane::EquipmentItem* item, uint32_t level, bool hideIncreaseValue);
  void SetWeaponAndEquipmentDetail(const Korvane::WeaponItem* weapon,
                                   const std::vector<const Korvane::EquipmentItem*>* items);
  void SetItemsDetail(const std::vector<const ItemSystem::Item*>* items);
  void IncreaseAbilityValue(const std::vector<float>& gains, const std::vector<std::string>* units);
  void ReleaseIncreaseAbility();
  void ConfirmAbilityValue(const std::vector<float>& values);
  // Adds each equipment row to the weapon row of the same title (value and highest value) and
  // appends the rest after the weapon rows.
  static void MergeStats(std::vector<std::string>& titles, std::vector<float>& values, std::vector<float>& maxValues,
                         std::vector<std::string> equipmentTitles, std::vector<float> equipmentValues,
                         std::vector<float> equipmentMaxValues);

  static void DeclareFields(engine::Fields<UpgradeDetailNoticeHandler>& f) {
    f.Field("weaponsDetailToggle", &UpgradeDetailNoticeHandler::weaponsDetailToggle)
        .Field("autoDisplayContent", &UpgradeDetailNoticeHandler::autoDisplayContent);
  }

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void ShowContent(bool show);
};
