#pragma once
// AndriodBackButtonDetector: the device back key (the escape key) for dialogs and panels.
//
// Two world-wide events of actions without arguments: dialogs add their close action to
// OnAndriodDialogBackAction when they open and take it out when they close; panels use
// OnAndriodPanelBackAction the same way. When the back key goes down, a detector in the scene
// invokes every dialog action in the order added, and only when no dialog action is
// registered the panel actions. The events live in the world, not in the component, so
// registrations do not depend on a detector being present. Main thread only.

#include "engine/core/behaviour.h"
#include "engine/core/event.h"

class AndriodBackButtonDetector : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(AndriodBackButtonDetector, engine::Behaviour, "AndriodBackButtonDetector")

 public:
  static engine::Event<>& OnAndriodDialogBackAction();
  static engine::Event<>& OnAndriodPanelBackAction();
  static bool IsEventHandlerRegistered(const engine::Event<>& event) { return !event.empty(); }
  static void AndriodDialogBackReposene();
  static void AndriodPanelBackReposene();

 protected:
  void Update() override;
};
