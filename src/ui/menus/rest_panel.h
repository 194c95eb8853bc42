#pragma once
// The hub's rest: while the rest panel shows, the avatar rests and a focus mask lets through
// only the panel's usable buttons (its enabledButtons, the first in focus). The panel opens and
// closes only through the panel manager's ToggleRestPanel, which closes every other panel
// first; while another panel opens over the rest the mask steps aside, and returns when the
// open panels close. onRest tells the stamina display whether the player rests.
// Main thread only.

#include <vector>

#include "engine/core/event.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "ui/menus/safe_zone_ui_panel.h"
#include "ui/toolkit/focus_mask.h"

namespace Korvane::UI {

class RestPanel : public SafeZoneUIPanel {
  KORVANE_DECLARE_TYPE(RestPanel, SafeZoneUIPanel, "Korvane.UI.RestPanel")

 public:
  engine::Ref<engine::GameObject> uiEventMaskCanvas;
  engine::Ref<KorvaneUI::UIEventMask> uiEventMask;
  std::vector<engine::Ref<engine::GameObject>> enabledButtons;

  // Raised with the new state whenever the panel toggles.
  static engine::Event<bool>& onRest();

  bool IsActive() const { return gameObject()->activeSelf(); }
  void SetMask(bool isEnable);
  void ToggleOpen();

  static void DeclareFields(engine::Fields<RestPanel>& f) {
    f.Field("uiEventMaskCanvas", &RestPanel::uiEventMaskCanvas)
        .Field("uiEventMask", &RestPanel::uiEventMask)
        .Field("enabledButtons", &RestPanel::enabledButtons);
  }
};

}  // namespace Korvane::UI
