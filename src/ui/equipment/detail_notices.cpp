/*
 * Fills a table of ability rows from parallel lists. Each method that takes an item gathers
 * titles, values, highest values and units and hands them to SetupItemDetail, which stores them
 * and gives the scroll list a callback to SetupCallback; that fills one row and files it under its
 * title. Gains are a second pass over the filed rows, so they have to be set after
 * SetupItemDetail, which also clears the gains of the item before. The untranslated title is the
 * key throughout, both for finding a row and for merging equipment into a gun's rows.
 */
#include "ui/equipment/detail_notices.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "client/playerdata/player_data_manager.h"
#include "content/localization/localization_table.h"
#include "engine/core/debug.h"
#include "ui/equipment/ability_data_manager.h"
#include "ui/legacy/utility.h"
#include "ui/toolkit/ui_helpers.h"

namespace {

std::string Decimals(float value, int decimals) { return Utility::FormatRelate::FixedPoint(value, decimals); }

// The equipment's ability texts as numbers (a text that does not read counts 0).
std::vector<float> Numbers(const std::vector<std::string>& texts) {
  std::vector<float> values;
  for (const std::string& text : texts) {
    char* end = nullptr;
    const float v = std::strtof(text.c_str(), &end);
    // strtof leaves end at the start when it read no number. Text after a number is ignored, so
    // "12%" counts 12, while "inf" and "nan" count 0. Each text yields one entry, which keeps the
    // indexes in step with the titles.
    values.push_back(end == text.c_str() || !std::isfinite(v) ? 0.0f : v);
  }
  return values;
}

void Show(engine::Text* text, bool show) {
  if (text) text->gameObject()->SetActive(show);
}

}  // namespace

// ---- rows -------------------------------------------------------------------------------------

std::string CommonDetailNoticeComponent::FormatValue(float value, const std::string& unit) {
  // The test is on the signed value before rounding: 9.9996 still gets three decimals, and so does
  // any negative number, such as -25.125.
  return Decimals(value, value < 10 ? 3 : 2) + unit;
}

void CommonDetailNoticeComponent::Setup(const std::string& backgroundSprite, const std::string& newTitle,
                                        std::optional<float> newValue, std::optional<float> maxValue,
                                        const std::string& newUnit) {
  // The member keeps the untranslated title; only the label gets the translation, or the title
  // itself when the table has none.
  title = newTitle;
  value = newValue.value_or(0);
  unit = newUnit;
  // An empty name leaves the sprite as it is, it does not remove it.
  if (!backgroundSprite.empty())
    if (engine::Image* image = backguardImage.Get()) image->sprite = backgroundSprite;
  if (engine::Text* text = titleText.Get()) {
    const Korvane::LocalizationTable& table = Korvane::LocalizationTable::instance();
    text->text = table.HasTranslation(title) ? table.GetTranslation(title) : title;
  }
  if (engine::Text* text = valueText.Get()) {
    // A missing value hides the label, although the value member then holds 0.
    if (newValue) text->text = FormatValue(*newValue, unit);
    Show(text, newValue.has_value());
  }
  if (engine::Text* text = maxValueText.Get()) {
    if (maxValue) {
      const std::string shown = FormatValue(*maxValue, unit);
      text->text = usingBracketForMaxValue ? "(" + shown + ")" : shown;
    }
    Show(text, maxValue.has_value());
  }
}

void UpgradeDetailNoticeComponent::Setup(const std::string& backgroundSprite, const std::string& newTitle,
                                         std::optional<float> newValue, std::optional<float> maxValue,
                                         const std::string& newUnit) {
  CommonDetailNoticeComponent::Setup(backgroundSprite, newTitle, newValue, maxValue, newUnit);
  if (engine::Text* text = increaseText.Get()) {
    // The base method has just stored the new value. It is remembered here as the starting point
    // for CalculateDetailValue, and the gain left from the row's last use is wiped.
    detailValue = value;
    text->text.clear();
    Show(text, false);
  }
}

