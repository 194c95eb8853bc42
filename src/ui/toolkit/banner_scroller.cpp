/*
 * Shows a ring of entries through five objects that are recycled instead of making one object for
 * each entry. Entries are added first, then InitButtonObj builds the objects; arrows and drags
 * both go through OnClickLeft and OnClickRight, which move selected_ and let ShiftItem carry one
 * end object to the other end. IEDrag turns the content's offset into such steps. itemsRectList
 * must stay in left-to-right order, because ShiftItem takes its ends as the ends on screen.
 */
#include "ui/toolkit/banner_scroller.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/core/debug.h"
#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/math/mathf.h"

namespace {
constexpr float kGlideTime = 0.2f;
// The offset of 2 in InitButtonObj and the value of midItemNo_ both rely on this being five.
constexpr int32_t kBannerObjects = 5;
}  // namespace

void ScrollBannerController::SetItemData(std::string bannerSpr, std::function<void()> bannerAction) {
  items.push_back(Item{std::move(bannerSpr), engine::Color::white, std::move(bannerAction)});
}

// Walks one entry at a time and wraps at both ends, so num may be larger than the ring. With 3
// entries and selected_ 0, a num of -2 goes 0, 2, 1 and returns 1. An empty ring gives 0, which is
// no valid index, so code that reads items checks for emptiness first.
int32_t ScrollBannerController::IndexShift(int32_t num) const {
  const auto last = static_cast<int32_t>(items.size()) - 1;
  if (last < 0) return 0;
  int32_t index = selected_;
  for (int32_t i = 0; i < std::abs(num); ++i) {
    if (num > 0) index = index >= last ? 0 : index + 1;
    else index = index <= 0 ? last : index - 1;
  }
  return index;
}

// Adds to itemsRectList without clearing it, so a rebuild starts with RemoveAllItemData and new
// SetItemData calls.
void ScrollBannerController::InitButtonObj() {
  const engine::RectTransform* sample = template_item.Get();
  buttonWidth_ = sample ? sample->rect().width : 0;
  bannerButtontotal_ = static_cast<int32_t>(items.size());
  selected_ = 0;
  midItemNo_ = static_cast<int32_t>(std::floor(2.5f));
  if (!sample || items.empty()) return;  // nothing to show
  engine::Transform* parent = content.Get() ? content.Get()->transform() : nullptr;
  for (int32_t btnIndex = 0; btnIndex < kBannerObjects; ++btnIndex) {
    engine::GameObject* object = engine::Object::Instantiate(sample->gameObject());
    object->SetActive(true);
    object->transform()->SetParent(parent, false);
    auto* rect = object->GetComponent<engine::RectTransform>();
    // With a width of 300 the objects stand at -600, -300, 0, 300 and 600.
    rect->anchoredPosition = {buttonWidth_ * static_cast<float>(btnIndex - 2), 0};
    InitItem(items[static_cast<size_t>(SerachInitalIndex(btnIndex))], rect);
    itemsRectList.emplace_back(rect);
  }
  if (auto* button = leftButton.Get()) {
    // Removing before adding keeps a rebuild from registering the handler twice, which would make
    // one click move two steps.
    button->onClick.Remove(this, &ScrollBannerController::OnClickLeft);
    button->onClick.Add(this, &ScrollBannerController::OnClickLeft);
  }
  if (auto* button = rightButton.Get()) {
    button->onClick.Remove(this, &ScrollBannerController::OnClickRight);
    button->onClick.Add(this, &ScrollBannerController::OnClickRight);
  }
}

void ScrollBannerController::InitItem(const Item& entry, engine::RectTransform* object) {
  if (!object) return;
  if (auto* image = object->gameObject()->GetComponent<engine::Image>()) {
    image->sprite = entry.spr;
    image->color = entry.color;
  }
  if (auto* button = object->gameObject()->GetComponent<engine::Button>()) {
    // The objects are reused, so without clearing, a banner would still run the action of the
    // entry it showed before.
    button->onClick.Clear();
    if (entry.btnAction) button->onClick.Subscribe(entry.btnAction);
  }
}

void ScrollBannerController::RemoveInitItem() {
  for (const auto& ref : itemsRectList)
    if (auto* rect = ref.Get()) engine::Object::Destroy(rect->gameObject());
  itemsRectList.clear();
  items.clear();
}

void ScrollBannerController::RemoveAllItemData() { RemoveInitItem(); }

