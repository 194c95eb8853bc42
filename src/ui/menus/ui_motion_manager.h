#pragma once
// UIMotionManager: plays the hub panels' slides one queued event at a time, late in each
// frame on the frame time. A request for a panel drops that panel's motions still waiting in
// the queue (not the one playing, nor the group being collected). Motions asked for inside a
// CreateSimulatenousEvents() scope form one event that plays them together; a scope opened
// inside another does nothing, so the outermost owns the group.
//
// A motion counts frames from its own first update: a sliding panel opens (switches on) in
// that first frame and its time starts once more than delayFrame frames have passed; it eases
// (3t² − 2t³) to its target and snaps there within one unit. A panel without slide waits
// delayFrame frames, then opens or closes at once. Main thread only.

#include <memory>
#include <optional>
#include <vector>

#include "engine/core/ref.h"
#include "engine/ui/ui.h"
#include "foundation/singleton.h"
#include "ui/menus/safe_zone_ui_panel.h"

namespace Korvane::UI {

class UIMotionManager : public Korvane::Singleton<UIMotionManager> {
  KORVANE_DECLARE_TYPE(UIMotionManager, engine::Behaviour, "Korvane.UI.UIMotionManager")

 public:
  class IPanelEvent {
   public:
    virtual ~IPanelEvent() = default;
    // True when finished.
    virtual bool Update(float deltaTime) = 0;
    virtual void RemoveMotion(int motionID) = 0;
  };

  class SafeZoneUIPanelMotion {
   public:
    SafeZoneUIPanelMotion(SafeZoneUIPanel* panel, int delayFrame, PanelMode mode);
    bool Update(float deltaTime);

    engine::Ref<SafeZoneUIPanel> panel;
    int motionID = 0;
    PanelMode mode;
    engine::Ref<engine::RectTransform> panelRectTransform;
    bool updatedOnce = false;
    float timePassed = 0;
    float startPos = 0;
    int delayFrame = 0;
    std::optional<long long> initialFrame;
  };

  class SinglePanelEvent : public IPanelEvent {
   public:
    explicit SinglePanelEvent(SafeZoneUIPanelMotion m) : motion(std::move(m)) {}
    bool Update(float deltaTime) override { return !motion || motion->Update(deltaTime); }
    void RemoveMotion(int motionID) override {
      if (motion && motion->motionID == motionID) motion.reset();
    }
    std::optional<SafeZoneUIPanelMotion> motion;
  };

  class SimultaneousPanelEvents : public IPanelEvent {
   public:
    bool Update(float deltaTime) override;
    void RemoveMotion(int motionID) override;
    std::vector<SafeZoneUIPanelMotion> motions;
  };

  class SimulatneousEventsWrapperHelper {
   public:
    explicit SimulatneousEventsWrapperHelper(UIMotionManager* owner) : manager(owner), disposed(owner == nullptr) {}
    SimulatneousEventsWrapperHelper(const SimulatneousEventsWrapperHelper&) = delete;
    SimulatneousEventsWrapperHelper& operator=(const SimulatneousEventsWrapperHelper&) = delete;
    ~SimulatneousEventsWrapperHelper() { Dispose(); }
    void Dispose();

   private:
    engine::Ref<UIMotionManager> manager;
    bool disposed = false;
  };
  using Scope = std::unique_ptr<SimulatneousEventsWrapperHelper>;

  void OpenPanel(SafeZoneUIPanel* panel, int delayFrame);
  void ClosePanel(SafeZoneUIPanel* panel, int delayFrame);
  Scope CreateSimulatenousEvents();
  void EnqueueEvent(std::unique_ptr<IPanelEvent> event);

  SimultaneousPanelEvents* currentSimultaneousEvents() const { return currentSimultaneousEvents_.get(); }
  // Queues the group collected so far, if any, and collects into the one given.
  void SetCurrentSimultaneousEvents(std::unique_ptr<SimultaneousPanelEvents> group);
  const IPanelEvent* currentPanelEvent() const { return currentPanelEvent_.get(); }
  size_t queuedEventCount() const { return queuedPanelEvents_.size(); }
  bool idle() const { return !currentPanelEvent_ && queuedPanelEvents_.empty() && !currentSimultaneousEvents_; }

 protected:
  void Awake() override;
  void LateUpdate() override;

 private:
  void CreatePanelMotion(SafeZoneUIPanel* panel, int delayFrame, PanelMode mode);

  std::unique_ptr<SimultaneousPanelEvents> currentSimultaneousEvents_;
  std::unique_ptr<IPanelEvent> currentPanelEvent_;
  std::vector<std::unique_ptr<IPanelEvent>> queuedPanelEvents_;  // oldest first
};

}  // namespace Korvane::UI
