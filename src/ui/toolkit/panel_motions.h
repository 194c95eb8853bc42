#pragma once
// Side panels that slide open and closed along one axis.
//
// CommonUIPanel describes a panel: its axis, the side it opens to, its closed position (its
// anchored position on the axis when it wakes), how far it travels (its width or height) and
// for how long. CommonUIMotionManager plays the slides queued with OpenPanel and ClosePanel
// one event at a time, late in each frame, on the frame time: each slide eases from where the
// panel is to its target (3t² − 2t³) and snaps to it once within one unit. A new slide of a
// panel drops the slides of that panel still waiting (the one playing goes on; the new one
// plays after it). Slides queued inside a CreateSimulatenousEvents() scope form one event and
// play together. CommonUIMotionController is a panel toggled by an open and a close button,
// telling its listeners its new mode as soon as the slide is queued. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/routines/routine.h"
#include "engine/ui/ui.h"
#include "foundation/singleton.h"

namespace Korvane::UI {
enum class PanelMode : int32_t { OpenMode = 0, CloseMode = 1 };
}  // namespace Korvane::UI

namespace Utilities {

// Steps each motion of a group that plays together once; the finished ones leave the group.
// True once every motion has finished. The hub's and the toolkit's motion managers share it.
template <class Motion>
bool UpdateMotionsTogether(std::vector<Motion>& motions, float deltaTime) {
  bool allFinished = true;
  std::vector<Motion> going;
  for (auto& motion : motions) {
    if (motion.Update(deltaTime)) continue;
    allFinished = false;
    going.push_back(std::move(motion));
  }
  motions = std::move(going);
  return allFinished;
}

enum class UIMotionDirection : int32_t { horizontal = 0, vertical = 1 };
enum class UIMotionValue : int32_t { Positive = 0, Negative = 1 };

class CommonUIPanel : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(CommonUIPanel, engine::Behaviour, "Utilities.CommonUIPanel")

 public:
  UIMotionDirection directionMode = UIMotionDirection::horizontal;
  UIMotionValue motionValue = UIMotionValue::Positive;
  bool isHiddenWhenClosePanel = false;
  bool hasAnim = true;
  float openSmoothTime = 0.3f;
  float closeSmoothTime = 0.3f;

  float closeMainMenuPos() const { return closeMainMenuPos_; }
  engine::RectTransform* rectTransform() const;
  float menuSize() const;
  virtual float openMainMenuPos() const;
  // Shows the panel.
  virtual void OpenPanel();
  // Hides the panel when isHiddenWhenClosePanel.
  virtual void ClosePanel();

  static void DeclareFields(engine::Fields<CommonUIPanel>& f) {
    f.Field("directionMode", &CommonUIPanel::directionMode)
        .Field("motionValue", &CommonUIPanel::motionValue)
        .Field("isHiddenWhenClosePanel", &CommonUIPanel::isHiddenWhenClosePanel)
        .Field("hasAnim", &CommonUIPanel::hasAnim)
        .Field("openSmoothTime", &CommonUIPanel::openSmoothTime)
        .Field("closeSmoothTime", &CommonUIPanel::closeSmoothTime);
  }

 protected:
  void Awake() override;

 private:
  float closeMainMenuPos_ = 0;
};

class CommonUIMotionManager : public Korvane::Singleton<CommonUIMotionManager> {
  KORVANE_DECLARE_TYPE(CommonUIMotionManager, engine::Behaviour, "Utilities.CommonUIMotionManager")

 public:
  class IPanelEvent {
   public:
    virtual ~IPanelEvent() = default;
    // True when finished.
    virtual bool Update(float deltaTime) = 0;
    virtual void RemoveMotionForPanel(const CommonUIPanel* panel) = 0;
  };

  // One slide of one panel.
  class SafeZoneUIPanelMotion {
   public:
    SafeZoneUIPanelMotion(CommonUIPanel* panel, Korvane::UI::PanelMode mode, UIMotionDirection direction);
    bool Update(float deltaTime);

    engine::Ref<CommonUIPanel> panel;
    Korvane::UI::PanelMode mode;
    UIMotionDirection uiMotionDirection;
    engine::Ref<engine::RectTransform> panelRectTransform;
    bool updatedOnce = false;
    float timePassed = 0;
    float startPos = 0;
  };