// Expects selected_ to be updated already, since the refill is counted from it. With 6 entries and
// selected_ just moved from 0 to 1, the leftmost object goes to the right end and gets entry 3.
void ScrollBannerController::ShiftItem(int32_t direction) {
  if (itemsRectList.empty() || items.empty()) return;
  if (direction < 1) {
    engine::Debug::Log("left");
    engine::Ref<engine::RectTransform> first = itemsRectList.front();
    const float x = itemsRectList.back().Get()->anchoredPosition.x + buttonWidth_;
    first.Get()->anchoredPosition = {x, 0};
    std::rotate(itemsRectList.begin(), itemsRectList.begin() + 1, itemsRectList.end());
    InitItem(items[static_cast<size_t>(IndexShift(midItemNo_))], first.Get());
  } else {
    engine::Debug::Log("right");
    engine::Ref<engine::RectTransform> last = itemsRectList.back();
    const float x = itemsRectList.front().Get()->anchoredPosition.x - buttonWidth_;
    last.Get()->anchoredPosition = {x, 0};
    std::rotate(itemsRectList.rbegin(), itemsRectList.rbegin() + 1, itemsRectList.rend());
    InitItem(items[static_cast<size_t>(IndexShift(-midItemNo_))], last.Get());
  }
}

void ScrollBannerController::OnClickRight() {
  selected_ = IndexShift(1);
  engine::Debug::Log("Right selected" + std::to_string(selected_));
  ShiftItem(-1);
}

void ScrollBannerController::OnClickLeft() {
  selected_ = IndexShift(-1);
  engine::Debug::Log("left selected" + std::to_string(selected_));
  ShiftItem(1);
}

void ScrollBannerController::OnBeginDrag() { StartDrag(); }
// Also tries to start, so a drag that began during a glide is taken up once draggable_ is true
// again.
void ScrollBannerController::OnDrag() { StartDrag(); }
void ScrollBannerController::OnEndDrag() { drag_ = false; }

void ScrollBannerController::StartDrag() {
  if (!draggable_) return;
  drag_ = true;
  StartCoroutine(IEDrag());
}

// Runs from the start of a drag to the end of its glide, with draggable_ false so that no second
// routine starts. pass is the net number of steps, positive to the left. With a width of 300, a
// drag to the left steps below -150 and again below -450; one to the right steps above 150 and
// above 450.
engine::Routine ScrollBannerController::IEDrag() {
  int32_t pass = 0;
  const float half = buttonWidth_ * 0.5f;
  float elapsed = 0;
  draggable_ = false;
  engine::Debug::Log(std::to_string(half) + "halfOfWidth");
  while (drag_) {
    if (auto* rect = content.Get()) {
      const float x = rect->anchoredPosition.x;
      engine::Debug::Log(std::to_string(x) + "|" + std::to_string(half + buttonWidth_ * static_cast<float>(std::abs(pass))));
      if (x < -(half + buttonWidth_ * static_cast<float>(pass))) {
        OnClickRight();
        ++pass;
      } else if (x > half + buttonWidth_ * static_cast<float>(std::abs(pass))) {
        OnClickLeft();
        --pass;
      }
    }
    co_await engine::NextFrame{};
  }
  if (auto* view = scrollRect.Get()) view->SetEnabled(false);
  const float start = content.Get() ? content.Get()->anchoredPosition.x : 0;
  engine::Debug::Log(std::to_string(pass) + "Pass");
  const float end = -buttonWidth_ * static_cast<float>(pass);
  while (elapsed < kGlideTime) {
    // Capping at kGlideTime makes the last share exactly 1, and that last pass does not wait, so
    // the re-basing follows in the same frame.
    elapsed = std::min(elapsed + engine::Time::deltaTime(), kGlideTime);
    if (auto* rect = content.Get()) rect->anchoredPosition = {engine::Mathf::Lerp(start, end, elapsed / kGlideTime), 0};
    if (elapsed < kGlideTime) co_await engine::NextFrame{};
  }
  // Content and objects must move by opposite amounts together. With pass 1 and width 300 the
  // content goes from -300 to 0 and an object at 300 goes to 0, so it stays at the same place on
  // screen.
  if (auto* rect = content.Get()) rect->anchoredPosition = {0, 0};
  for (const auto& ref : itemsRectList)
    if (auto* rect = ref.Get()) rect->anchoredPosition.x -= buttonWidth_ * static_cast<float>(pass);
  draggable_ = true;
  if (auto* view = scrollRect.Get()) view->SetEnabled(true);
}

KORVANE_DEFINE_TYPE(ScrollBannerController)
