#pragma once
// AIQuerySystem: an authoring-time scanner. Scan samples the navigation-mesh triangles that
// lie wholly inside `bounds` on a grid of `density` metres into points raised by
// aiPointOffset, one AIArea per triangle, and links every two points within
// maxRelationalDistance whose line meets nothing of obstacleLayer. The running game does
// not read the result.

#include <vector>

#include "ai/ai_skill_condition.h"
#include "engine/core/behaviour.h"
#include "engine/math/bounds.h"

namespace Korvane {

class AIQuerySystem : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(AIQuerySystem, engine::Behaviour, "Korvane.AIQuerySystem")

 public:
  engine::Bounds bounds{{0, 0, 0}, {50, 50, 50}};
  float density = 1.5f;
  float maxRelationalDistance = 30;
  float aiPointOffset = 1.5f;
  int obstacleLayer = 0;
  std::vector<AIArea> areas;

  // Over the current world's navigation mesh and physics; replaces `areas`.
  void Scan();

  static void DeclareFields(engine::Fields<AIQuerySystem>& f) {
    f.Field("bounds", &AIQuerySystem::bounds)
        .Field("density", &AIQuerySystem::density)
        .Field("maxRelationalDistance", &AIQuerySystem::maxRelationalDistance)
        .Field("aiPointOffset", &AIQuerySystem::aiPointOffset)
        .Field("obstacleLayer", &AIQuerySystem::obstacleLayer);
  }
};

}  // namespace Korvane
