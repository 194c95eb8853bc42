/*
 * Flips the rest panel and keeps the focus mask and the onRest listeners in step with it.
 * Listeners are told last, when object and mask already show the new state. SetMask can also run
 * alone, which leaves the panel's state untouched and raises no event.
 */
#include "ui/menus/rest_panel.h"

#include "engine/core/world_local.h"

namespace Korvane::UI {

namespace restpanel_detail {
engine::WorldLocal<engine::Event<bool>> rest;
}  // namespace restpanel_detail

engine::Event<bool>& RestPanel::onRest() { return restpanel_detail::rest.Get(); }

void RestPanel::SetMask(bool isEnable) {
  if (engine::GameObject* canvas = uiEventMaskCanvas.Get()) canvas->SetActive(isEnable);
  KorvaneUI::UIEventMask* mask = uiEventMask.Get();
  if (!mask) return;
  if (!isEnable) return mask->ClearTargets();
  std::vector<engine::GameObject*> targets;
  for (const auto& ref : enabledButtons)
    if (engine::GameObject* button = ref.Get()) targets.push_back(button);
  // Dead button references were skipped above, so focus goes to the first live button, or to null
  // when none is left.
  mask->SetTargets(targets, targets.empty() ? nullptr : targets.front());
}

void RestPanel::ToggleOpen() {
  const bool open = !gameObject()->activeSelf();
  gameObject()->SetActive(open);
  SetMask(open);
  onRest().Invoke(open);
}

}  // namespace Korvane::UI

KORVANE_DEFINE_TYPE(Korvane::UI::RestPanel)
