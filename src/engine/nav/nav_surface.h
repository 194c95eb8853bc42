#pragma once
// NavSurface: marks a scene as one that has a navigation mesh. The bake (nav_bake.h) reads
// its settings from the scene file and writes the mesh beside the scene, as
// NavMeshFileName(scene); the bundle build packs it into the scene's bundle.
//
// While enabled, it adds its scene's mesh to the world, found in the open bundle that holds
// the scene (the last opened one first), or else beside the scene's file. A missing or
// damaged mesh logs one error naming the scene, and the scene then has no mesh.

#include <memory>

#include "engine/core/behaviour.h"
#include "engine/nav/nav_mesh.h"

namespace engine {

class NavSurface : public Behaviour {
  KORVANE_DECLARE_TYPE(NavSurface, Behaviour, "NavSurface")

 public:
  // The mesh it adds; null until the first enable found one. Setting it (for scenes built
  // in code) takes effect at the next enable.
  const std::shared_ptr<const NavMeshData>& navMeshData() const { return data_; }
  void SetNavMeshData(std::shared_ptr<const NavMeshData> data) { data_ = std::move(data); }

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  std::shared_ptr<const NavMeshData> data_;
  NavMeshDataInstance instance_;
  bool looked_ = false;
};


}  // namespace engine
