#pragma once
// The equipment and store item strips.
//
// ScrollRectItemController fills a horizontal strip (its content carries a grid layout) from a
// row template, keeping rows across Setup calls, puts the equipped row in view one frame later
// (FocusOnTargetIndex: the row's cell offset, clamped so the strip never leaves the viewport)
// and hands the rows to the ScrollRectFocusManager on the same object. The previous and next
// buttons are interactable only while there is more to see on their side; their clicks do
// nothing. Disabling the controller releases its rows.
//
// ScrollItemScale shrinks a row from m_maxScale at its middle point to m_minScale at
// m_distance or further. ScrollRectFocusManager moves the one shared focus frame (the
// registry's focus image) onto the row registered or clicked last; ScrollRectFocusDisplayer is
// its per-row part, binding the row's first button once.
// Main thread only.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/math/vector3.h"
#include "engine/ui/ui.h"
#include "foundation/object_pool.h"

class ScrollItemScale : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(ScrollItemScale, engine::Behaviour, "ScrollItemScale")

 public:
  float m_maxScale = 1;
  float m_minScale = 1;
  float m_distance = 1;

  void Setup(engine::Vector3 midPointPos);
  bool initialized() const { return initialized_; }
  engine::Vector3 midPoint() const { return m_midPoint_; }

  static void DeclareFields(engine::Fields<ScrollItemScale>& f) {
    f.Field("m_maxScale", &ScrollItemScale::m_maxScale)
        .Field("m_minScale", &ScrollItemScale::m_minScale)
        .Field("m_distance", &ScrollItemScale::m_distance);
  }

 protected:
  void LateUpdate() override;

 private:
  engine::Vector3 m_midPoint_{0, 0, 0};
  bool initialized_ = false;
};

namespace Korvane::UI {

class ScrollRectFocusManager;

class ScrollRectFocusDisplayer : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(ScrollRectFocusDisplayer, engine::Behaviour, "Korvane.UI.ScrollRectFocusDisplayer")

 public:
  std::function<void()> onButtonClick;

  void Setup(ScrollRectFocusManager* manager);
  ScrollRectFocusManager* scrollRectFocusManager() const { return manager_.Get(); }
  engine::Button* itemBtn() const { return itemBtn_.Get(); }
  // Disabled and destroyed at the end of this frame: a row shown again before then needs a
  // displayer of its own.
  bool leaving() const { return leaving_; }

 protected:
  // Leaves the row; its button binding goes with it.
  void OnDisable() override;

 private:
  void OnClick();

  engine::Ref<ScrollRectFocusManager> manager_;
  engine::Ref<engine::Button> itemBtn_;
  bool leaving_ = false;
};

class ScrollRectFocusManager : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(ScrollRectFocusManager, engine::Behaviour, "Korvane.UI.ScrollRectFocusManager")

 public:
  float widthOffset = 0;
  float heightOffset = 0;
  std::vector<engine::Ref<ScrollRectFocusDisplayer>> displayerList;

  // Gives every row a displayer and frames row targetIndex (row 0 when it is negative).
  void RegisterItemFocus(const std::vector<engine::Ref<engine::GameObject>>& rows, int32_t targetIndex);
  void RefreshFocusItem(ScrollRectFocusDisplayer* displayer);
  void RefreshFocusItem(engine::GameObject* row);
  void SetFocusPosition();

  ScrollRectFocusDisplayer* currentFocusDisplayer() const { return current_.Get(); }
  engine::Image* focusImage() const;
  engine::RectTransform* focusImageRect() const;
  engine::RectTransform* localRect() const { return gameObject()->GetComponent<engine::RectTransform>(); }

  static void DeclareFields(engine::Fields<ScrollRectFocusManager>& f) {
    f.Field("widthOffset", &ScrollRectFocusManager::widthOffset).Field("heightOffset", &ScrollRectFocusManager::heightOffset);
  }

 private:
  engine::Ref<ScrollRectFocusDisplayer> current_;
};

class ScrollRectItemController : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(ScrollRectItemController, engine::Behaviour, "Korvane.UI.ScrollRectItemController")

 public:
  using RowCallback = std::function<void(engine::GameObject*, int32_t)>;

  int32_t maxSample = 5;
  engine::Ref<engine::RectTransform> contentRect;
  engine::Ref<ObjectPooling::SpawnPool> spawnPool;
  engine::Ref<engine::GameObject> itemSample;
  engine::Ref<engine::Button> prevBtn;
  engine::Ref<engine::Button> nextBtn;
  engine::Ref<engine::RectTransform> midPoint;
  int32_t scrollViewCount = 3;
  bool scrollAnim = false;
  float animCommonSpeed = 0.5f;
  bool autoAdjustItem = true;
  float animAdjustSpeed = 0.5f;
  std::optional<float> targetPos;
  std::vector<engine::Ref<engine::GameObject>> initiatedSampleList;  // in creation order

  void Setup(int32_t maxItem, RowCallback initalDataCallback, int32_t equippedIndex, bool hasAnim);
  void FocusOnTargetIndex(int32_t target);
  int32_t GetLeftmostIndex();
  int32_t maxScrollIndex() const { return currentScrollActiveItem_ - scrollViewCount - 1; }
  int32_t currentScrollActiveItem() const { return currentScrollActiveItem_; }

  engine::GridLayoutGroup* contentGridGroup();
  engine::ScrollRect* scrollRect();

  static void DeclareFields(engine::Fields<ScrollRectItemController>& f) {
    f.Field("maxSample", &ScrollRectItemController::maxSample)
        .Field("contentRect", &ScrollRectItemController::contentRect)
        .Field("spawnPool", &ScrollRectItemController::spawnPool)
        .Field("itemSample", &ScrollRectItemController::itemSample)
        .Field("prevBtn", &ScrollRectItemController::prevBtn)
        .Field("nextBtn", &ScrollRectItemController::nextBtn)
        .Field("midPoint", &ScrollRectItemController::midPoint)
        .Field("scrollViewCount", &ScrollRectItemController::scrollViewCount)
        .Field("animCommonSpeed", &ScrollRectItemController::animCommonSpeed)
        .Field("autoAdjustItem", &ScrollRectItemController::autoAdjustItem)
        .Field("animAdjustSpeed", &ScrollRectItemController::animAdjustSpeed);
  }

 protected:
  void Awake() override;
  void Start() override;
  void LateUpdate() override;
  void OnDisable() override;

 private:
  float ViewportWidth();
  float ContentWidth() const;

  engine::Ref<engine::GridLayoutGroup> grid_;
  engine::Ref<engine::ScrollRect> scrollRect_;
  RowCallback initalDataCallback_;
  int32_t currentScrollActiveItem_ = 0;
};

}  // namespace Korvane::UI
