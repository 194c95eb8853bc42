#pragma once
// The navigation bake: turns the static collider geometry of a scene document into the
// navigation data of that scene (see nav_mesh.h for its form). korvane-navbake runs it for
// every scene that holds a NavSurface; tests call it directly.
//
// What is walked on: every collider (BoxCollider {center, size}, MeshCollider
// {sharedMesh: {vertices, triangles}}, TerrainCollider {terrainData}) that is enabled, not a
// trigger, on an object that is active and marked isStatic, with every ancestor active.
// A surface is walkable when it faces up within agentSlope degrees (triangles wind clockwise
// seen from their front, as meshes do everywhere in the engine).
//
// Areas: a surface takes area 0 unless its object, or its nearest ancestor, is named in the
// NavSurface's "areas" list. Area 31 marks the surfaces that cover scans read. Costs are
// per area, 1 unless listed in "areaCosts"; a path minimises the sum of length x cost.
//
// The NavSurface's fields hold the settings:
//
//   {"type": "NavSurface", "fields": {
//      "agentRadius": 0.5, "agentHeight": 2, "agentClimb": 0.4, "agentSlope": 45,
//      "cellSize": 0.15, "cellHeight": 0.1,
//      "areaCosts": [{"area": 3, "cost": 4}],
//      "areas": [{"object": "Mud", "area": 3}, {"object": "Crates", "area": 31}]}}
//
// The bake is deterministic: the same document gives the same bytes.

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/fields.h"

namespace engine {

struct NavAreaCost {
  int area = 0;
  float cost = 1;
  static void DeclareFields(Fields<NavAreaCost>& f) { f.Field("area", &NavAreaCost::area).Field("cost", &NavAreaCost::cost); }
};

struct NavAreaObject {
  std::string object;  // object name
  int area = 0;
  static void DeclareFields(Fields<NavAreaObject>& f) {
    f.Field("object", &NavAreaObject::object).Field("area", &NavAreaObject::area);
  }
};

struct NavBakeSettings {
  float agentRadius = 0.5f;
  float agentHeight = 2.0f;
  float agentClimb = 0.4f;   // highest step walked up or down
  float agentSlope = 45.0f;  // steepest walkable slope, degrees
  float cellSize = 0.15f;    // voxel size across; smaller is finer and slower
  float cellHeight = 0.1f;
  std::vector<NavAreaCost> areaCosts;
  std::vector<NavAreaObject> areas;

  static void DeclareFields(Fields<NavBakeSettings>& f) {
    f.Field("agentRadius", &NavBakeSettings::agentRadius)
        .Field("agentHeight", &NavBakeSettings::agentHeight)
        .Field("agentClimb", &NavBakeSettings::agentClimb)
        .Field("agentSlope", &NavBakeSettings::agentSlope)
        .Field("cellSize", &NavBakeSettings::cellSize)
        .Field("cellHeight", &NavBakeSettings::cellHeight)
        .Field("areaCosts", &NavBakeSettings::areaCosts)
        .Field("areas", &NavBakeSettings::areas);
  }
};

struct NavBakeResult {
  bool ok = false;
  bool asked = false;  // the scene holds a NavSurface
  std::string error;   // one line naming the source
  std::string bytes;   // the navigation data
};

// Bakes the scene document `sceneText`; `source` names it in errors. A scene without a
// NavSurface gives ok with asked false and no bytes.
NavBakeResult BakeSceneNavigation(std::string_view sceneText, const std::string& source);

// The file name of a scene's baked data, beside the scene in its folder and its bundle:
// "<scene>_NavMesh.bytes".
std::string NavMeshFileName(std::string_view sceneName);

}  // namespace engine
