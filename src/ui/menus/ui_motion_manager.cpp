/*
 * Turns panel requests into motion events and runs them from a queue. OpenPanel and ClosePanel
 * both end in CreatePanelMotion, which adds the motion to the open group if there is one and else
 * queues it as an event of its own. A group reaches the queue when its scope ends, so a scope kept
 * open holds its motions back. LateUpdate takes the front event and updates it until it reports
 * that it has finished.
 */
#include "ui/menus/ui_motion_manager.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/time.h"

namespace Korvane::UI {

UIMotionManager::SafeZoneUIPanelMotion::SafeZoneUIPanelMotion(SafeZoneUIPanel* p, int delay, PanelMode m)
    : panel(p),
      motionID(p ? p->GetMotionID() : 0),
      mode(m),
      panelRectTransform(p ? p->rectTransform() : nullptr),
      delayFrame(delay) {}

bool UIMotionManager::SafeZoneUIPanelMotion::Update(float deltaTime) {
  SafeZoneUIPanel* p = panel.Get();
  if (!p) return true;  // the panel went while its motion waited
  const long long frame = engine::Time::frameCount();
  if (!initialFrame) initialFrame = frame;
  const long long framesPassed = frame - *initialFrame;
  const bool open = mode == PanelMode::OpenMode;
  engine::RectTransform* rect = panelRectTransform.Get();
  if (!p->hasAnim || !rect) {
    // With delayFrame 2 and an update each frame, the counts 0 and 1 wait and the third update
    // acts.
    if (framesPassed < delayFrame) return false;
    if (open) p->OpenPanel();
    else p->ClosePanel();
    return true;
  }
  if (!updatedOnce) {
    // Switched on before it moves, so it is seen sliding in.
    if (open) p->OpenPanel();
    startPos = rect->anchoredPosition.x;
    updatedOnce = true;
  }
  // Strictly greater: even with delay 0 the first frame adds no time, and the slide begins to move
  // in the next one.
  if (framesPassed > delayFrame) timePassed += deltaTime;
  const float target = open ? p->openMainMenuPosX() : p->closeMainMenuPosX();
  const float duration = open ? p->openSmoothTime : p->closeSmoothTime;
  // A zero or negative duration gives t = 1, which jumps to the target on the first update
  // whatever the delay.
  const float t = duration > 0 ? std::clamp(timePassed / duration, 0.0f, 1.0f) : 1.0f;
  // Sliding from -300 to 0 in 0.4 s: after 0.1 s t is 0.25, the eased share 0.0625 * 2.5 = 0.156
  // and x about -253.
  float x = startPos + (target - startPos) * (t * t * (3 - 2 * t));
  bool finished = false;
  // A closing panel is switched off only here, so it stays visible while sliding out. One that
  // starts within a unit of its target finishes in its first update, without waiting for the
  // delay.
  if (std::fabs(x - target) < 1.0f) {
    if (!open) p->ClosePanel();
    x = target;
    finished = true;
  }
  rect->anchoredPosition = {x, rect->anchoredPosition.y};
  return finished;
}

bool UIMotionManager::SimultaneousPanelEvents::Update(float deltaTime) {
  return Utilities::UpdateMotionsTogether(motions, deltaTime);
}

void UIMotionManager::SimultaneousPanelEvents::RemoveMotion(int motionID) {
  std::erase_if(motions, [motionID](const SafeZoneUIPanelMotion& m) { return m.motionID == motionID; });
}

// May be called early and again by the destructor; only the first call closes the group, which
// queues what it collected.
void UIMotionManager::SimulatneousEventsWrapperHelper::Dispose() {
  if (disposed) return;
  disposed = true;
  if (auto* m = manager.Get()) m->SetCurrentSimultaneousEvents(nullptr);
}

void UIMotionManager::Awake() {
  Singleton::Awake();
  // Has to come before the queue is cleared, because it moves a half-collected group into that
  // queue.
  SetCurrentSimultaneousEvents(nullptr);
  currentPanelEvent_.reset();
  queuedPanelEvents_.clear();
}

UIMotionManager::Scope UIMotionManager::CreateSimulatenousEvents() {
  if (currentSimultaneousEvents_) return std::make_unique<SimulatneousEventsWrapperHelper>(nullptr);
  currentSimultaneousEvents_ = std::make_unique<SimultaneousPanelEvents>();
  return std::make_unique<SimulatneousEventsWrapperHelper>(this);
}

void UIMotionManager::SetCurrentSimultaneousEvents(std::unique_ptr<SimultaneousPanelEvents> group) {
  if (group.get() == currentSimultaneousEvents_.get()) return;
  if (currentSimultaneousEvents_) EnqueueEvent(std::move(currentSimultaneousEvents_));
  currentSimultaneousEvents_ = std::move(group);
}

void UIMotionManager::EnqueueEvent(std::unique_ptr<IPanelEvent> event) {
  if (event) queuedPanelEvents_.push_back(std::move(event));
}

void UIMotionManager::OpenPanel(SafeZoneUIPanel* panel, int delayFrame) { CreatePanelMotion(panel, delayFrame, PanelMode::OpenMode); }

void UIMotionManager::ClosePanel(SafeZoneUIPanel* panel, int delayFrame) {
  CreatePanelMotion(panel, delayFrame, PanelMode::CloseMode);
}

void UIMotionManager::CreatePanelMotion(SafeZoneUIPanel* panel, int delayFrame, PanelMode mode) {
  if (!panel) return;
  SafeZoneUIPanelMotion motion(panel, delayFrame, mode);
  // The last request wins: an open still waiting is dropped when a close for the same panel
  // arrives. An emptied single event stays queued and uses up one LateUpdate, as its Update
  // returns true at once.
  for (auto& waiting : queuedPanelEvents_) waiting->RemoveMotion(motion.motionID);
  if (currentSimultaneousEvents_) currentSimultaneousEvents_->motions.push_back(std::move(motion));
  else EnqueueEvent(std::make_unique<SinglePanelEvent>(std::move(motion)));
}

void UIMotionManager::LateUpdate() {
  if (!currentPanelEvent_) {
    if (queuedPanelEvents_.empty()) return;
    // Taken out of the queue before it runs, so a new request for the same panel can't remove the
    // motion in play.
    currentPanelEvent_ = std::move(queuedPanelEvents_.front());
    queuedPanelEvents_.erase(queuedPanelEvents_.begin());
  }
  if (currentPanelEvent_->Update(engine::Time::deltaTime())) currentPanelEvent_.reset();
}

}  // namespace Korvane::UI

KORVANE_DEFINE_TYPE(Korvane::UI::UIMotionManager)
