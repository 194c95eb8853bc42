#pragma once
// The market's detail notice: the collapsible ability table beside a page's preview. It
// always values an item at its first level and names the item's highest level; its panel's
// animator is told whether it is open ("isOpen") and how tall it is ("height": the height
// without rows, `defaultPos`, plus one `itemHeight` per row shown).
//
// The equipment screens' ability table is not part of this library: the notice keeps its
// own rows (MarketDetailNoticeComponent, one per ability of an equipment item at its first
// level). A gun gets its highest-level caption; its ability rows come with the equipment
// screens' ability values. Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "content/items/weapons.h"
#include "engine/anim/animator.h"
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/math/color.h"
#include "engine/ui/ui.h"
#include "ui/toolkit/scroll_list_bases.h"

class MarketDetailNoticeComponent : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(MarketDetailNoticeComponent, engine::Behaviour, "MarketDetailNoticeComponent")

 public:
  engine::Color positiveValueColor = engine::Color::white;
  engine::Color negativeValueColor = engine::Color::white;
  engine::Ref<engine::Image> backgroundImage;
  engine::Ref<engine::Text> abilityNameText;
  engine::Ref<engine::Text> abilityValueText;

  // The name's translation (the name itself without one) and the value as written.
  void Setup(const std::string& name, const std::string& value);
  // The background takes the positive colour for 0 and above, the negative one below.
  void Setup(const std::string& name, float value);

  static void DeclareFields(engine::Fields<MarketDetailNoticeComponent>& f) {
    f.Field("positiveValueColor", &MarketDetailNoticeComponent::positiveValueColor)
        .Field("negativeValueColor", &MarketDetailNoticeComponent::negativeValueColor)
        .Field("backgroundImage", &MarketDetailNoticeComponent::backgroundImage)
        .Field("abilityNameText", &MarketDetailNoticeComponent::abilityNameText)
        .Field("abilityValueText", &MarketDetailNoticeComponent::abilityValueText);
  }

 private:
  void Tint(bool positive);
};

namespace Korvane::UI {

class MarketDetailNoticeHandler : public ScrollRectBase {
  KORVANE_DECLARE_TYPE(MarketDetailNoticeHandler, ScrollRectBase, "Korvane.UI.MarketDetailNoticeHandler")

 public:
  engine::Ref<engine::RectTransform> detailParent;
  engine::Ref<engine::Button> minimizeButton, maximizeButton;
  engine::Ref<engine::Text> level1Text, maxLevelText;
  engine::Ref<engine::Animator> anim;
  float defaultPos = 0;
  float itemHeight = 0;
  // The vertical spacing between rows of the content.
  float contentSpacing = 0;
  // The open and close motion the notice drives, by bundle and asset name: a template's
  // animator carries no controller of its own, so the handler gives it this one when it first
  // starts (a bundle without it is logged; the notice then stays where it is).
  std::string controllerBundle, controllerName;
  bool isInit = false;

  void Init();
  void Show(bool isShow);
  void SetMaxLevelText(uint32_t maxLevel);
  virtual void SetWeaponDetail(const WeaponItem* item, bool hideIncreaseValue, bool previewUpgrade);
  virtual void SetEquipmentDetail(const EquipmentItem* item, bool hideIncreaseValue);
  // Shows no rows.
  void ResetItemDetail();
  // The rows shown.
  int32_t rowCount() const { return rowCount_; }

  static void DeclareFields(engine::Fields<MarketDetailNoticeHandler>& f) {
    f.Field("detailParent", &MarketDetailNoticeHandler::detailParent)
        .Field("minimizeButton", &MarketDetailNoticeHandler::minimizeButton)
        .Field("maximizeButton", &MarketDetailNoticeHandler::maximizeButton)
        .Field("level1Text", &MarketDetailNoticeHandler::level1Text)
        .Field("maxLevelText", &MarketDetailNoticeHandler::maxLevelText)
        .Field("contentSpacing", &MarketDetailNoticeHandler::contentSpacing)
        .Field("controllerBundle", &MarketDetailNoticeHandler::controllerBundle)
        .Field("controllerName", &MarketDetailNoticeHandler::controllerName);
  }

 protected:
  void Awake() override { Init(); }
  void OnDisable() override;

 private:
  void SetRows(std::vector<std::string> titles, std::vector<std::string> values);

  std::vector<std::string> titles_, values_;
  int32_t rowCount_ = 0;
};

}  // namespace Korvane::UI