void UpgradeDetailNoticeComponent::Setup(const std::string& newTitle, std::optional<float> newValue,
                                         std::optional<float> maxValue, const std::string& nextValueText,
                                         const std::string& newUnit) {
  // The empty sprite name keeps the row's background. The unit is added to the value, the highest
  // value and the next value's text alike.
  CommonDetailNoticeComponent::Setup("", newTitle, newValue, maxValue, newUnit);
  if (engine::Text* text = increaseText.Get()) {
    text->text = nextValueText + newUnit;
    Show(text, true);
  }
}

void UpgradeDetailNoticeComponent::IncreaseValueDisplay(float gain, const std::string& gainUnit) {
  engine::Text* text = increaseText.Get();
  if (!text) return;
  // Subtracting two calculated floats can leave a tiny rest. Snapping it to exactly 0 lets the
  // comparisons below hide the label and both marks: 0.0004 disappears, while -0.25 shows in the
  // negative colour with the down mark.
  increaseValue = std::fabs(gain) < 0.001f ? 0.0f : gain;
  text->text = Decimals(increaseValue, 3) + gainUnit;
  text->color = increaseValue > 0 ? positiveColor : negativeColor;
  Show(text, increaseValue != 0);
  // The marks are switched as a pair; a row with only one of them set leaves it untouched.
  if (increaseMark.Get() && decreaseMark.Get()) {
    increaseMark.Get()->SetActive(increaseValue > 0);
    decreaseMark.Get()->SetActive(increaseValue < 0);
  }
}

void UpgradeDetailNoticeComponent::ReleaseIncreaseDisplay() {
  increaseValue = 0;
  if (engine::Text* text = increaseText.Get()) {
    text->text = "0";
    Show(text, false);
  }
}

// The sum is only displayed and detailValue stays as it was, so a gain of 2 on a value of 10 reads
// 12 however often it is applied.
void UpgradeDetailNoticeComponent::CalculateDetailValue(float gain) {
  if (engine::Text* text = increaseText.Get()) {
    text->text.clear();
    Show(text, false);
  }
  if (engine::Text* text = valueText.Get()) text->text = Utility::FormatRelate::FixedPoint(detailValue + gain, 7);
}

// ---- the table --------------------------------------------------------------------------------

namespace Korvane::UI {

void CommonDetailNoticeHandler::SetupItemDetail(const std::vector<std::string>& titles,
                                                std::optional<std::vector<float>> values,
                                                std::optional<std::vector<float>> maxValues,
                                                std::optional<std::vector<std::string>> units) {
  // Both checks come before any member changes, so rejected lists leave the table whole: 8 titles
  // with 7 values stop here, while absent values pass. The count of maxValues is not compared; a
  // row past its end just has no highest value.
  if (values && values->size() != titles.size()) return;
  if (units && units->size() != (values ? values->size() : titles.size())) return;
  abilityTitleList = titles;
  abilityValueList = std::move(values);
  abilityMaxValueList = std::move(maxValues);
  abilityValueUnitList = std::move(units);
  // The lists must be stored and the dictionary emptied before Setup, because SetupCallback reads
  // the former and fills the latter as rows are built.
  detailComponentDict.clear();
  Setup(static_cast<int32_t>(titles.size()),
        [this](engine::GameObject* row, int32_t index) { SetupCallback(row, index); }, true);
}

void CommonDetailNoticeHandler::SetupCallback(engine::GameObject* itemObj, int32_t index) {
  auto* row = itemObj ? itemObj->GetComponent<CommonDetailNoticeComponent>() : nullptr;
  if (!row || index < 0) return;
  const auto i = static_cast<std::size_t>(index);
  const std::string& background = index == 0 && !topBackgroundSpr.empty() ? topBackgroundSpr : backgroundSpr;
  // An absent or too short list gives nullopt, which hides the label; a 0 would be shown as a real
  // value.
  auto at = [i](const std::optional<std::vector<float>>& list) -> std::optional<float> {
    if (list && i < list->size()) return (*list)[i];
    return std::nullopt;
  };
  const std::string unit = abilityValueUnitList && i < abilityValueUnitList->size() ? (*abilityValueUnitList)[i] : "";
  const std::string title = i < abilityTitleList.size() ? abilityTitleList[i] : "";
  row->Setup(background, title, at(abilityValueList), at(abilityMaxValueList), unit);
  // A later row with the same title takes over the entry, so lookups then reach the last one.
  detailComponentDict[title] = engine::Ref<CommonDetailNoticeComponent>(row);
}

// Null for an unknown title and also for a row whose Ref no longer yields an object, so the result
// has to be checked.
CommonDetailNoticeComponent* CommonDetailNoticeHandler::GetTargetComponent(const std::string& title) {
  auto found = detailComponentDict.find(title);
  return found == detailComponentDict.end() ? nullptr : found->second.Get();
}

}  // namespace Korvane::UI

