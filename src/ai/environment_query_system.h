#pragma once
// EnvironmentQuerySystem: the baked cover points of a level, one component per scene that
// has cover. The content build bakes the points (Scan, run by korvane-coverbake over every
// scene whose navigation surface it bakes) from the boundary of the navigation mesh's cover
// area and writes them beside the scene as CoverPointsFileName(scene); at start the
// component reads them from the open bundle that holds its scene, or from beside the scene's
// file, and puts them into an octree for radius queries.
//
// Occupation: statically by a flag that soldiers set on the point they hold or head for
// (and on its neighbours), dynamically by registered occupiers (players) standing near it.
//
// A baked file that is cut short, of another version, or whose counts disagree with its size
// or its ids is refused whole: one error names it, and the scene keeps no cover points.
//
// Baked form, little-endian: "KCVP", version u16, point count u32, neighbour total u32; per
// point: flags u8 (1 crouch, 2 left edge, 4 right edge), position and forward 3 × f32 each,
// neighbour count u16; then every point's neighbour ids (i16) in point order.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ai/cover_point_octree.h"
#include "character/player/cover_point_info.h"
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/core/world_local.h"
#include "engine/math/bounds.h"
#include "engine/math/vector3.h"

namespace Korvane {

class IDynamicCoverPointOccupier {
 public:
  virtual ~IDynamicCoverPointOccupier() = default;
  virtual engine::Vector3 GetPosition() const = 0;
  virtual float coverPointOccupationDistance() const = 0;
};

struct QueryCoverPointParam {
  engine::Vector3 againstPosition{};
  engine::Vector3 againstVisionPosition{};
  float againstAngle = 180;
  float aimableOffset = 0;
  float crouchAimableOffset = 0;
  int aimObstacleLayer = 0;
};

inline constexpr std::uint16_t kCoverPointsVersion = 1;

// "<scene>_CoverPoints.bytes".
std::string CoverPointsFileName(std::string_view sceneName);

class EnvironmentQuerySystem : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(EnvironmentQuerySystem, engine::Behaviour, "Korvane.EnvironmentQuerySystem")

 public:
  // A navigation-mesh edge while baking: its ends on the precision grid, ordered by x, then
  // y, then z, and its normal in the triangle's plane pointing away from the third vertex.
  struct Vector3Int {
    int x = 0, y = 0, z = 0;
    friend bool operator==(const Vector3Int&, const Vector3Int&) = default;
    friend auto operator<=>(const Vector3Int&, const Vector3Int&) = default;
  };
  struct Edge {
    Vector3Int point1, point2;
    engine::Vector3 normal{};
    Edge(engine::Vector3 p1, engine::Vector3 p2, engine::Vector3 p3, float precision);
    void SwapPoints() { std::swap(point1, point2); }
  };
  static Vector3Int ToVector3Int(engine::Vector3 v, float precision);
  static engine::Vector3 ToVector3(Vector3Int v, float precision);

  // ---- per level
  engine::Bounds bounds{{0, 0, 0}, {50, 50, 50}};
  int splitDepth = 4;
  float precision = 0.01f;
  float resolution = 0.05f;
  int navMeshAreaIndex = 31;
  float coverPointsDissolveDistance = 0.5f;
  float coverPointNeighbourDistance = 1;
  float wallOffset = 0.65f;
  float edgeOffset = 0.6f;
  float edgeDetectionTolerance = 0.05f;
  float minWallThickness = 0.2f;
  int floorLayer = 0;
  float checkForCoverOffset = 0.75f;
  float checkForCrouchCoveringOffset = 1.5f;
  float coveringCheckGroundDistance = 1.5f;
  float checkDistance = 2.5f;
  float checkDistanceWhenCovering = 1;
  int coverTrigger = 0;
  int coverBlock = 0;

  std::vector<CoverPointInfo> coverPointInfos;

  static EnvironmentQuerySystem* instance() { return instance_.Get().Get(); }

  // Builds the octree and the id map once; later calls do nothing.
  void Initialize();
  bool initialized() const { return initialized_; }

  // Replaces the points with the baked bytes; false (no points, one error naming `source`)
  // when they are refused. Before Initialize only.
  bool LoadCoverPoints(std::string_view bytes, const std::string& source);
  static std::string SerializeCoverPoints(const std::vector<CoverPointInfo>& points);

  void RegisterDynamicCoverPointOccupier(IDynamicCoverPointOccupier* occupier);
  void UnregisterDynamicCoverPointOccupier(IDynamicCoverPointOccupier* occupier);
  bool IsDynamicallyOccupied(const CoverPointInfo& info) const;
  CoverPointInfo* GetCoverPointInfo(std::int16_t id);
  void SetCoverPointOccupation(CoverPointInfo& info, bool isOccupied);
  bool IsCoverPointOccupied(const CoverPointInfo& info) const;

  // The points whose 1 m box meets the sphere, into `results` (cleared first).
  void QueryCoverPoints(engine::Vector3 position, float radius, std::vector<CoverPointInfo*>& results);
  void QueryCoverPoints(engine::Vector3 position, float radius,
                        const std::function<void(std::vector<CoverPointInfo*>&)>& processResults);
  // Keeps only the points that protect against queryParams.againstPosition and from which
  // its vision point can be aimed at.
  void QueryCoverPoints(engine::Vector3 position, float radius, const QueryCoverPointParam& queryParams,
                        const std::function<void(std::vector<CoverPointInfo*>&)>& processResults);

  // Baking: the points along the boundary of the current world's navigation mesh area
  // navMeshAreaIndex, tested against the current world's physics. Replaces coverPointInfos.
  void Scan();
  bool CheckForCoverPoint(engine::Vector3 nodePosition, engine::Vector3 normal, CoverPointInfo& coverPointInfo) const;

  static void DeclareFields(engine::Fields<EnvironmentQuerySystem>& f);

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  void LoadSceneCoverPoints();

  std::vector<engine::Ref<engine::Object>> occupierRefs_;
  std::vector<IDynamicCoverPointOccupier*> occupiers_;
  std::unique_ptr<CoverPointOctree> octree_;
  std::vector<int> queryItems_;
  std::vector<CoverPointInfo*> queryResults_;
  bool initialized_ = false;
  static inline engine::WorldLocal<engine::Ref<EnvironmentQuerySystem>> instance_;
};

}  // namespace Korvane
