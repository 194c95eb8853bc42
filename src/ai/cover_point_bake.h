#pragma once
// The cover-point bake of a scene document: its objects are made in a scene of the current
// world (whose physics must be otherwise empty) with only the components the scan reads (the
// colliders, the NavSurface and the EnvironmentQuerySystem), placed so that its NavSurface adds the mesh
// the navigation bake wrote into `navMeshFolder` (as NavMeshFileName(sceneName)), and the
// scene's EnvironmentQuerySystem scans it (see environment_query_system.h). korvane-coverbake
// runs it for every scene that the navigation bake bakes; tests call it directly.

#include <string>
#include <string_view>

namespace Korvane {

struct CoverBakeResult {
  bool ok = false;
  bool asked = false;  // the scene holds an EnvironmentQuerySystem
  int points = 0;
  std::string error;   // one line naming the source
  std::string bytes;   // the baked points
};

// `source` names the scene in errors.
CoverBakeResult BakeSceneCoverPoints(std::string_view sceneText, const std::string& sceneName,
                                     const std::string& navMeshFolder, const std::string& source);

}  // namespace Korvane
