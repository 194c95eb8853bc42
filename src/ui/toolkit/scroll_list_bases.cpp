/*
 * Fills scroll views with rows copied from a sample object and tracks them through references that
 * may go null. Both setup methods of ScrollRectBase create missing rows through SpawnUpTo and then
 * run the row callbacks synchronously. For the page view, the callback on the last row raises the
 * setup-done event, which moves the snapping view to its first page and installs the handler
 * leading to PageChange. The growing list and the auto-scrolling view work separately and share no
 * state with these.
 */
#include "ui/toolkit/scroll_list_bases.h"

#include <exception>
#include <string>

#include "content/bundles/resources_helper.h"
#include "engine/core/debug.h"
#include "engine/core/transform.h"

void ScrollRectBase::SpawnUpTo(int32_t maxItem, bool resetContentPostion) {
  // Stored before any row is filled, because SetupCallback compares each index with it to
  // recognise the last row.
  currentScrollActiveItem_ = maxItem;
  engine::RectTransform* content = contentRect.Get();
  if (resetContentPostion && content) content->anchoredPosition.x = 0;
  const engine::GameObject* sample = itemSample.Get();
  if (!sample) return;
  engine::Transform* parent = content ? content->transform() : nullptr;
  // Starting at the current size makes list position, index and name agree: with 3 rows and
  // maxItem 5 it creates rows 3 and 4, with maxItem 2 none.
  for (auto i = static_cast<int32_t>(initiatedSampleList.size()); i < maxItem; ++i) {
    engine::GameObject* row = nullptr;
    if (usePool) {
      if (auto* pool = spawnpool.Get()) row = pool->Spawn(sample, engine::Vector3{0, 0, 0}, engine::Quaternion::identity, parent);
    } else {
      row = engine::Object::Instantiate(sample);
    }
    if (!row) return;  // the pool has logged why
    row->SetName(std::to_string(i));
    row->transform()->SetParent(parent, false);
    row->SetActive(true);
    initiatedSampleList.emplace_back(row);
  }
}

void ScrollRectBase::Setup(int32_t maxItem, RowCallback initalDataCallback, bool resetContentPostion) {
  SpawnUpTo(maxItem, resetContentPostion);
  for (size_t i = 0; i < initiatedSampleList.size(); ++i) {
    engine::GameObject* row = initiatedSampleList[i].Get();
    // A row whose object is gone is passed over but keeps its place, so later rows keep their
    // indexes.
    if (!row) continue;
    const auto index = static_cast<int32_t>(i);
    if (index < maxItem) {
      row->SetActive(true);
      if (initalDataCallback) initalDataCallback(row, index);
    } else {
      row->SetActive(false);
    }
  }
}

void ScrollRectBase::AddOrSubtractSetup(int32_t maxItem, RowCallback initalDataCallback, bool resetContentPostion) {
  const auto initalCount = static_cast<int32_t>(initiatedSampleList.size());
  SpawnUpTo(maxItem, resetContentPostion);
  // Counts down from the size before spawning, so a growing list hides nothing. With 5 rows and
  // maxItem 2, i runs 5, 4, 3 and hides rows 4, 3 and 2; the i > 0 test keeps the index valid for
  // a negative maxItem.
  for (int32_t i = initalCount; i > maxItem && i > 0; --i) {
    const int32_t index = i - 1;
    if (auto* row = initiatedSampleList[index].Get()) row->SetActive(false);
    engine::Debug::Log("i" + std::to_string(i) + "index :" + std::to_string(index) + "|| initalCount" +
                       std::to_string(initalCount));
  }
  if (!initalDataCallback) return;
  for (size_t i = 0; i < initiatedSampleList.size(); ++i)
    if (auto* row = initiatedSampleList[i].Get(); row && row->activeInHierarchy())
      initalDataCallback(row, static_cast<int32_t>(i));
}

