#pragma once
// Marking one item of a group as selected.
//
// CommonUISelectItemController treats every active direct child of `content` as an item: a
// click moves the one highlight ("mask", made on first use) over the item, as its first child
// with maskfristSibling, else its last. CommonUISelectItemComponent is the per-item part; it
// binds the item's first button once, and an item without a button logs "can't find button"
// and cannot be clicked. RefreshSelectItemEvent(index) selects the index-th active item; an
// index that names none selects nothing.
//
// CommonItemSelector is an icon with its own active marker: a click flips the marker and runs
// TurnOnAction or TurnOffAction, which subclasses override (the base logs an error).
// Main thread only.

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/math/color.h"
#include "engine/ui/ui.h"

class CommonUISelectItemComponent : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(CommonUISelectItemComponent, engine::Behaviour, "CommonUISelectItemComponent")

 public:
  std::function<void(CommonUISelectItemComponent*)> onClickCallback;

  void Setup(std::function<void(CommonUISelectItemComponent*)> onClick);
  engine::RectTransform* rectTransform() const { return gameObject()->GetComponent<engine::RectTransform>(); }
  engine::Button* button() const;

 protected:
  void OnDisable() override;

 private:
  void OnClick();

  engine::Ref<engine::Button> bound_;
};

class CommonUISelectItemController : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(CommonUISelectItemController, engine::Behaviour, "CommonUISelectItemController")

 public:
  engine::Ref<engine::RectTransform> content;
  engine::Color maskColor = engine::Color::white;
  engine::Ref<engine::Image> mask;
  bool defaultSelectFrist = false;
  bool autoInital = false;
  bool maskfristSibling = false;
  std::vector<engine::Ref<CommonUISelectItemComponent>> selectComponentList;

  void RefreshSelectItemEvent();
  void RefreshSelectItemEvent(int32_t selectIndex);
  void OnClickItem(CommonUISelectItemComponent* component);
  void ResetSelectItemEvent();
  std::vector<engine::GameObject*> activeSelectItem() const;

  static void DeclareFields(engine::Fields<CommonUISelectItemController>& f) {
    f.Field("content", &CommonUISelectItemController::content)
        .Field("maskColor", &CommonUISelectItemController::maskColor)
        .Field("defaultSelectFrist", &CommonUISelectItemController::defaultSelectFrist)
        .Field("autoInital", &CommonUISelectItemController::autoInital)
        .Field("maskfristSibling", &CommonUISelectItemController::maskfristSibling);
  }

 protected:
  void Start() override;

 private:
  void PrepareMask();
  CommonUISelectItemComponent* ComponentOf(engine::GameObject* item);
};

class CommonItemSelector : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(CommonItemSelector, engine::Behaviour, "CommonItemSelector")

 public:
  engine::Ref<engine::Image> iconIamge;
  engine::Ref<engine::GameObject> activeImage;
  engine::Ref<engine::Button> selectBtn;

  virtual void SetImageDisplay(const std::string& sprite);
  virtual void SetImageColorDisplay(engine::Color color);
  virtual void ToggleOnChanged();
  virtual void ToggleOnChanged(bool target);
  virtual void TurnOnAction();
  virtual void TurnOffAction();
  bool IsActiveInHierarchy() const;

  const std::string& iconSpr() const { return iconSpr_; }
  engine::Color iconColor() const { return iconColor_; }

  static void DeclareFields(engine::Fields<CommonItemSelector>& f) {
    f.Field("iconIamge", &CommonItemSelector::iconIamge)
        .Field("activeImage", &CommonItemSelector::activeImage)
        .Field("selectBtn", &CommonItemSelector::selectBtn);
  }

 protected:
  void Awake() override;
  void OnEnable() override { HideMarker(); }
  void OnDisable() override { HideMarker(); }

 private:
  void HideMarker();
  void LogToggle() const;
  void OnSelectClick() { ToggleOnChanged(); }

  std::string iconSpr_;
  engine::Color iconColor_ = engine::Color::white;
};
