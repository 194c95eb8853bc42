#pragma once
// The hub's television: standing next to it shows its indicator, and using it opens the
// rewarded-video panel through the hub's panel manager (which says "No ads to show right
// now" instead when no video is ready). A hub without the local avatar, or without its
// menus, opens nothing. Main thread only.

#include "safezone/interactable.h"

namespace Korvane::UI {

class TVAds : public InteractableLocal {
  KORVANE_DECLARE_TYPE(TVAds, InteractableLocal, "Korvane.UI.TVAds")

 public:
  void Interact() override;
  void InteractVirtual() override { Interact(); }
};

}  // namespace Korvane::UI
