/*
 * Lets a small, fixed set of row objects stand in for an endless ring of entries by recycling them
 * under a moving content rect. Dragging and the glide routine change the content's x; Update turns
 * that x into a step index, and MoveItemAction carries one row to the other end for each step
 * crossed. selectDataIndex_ follows the entry in the middle and runs against the content: moving
 * right brings in lower entries. Update tracks nothing until Setup has run with entries, and
 * OnDisable makes a new Setup necessary.
 */
#include "ui/toolkit/looping_carousel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/core/debug.h"
#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/math/mathf.h"

namespace {

engine::RectTransform* RectOf(const engine::Ref<engine::GameObject>& row) {
  return row.Get() ? row.Get()->GetComponent<engine::RectTransform>() : nullptr;
}

}  // namespace

int32_t InfinityScrollRectBase::Wrap(float t, int32_t n) {
  if (n <= 0) return 0;
  // A negative index comes round from the end: Wrap(-2, 5) gives 3.
  return static_cast<int32_t>(engine::Mathf::Repeat(t, static_cast<float>(n)));
}

void InfinityScrollRectBase::Awake() {
  scrollRect_ = engine::Ref<engine::ScrollRect>(gameObject()->GetComponent<engine::ScrollRect>());
  if (auto* button = prevBtn.Get()) button->onClick.Add(this, &InfinityScrollRectBase::Prev);
  if (auto* button = nextBtn.Get()) button->onClick.Add(this, &InfinityScrollRectBase::Next);
}

// Does nothing once OnDisable has dropped the callback, or when the row object is gone.
void InfinityScrollRectBase::Fill(engine::GameObject* row, int32_t index) {
  if (itemCallback_ && row) itemCallback_(row, index);
}

void InfinityScrollRectBase::Setup(int32_t maxItem, RowCallback initalDataCallback) {
  initialized_ = false;
  maxDataItem_ = std::max(maxItem, 0);
  midItemNo_ = static_cast<int32_t>(std::floor(static_cast<float>(maxScrollViewItem) * 0.5f));
  const engine::RectTransform* sample = template_item.Get();
  itemWidth_ = sample ? sample->rect().width : 0;
  // Rows from an earlier Setup are used again; only the shortfall is instantiated.
  if (sample)
    while (static_cast<int32_t>(templateItemList.size()) < maxScrollViewItem)
      templateItemList.emplace_back(engine::Object::Instantiate(sample->gameObject()));
  engine::Transform* parent = contentRect.Get() ? contentRect.Get()->transform() : nullptr;
  // Must be stored before the loop, because Fill calls it for the rows below.
  itemCallback_ = std::move(initalDataCallback);
  for (size_t i = 0; i < templateItemList.size(); ++i) {
    engine::GameObject* row = templateItemList[i].Get();
    if (!row) continue;
    const auto index = static_cast<int32_t>(i);
    engine::Debug::Log(std::to_string(index));
    row->SetName(std::to_string(index));
    // Nothing to show without entries: the rows stay hidden.
    row->SetActive(maxDataItem_ > 0);
    row->transform()->SetParent(parent, false);
    if (auto* rect = row->GetComponent<engine::RectTransform>())
      rect->anchoredPosition = {Step() * static_cast<float>(index - midItemNo_), 0};
    // With 5 rows, 3 entries and current entry 0, the rows get 1, 2, 0, 1, 2 from left to right,
    // so a short ring repeats.
    if (maxDataItem_ > 0)
      Fill(row, Wrap(static_cast<float>(index - midItemNo_ + realDataItemIndex_), maxDataItem_));
  }
  // Set even when there are no entries, unlike isSetup_, which is what lets Update run.
  initialized_ = true;
  isSetup_ = maxDataItem_ > 0;
}

void InfinityScrollRectBase::SetupCallback(engine::GameObject*, int32_t) {
  engine::Debug::Log("Etmpy Scroll Rect call back");
}

void InfinityScrollRectBase::Update() {
  // A zero step would be a division by zero below; isSetup_ also guarantees at least one entry to
  // wrap into.
  if (!isSetup_ || !contentRect.Get() || Step() == 0) return;
  indexItem_ = engine::Mathf::RoundToInt(contentRect.Get()->anchoredPosition.x / Step());
  realDataItemIndex_ = Wrap(static_cast<float>(indexItem_), maxDataItem_);
  if (indexItem_ != prev_) {
    MoveItemAction(std::abs(indexItem_ - prev_), indexItem_ > prev_ ? ScrollDirectionMode::right : ScrollDirectionMode::left);
    prev_ = indexItem_;
  }
}

