#pragma once
// ScrollBannerController: a draggable endless ring of clickable banners.
//
// SetItemData appends entries (a picture and an optional action); InitButtonObj makes five
// banner objects around the middle one showing the entries n-2 .. 2 (wrapped). Each time a
// drag carries the content past half a banner the selection advances by one and the object
// that left one end is refilled at the other, at most one step a frame. When the finger lifts
// the content glides in 0.2 s to the nearest whole banner on the side passed and is then
// re-based at the origin with the objects moved back, so nothing jumps on screen. The arrows
// step the selection and refill the end object only. InitButtonObj without entries makes
// nothing.
// Main thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/math/color.h"
#include "engine/routines/routine.h"
#include "engine/ui/ui.h"

class ScrollBannerController : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(ScrollBannerController, engine::Behaviour, "ScrollBannerController")

 public:
  struct Item {
    std::string spr;
    engine::Color color = engine::Color::white;
    std::function<void()> btnAction;
  };

  engine::Ref<engine::RectTransform> content;
  engine::Ref<engine::ScrollRect> scrollRect;
  engine::Ref<engine::RectTransform> template_item;
  engine::Ref<engine::Button> leftButton;
  engine::Ref<engine::Button> rightButton;
  std::vector<Item> items;
  std::vector<engine::Ref<engine::RectTransform>> itemsRectList;  // left to right

  void SetItemData(std::string bannerSpr, std::function<void()> bannerAction);
  void InitButtonObj();
  void RemoveAllItemData();
  void OnClickLeft();
  void OnClickRight();

  // Drag notifications of the event system.
  void OnBeginDrag();
  void OnDrag();
  void OnEndDrag();

  // The entry |num| ring steps from the selected one, in num's direction.
  int32_t IndexShift(int32_t num) const;
  int32_t SerachInitalIndex(int32_t btnIndex) const { return IndexShift(btnIndex - midItemNo_); }

  int32_t selected() const { return selected_; }
  int32_t midItemNo() const { return midItemNo_; }
  float ButtonWidth() const { return buttonWidth_; }
  bool draggable() const { return draggable_; }
  bool dragging() const { return drag_; }

  static void DeclareFields(engine::Fields<ScrollBannerController>& f) {
    f.Field("content", &ScrollBannerController::content)
        .Field("scrollRect", &ScrollBannerController::scrollRect)
        .Field("template_item", &ScrollBannerController::template_item)
        .Field("leftButton", &ScrollBannerController::leftButton)
        .Field("rightButton", &ScrollBannerController::rightButton);
  }

 private:
  void StartDrag();
  engine::Routine IEDrag();
  void ShiftItem(int32_t direction);
  void InitItem(const Item& entry, engine::RectTransform* object);
  void RemoveInitItem();

  float buttonWidth_ = 0;
  int32_t bannerButtontotal_ = 0;
  int32_t midItemNo_ = 2;
  int32_t selected_ = 0;
  bool drag_ = false;
  bool draggable_ = true;
};
