/*
 * Fills the market's collapsible ability notice and drives its animator. A detail setter turns an
 * item into a highest-level caption and, for equipment, into title and value lists; the scroll
 * list then calls back for each row, which takes its text and colour from those lists. Show passes
 * the open state and the height for the current row count to the animator, so rows should be set
 * before it is called. Init prepares references, measurements and buttons once, whether Awake or
 * Show comes first.
 */
#include "ui/market/market_detail_notice.h"

#include <cstdlib>

#include "content/bundles/asset_bundle_manager.h"
#include "content/localization/localization_message_center.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"

void MarketDetailNoticeComponent::Setup(const std::string& name, const std::string& value) {
  if (auto* label = abilityNameText.Get()) label->text = ::LocalizationMessageCenter::GetTermTranslation(name);
  if (auto* label = abilityValueText.Get()) label->text = value;
  // strtof reads the leading number and ignores a unit: "-5%" gives -5 and the negative colour.
  // Text without a number, or empty text, gives 0 and counts as positive.
  Tint(std::strtof(value.c_str(), nullptr) >= 0);
}

void MarketDetailNoticeComponent::Setup(const std::string& name, float value) {
  std::string text = std::to_string(value);
  // Shortest form: no trailing zeros, no lone point.
  if (text.find('.') != std::string::npos) {
    // std::to_string writes six decimals: 2.5 comes as "2.500000" and becomes "2.5"; 3 comes as
    // "3.000000", is cut to "3." and then loses its point.
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
  }
  Setup(name, text);
  // Tints again from the number itself, since the text can lose the sign's meaning: -0.0000001 is
  // written "-0", which the text overload takes as positive.
  Tint(value >= 0);
}

void MarketDetailNoticeComponent::Tint(bool positive) {
  if (auto* image = backgroundImage.Get()) image->color = positive ? positiveValueColor : negativeValueColor;
}

namespace Korvane::UI {

void MarketDetailNoticeHandler::Init() {
  // Stands before the isInit check, so the caption is translated again on each Show.
  if (auto* label = level1Text.Get()) label->text = LocalizationMessageCenter::GetTermTranslation("LV") + " 1";
  if (isInit) return;
  isInit = true;
  engine::RectTransform* parent = detailParent.Get();
  if (parent) {
    anim = engine::Ref<engine::Animator>(parent->gameObject()->GetComponent<engine::Animator>());
    // Measured once as the base for the animator's height: y 40 and height 300 give -260, and
    // three rows of 50 then make it -110.
    defaultPos = parent->anchoredPosition.y - parent->rect().height;
  }
  engine::Animator* animator = anim.Get();
  // A controller already on the animator is kept; one is loaded only when both names are set.
  if (animator && !animator->runtimeAnimatorController() && !controllerBundle.empty() && !controllerName.empty()) {
    if (auto controller =
            AssetBundles::AssetBundleManager::LoadAsset<engine::AnimatorController>(controllerBundle, controllerName))
      animator->SetController(controller);
    else
      engine::Debug::LogError(gameObject()->name() + ": MarketDetailNoticeHandler: the bundle \"" + controllerBundle +
                              "\" has no controller \"" + controllerName + "\"");
  }
  if (const engine::GameObject* row = itemSample.Get()) {
    if (const auto* box = row->GetComponent<engine::RectTransform>()) itemHeight = box->rect().height + contentSpacing;
  }
  if (auto* button = minimizeButton.Get()) {
    // Clearing first leaves this handler as the button's one subscriber.
    button->onClick.Clear();
    button->onClick.Subscribe([this] { Show(false); });
  }
  if (auto* button = maximizeButton.Get()) {
    button->onClick.Clear();
    button->onClick.Subscribe([this] { Show(true); });
  }
}

void MarketDetailNoticeHandler::Show(bool isShow) {
  Init();
  if (auto* animator = anim.Get()) {
    animator->SetBool("isOpen", isShow);
    animator->SetFloat("height", defaultPos + itemHeight * static_cast<float>(rowCount_));
  }
}

void MarketDetailNoticeHandler::SetMaxLevelText(uint32_t maxLevel) {
  auto* label = maxLevelText.Get();
  if (!label) return;
  if (maxLevel == 0) {
    label->text = "-";
    return;
  }
  // The argument counts upgrades, and level 1 needs none: 4 upgrades show level 5.
  label->text = LocalizationMessageCenter::GetTermTranslation("LV") + " " + std::to_string(maxLevel + 1) + "(" +
                LocalizationMessageCenter::GetTermTranslation("Max") + ")";
}

void MarketDetailNoticeHandler::SetWeaponDetail(const WeaponItem* item, bool, bool) {
  if (!item) return;
  const auto* gun = dynamic_cast<const GenericWeaponItem*>(item);
  // A weapon that is not a GenericWeaponItem gets "-". The rows are left as they were;
  // ResetItemDetail empties them.
  SetMaxLevelText(gun ? static_cast<uint32_t>(gun->upgradeInfos.size()) : 0);
}

void MarketDetailNoticeHandler::SetEquipmentDetail(const EquipmentItem* item, bool) {
  if (!item) return;
  std::vector<std::string> values = item->GetAbilityValueList(0);
  const std::vector<std::string> units = item->GetAbilityValueUnitList();
  // Pairs values with units up to the shorter list; values beyond it stay without a unit.
  for (std::size_t i = 0; i < values.size() && i < units.size(); ++i) values[i] += units[i];
  SetRows(item->GetAbilityTitleList(), std::move(values));
  SetMaxLevelText(static_cast<uint32_t>(item->upgradeInfos.size()));
}

void MarketDetailNoticeHandler::ResetItemDetail() { SetRows({}, {}); }

void MarketDetailNoticeHandler::SetRows(std::vector<std::string> titles, std::vector<std::string> values) {
  // Kept in members because the row callback reads them by index whenever the list sets up a row.
  // The titles decide the row count: a missing value shows blank, a surplus one is ignored.
  titles_ = std::move(titles);
  values_ = std::move(values);
  rowCount_ = static_cast<int32_t>(titles_.size());
  Setup(
      rowCount_,
      [this](engine::GameObject* row, int32_t index) {
        ScrollRectBase::SetupCallback(row, index);
        auto* component = row ? row->GetComponent<MarketDetailNoticeComponent>() : nullptr;
        if (!component) return;
        const auto i = static_cast<std::size_t>(index);
        component->Setup(titles_[i], i < values_.size() ? values_[i] : std::string());
      },
      true);
}

void MarketDetailNoticeHandler::OnDisable() {
  // The count is cleared with the lists, so a later Show does not size the panel for rows that are
  // gone.
  rowCount_ = 0;
  titles_.clear();
  values_.clear();
  ScrollRectBase::OnDisable();
}

}  // namespace Korvane::UI

KORVANE_DEFINE_TYPE(MarketDetailNoticeComponent)
KORVANE_DEFINE_TYPE(Korvane::UI::MarketDetailNoticeHandler)