// ---- the item forms ---------------------------------------------------------------------------

void UpgradeDetailNoticeHandler::Awake() {
  if (engine::Toggle* toggle = weaponsDetailToggle.Get()) {
    // The subscription holds a Ref, so a toggle change after this handler is gone does nothing.
    engine::Ref<UpgradeDetailNoticeHandler> self(this);
    toggle->onValueChanged.Subscribe([self](bool on) {
      if (auto* alive = self.Get()) alive->ShowContent(on);
    });
  }
}

// Each enable starts again from autoDisplayContent, whatever the player had opened before.
void UpgradeDetailNoticeHandler::OnEnable() { ShowContent(autoDisplayContent); }

void UpgradeDetailNoticeHandler::OnDisable() {
  if (engine::Toggle* toggle = weaponsDetailToggle.Get()) toggle->SetIsOn(false);
  // Hidden directly as well, so the content closes even when no toggle is set.
  ShowContent(false);
}

void UpgradeDetailNoticeHandler::ShowContent(bool show) {
  if (engine::RectTransform* content = contentRect.Get()) content->gameObject()->SetActive(show);
}

void UpgradeDetailNoticeHandler::SetWeaponDetail(const Korvane::WeaponItem* weapon, bool hideIncreaseValue,
                                                 bool previewUpgrade) {
  if (!weapon) return;
  // The owned level is looked up here and the overload with a level does the rest.
  SetWeaponDetail(weapon, Korvane::PlayerDataManager::GetItemLevel(weapon->GetID()), hideIncreaseValue, previewUpgrade);
}

void UpgradeDetailNoticeHandler::SetWeaponDetail(const Korvane::WeaponItem* weapon, uint32_t level,
                                                 bool hideIncreaseValue, bool previewUpgrade) {
  using Korvane::AbilityDataManager;
  if (!weapon) return;
  std::optional<std::vector<float>> maxValues;
  // A generic gun's top level equals its number of upgrade steps. Other weapons get no highest
  // values, which hides those labels.
  if (dynamic_cast<const Korvane::GenericWeaponItem*>(weapon))
    maxValues = AbilityDataManager::GetWeaponAbilityValueList(weapon, AbilityDataManager::UpgradeStepCount(weapon), nullptr);
  SetupItemDetail(AbilityDataManager::GetWeaponAbilityTitleList(),
                  AbilityDataManager::GetWeaponAbilityValueList(weapon, level, nullptr), std::move(maxValues), std::nullopt);
  if (hideIncreaseValue) return ReleaseIncreaseAbility();
  std::optional<std::vector<const Korvane::WeaponAttachmentItem*>> equipped;
  // Without a preview the gain is what the equipped attachments add. With one the attachments are
  // left out, so the gain comes from the next level alone.
  if (!previewUpgrade) equipped = Korvane::PlayerDataManager::GetEquippedWeaponAttachmentItems(0, weapon);
  IncreaseAbilityValue(AbilityDataManager::GetWeaponAbilityIncreaseValueList(
                           weapon, equipped ? &*equipped : nullptr, previewUpgrade),
                       nullptr);
}

void UpgradeDetailNoticeHandler::SetMeleeWeaponDetail(const Korvane::MeleeWeaponItem* melee) {
  if (!melee) return;
  SetupItemDetail(Korvane::AbilityDataManager::GetMeleeWeaponAbilityTitleList(),
                  Korvane::AbilityDataManager::GetMeleeWeaponAbilityValue(melee), std::nullopt, std::nullopt);
  // A melee weapon has neither highest values nor gains to show.
  ReleaseIncreaseAbility();
}