  class SinglePanelEvent : public IPanelEvent {
   public:
    explicit SinglePanelEvent(SafeZoneUIPanelMotion motion) : motion(std::move(motion)) {}
    bool Update(float deltaTime) override { return !motion || motion->Update(deltaTime); }
    void RemoveMotionForPanel(const CommonUIPanel* panel) override {
      if (motion && motion->panel.Get() == panel) motion.reset();
    }
    std::optional<SafeZoneUIPanelMotion> motion;
  };

  class SimultaneousPanelEvents : public IPanelEvent {
   public:
    bool Update(float deltaTime) override;
    void RemoveMotionForPanel(const CommonUIPanel* panel) override;
    std::vector<SafeZoneUIPanelMotion> motions;
  };

  // The grouping scope: what is queued until it goes plays together.
  class SimulatneousEventsWrapperHelper {
   public:
    explicit SimulatneousEventsWrapperHelper(CommonUIMotionManager* manager) : manager(manager) {}
    SimulatneousEventsWrapperHelper(const SimulatneousEventsWrapperHelper&) = delete;
    SimulatneousEventsWrapperHelper& operator=(const SimulatneousEventsWrapperHelper&) = delete;
    ~SimulatneousEventsWrapperHelper() { Dispose(); }
    void Dispose();

   private:
    engine::Ref<CommonUIMotionManager> manager;
    bool disposed = false;
  };

  void OpenPanel(CommonUIPanel* panel, UIMotionDirection uiMotionDirection);
  void ClosePanel(CommonUIPanel* panel, UIMotionDirection uiMotionDirection);
  // A scope that groups the slides queued while it lives; one opened inside another does nothing.
  std::unique_ptr<SimulatneousEventsWrapperHelper> CreateSimulatenousEvents();

  SimultaneousPanelEvents* currentSimultaneousEvents() const { return currentSimultaneousEvents_.get(); }
  // Queues the group being collected, if any, and collects into the one given.
  void SetCurrentSimultaneousEvents(std::unique_ptr<SimultaneousPanelEvents> group);
  const IPanelEvent* currentPanelEvent() const { return currentPanelEvent_.get(); }
  size_t queuedEventCount() const { return queuedPanelEvents_.size(); }

 protected:
  void LateUpdate() override;

 private:
  void CreatePanelMotion(CommonUIPanel* panel, Korvane::UI::PanelMode mode, UIMotionDirection direction);

  std::unique_ptr<SimultaneousPanelEvents> currentSimultaneousEvents_;
  std::unique_ptr<IPanelEvent> currentPanelEvent_;
  std::vector<std::unique_ptr<IPanelEvent>> queuedPanelEvents_;  // oldest first
};

}  // namespace Utilities

// A panel that opens with contentBtn and closes with contentCloseBtn, each button shown while
// the other is hidden; the listeners of OnChangePanelMotion hear the new mode.
class CommonUIMotionController : public Utilities::CommonUIPanel {
  KORVANE_DECLARE_TYPE(CommonUIMotionController, Utilities::CommonUIPanel, "CommonUIMotionController")

 public:
  engine::Ref<engine::RectTransform> contentRect;
  engine::Ref<engine::Button> contentBtn;
  engine::Ref<engine::Button> contentCloseBtn;
  engine::Event<Korvane::UI::PanelMode> OnChangePanelMotion;

  Korvane::UI::PanelMode currentPanelMode() const { return panelMode_; }
  void OnClickMotion();
  void OpenMotionPanel();
  void CloseMotionPanel();
  void CloseThenOpenPanel();
  // Brings the panel to the mode, then calls back once its slide has had its time.
  void WaitFunctionEndPanel(Korvane::UI::PanelMode panelMode, std::function<void()> callback);
  void ChangePanelMotionReposene(Korvane::UI::PanelMode mode) { OnChangePanelMotion.Invoke(mode); }

  static void DeclareFields(engine::Fields<CommonUIMotionController>& f) {
    f.Field("contentRect", &CommonUIMotionController::contentRect)
        .Field("contentBtn", &CommonUIMotionController::contentBtn)
        .Field("contentCloseBtn", &CommonUIMotionController::contentCloseBtn);
  }

 protected:
  void Start() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void OpenClicked();
  void CloseClicked();
  engine::Routine WaitFunctionEnd(Korvane::UI::PanelMode mode, std::function<void()> callback);
  engine::Routine CloseThenOpen();

  Korvane::UI::PanelMode panelMode_ = Korvane::UI::PanelMode::CloseMode;
  engine::RoutineHandle waitFunctionEndCor;
  engine::RoutineHandle closeThenOpenCor;
};
