#pragma once
// InfinityScrollRectBase: a horizontal carousel showing an endless ring of data entries with
// maxScrollViewItem row objects laid out around the middle one.
//
// Setup(n, callback) lays the rows at -mid..+mid steps (a step is the template's width plus
// offset) and fills them with the entries around the current one, wrapped into [0, n). Every
// frame the step index is read from the content's x; each step crossed moves the row that
// left one end to the other end and refills it through the callback, so no row is made after
// Setup. Prev, Next and Custom(target) glide the content with the buttons and dragging off
// until the glide ends; Custom travels the plain difference of the indices, not the shorter
// way round the ring. Setup with no entries hides every row and tracks nothing.
// Disabling the component puts the content back at the origin and forgets the position.
// Main thread only.

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/routines/routine.h"
#include "engine/ui/ui.h"

enum class ScrollDirectionMode : int32_t { left = 0, right = 1 };

class InfinityScrollRectBase : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(InfinityScrollRectBase, engine::Behaviour, "InfinityScrollRectBase")

 public:
  using RowCallback = std::function<void(engine::GameObject*, int32_t)>;

  int32_t maxScrollViewItem = 5;
  engine::Ref<engine::Transform> m_refMidPoint;
  engine::Ref<engine::RectTransform> template_item;
  engine::Ref<engine::RectTransform> contentRect;
  float offset = 0;
  float animCommonSpeed = 0.5f;
  engine::Ref<engine::Button> prevBtn;
  engine::Ref<engine::Button> nextBtn;
  std::vector<engine::Ref<engine::GameObject>> templateItemList;  // left to right

  virtual void Setup(int32_t maxItem, RowCallback initalDataCallback);
  virtual void SetupCallback(engine::GameObject* itemObj, int32_t index);
  void Prev();
  void Next();
  void Custom(int32_t target);

  int32_t midItemNo() const { return midItemNo_; }
  int32_t indexItem() const { return indexItem_; }
  int32_t selectDataIndex() const { return selectDataIndex_; }
  int32_t realDataItemIndex() const { return realDataItemIndex_; }
  int32_t maxDataItem() const { return maxDataItem_; }
  float itemWidth() const { return itemWidth_; }
  bool isSetup() const { return isSetup_; }
  bool initialized() const { return initialized_; }
  bool animating() const { return static_cast<bool>(itemScrollCor_); }

  // t - floor(t / n) * n clamped to [0, n] and truncated; 0 when there are no entries.
  static int32_t Wrap(float t, int32_t n);

  static void DeclareFields(engine::Fields<InfinityScrollRectBase>& f) {
    f.Field("maxScrollViewItem", &InfinityScrollRectBase::maxScrollViewItem)
        .Field("m_refMidPoint", &InfinityScrollRectBase::m_refMidPoint)
        .Field("template_item", &InfinityScrollRectBase::template_item)
        .Field("contentRect", &InfinityScrollRectBase::contentRect)
        .Field("offset", &InfinityScrollRectBase::offset)
        .Field("animCommonSpeed", &InfinityScrollRectBase::animCommonSpeed)
        .Field("prevBtn", &InfinityScrollRectBase::prevBtn)
        .Field("nextBtn", &InfinityScrollRectBase::nextBtn);
  }

 protected:
  void Awake() override;
  // The per-frame step; an override calls the base.
  void Update() override;
  void OnDisable() override;

 private:
  float Step() const { return itemWidth_ + offset; }
  void MoveItemAction(int32_t itemCount, ScrollDirectionMode mode);
  void SetIndex(ScrollDirectionMode mode);
  void ItemScrollViewAnimation(engine::Vector2 target, float duration);
  engine::Routine IEItemScrollView(engine::Vector2 target, float duration);
  void ActiveScrollRectControl(bool active);
  void Fill(engine::GameObject* row, int32_t index);

  engine::Ref<engine::ScrollRect> scrollRect_;
  RowCallback itemCallback_;
  engine::RoutineHandle itemScrollCor_;
  float itemWidth_ = 0;
  int32_t midItemNo_ = 2;
  int32_t prev_ = 0;
  int32_t indexItem_ = 0;
  int32_t maxDataItem_ = 0;
  int32_t selectDataIndex_ = 0;
  int32_t realDataItemIndex_ = 0;
  bool isSetup_ = false;
  bool initialized_ = false;
};
