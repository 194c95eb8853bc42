#pragma once
// LODGroup: marks an object whose renderers switch by level of detail. Headless: no level is
// ever drawn, so it holds nothing; content tools find and count the groups.

#include "engine/core/behaviour.h"

namespace engine {

class LODGroup : public Behaviour {
  KORVANE_DECLARE_TYPE(LODGroup, Behaviour, "LODGroup")
};

}  // namespace engine
