#pragma once
// SafeZoneUIPanel: the base of every hub and lobby panel, which slides in from where it was
// laid out, to the left by its own width (shifted by openMenuPosOffset), or is switched on and
// off at once when it has no slide (hasAnim false). The slides are the UI motion manager's;
// the panel only knows its two positions and what opening and closing do to its object.
// Each switch on or off is told to the hub's panel manager when there is one. Main thread only.

#include "engine/core/behaviour.h"
#include "engine/ui/ui.h"
#include "ui/toolkit/panel_motions.h"

namespace Korvane::UI {

class SafeZoneUIPanel : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(SafeZoneUIPanel, engine::Behaviour, "Korvane.UI.SafeZoneUIPanel")

 public:
  float openMenuPosOffset = 0;
  bool hasAnim = true;
  float openSmoothTime = 0.3f;
  float closeSmoothTime = 0.3f;

  float menuWidth() const;
  engine::RectTransform* rectTransform() const;
  // Where the panel rests closed: its anchored x when first asked (0 counts as not asked yet).
  float closeMainMenuPosX();
  // Where it rests open: the closed position less its width, plus the offset.
  virtual float openMainMenuPosX();
  // What the motion manager keys a panel's slides by.
  int GetMotionID() const;
  // Switches the object on, tells the manager and plays the button sound.
  virtual void OpenPanel();
  // Switches the object off and tells the manager.
  virtual void ClosePanel();
  void PanelActiveReposene(bool active);

  static void DeclareFields(engine::Fields<SafeZoneUIPanel>& f) {
    f.Field("openMenuPosOffset", &SafeZoneUIPanel::openMenuPosOffset)
        .Field("hasAnim", &SafeZoneUIPanel::hasAnim)
        .Field("openSmoothTime", &SafeZoneUIPanel::openSmoothTime)
        .Field("closeSmoothTime", &SafeZoneUIPanel::closeSmoothTime);
  }

 protected:
  float baseOpenMainMenuPosX();

 private:
  float openMainMenuPosX_ = 0;
  float closeMainMenuPosX_ = 0;
};

}  // namespace Korvane::UI
