/*
 * Slides panels between a closed and an open position through a queue of events. A click or a call
 * on the controller flips its mode and asks the manager for a slide, which goes into the group
 * being collected or straight into the queue. LateUpdate moves the oldest event out of the queue
 * and steps it until it reports true, so one event plays at a time. The slide shows the panel
 * before moving it and hides it only after closing. The mode changes when the slide is requested,
 * ahead of what is on screen.
 */
#include "ui/toolkit/panel_motions.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/routines/routine_waits.h"

namespace Utilities {

using Korvane::UI::PanelMode;

namespace {
// Returns a reference, so the same call reads a coordinate and writes it back.
float& OnAxis(engine::Vector2& v, UIMotionDirection direction) {
  return direction == UIMotionDirection::horizontal ? v.x : v.y;
}
}  // namespace

engine::RectTransform* CommonUIPanel::rectTransform() const { return gameObject()->GetComponent<engine::RectTransform>(); }

// Measured on every call, so a panel resized in mid-slide gets a new target. Without a rectangle
// the size is 0 and the open position equals the closed one.
float CommonUIPanel::menuSize() const {
  const auto* rect = rectTransform();
  if (!rect) return 0;
  return directionMode == UIMotionDirection::horizontal ? rect->rect().width : rect->rect().height;
}

// With the closed position at 400 and a size of 300, Positive opens at 100 and Negative at 700.
float CommonUIPanel::openMainMenuPos() const {
  return motionValue == UIMotionValue::Positive ? closeMainMenuPos_ - menuSize() : closeMainMenuPos_ + menuSize();
}

void CommonUIPanel::OpenPanel() { gameObject()->SetActive(true); }

void CommonUIPanel::ClosePanel() {
  if (isHiddenWhenClosePanel) gameObject()->SetActive(false);
}

// Read once, so the panel must stand at its closed place on the directionMode axis when it wakes.
void CommonUIPanel::Awake() {
  if (auto* rect = rectTransform()) closeMainMenuPos_ = OnAxis(rect->anchoredPosition, directionMode);
}

CommonUIMotionManager::SafeZoneUIPanelMotion::SafeZoneUIPanelMotion(CommonUIPanel* p, PanelMode m, UIMotionDirection d)
    : panel(p), mode(m), uiMotionDirection(d), panelRectTransform(p ? p->rectTransform() : nullptr) {}

// The target comes from the panel's own directionMode while the movement runs along
// uiMotionDirection, so the two must name the same axis.
bool CommonUIMotionManager::SafeZoneUIPanelMotion::Update(float deltaTime) {
  CommonUIPanel* p = panel.Get();
  engine::RectTransform* rect = panelRectTransform.Get();
  if (!p) return true;  // the panel went while its slide waited
  const bool open = mode == PanelMode::OpenMode;
  // With nothing to animate, the slide is only the show or hide and ends in one step, leaving the
  // position as it is.
  if (!p->hasAnim || !rect) {
    if (open) p->OpenPanel();
    else p->ClosePanel();
    return true;
  }
  // The start is read on the first step, not at construction, because slides queued earlier may
  // still move the panel in the meantime.
  if (!updatedOnce) {
    updatedOnce = true;
    if (open) p->OpenPanel();
    startPos = OnAxis(rect->anchoredPosition, uiMotionDirection);
  }
  timePassed += deltaTime;
  const float target = open ? p->openMainMenuPos() : p->closeMainMenuPos();
  const float duration = open ? p->openSmoothTime : p->closeSmoothTime;
  // A duration of zero or less jumps to the end and avoids the division.
  const float t = duration > 0 ? std::clamp(timePassed / duration, 0.0f, 1.0f) : 1.0f;
  // A quarter of the way through the time, s is 0.0625 * 2.5 = 0.156, so a slide from 400 to 100
  // stands at about 353.
  const float s = t * t * (3 - 2 * t);
  float value = startPos + (target - startPos) * s;
  bool finished = false;
  if (std::fabs(value - target) < 1) {
    value = target;
    finished = true;
  }
  OnAxis(rect->anchoredPosition, uiMotionDirection) = value;
  // Hiding waits for the last step so that the closing slide stays visible.
  if (finished && !open) p->ClosePanel();
  return finished;
}

bool CommonUIMotionManager::SimultaneousPanelEvents::Update(float deltaTime) {
  return UpdateMotionsTogether(motions, deltaTime);
}

void CommonUIMotionManager::SimultaneousPanelEvents::RemoveMotionForPanel(const CommonUIPanel* panel) {
  std::erase_if(motions, [panel](const SafeZoneUIPanelMotion& m) { return m.panel.Get() == panel; });
}

// The flag lets an explicit call be followed by the destructor's without queuing twice. A helper
// made without a manager, as for a nested scope, does nothing here.
void CommonUIMotionManager::SimulatneousEventsWrapperHelper::Dispose() {
  if (disposed) return;
  disposed = true;
  if (auto* m = manager.Get()) m->SetCurrentSimultaneousEvents(nullptr);
}

std::unique_ptr<CommonUIMotionManager::SimulatneousEventsWrapperHelper> CommonUIMotionManager::CreateSimulatenousEvents() {
  // The outer group goes on collecting, so slides queued in the inner scope join it.
  if (currentSimultaneousEvents_) return std::make_unique<SimulatneousEventsWrapperHelper>(nullptr);
  currentSimultaneousEvents_ = std::make_unique<SimultaneousPanelEvents>();
  return std::make_unique<SimulatneousEventsWrapperHelper>(this);
}

void CommonUIMotionManager::SetCurrentSimultaneousEvents(std::unique_ptr<SimultaneousPanelEvents> group) {
  if (currentSimultaneousEvents_) queuedPanelEvents_.push_back(std::move(currentSimultaneousEvents_));
  currentSimultaneousEvents_ = std::move(group);
}

void CommonUIMotionManager::OpenPanel(CommonUIPanel* panel, UIMotionDirection direction) {
  CreatePanelMotion(panel, PanelMode::OpenMode, direction);
}

void CommonUIMotionManager::ClosePanel(CommonUIPanel* panel, UIMotionDirection direction) {
  CreatePanelMotion(panel, PanelMode::CloseMode, direction);
}

// Events emptied by the removal keep their place in the queue; each reports finished on its first
// step and so uses up one LateUpdate.
void CommonUIMotionManager::CreatePanelMotion(CommonUIPanel* panel, PanelMode mode, UIMotionDirection direction) {
  if (!panel) return;
  SafeZoneUIPanelMotion motion(panel, mode, direction);
  for (auto& waiting : queuedPanelEvents_) waiting->RemoveMotionForPanel(panel);
  if (currentSimultaneousEvents_) currentSimultaneousEvents_->motions.push_back(std::move(motion));
  else queuedPanelEvents_.push_back(std::make_unique<SinglePanelEvent>(std::move(motion)));
}

void CommonUIMotionManager::LateUpdate() {
  if (!currentPanelEvent_) {
    if (queuedPanelEvents_.empty()) return;
    // Taken out of the queue before it plays, so CreatePanelMotion can't remove a slide that is
    // already moving.
    currentPanelEvent_ = std::move(queuedPanelEvents_.front());
    queuedPanelEvents_.erase(queuedPanelEvents_.begin());
  }
  if (currentPanelEvent_->Update(engine::Time::deltaTime())) currentPanelEvent_.reset();
}

}  // namespace Utilities

