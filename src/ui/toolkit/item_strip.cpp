/*
 * Builds a horizontal strip of rows and marks one of them with a frame. Setup on the strip creates
 * the missing rows, fills or hides the rest, leaves a scroll target in targetPos and then
 * registers the rows for focus. LateUpdate applies that target once and sets the arrow buttons
 * from the scroll position. The focus manager gives the rows displayers, whose button clicks come
 * back to the manager and move the frame. Row scaling runs separately, from the middle point
 * handed to a row when it is created.
 */
#include "ui/toolkit/item_strip.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "content/bundles/resources_helper.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/math/mathf.h"
#include "ui/toolkit/game_ui_setting_center.h"
#include "ui/toolkit/ui_helpers.h"

void ScrollItemScale::Setup(engine::Vector3 midPointPos) {
  m_midPoint_ = midPointPos;
  initialized_ = true;
}

void ScrollItemScale::LateUpdate() {
  if (!initialized_) return;
  const float away = std::fabs(transform()->position().x - m_midPoint_.x);
  // A distance of zero or less cannot be divided by, so the scale becomes a step: m_maxScale
  // exactly at the middle, m_minScale anywhere else.
  const float t = m_distance > 0 ? engine::Mathf::Clamp01(away / m_distance) : (away > 0 ? 1.0f : 0.0f);
  // With scales 1 and 0.8 and m_distance 200, a row 50 away has t = 0.25 and scale 0.95.
  const float s = m_maxScale + (m_minScale - m_maxScale) * t;
  transform()->SetLocalScale(engine::Vector3{s, s, 1});
}

