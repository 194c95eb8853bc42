/*
 * Shows a set of objects when the tutorial manager reports nothing available and nothing in
 * progress, and hides them otherwise. The first check waits for the end of a frame after Start;
 * later ones come from mission refreshes, which arrive only while the component is enabled and
 * registered.
 */
#include "ui/menus/safezone_tutorial_toggle_object.h"

#include "client/session/korvane_game_manager.h"
#include "engine/core/game_object.h"
#include "engine/routines/routine.h"
#include "engine/routines/routine_waits.h"
#include "safezone/safezone_tutorial_manager.h"

KORVANE_DEFINE_TYPE(Korvane::UI::SafezoneTutorialToggleObject)

namespace Korvane::UI {
namespace {
// Takes a Ref rather than a pointer because the component may be destroyed during the wait.
engine::Routine RefreshAfterFirstFrame(engine::Ref<SafezoneTutorialToggleObject> self) {
  co_await engine::WaitForEndOfFrame{};
  if (SafezoneTutorialToggleObject* toggle = self.Get()) toggle->Refresh();
}
}  // namespace

void SafezoneTutorialToggleObject::OnEnable() { KorvaneGameManager::RegisterEventListener(this); }
void SafezoneTutorialToggleObject::OnDisable() { KorvaneGameManager::UnregisterEventListener(this); }

void SafezoneTutorialToggleObject::Start() {
  StartCoroutine(RefreshAfterFirstFrame(engine::Ref<SafezoneTutorialToggleObject>(this)));
}

void SafezoneTutorialToggleObject::Refresh() {
  SafezoneTutorialManager* manager = SafezoneTutorialManager::instance();
  if (!manager) return;  // no hub tutorial to follow
  // Both tests are needed: a tutorial already started keeps the objects hidden even when no other
  // is available.
  const bool chainDone = !manager->IsAnyAvailableTutorial(true) && !manager->IsAnyInProgressTutorial();
  for (const engine::Ref<engine::GameObject>& object : toggleObject)
    if (engine::GameObject* o = object.Get()) o->SetActive(chainDone);
}

}  // namespace Korvane::UI
