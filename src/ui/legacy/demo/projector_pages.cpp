/*
 * Shows one page object at a time and keeps the buttons and label in step with it. Awake indexes
 * the list by position, and both enabling and paging end in Refresh, which does all the display
 * work. The change event fires for paging only, not for the reset to the first page on enabling.
 */
#include "ui/legacy/demo/projector_pages.h"

#include <algorithm>
#include <string>

#include "engine/core/debug.h"

KORVANE_DEFINE_TYPE(Korvane::Demo::ProjectorSliceManager)

namespace Korvane::Demo {

void ProjectorSliceManager::Awake() {
  projectorItemIndexDict.clear();
  for (std::size_t i = 0; i < projectorItemList.size(); ++i)
    projectorItemIndexDict[static_cast<int>(i)] = projectorItemList[i];
  if (previousBtn) previousBtn->onClick.Add(this, &ProjectorSliceManager::ShowPrevious);
  if (nextBtn) nextBtn->onClick.Add(this, &ProjectorSliceManager::ShowNext);
}

void ProjectorSliceManager::OnDestroy() {
  if (previousBtn) previousBtn->onClick.Remove(this, &ProjectorSliceManager::ShowPrevious);
  if (nextBtn) nextBtn->onClick.Remove(this, &ProjectorSliceManager::ShowNext);
}

void ProjectorSliceManager::OnEnable() {
  currentPageIndex = 0;
  Refresh();
}

int ProjectorSliceManager::pageCount() const { return std::max<int>(1, static_cast<int>(projectorItemList.size())); }

int ProjectorSliceManager::maxPageIndex() const { return pageCount() - 1; }

void ProjectorSliceManager::SetIndex(int delta) {
  // A step past either end stays on the end page, yet listeners are still told the index.
  currentPageIndex = std::clamp(currentPageIndex + delta, 0, maxPageIndex());
  Refresh();
  onChanageProjectorPage.Invoke(currentPageIndex);
}

void ProjectorSliceManager::Refresh() {
  if (projectorItemList.empty() && !emptyLogged_) {
    engine::Debug::LogWarning("ProjectorSliceManager: no pages, shown as one empty page");
    emptyLogged_ = true;
  }
  if (previousBtn) previousBtn->interactable = currentPageIndex != 0;
  // With an empty list the page count is 1, so 0 + 1 equals it and both buttons are disabled.
  if (nextBtn) nextBtn->interactable = currentPageIndex + 1 != pageCount();
  // The old page is hidden before the new one is shown; when both are the same object, it ends up
  // active.
  if (currentProjectorItem) currentProjectorItem->SetActive(false);
  const auto page = projectorItemIndexDict.find(currentPageIndex);
  currentProjectorItem = page == projectorItemIndexDict.end() ? engine::Ref<engine::GameObject>() : page->second;
  if (currentProjectorItem) currentProjectorItem->SetActive(true);
  if (pageText) pageText->text = std::to_string(currentPageIndex + 1);
}

}  // namespace Korvane::Demo
