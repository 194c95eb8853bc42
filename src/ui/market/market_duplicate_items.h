#pragma once
// The list of the duplicate-item dialog: one slot per good the player owns already, with the
// currencies the content names as its compensation.
//
// A slot shows the good's icon and name, then the entries of its coin compensation, then of
// its diamond compensation, then of its medal compensation; within one amount the parts go
// diamonds, coins, medals, steel, copper (stamina and arena tickets are not shown), each an
// entry made from that currency's template. The empty marker shows exactly when no entry is
// active. The slot's height is its entries' box height plus `padding`. Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/ui/ui.h"
#include "ui/market/market_database.h"
#include "ui/toolkit/scroll_list_bases.h"

class MarketDuplicateCurrencyRewardComponent : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(MarketDuplicateCurrencyRewardComponent, engine::Behaviour,
                       "MarketDuplicateCurrencyRewardComponent")

 public:
  std::string format = "x {0}";
  engine::Ref<engine::Text> text;

  void Setup(uint32_t amount);

  static void DeclareFields(engine::Fields<MarketDuplicateCurrencyRewardComponent>& f) {
    f.Field("format", &MarketDuplicateCurrencyRewardComponent::format)
        .Field("text", &MarketDuplicateCurrencyRewardComponent::text);
  }
};

class MarketDuplicateItemSlotUI : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(MarketDuplicateItemSlotUI, engine::Behaviour, "MarketDuplicateItemSlotUI")

 public:
  float padding = 60;
  engine::Ref<engine::Image> itemIconImage;
  engine::Ref<engine::Text> itemnameText;
  engine::Ref<engine::RectTransform> contentRectTransform;
  engine::Ref<engine::RectTransform> duplicateItemContent;
  engine::Ref<MarketDuplicateCurrencyRewardComponent> diamondTemplate, coinTemplate, medalTemplate, steelTemplate,
      copperTemplate, emptyMarker;

  void Setup(const Korvane::TransactionItem& good);
  void RewardCompensationProcess(const Korvane::CurrencyAmount& amount);
  void FitContentSize();

  static void DeclareFields(engine::Fields<MarketDuplicateItemSlotUI>& f) {
    f.Field("padding", &MarketDuplicateItemSlotUI::padding)
        .Field("itemIconImage", &MarketDuplicateItemSlotUI::itemIconImage)
        .Field("itemnameText", &MarketDuplicateItemSlotUI::itemnameText)
        .Field("contentRectTransform", &MarketDuplicateItemSlotUI::contentRectTransform)
        .Field("duplicateItemContent", &MarketDuplicateItemSlotUI::duplicateItemContent)
        .Field("diamondTemplate", &MarketDuplicateItemSlotUI::diamondTemplate)
        .Field("coinTemplate", &MarketDuplicateItemSlotUI::coinTemplate)
        .Field("medalTemplate", &MarketDuplicateItemSlotUI::medalTemplate)
        .Field("steelTemplate", &MarketDuplicateItemSlotUI::steelTemplate)
        .Field("copperTemplate", &MarketDuplicateItemSlotUI::copperTemplate)
        .Field("emptyMarker", &MarketDuplicateItemSlotUI::emptyMarker);
  }

 private:
  void AddEntry(const MarketDuplicateCurrencyRewardComponent* entryTemplate, uint32_t amount);
  // The entries this slot made, removed at its next set-up.
  std::vector<engine::Ref<engine::GameObject>> entries_;
};

class MarketDuplicateItemUI : public ScrollRectBase {
  KORVANE_DECLARE_TYPE(MarketDuplicateItemUI, ScrollRectBase, "MarketDuplicateItemUI")

 public:
  std::vector<Korvane::TransactionItem> list;

  void SetupDuplicateItemDisplay(const std::vector<Korvane::TransactionItem>& goods);
  void SetupCallback(engine::GameObject* itemObj, int32_t index) override;
};
