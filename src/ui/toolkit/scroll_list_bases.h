#pragma once
// The bases the screens fill their scroll views with.
//
// ScrollRectBase spawns copies of itemSample under contentRect up to the count asked for
// (named by their index), keeps them across refills and hands each shown row to a callback in
// index order. Setup(n) shows and fills rows 0..n-1 and hides the rest; AddOrSubtractSetup(n)
// creates rows up to n the same way, hides the rows from n up (logging each) and fills only the
// rows that are shown, so rows an earlier call hid stay hidden. A subclass's row callback calls
// SetupCallback, which marks the list initialized and raises OnSetupDoneAction at the last
// row asked for. Disabling the component releases its rows (UnloadObject), so a list shown
// again makes them anew.
//
// SafeZonePageScrollRect shows page numbers (1 to pageTotal) bound to the snapping view on its
// object and tells pageRefreshCallback the page the view moves to. GrowthScrollRectBase
// appends rows up to itemLimit, then recycles its oldest row as the newest. AutoDeclineScrollRect
// keeps a vertical chat view on its newest line while the reader is at the bottom.
// Main thread only.

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/ui/ui.h"
#include "foundation/object_pool.h"

class ScrollRectBase : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(ScrollRectBase, engine::Behaviour, "ScrollRectBase")

 public:
  using RowCallback = std::function<void(engine::GameObject*, int32_t)>;

  engine::Ref<engine::GameObject> itemSample;
  engine::Ref<engine::RectTransform> contentRect;
  std::vector<engine::Ref<engine::GameObject>> initiatedSampleList;
  bool usePool = false;
  engine::Ref<ObjectPooling::SpawnPool> spawnpool;
  engine::Event<> OnSetupDoneAction;

  int32_t currentScrollActiveItem() const { return currentScrollActiveItem_; }
  bool initialized() const { return initialized_; }

  virtual void Setup(int32_t maxItem, RowCallback initalDataCallback, bool resetContentPostion);
  virtual void AddOrSubtractSetup(int32_t maxItem, RowCallback initalDataCallback, bool resetContentPostion);
  virtual void SetupCallback(engine::GameObject* itemObj, int32_t index);
  void UnloadObject();
  void ResetInitiatedItem();

  static void DeclareFields(engine::Fields<ScrollRectBase>& f) {
    f.Field("itemSample", &ScrollRectBase::itemSample)
        .Field("contentRect", &ScrollRectBase::contentRect)
        .Field("usePool", &ScrollRectBase::usePool)
        .Field("spawnpool", &ScrollRectBase::spawnpool);
  }

 protected:
  void OnDisable() override { UnloadObject(); }

 private:
  void SpawnUpTo(int32_t maxItem, bool resetContentPostion);

  int32_t currentScrollActiveItem_ = 0;
  bool initialized_ = false;
};

class GrowthScrollRectBase : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(GrowthScrollRectBase, engine::Behaviour, "GrowthScrollRectBase")

 public:
  engine::Ref<engine::GameObject> itemSample;
  engine::Ref<engine::RectTransform> contentRect;
  int32_t itemLimit = 10;
  std::vector<engine::Ref<engine::GameObject>> createdSampleList;  // oldest first

  // Adds a row (or recycles the oldest once itemLimit rows exist) and fills it.
  virtual void UpdateItem();
  // Hides every row; later UpdateItem calls reuse them in list order.
  virtual void ClearItem(const std::function<void()>& doneCallback);
  virtual void UpdateCallBack(engine::GameObject*) {}

  static void DeclareFields(engine::Fields<GrowthScrollRectBase>& f) {
    f.Field("itemSample", &GrowthScrollRectBase::itemSample)
        .Field("contentRect", &GrowthScrollRectBase::contentRect)
        .Field("itemLimit", &GrowthScrollRectBase::itemLimit);
  }
};

namespace Korvane::UI {

class SafeZonePageScrollRect : public ScrollRectBase {
  KORVANE_DECLARE_TYPE(SafeZonePageScrollRect, ScrollRectBase, "Korvane.UI.SafeZonePageScrollRect")

 public:
  int32_t pageTotal = 0;
  std::function<void(int32_t)> pageRefreshCallback;

  engine::ScrollSnap* scrollSnap();
  int32_t currentPage() const { return currentPage_; }

  void SetPageOption(int32_t pageTotal, std::function<void(int32_t)> pageRefreshCallback);
  void ResetPageOption();
  void RefreshScrollItem();
  void PageChange(int32_t page);
  void SetSetupDoneAction();
  void SetupCallback(engine::GameObject* itemObj, int32_t index) override;

  static void DeclareFields(engine::Fields<SafeZonePageScrollRect>& f) {
    f.Field("pageTotal", &SafeZonePageScrollRect::pageTotal);
  }

 protected:
  // Only lets go of the setup-done event; the page labels stay.
  void OnDisable() override { OnSetupDoneAction.Remove(this, &SafeZonePageScrollRect::SetSetupDoneAction); }

 private:
  void ResetCallback(engine::GameObject* itemObj, int32_t index);
  void UnregisterPageChange();

  engine::Ref<engine::ScrollSnap> scrollSnap_;
  bool pageHandlerRegistered_ = false;
  int32_t currentPage_ = 0;
};

class IAutoDeclineScrollRect {
 public:
  virtual void DeclineRequest(const std::function<void()>& callback) = 0;
  virtual void ForceDeclineRequest(const std::function<void()>& callback) = 0;

 protected:
  ~IAutoDeclineScrollRect() = default;
};

class AutoDeclineScrollRect : public engine::Behaviour, public IAutoDeclineScrollRect {
  KORVANE_DECLARE_TYPE(AutoDeclineScrollRect, engine::Behaviour, "Korvane.UI.AutoDeclineScrollRect")

 public:
  engine::Ref<engine::RectTransform> layoutGroup;
  engine::Ref<engine::ScrollRect> scrollRect;
  bool isInitalized = false;

  // Adds a line through the callback; follows it to the bottom only when the reader was there.
  void DeclineRequest(const std::function<void()>& callback) override;
  // Rebuilds through the callback and goes to the bottom.
  void ForceDeclineRequest(const std::function<void()>& callback) override;

  static void DeclareFields(engine::Fields<AutoDeclineScrollRect>& f) {
    f.Field("layoutGroup", &AutoDeclineScrollRect::layoutGroup);
  }

 protected:
  void Awake() override;

 private:
  void ToBottom();
};

}  // namespace Korvane::UI