void UpgradeDetailNoticeHandler::SetEquipmentDetail(const Korvane::EquipmentItem* item, bool hideIncreaseValue) {
  if (!item) return;
  SetEquipmentDetail(item, Korvane::PlayerDataManager::GetItemLevel(item->GetID()), hideIncreaseValue);
}

void UpgradeDetailNoticeHandler::SetEquipmentDetail(const Korvane::EquipmentItem* item, uint32_t level,
                                                    bool hideIncreaseValue) {
  if (!item) return;
  // Capped one below INT32_MAX because the next level is read as at + 1, which must not overflow.
  const auto at = static_cast<int32_t>(std::min<uint32_t>(level, INT32_MAX - 1));
  const std::vector<float> values = Numbers(item->GetAbilityValueList(at));
  const std::vector<std::string> units = item->GetAbilityValueUnitList();
  // The highest values are read at the level equal to the number of steps, so level 5 for an item
  // with 5.
  SetupItemDetail(item->GetAbilityTitleList(), values,
                  Numbers(item->GetAbilityValueList(static_cast<int32_t>(item->upgradeInfos.size()))), units);
  if (hideIncreaseValue) return ReleaseIncreaseAbility();
  const std::vector<float> next = Numbers(item->GetAbilityValueList(at + 1));
  // Gains are paired by index, so with a different number of abilities at the next level none are
  // shown.
  if (next.size() != values.size()) return;
  std::vector<float> gains;
  // A value of 10 now and 12.5 at the next level gives 2.5, shown with the ability's own unit.
  for (std::size_t i = 0; i < values.size(); ++i) gains.push_back(next[i] - values[i]);
  IncreaseAbilityValue(gains, &units);
}

void UpgradeDetailNoticeHandler::SetWeaponAndEquipmentDetail(const Korvane::WeaponItem* weapon,
                                                             const std::vector<const Korvane::EquipmentItem*>* items) {
  using Korvane::AbilityDataManager;
  if (!weapon) return;
  std::vector<std::string> titles = AbilityDataManager::GetWeaponAbilityTitleList();
  std::vector<float> values = AbilityDataManager::GetWeaponAbilityValueList(weapon, 0, nullptr);
  // Other weapons reuse their values as highest values, so that this list is as long as the titles
  // when MergeStats adds to it.
  std::vector<float> maxValues = dynamic_cast<const Korvane::GenericWeaponItem*>(weapon)
                                     ? AbilityDataManager::GetWeaponAbilityValueList(
                                           weapon, AbilityDataManager::UpgradeStepCount(weapon), nullptr)
                                     : values;
  // The first piece supplies the titles, so it must not be null for the equipment to count. The
  // other pieces are added by position, not by title, and so need their abilities in the same
  // order: 5 and 7 at index 0 make 12.
  if (items && !items->empty() && items->front()) {
    std::vector<std::string> equipmentTitles = items->front()->GetAbilityTitleList();
    std::vector<float> sum(equipmentTitles.size(), 0), maxSum(equipmentTitles.size(), 0);
    for (const Korvane::EquipmentItem* item : *items) {
      if (!item) continue;
      const auto level = static_cast<int32_t>(Korvane::PlayerDataManager::GetItemLevel(item->GetID()));
      const auto now = Numbers(item->GetAbilityValueList(level));
      const auto top = Numbers(item->GetAbilityValueList(static_cast<int32_t>(item->upgradeInfos.size())));
      // Bounded by both lists: a shorter piece adds nothing to the later rows, and entries beyond
      // the first piece's titles are dropped.
      for (std::size_t i = 0; i < sum.size() && i < now.size(); ++i) sum[i] += now[i];
      for (std::size_t i = 0; i < maxSum.size() && i < top.size(); ++i) maxSum[i] += top[i];
    }
    MergeStats(titles, values, maxValues, std::move(equipmentTitles), std::move(sum), std::move(maxSum));
  }
  SetupItemDetail(titles, values, maxValues, std::nullopt);
  ReleaseIncreaseAbility();
}

