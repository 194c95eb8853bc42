/*
 * Turns a press of the back key into a call on one of two events held by the world. Update polls
 * the key and lets the dialog event go first; the panel event gets the press only when the dialog
 * event has no handler.
 */
#include "ui/toolkit/back_button_detector.h"

#include <string>

#include "engine/core/debug.h"
#include "engine/core/world_local.h"
#include "engine/input/input.h"

namespace {
engine::WorldLocal<engine::Event<>> dialogBackActions;
engine::WorldLocal<engine::Event<>> panelBackActions;
}  // namespace

engine::Event<>& AndriodBackButtonDetector::OnAndriodDialogBackAction() { return dialogBackActions.Get(); }
engine::Event<>& AndriodBackButtonDetector::OnAndriodPanelBackAction() { return panelBackActions.Get(); }

void AndriodBackButtonDetector::AndriodDialogBackReposene() {
  auto& actions = OnAndriodDialogBackAction();
  if (IsEventHandlerRegistered(actions)) actions.Invoke();
}

void AndriodBackButtonDetector::AndriodPanelBackReposene() {
  auto& actions = OnAndriodPanelBackAction();
  if (IsEventHandlerRegistered(actions)) actions.Invoke();
}

void AndriodBackButtonDetector::Update() {
  if (!engine::Input::backKeyDown()) return;
  if (IsEventHandlerRegistered(OnAndriodDialogBackAction())) {
    engine::Debug::Log("Back key: " + std::to_string(OnAndriodDialogBackAction().count()) + " dialog actions");
    AndriodDialogBackReposene();
    // Without this return one press could reach both events: a dialog action that takes itself out
    // while running leaves the dialog event empty.
    return;
  }
  AndriodPanelBackReposene();
}

KORVANE_DEFINE_TYPE(AndriodBackButtonDetector)