void ScrollRectBase::SetupCallback(engine::GameObject*, int32_t index) {
  // For 5 rows only index 4 passes. With a count of 0 the comparison value is -1, which matches no
  // row.
  if (index != currentScrollActiveItem_ - 1) return;
  initialized_ = true;
  OnSetupDoneAction.Invoke();
}

void ScrollRectBase::UnloadObject() {
  for (const auto& ref : initiatedSampleList) {
    engine::GameObject* row = ref.Get();
    if (!row) continue;
    // Pooled rows go back to the pool only while it still exists; otherwise they are destroyed
    // like instantiated ones.
    if (usePool && spawnpool.Get()) spawnpool.Get()->Despawn(row);
    else engine::Object::Destroy(row);
  }
  initiatedSampleList.clear();
  AssetBundles::ResourcesHelper::UnloadUnusedAssetsAsync(false, false);
}

void ScrollRectBase::ResetInitiatedItem() {
  // The rows stay in the list, so the next setup call shows them again instead of creating new
  // ones.
  for (const auto& ref : initiatedSampleList)
    if (auto* row = ref.Get()) row->SetActive(false);
}

void GrowthScrollRectBase::UpdateItem() {
  engine::Transform* parent = contentRect.Get() ? contentRect.Get()->transform() : nullptr;
  // Dropping dead references first makes the size below count live rows and guarantees that
  // front() yields an object.
  std::erase_if(createdSampleList, [](const engine::Ref<engine::GameObject>& r) { return r.Get() == nullptr; });
  engine::GameObject* row = nullptr;
  // The empty() test covers an itemLimit of 0 or less: one row is still created, so front() is
  // never called on an empty list.
  if (static_cast<int32_t>(createdSampleList.size()) < itemLimit || createdSampleList.empty()) {
    const engine::GameObject* sample = itemSample.Get();
    if (!sample) return;
    row = engine::Object::Instantiate(sample);
    row->SetName(std::to_string(createdSampleList.size()));
    row->transform()->SetParent(parent, false);
    row->SetActive(true);
    createdSampleList.emplace_back(row);
  } else {
    // List order and sibling order rotate together: with a limit of 3, rows a, b, c become b, c,
    // a, and a is refilled.
    row = createdSampleList.front().Get();
    row->transform()->SetAsLastSibling();
    createdSampleList.erase(createdSampleList.begin());
    createdSampleList.emplace_back(row);
    row->SetActive(true);
  }
  UpdateCallBack(row);
}

void GrowthScrollRectBase::ClearItem(const std::function<void()>& doneCallback) {
  for (const auto& ref : createdSampleList)
    if (auto* row = ref.Get()) row->SetActive(false);
  if (doneCallback) doneCallback();
}