// Works one step at a time, so a fast drag across several steps in one frame still refills each
// row it recycles. SetIndex comes first because Fill needs the new middle index; the rotate comes
// last and keeps templateItemList in left to right order, on which front() and back() depend.
void InfinityScrollRectBase::MoveItemAction(int32_t itemCount, ScrollDirectionMode mode) {
  if (templateItemList.empty()) return;
  for (int32_t i = 0; i < itemCount; ++i) {
    if (mode == ScrollDirectionMode::left) {
      SetIndex(mode);
      engine::Ref<engine::GameObject> row = templateItemList.front();
      const engine::RectTransform* last = RectOf(templateItemList.back());
      if (auto* rect = RectOf(row); rect && last) rect->anchoredPosition = {last->anchoredPosition.x + Step(), 0};
      Fill(row.Get(), Wrap(static_cast<float>(selectDataIndex_ + midItemNo_), maxDataItem_));
      std::rotate(templateItemList.begin(), templateItemList.begin() + 1, templateItemList.end());
    } else if (mode == ScrollDirectionMode::right) {
      // With 5 rows and 10 entries showing 8, 9, 0, 1, 2, the middle index drops from 0 to 9, and
      // the rightmost row moves to the left end and gets 9 - 2 = 7.
      SetIndex(mode);
      engine::Ref<engine::GameObject> row = templateItemList.back();
      const engine::RectTransform* first = RectOf(templateItemList.front());
      if (auto* rect = RectOf(row); rect && first) rect->anchoredPosition = {first->anchoredPosition.x - Step(), 0};
      Fill(row.Get(), Wrap(static_cast<float>(selectDataIndex_ - midItemNo_), maxDataItem_));
      std::rotate(templateItemList.rbegin(), templateItemList.rbegin() + 1, templateItemList.rend());
    } else {
      engine::Debug::LogError("impossible");
      return;
    }
  }
}

void InfinityScrollRectBase::SetIndex(ScrollDirectionMode mode) {
  if (mode == ScrollDirectionMode::right) --selectDataIndex_;
  else if (mode == ScrollDirectionMode::left) ++selectDataIndex_;
  else engine::Debug::LogError("exception Error: Setindex form InfinityScrollRectBase");
  selectDataIndex_ = Wrap(static_cast<float>(selectDataIndex_), maxDataItem_);
}

// The content goes one step right, which brings the left neighbour to the middle. Counting from
// the rounded indexItem_ keeps the target on a whole step even if the content rests between two.
void InfinityScrollRectBase::Prev() {
  ItemScrollViewAnimation({Step() * static_cast<float>(indexItem_ + 1), 0}, animCommonSpeed);
}

void InfinityScrollRectBase::Next() {
  ItemScrollViewAnimation({Step() * static_cast<float>(indexItem_ - 1), 0}, animCommonSpeed);
}

void InfinityScrollRectBase::Custom(int32_t target) {
  engine::Debug::Log("selectDataIndex" + std::to_string(selectDataIndex_) + "target" + std::to_string(target));
  // From entry 1 at step -1, target 4 gives a shift of -3 and destination -4; the three steps left
  // then raise selectDataIndex_ to 4.
  const int32_t shift = selectDataIndex_ - target;
  const int32_t destination = indexItem_ + shift;
  engine::Debug::Log("shiftIndex" + std::to_string(shift));
  ItemScrollViewAnimation({Step() * static_cast<float>(destination), 0}, 0.3f);
}

void InfinityScrollRectBase::ItemScrollViewAnimation(engine::Vector2 target, float duration) {
  // Two glides would both write the content's x, so the running one ends first. It then never
  // reaches its own re-enabling of the controls; the new routine does that instead.
  if (itemScrollCor_) StopCoroutine(itemScrollCor_);
  ActiveScrollRectControl(false);
  itemScrollCor_ = StartCoroutine(IEItemScrollView(target, duration));
}

engine::Routine InfinityScrollRectBase::IEItemScrollView(engine::Vector2 target, float duration) {
  float elapsed = 0;
  while (elapsed < duration) {
    if (auto* content = contentRect.Get()) {
      // The lerp starts from the current x, not from where the glide began, so each frame covers a
      // share of the remaining distance: halfway through the duration, half of what is left.
      const float x = content->anchoredPosition.x;
      content->anchoredPosition = {static_cast<float>(engine::Mathf::RoundToInt(engine::Mathf::Lerp(x, target.x, elapsed / duration))), target.y};
    }
    elapsed += engine::Time::deltaTime();
    co_await engine::WaitForEndOfFrame{};
  }
  ActiveScrollRectControl(true);
}

void InfinityScrollRectBase::ActiveScrollRectControl(bool active) {
  if (auto* view = scrollRect_.Get()) view->horizontal = active;
  if (auto* button = prevBtn.Get()) button->interactable = active;
  if (auto* button = nextBtn.Get()) button->interactable = active;
}

void InfinityScrollRectBase::OnDisable() {
  if (auto* content = contentRect.Get()) content->anchoredPosition = {0, 0};
  // prev_ and indexItem_ are cleared together with the content's x, so the next tracked frame sees
  // no false step.
  prev_ = indexItem_ = selectDataIndex_ = realDataItemIndex_ = 0;
  itemCallback_ = nullptr;
  isSetup_ = false;
}

KORVANE_DEFINE_TYPE(InfinityScrollRectBase)