namespace Korvane::UI {

// ---- focus frame --------------------------------------------------------------------------------

void ScrollRectFocusDisplayer::Setup(ScrollRectFocusManager* manager) {
  // Set before the early return, so a displayer kept from an earlier call still follows the
  // manager passed now.
  manager_ = engine::Ref<ScrollRectFocusManager>(manager);
  if (itemBtn_.Get()) return;  // bound once for the life of this displayer
  auto* button = gameObject()->GetComponentInChildren<engine::Button>(true);
  // A row without a button can still be framed from code; itemBtn_ stays empty, so the next Setup
  // searches again.
  if (!button) return;
  itemBtn_ = engine::Ref<engine::Button>(button);
  button->onClick.Add(this, &ScrollRectFocusDisplayer::OnClick);
}

// The frame moves first, so onButtonClick already finds this row as the manager's current one.
void ScrollRectFocusDisplayer::OnClick() {
  if (auto* manager = manager_.Get()) manager->RefreshFocusItem(this);
  if (onButtonClick) onButtonClick();
}

void ScrollRectFocusDisplayer::OnDisable() {
  // The button belongs to the row and can outlive this displayer, so the handler has to come off
  // here.
  if (auto* button = itemBtn_.Get()) button->onClick.Remove(this, &ScrollRectFocusDisplayer::OnClick);
  itemBtn_ = nullptr;
  leaving_ = true;
  engine::Object::Destroy(this);
}

engine::Image* ScrollRectFocusManager::focusImage() const {
  auto* center = GameUISettingCenter::instance();
  return center ? center->focusImage() : nullptr;
}

engine::RectTransform* ScrollRectFocusManager::focusImageRect() const {
  engine::Image* image = focusImage();
  return image ? image->gameObject()->GetComponent<engine::RectTransform>() : nullptr;
}

void ScrollRectFocusManager::RegisterItemFocus(const std::vector<engine::Ref<engine::GameObject>>& rows,
                                               int32_t targetIndex) {
  displayerList.clear();
  // Hidden up front: when targetIndex lies past the last displayer, or there are no rows, no frame
  // is left on a stale row.
  if (engine::Image* image = focusImage()) image->gameObject()->SetActive(false);
  for (const auto& ref : rows) {
    engine::GameObject* row = ref.Get();
    if (!row) continue;
    auto* displayer = row->GetComponent<ScrollRectFocusDisplayer>();
    // Destroy waits for the end of the frame, so a row hidden and registered again within it still
    // carries its old displayer. Reusing that one would lose the click binding moments later, so
    // it is removed at once and replaced.
    if (displayer && displayer->leaving()) {
      engine::Object::DestroyImmediate(displayer);
      displayer = nullptr;
    }
    if (!displayer) displayer = row->AddComponent<ScrollRectFocusDisplayer>();
    displayer->Setup(this);
    displayerList.emplace_back(displayer);
  }
  // Raised to 0 before the cast, since a negative value would turn into a huge size_t and select
  // nothing.
  const auto index = static_cast<size_t>(std::max(targetIndex, 0));
  if (index < displayerList.size()) RefreshFocusItem(displayerList[index].Get());
}

void ScrollRectFocusManager::RefreshFocusItem(ScrollRectFocusDisplayer* displayer) {
  if (!displayer) return;
  current_ = engine::Ref<ScrollRectFocusDisplayer>(displayer);
  // There is a single frame image, so giving it a new parent is also what takes it off the former
  // row.
  if (engine::Image* image = focusImage()) image->transform()->SetParent(displayer->transform(), true);
  SetFocusPosition();
}

void ScrollRectFocusManager::RefreshFocusItem(engine::GameObject* row) {
  if (!row) return;
  // Hidden first, so that a row without a displayer ends with no frame shown; otherwise
  // SetFocusPosition shows it again.
  if (engine::Image* image = focusImage()) image->gameObject()->SetActive(false);
  RefreshFocusItem(row->GetComponent<ScrollRectFocusDisplayer>());
}

void ScrollRectFocusManager::SetFocusPosition() {
  engine::Image* image = focusImage();
  if (!image) return;
  StretchOverParent(image->gameObject());
  image->gameObject()->SetActive(true);
}

// ---- strip --------------------------------------------------------------------------------------

engine::GridLayoutGroup* ScrollRectItemController::contentGridGroup() {
  if (!grid_.Get() && contentRect.Get())
    grid_ = engine::Ref<engine::GridLayoutGroup>(contentRect.Get()->gameObject()->GetComponent<engine::GridLayoutGroup>());
  return grid_.Get();
}

engine::ScrollRect* ScrollRectItemController::scrollRect() {
  if (!scrollRect_.Get()) scrollRect_ = engine::Ref<engine::ScrollRect>(gameObject()->GetComponent<engine::ScrollRect>());
  return scrollRect_.Get();
}

void ScrollRectItemController::Awake() {
  if (auto* view = scrollRect()) view->vertical = false;
}

void ScrollRectItemController::Start() {
  // What a click of the strip's arrows should do is not settled: they only show whether
  // there is more on their side.
  if (auto* button = prevBtn.Get()) button->onClick.Subscribe([] {});
  if (auto* button = nextBtn.Get()) button->onClick.Subscribe([] {});
}

// Rows are added but not removed here. With 5 rows present, maxItem 8 creates rows 5 to 7, while
// maxItem 3 keeps all five and hides rows 3 and 4.
void ScrollRectItemController::Setup(int32_t maxItem, RowCallback initalDataCallback, int32_t equippedIndex,
                                     bool hasAnim) {
  const auto spawned = static_cast<int32_t>(initiatedSampleList.size());
  currentScrollActiveItem_ = maxItem;
  engine::RectTransform* content = contentRect.Get();
  if (content) content->anchoredPosition.x = 0;
  engine::Transform* parent = content ? content->transform() : nullptr;
  const engine::GameObject* sample = itemSample.Get();
  const engine::Vector3 middle = midPoint.Get() ? midPoint.Get()->transform()->position() : engine::Vector3{0, 0, 0};
  // Without a template no row is created, but the existing ones are still refilled below.
  for (int32_t i = spawned; sample && i < maxItem; ++i) {
    engine::GameObject* row = nullptr;
    if (auto* pool = spawnPool.Get()) row = pool->Spawn(sample, engine::Vector3{0, 0, 0}, engine::Quaternion::identity, nullptr);
    else row = engine::Object::Instantiate(sample);
    if (!row) break;  // the pool has logged why
    row->SetName(std::to_string(i));
    row->transform()->SetParent(parent, false);
    row->transform()->SetLocalPosition(engine::Vector3{1, 1, 1});
    row->SetActive(true);
    // Only newly created rows receive the middle point; kept rows go on using the one from their
    // creation.
    if (auto* scale = row->GetComponent<ScrollItemScale>()) scale->Setup(middle);
    initiatedSampleList.emplace_back(row);
  }
  for (size_t i = 0; i < initiatedSampleList.size(); ++i) {
    engine::GameObject* row = initiatedSampleList[i].Get();
    if (!row) continue;
    const auto index = static_cast<int32_t>(i);
    if (index < maxItem) {
      row->SetActive(true);
      initalDataCallback_ = initalDataCallback;
      // Runs for kept rows as well as new ones, after activation, so every Setup call refreshes
      // the data of all visible rows.
      if (initalDataCallback_) initalDataCallback_(row, index);
    } else {
      row->SetActive(false);
    }
  }
  scrollAnim = hasAnim;
  FocusOnTargetIndex(equippedIndex);
  if (auto* focus = gameObject()->GetComponent<ScrollRectFocusManager>()) focus->RegisterItemFocus(initiatedSampleList, equippedIndex);
}

// Falls back from the scroll view's viewport to this object's own rectangle, then to 0.
float ScrollRectItemController::ViewportWidth() {
  engine::ScrollRect* view = scrollRect();
  if (view && view->viewport.Get()) return view->viewport.Get()->rect().width;
  const auto* own = gameObject()->GetComponent<engine::RectTransform>();
  return own ? own->rect().width : 0;
}

float ScrollRectItemController::ContentWidth() const {
  return contentRect.Get() ? contentRect.Get()->rect().width : 0;
}

// Only stores the position; LateUpdate moves the content. With cells of 100, spacing 10, 5 rows
// and a viewport of 320, the total is 540 and the lower limit -220: target 1 gives -110, target 4
// gives -440 and is clamped to -220. A strip narrower than the viewport has a limit of 0 and stays
// at the left.
void ScrollRectItemController::FocusOnTargetIndex(int32_t target) {
  engine::GridLayoutGroup* grid = contentGridGroup();
  const float cell = grid ? grid->cellSize.x : 0;
  const float spacing = grid ? grid->spacing.x : 0;
  const auto rows = static_cast<float>(initiatedSampleList.size());
  const float total = cell * rows + spacing * std::max(rows - 1, 0.0f);
  const float lower = std::min(0.0f, ViewportWidth() - total);
  targetPos = engine::Mathf::Clamp(-(cell + spacing) * static_cast<float>(target), lower, 0.0f);
}

void ScrollRectItemController::LateUpdate() {
  if (targetPos) {
    engine::ScrollRect* view = scrollRect();
    if (view) view->SetEnabled(false);
    if (auto* content = contentRect.Get()) content->anchoredPosition.x = *targetPos;
    if (view) view->SetEnabled(true);
    // Cleared so the target is applied once; left set, it would pull the strip back each frame
    // against the player's scrolling.
    targetPos.reset();
  }
  engine::Button* previous = prevBtn.Get();
  engine::Button* following = nextBtn.Get();
  // Both buttons are needed: with one missing, the other keeps its state.
  if (!previous || !following) return;
  if (ViewportWidth() >= ContentWidth()) {
    previous->interactable = following->interactable = false;
    return;
  }
  // Position 0 is the left end and 1 the right: 0 leaves only the next button on, 0.4 both, 1 only
  // the previous one. Values below 0 or above 1 count as the nearer end.
  const float p = scrollRect() ? scrollRect()->horizontalNormalizedPosition() : 0;
  if (p >= 1) {
    previous->interactable = true;
    following->interactable = false;
  } else {
    previous->interactable = p > std::numeric_limits<float>::denorm_min();
    following->interactable = true;
  }
}

int32_t ScrollRectItemController::GetLeftmostIndex() {
  const auto n = static_cast<int32_t>(initiatedSampleList.size());
  if (n == 0) return 0;
  engine::GridLayoutGroup* grid = contentGridGroup();
  const float spacing = grid ? grid->spacing.x : 0;
  const auto* sampleRect = itemSample.Get() ? itemSample.Get()->GetComponent<engine::RectTransform>() : nullptr;
  const float w = sampleRect ? sampleRect->rect().width : 0;
  // Number of whole row pitches in the content: width 540 with a pitch of 110 gives 4. A pitch of
  // zero or less gives 0 instead of a division by zero.
  const int32_t k = w + spacing > 0 ? static_cast<int32_t>(std::floor(ContentWidth() / (w + spacing))) : 0;
  const auto* first = initiatedSampleList.front().Get() ? initiatedSampleList.front().Get()->GetComponent<engine::RectTransform>() : nullptr;
  float e = first ? first->rect().x : 0;
  const float contentLeft = contentRect.Get() ? contentRect.Get()->rect().x : 0;
  const int32_t last = std::max(n - k - 1, 0);
  for (int32_t i = 0; i < n; ++i, e += w + spacing)
    if (contentLeft <= e) return std::clamp(i, 0, last);
  return n - k - 1;
}

void ScrollRectItemController::OnDisable() {
  for (const auto& ref : initiatedSampleList) {
    engine::GameObject* row = ref.Get();
    if (!row) continue;
    if (auto* pool = spawnPool.Get()) pool->Despawn(row);
    else engine::Object::Destroy(row);
  }
  // Setup counts existing rows by this list, so emptying it makes the next call build again from
  // row 0.
  initiatedSampleList.clear();
  AssetBundles::ResourcesHelper::UnloadUnusedAssetsAsync(false, false);
}

}  // namespace Korvane::UI

KORVANE_DEFINE_TYPE(ScrollItemScale)
KORVANE_DEFINE_TYPE(Korvane::UI::ScrollRectFocusDisplayer)
KORVANE_DEFINE_TYPE(Korvane::UI::ScrollRectFocusManager)
KORVANE_DEFINE_TYPE(Korvane::UI::ScrollRectItemController)