namespace Korvane::UI {

engine::ScrollSnap* SafeZonePageScrollRect::scrollSnap() {
  // Looked up on first use and again on later calls for as long as the reference is null.
  if (!scrollSnap_.Get()) scrollSnap_ = engine::Ref<engine::ScrollSnap>(gameObject()->GetComponent<engine::ScrollSnap>());
  return scrollSnap_.Get();
}

void SafeZonePageScrollRect::UnregisterPageChange() {
  if (!pageHandlerRegistered_) return;
  if (auto* snap = scrollSnap()) snap->SetPageChangeHandler(nullptr);
  pageHandlerRegistered_ = false;
}

void SafeZonePageScrollRect::SetPageOption(int32_t total, std::function<void(int32_t)> callback) {
  UnregisterPageChange();
  // Must come before Setup, which raises the event from inside its own row loop.
  OnSetupDoneAction.Add(this, &SafeZonePageScrollRect::SetSetupDoneAction);
  pageTotal = total;
  pageRefreshCallback = std::move(callback);
  Setup(pageTotal, [this](engine::GameObject* row, int32_t index) { SetupCallback(row, index); }, false);
}

void SafeZonePageScrollRect::SetupCallback(engine::GameObject* itemObj, int32_t index) {
  // The base runs first, so on the last row the setup-done handler finishes before that row's
  // label is written.
  ScrollRectBase::SetupCallback(itemObj, index);
  ResetCallback(itemObj, index);
}

void SafeZonePageScrollRect::ResetCallback(engine::GameObject* itemObj, int32_t index) {
  if (auto* text = itemObj ? itemObj->GetComponentInChildren<engine::Text>(true) : nullptr)
    text->text = std::to_string(index + 1);
}

void SafeZonePageScrollRect::SetSetupDoneAction() {
  if (auto* snap = scrollSnap()) {
    // The jump to the first page comes before the handler is installed, so this handler does not
    // report it as a page change.
    snap->GoToPage(0);
    snap->ResetPageState();
    // The handler captures a reference instead of this, so a page change arriving after the
    // component is gone does nothing.
    engine::Ref<SafeZonePageScrollRect> self(this);
    snap->SetPageChangeHandler([self](int page) {
      if (auto* me = self.Get()) me->PageChange(page);
    });
    pageHandlerRegistered_ = true;
  }
}

void SafeZonePageScrollRect::PageChange(int32_t page) {
  // Repeated reports of one page are dropped. As currentPage_ starts at 0, a first report of page
  // 0 does not reach the callback.
  if (page == currentPage_) return;
  currentPage_ = page;
  engine::Debug::Log("currentPage" + std::to_string(page));
  if (pageRefreshCallback) pageRefreshCallback(page);
}

void SafeZonePageScrollRect::ResetPageOption() {
  UnregisterPageChange();
  pageRefreshCallback = nullptr;
  pageTotal = 1;
  // Labels through ResetCallback, not SetupCallback: index 0 is the last row here, so
  // SetupCallback would raise the setup-done event and register the page handler again.
  AddOrSubtractSetup(1, [this](engine::GameObject* row, int32_t index) { ResetCallback(row, index); }, false);
}

void SafeZonePageScrollRect::RefreshScrollItem() {
  if (auto* snap = scrollSnap()) {
    snap->RefreshItemSizes();
    snap->RefreshItemPositions();
  }
}

void AutoDeclineScrollRect::Awake() {
  scrollRect = engine::Ref<engine::ScrollRect>(gameObject()->GetComponent<engine::ScrollRect>());
  isInitalized = false;
}

void AutoDeclineScrollRect::ToBottom() {
  // The layout is rebuilt before scrolling so that position 0, the bottom, is applied to the
  // content's new height.
  engine::LayoutRebuilder::ForceRebuildLayoutImmediate(layoutGroup.Get());
  if (auto* view = scrollRect.Get()) view->SetVerticalNormalizedPosition(0);
}

void AutoDeclineScrollRect::DeclineRequest(const std::function<void()>& callback) {
  try {
    auto* view = scrollRect.Get();
    // Read before the callback adds content, which can shift the normalized position. A missing
    // view counts as being at the bottom.
    const float v = view ? view->verticalNormalizedPosition() : 0;
    if (!isInitalized) {
      if (view) view->SetVerticalNormalizedPosition(0);
      isInitalized = true;
    }
    if (callback) callback();
    // The small tolerance accepts a nearly exact bottom: 0.005 follows the new line, 0.3 leaves
    // the reader in place.
    if (v <= 0.01f) ToBottom();
  } catch (const std::exception& e) {
    engine::Debug::LogError(e.what());
  }
}

void AutoDeclineScrollRect::ForceDeclineRequest(const std::function<void()>& callback) {
  try {
    if (callback) callback();
    ToBottom();
  } catch (const std::exception& e) {
    engine::Debug::LogError(e.what());
  }
}

}  // namespace Korvane::UI

KORVANE_DEFINE_TYPE(ScrollRectBase)
KORVANE_DEFINE_TYPE(GrowthScrollRectBase)
KORVANE_DEFINE_TYPE(Korvane::UI::SafeZonePageScrollRect)
KORVANE_DEFINE_TYPE(Korvane::UI::AutoDeclineScrollRect)