// The equipment lists are taken by value because matched entries are erased as they are used; what
// remains are the rows to append. Damage 25 merged with equipment rows Damage 5 and Armor 10 gives
// Damage 30, then Armor 10.
void UpgradeDetailNoticeHandler::MergeStats(std::vector<std::string>& titles, std::vector<float>& values,
                                            std::vector<float>& maxValues, std::vector<std::string> equipmentTitles,
                                            std::vector<float> equipmentValues, std::vector<float> equipmentMaxValues) {
  for (std::size_t i = 0; i < titles.size(); ++i) {
    for (std::size_t j = 0; j < equipmentTitles.size(); ++j) {
      if (equipmentTitles[j] != titles[i]) continue;
      if (i < values.size() && j < equipmentValues.size()) values[i] += equipmentValues[j];
      if (i < maxValues.size() && j < equipmentMaxValues.size()) maxValues[i] += equipmentMaxValues[j];
      // The same index goes from all three lists, or the remaining titles would be paired with the
      // wrong numbers.
      equipmentTitles.erase(equipmentTitles.begin() + static_cast<std::ptrdiff_t>(j));
      if (j < equipmentValues.size()) equipmentValues.erase(equipmentValues.begin() + static_cast<std::ptrdiff_t>(j));
      if (j < equipmentMaxValues.size())
        equipmentMaxValues.erase(equipmentMaxValues.begin() + static_cast<std::ptrdiff_t>(j));
      // After the erase j already names the next entry, so the search stops here: a weapon row
      // takes in at most one equipment row.
      break;
    }
  }
  for (std::size_t j = 0; j < equipmentTitles.size(); ++j) {
    titles.push_back(equipmentTitles[j]);
    // A missing number is appended as 0, so the three lists grow together and still pass the count
    // check in SetupItemDetail.
    values.push_back(j < equipmentValues.size() ? equipmentValues[j] : 0);
    maxValues.push_back(j < equipmentMaxValues.size() ? equipmentMaxValues[j] : 0);
  }
}

void UpgradeDetailNoticeHandler::SetItemsDetail(const std::vector<const ItemSystem::Item*>* items) {
  if (!items) return;
  std::vector<std::string> titles;
  // A null item still gets a row, with an empty title. With no values given, the rows show titles
  // only.
  for (const ItemSystem::Item* item : *items) titles.push_back(item ? item->itemName() : "");
  SetupItemDetail(titles, std::nullopt, std::nullopt, std::nullopt);
}

void UpgradeDetailNoticeHandler::IncreaseAbilityValue(const std::vector<float>& gains,
                                                      const std::vector<std::string>* units) {
  for (std::size_t i = 0; i < abilityTitleList.size() && i < gains.size(); ++i) {
    // Null for an unknown title and for a plain row without an increase label; both are skipped.
    auto* row = dynamic_cast<UpgradeDetailNoticeComponent*>(GetTargetComponent(abilityTitleList[i]));
    if (row) row->IncreaseValueDisplay(gains[i], units && i < units->size() ? (*units)[i] : "");
  }
}

void UpgradeDetailNoticeHandler::ReleaseIncreaseAbility() {
  // Goes over the filed rows, so before the first SetupItemDetail there is nothing to do.
  for (auto& [title, ref] : detailComponentDict)
    if (auto* row = dynamic_cast<UpgradeDetailNoticeComponent*>(ref.Get())) row->ReleaseIncreaseDisplay();
}

void UpgradeDetailNoticeHandler::ConfirmAbilityValue(const std::vector<float>& values) {
  // The loop below indexes the titles by the position in values with no bound of its own, so it
  // relies on this check to turn away lists of unequal length.
  if (!Korvane::UI::UIExtensions::isEqualList(abilityTitleList, values)) return;
  for (std::size_t i = 0; i < values.size(); ++i)
    if (auto* row = dynamic_cast<UpgradeDetailNoticeComponent*>(GetTargetComponent(abilityTitleList[i])))
      row->CalculateDetailValue(values[i]);
}

KORVANE_DEFINE_TYPE(CommonDetailNoticeComponent)
KORVANE_DEFINE_TYPE(UpgradeDetailNoticeComponent)
KORVANE_DEFINE_TYPE(Korvane::UI::CommonDetailNoticeHandler)
KORVANE_DEFINE_TYPE(UpgradeDetailNoticeHandler)
