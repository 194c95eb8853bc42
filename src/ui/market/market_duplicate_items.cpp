/*
 * Fills the rows of a scrolling list, each row showing one good and the currencies paid back for
 * it. The list keeps its own copy of the goods, and its row callback hands the good at that index
 * to a slot. The slot drops its old entries, adds new ones from templates and only then measures
 * itself, since its height depends on them.
 */
#include "ui/market/market_duplicate_items.h"

#include "content/localization/composite_format.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"

void MarketDuplicateCurrencyRewardComponent::Setup(uint32_t amount) {
  auto* label = text.Get();
  if (!label) return;
  try {
    // With the default format "x {0}", an amount of 25 reads "x 25".
    label->text = Korvane::FormatComposite(format, {std::to_string(amount)});
  } catch (const std::invalid_argument&) {
    // A template whose format is broken still shows the amount.
    engine::Debug::LogError("MarketDuplicateCurrencyRewardComponent: bad format \"" + format + "\"");
    label->text = std::to_string(amount);
  }
}

void MarketDuplicateItemSlotUI::Setup(const Korvane::TransactionItem& good) {
  // A slot can be set up again for another good, so the previous entries go first. They are
  // deactivated as well as destroyed because the marker check below counts active children of the
  // box.
  for (const auto& ref : entries_) {
    if (auto* entry = ref.Get()) {
      entry->SetActive(false);
      engine::Object::Destroy(entry);
    }
  }
  entries_.clear();
  const ItemSystem::Item* item = good.item.item;
  // A good without an item blanks the icon and name, so nothing from the previous good remains.
  if (auto* icon = itemIconImage.Get()) icon->sprite = item ? item->icon.assetName : std::string();
  if (auto* label = itemnameText.Get()) label->text = item ? item->itemName() : std::string();
  RewardCompensationProcess(good.compensationForCoin);
  RewardCompensationProcess(good.compensationForDiamond);
  RewardCompensationProcess(good.compensationForMedal);
  FitContentSize();
}

void MarketDuplicateItemSlotUI::AddEntry(const MarketDuplicateCurrencyRewardComponent* entryTemplate,
                                         uint32_t amount) {
  if (amount == 0 || !entryTemplate) return;
  engine::RectTransform* box = duplicateItemContent.Get();
  auto* entry = engine::Object::Instantiate(entryTemplate->gameObject(), box ? box->transform() : nullptr, false);
  if (!entry) return;
  entry->SetActive(true);
  entries_.emplace_back(entry);
  if (auto* reward = entry->GetComponent<MarketDuplicateCurrencyRewardComponent>()) reward->Setup(amount);
}

void MarketDuplicateItemSlotUI::RewardCompensationProcess(const Korvane::CurrencyAmount& amount) {
  AddEntry(diamondTemplate.Get(), amount.diamondAmount);
  AddEntry(coinTemplate.Get(), amount.coinAmount);
  AddEntry(medalTemplate.Get(), amount.medalAmount);
  AddEntry(steelTemplate.Get(), amount.steelAmount);
  AddEntry(copperTemplate.Get(), amount.copperAmount);
  // Rescanned on each call, so the last of the three calls decides. With 500 coins in the first
  // amount and nothing in the others, the later scans still find that entry and the marker stays
  // hidden.
  bool anyActive = false;
  if (engine::RectTransform* box = duplicateItemContent.Get()) {
    engine::Transform* parent = box->transform();
    for (int i = 0; i < parent->childCount(); ++i)
      if (engine::Transform* child = parent->GetChild(i); child && child->gameObject()->activeSelf()) anyActive = true;
  }
  if (auto* marker = emptyMarker.Get()) marker->gameObject()->SetActive(!anyActive);
}

void MarketDuplicateItemSlotUI::FitContentSize() {
  engine::RectTransform* box = duplicateItemContent.Get();
  engine::RectTransform* slot = contentRectTransform.Get();
  if (!box || !slot) return;
  // The rebuild must come before the height is read, or new entries would not be counted. A box
  // 180 high with padding 60 gives a slot of 240.
  engine::LayoutRebuilder::ForceRebuildLayoutImmediate(box);
  slot->sizeDelta.y = box->sizeDelta.y + padding;
}

void MarketDuplicateItemUI::SetupDuplicateItemDisplay(const std::vector<Korvane::TransactionItem>& goods) {
  // Copied before the rows are set up, because the row callback reads `list` by index.
  list = goods;
  Setup(static_cast<int32_t>(list.size()), [this](engine::GameObject* row, int32_t index) { SetupCallback(row, index); },
        true);
}

void MarketDuplicateItemUI::SetupCallback(engine::GameObject* itemObj, int32_t index) {
  ScrollRectBase::SetupCallback(itemObj, index);
  auto* slot = itemObj ? itemObj->GetComponent<MarketDuplicateItemSlotUI>() : nullptr;
  if (!slot || index < 0 || index >= static_cast<int32_t>(list.size())) return;
  slot->Setup(list[static_cast<std::size_t>(index)]);
}

KORVANE_DEFINE_TYPE(MarketDuplicateCurrencyRewardComponent)
KORVANE_DEFINE_TYPE(MarketDuplicateItemSlotUI)
KORVANE_DEFINE_TYPE(MarketDuplicateItemUI)