using Korvane::UI::PanelMode;

void CommonUIMotionController::Start() {
  panelMode_ = PanelMode::CloseMode;
  if (auto* b = contentBtn.Get()) b->onClick.Add(this, &CommonUIMotionController::OpenClicked);
  if (auto* b = contentCloseBtn.Get()) b->onClick.Add(this, &CommonUIMotionController::CloseClicked);
}

void CommonUIMotionController::OnDestroy() {
  if (auto* b = contentBtn.Get()) b->onClick.Remove(this, &CommonUIMotionController::OpenClicked);
  if (auto* b = contentCloseBtn.Get()) b->onClick.Remove(this, &CommonUIMotionController::CloseClicked);
}

// The open button is hidden only if there is a close button to replace it. A lone button stays
// visible and works as a toggle, since OnClickMotion flips the mode.
void CommonUIMotionController::OpenClicked() {
  if (auto* close = contentCloseBtn.Get()) {
    close->gameObject()->SetActive(true);
    if (auto* open = contentBtn.Get()) open->gameObject()->SetActive(false);
  }
  OnClickMotion();
}

void CommonUIMotionController::CloseClicked() {
  if (auto* open = contentBtn.Get()) {
    open->gameObject()->SetActive(true);
    if (auto* close = contentCloseBtn.Get()) close->gameObject()->SetActive(false);
  }
  OnClickMotion();
}

