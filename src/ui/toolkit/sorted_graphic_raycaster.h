#pragma once
// A canvas's graphic raycaster that is ordered against the world's other raycasters by a
// number set in the content rather than by its canvas: its hits come before those of every
// raycaster with a lower sortOrder, whatever their canvases' sorting orders.

#include <cstdint>

#include "engine/ui/event_system.h"

namespace Korvane {

class SortedGraphicRaycaster : public engine::GraphicRaycaster {
  KORVANE_DECLARE_TYPE(SortedGraphicRaycaster, engine::GraphicRaycaster, "Korvane.SortedGraphicRaycaster")

 public:
  int32_t sortOrder = 0;
  int sortOrderPriority() const override { return sortOrder; }
  static void DeclareFields(engine::Fields<SortedGraphicRaycaster>& f) {
    f.Field("sortOrder", &SortedGraphicRaycaster::sortOrder);
  }
};

}  // namespace Korvane