// Without a manager nothing slides, yet the mode still flips and the listeners still hear it.
void CommonUIMotionController::OnClickMotion() {
  const bool wasClosed = panelMode_ == PanelMode::CloseMode;
  panelMode_ = wasClosed ? PanelMode::OpenMode : PanelMode::CloseMode;
  if (auto* manager = Utilities::CommonUIMotionManager::instance()) {
    if (wasClosed) manager->OpenPanel(this, directionMode);
    else manager->ClosePanel(this, directionMode);
  }
  OnChangePanelMotion.Invoke(panelMode_);
}

// The check makes repeated calls harmless: OnClickMotion is a toggle and would close a panel
// already open.
void CommonUIMotionController::OpenMotionPanel() {
  if (panelMode_ == PanelMode::CloseMode) OnClickMotion();
}

void CommonUIMotionController::CloseMotionPanel() {
  if (panelMode_ == PanelMode::OpenMode) OnClickMotion();
}

void CommonUIMotionController::OnDisable() {
  if (panelMode_ == PanelMode::OpenMode) OnClickMotion();
}

// A new call cancels the wait still running, whose callback is then not called.
void CommonUIMotionController::WaitFunctionEndPanel(PanelMode mode, std::function<void()> callback) {
  StopCoroutine(waitFunctionEndCor);
  waitFunctionEndCor = StartCoroutine(WaitFunctionEnd(mode, std::move(callback)));
}

// The callback is taken by value, so it lives in the coroutine across the wait.
engine::Routine CommonUIMotionController::WaitFunctionEnd(PanelMode mode, std::function<void()> callback) {
  // If the mode already matches, the callback runs at once, even while the slide is still playing.
  // Otherwise the wait counts from the request and does not include time spent queued behind other
  // events.
  if (panelMode_ != mode) {
    OnClickMotion();
    co_await engine::WaitForSeconds{mode == PanelMode::OpenMode ? openSmoothTime : closeSmoothTime};
  }
  if (callback) callback();
}

void CommonUIMotionController::CloseThenOpenPanel() {
  StopCoroutine(closeThenOpenCor);
  closeThenOpenCor = StartCoroutine(CloseThenOpen());
}

// A closed panel opens at once; an open one first gets closeSmoothTime to close.
engine::Routine CommonUIMotionController::CloseThenOpen() {
  if (panelMode_ == PanelMode::OpenMode) {
    OnClickMotion();
    co_await engine::WaitForSeconds{closeSmoothTime};
  }
  OnClickMotion();
}

KORVANE_DEFINE_TYPE(Utilities::CommonUIPanel)
KORVANE_DEFINE_TYPE(Utilities::CommonUIMotionManager)
KORVANE_DEFINE_TYPE(CommonUIMotionController)
