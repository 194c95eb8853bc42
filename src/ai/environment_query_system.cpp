/*
 * Finds, stores and serves the places along navigation mesh borders where a unit can take cover.
 * Scan derives the points from the mesh and physics casts, and SerializeCoverPoints and
 * LoadCoverPoints carry them through a checked binary form. At run time Start loads the points,
 * then Initialize indexes them in an octree by their position in coverPointInfos, which is also
 * their id. Queries and occupation both work on that one list, so its order must not change once
 * the octree is built.
 */
#include "ai/environment_query_system.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <system_error>

#include "character/player/environment_query.h"
#include "engine/content/asset_bundle.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/math/quaternion.h"
#include "engine/nav/nav_mesh.h"
#include "engine/physics/physics.h"
#include "engine/prefs/files.h"

namespace Korvane {
namespace {

using engine::Vector3;

constexpr char kMagic[4] = {'K', 'C', 'V', 'P'};
// Magic, version, point count and total neighbour count: 14 bytes.
constexpr std::size_t kHeaderSize = 4 + 2 + 4 + 4;
// One flag byte, six floats and a neighbour count: 27 bytes. The neighbour ids follow after the
// last point, two bytes each, so two points naming each other take 14 + 54 + 4 = 72 bytes.
constexpr std::size_t kPointSize = 1 + 6 * 4 + 2;

// Written by shifts, low byte first, so the file does not depend on the byte order of the machine.
void PutU16(std::string& out, std::uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}
void PutU32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void PutF32(std::string& out, float v) { PutU32(out, std::bit_cast<std::uint32_t>(v)); }

// Reads little-endian values from bytes whose size was checked beforehand.
struct ByteReader {
  std::string_view bytes;
  // Nothing here checks the end of the bytes; the caller must have matched the size against the
  // counts first.
  std::size_t at = 0;
  std::uint8_t U8() { return static_cast<std::uint8_t>(bytes[at++]); }
  std::uint16_t U16() {
    const std::uint16_t lo = U8();
    return static_cast<std::uint16_t>(lo | (U8() << 8));
  }
  std::uint32_t U32() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(U8()) << (8 * i);
    return v;
  }
  float F32() { return std::bit_cast<float>(U32()); }
  Vector3 V3() {
    // Separate declarations fix the reading order as x, y, then z; as arguments of an ordinary
    // call the three reads could run in any order.
    const float x = F32(), y = F32();
    return {x, y, F32()};
  }
};

bool Finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The level's baked bytes: from the open bundle that holds the scene, else beside its file.
bool FindSceneCoverPoints(engine::Scene scene, std::string& bytes, std::string& source) {
  const std::string& name = scene.name();
  const std::string file = CoverPointsFileName(name);
  const auto bundles = engine::AssetBundle::GetAllLoadedAssetBundles();
  for (auto it = bundles.rbegin(); it != bundles.rend(); ++it) {
    // The first bundle from the end of the list that holds the scene decides. If it lacks the
    // points the search fails, without trying the file beside the scene.
    if (!(*it)->FindScene(name)) continue;
    // The asset is looked up without its extension: a scene "Dock" has the file
    // "Dock_CoverPoints.bytes" and the asset "Dock_CoverPoints".
    const std::string asset = file.substr(0, file.rfind('.'));
    const auto text = (*it)->Contains(asset) ? (*it)->LoadAsset<engine::TextAsset>(asset) : nullptr;
    // Set before the outcome is known, so that the caller's error can name the place that was
    // searched.
    source = (*it)->name() + "/" + file;
    if (!text) return false;
    bytes = text->bytes();
    return true;
  }
  if (scene.path().empty()) return false;
  const std::filesystem::path beside = std::filesystem::path(scene.path()).parent_path() / file;
  source = beside.string();
  // With an error code, a failing file system query counts as "not there" instead of throwing.
  std::error_code ec;
  return std::filesystem::exists(beside, ec) && engine::ReadFile(beside, bytes);
}

}  // namespace

std::string CoverPointsFileName(std::string_view sceneName) { return std::string(sceneName) + "_CoverPoints.bytes"; }

// ---- edges

EnvironmentQuerySystem::Vector3Int EnvironmentQuerySystem::ToVector3Int(Vector3 v, float precision) {
  // Rounds toward zero onto a grid so that nearly equal corners compare equal: at precision 0.01,
  // 1.234 becomes 123. The precision must not be zero.
  return {static_cast<int>(v.x / precision), static_cast<int>(v.y / precision), static_cast<int>(v.z / precision)};
}

Vector3 EnvironmentQuerySystem::ToVector3(Vector3Int v, float precision) {
  return {static_cast<float>(v.x) * precision, static_cast<float>(v.y) * precision, static_cast<float>(v.z) * precision};
}

EnvironmentQuerySystem::Edge::Edge(Vector3 p1, Vector3 p2, Vector3 p3, float precision)
    : point1(ToVector3Int(p1, precision)), point2(ToVector3Int(p2, precision)) {
  // The axis is the triangle's own normal, and a quarter turn about it points the edge direction
  // away from p3, out of the triangle. For (0,0,0), (0,0,1), (1,0,0) the axis is +y and the result
  // is (-1,0,0). Reversed winding flips both axis and edge, so the result still points outward.
  const Vector3 axis = Vector3::Cross(p2 - p1, p3 - p2);
  normal = (engine::Quaternion::AngleAxis(90, axis) * (p1 - p2).normalized()).normalized();
  // Ordering the ends gives two triangles that run along a shared edge in opposite directions the
  // same key. It comes after the normal, which needs the original order.
  if (point2 < point1) SwapPoints();
}

// ---- life

void EnvironmentQuerySystem::DeclareFields(engine::Fields<EnvironmentQuerySystem>& f) {
  f.Field("bounds", &EnvironmentQuerySystem::bounds)
      .Field("splitDepth", &EnvironmentQuerySystem::splitDepth)
      .Field("precision", &EnvironmentQuerySystem::precision)
      .Field("resolution", &EnvironmentQuerySystem::resolution)
      .Field("navMeshAreaIndex", &EnvironmentQuerySystem::navMeshAreaIndex)
      .Field("coverPointsDissolveDistance", &EnvironmentQuerySystem::coverPointsDissolveDistance)
      .Field("coverPointNeighbourDistance", &EnvironmentQuerySystem::coverPointNeighbourDistance)
      .Field("wallOffset", &EnvironmentQuerySystem::wallOffset)
      .Field("edgeOffset", &EnvironmentQuerySystem::edgeOffset)
      .Field("edgeDetectionTolerance", &EnvironmentQuerySystem::edgeDetectionTolerance)
      .Field("minWallThickness", &EnvironmentQuerySystem::minWallThickness)
      .Field("floorLayer", &EnvironmentQuerySystem::floorLayer)
      .Field("checkForCoverOffset", &EnvironmentQuerySystem::checkForCoverOffset)
      .Field("checkForCrouchCoveringOffset", &EnvironmentQuerySystem::checkForCrouchCoveringOffset)
      .Field("coveringCheckGroundDistance", &EnvironmentQuerySystem::coveringCheckGroundDistance)
      .Field("checkDistance", &EnvironmentQuerySystem::checkDistance)
      .Field("checkDistanceWhenCovering", &EnvironmentQuerySystem::checkDistanceWhenCovering)
      .Field("coverTrigger", &EnvironmentQuerySystem::coverTrigger)
      .Field("coverBlock", &EnvironmentQuerySystem::coverBlock);
}

void EnvironmentQuerySystem::Awake() { instance_.Get() = this; }

void EnvironmentQuerySystem::Start() {
  // Loading has to come before Initialize, which indexes the list once. Points that are already
  // present are kept and nothing is read.
  if (coverPointInfos.empty()) LoadSceneCoverPoints();
  Initialize();
  // The player's cover code reads the points through its world's query.
  coverPointQuery.Get() = [ref = engine::Ref<EnvironmentQuerySystem>(this)](
                              Vector3 position, float radius, std::vector<CoverPointInfo>& results) {
    // Cleared before the system is looked up, so a caller gets an empty list, not its old one,
    // when the system is gone. The points are handed over as copies.
    results.clear();
    if (EnvironmentQuerySystem* self = ref.Get()) {
      std::vector<CoverPointInfo*> found;
      self->QueryCoverPoints(position, radius, found);
      for (CoverPointInfo* p : found) results.push_back(*p);
    }
  };
}

void EnvironmentQuerySystem::OnDestroy() {
  // When another system has since taken over as the instance, destroying this one must leave that
  // instance and its query in place.
  if (instance_.Get().Get() == this) {
    instance_.Get() = nullptr;
    coverPointQuery.Get() = nullptr;
  }
}

void EnvironmentQuerySystem::LoadSceneCoverPoints() {
  std::string bytes, source;
  if (!FindSceneCoverPoints(gameObject()->scene(), bytes, source)) {
    engine::Debug::LogError("EnvironmentQuerySystem: the scene \"" + gameObject()->scene().name() +
                            "\" has no baked cover points" + (source.empty() ? "" : " (" + source + ")") +
                            "; it keeps no cover points");
    return;
  }
  LoadCoverPoints(bytes, source);
}

void EnvironmentQuerySystem::Initialize() {
  // Runs once: later calls do not rebuild the octree, so points added afterwards are not found by
  // queries.
  if (initialized_) return;
  initialized_ = true;
  const engine::Transform* t = transform();
  const Vector3 scale = t->lossyScale();
  // The box follows the object's position and scale but not its rotation. Centre 0 and extent 50
  // on an object at x = 10 with scale 2 span -90 to 110.
  const engine::Bounds world{bounds.center + t->position(),
                             {bounds.extents.x * scale.x, bounds.extents.y * scale.y, bounds.extents.z * scale.z}};
  octree_ = std::make_unique<CoverPointOctree>(world, splitDepth);
  // Each point is entered as a box reaching 0.5 to every side, so a query also returns points
  // slightly beyond its radius: a point 5.4 away along x has its near face at 4.9 and is found
  // with radius 5.
  for (std::size_t i = 0; i < coverPointInfos.size(); ++i)
    octree_->Add(static_cast<int>(i), {coverPointInfos[i].coveringPosition, {0.5f, 0.5f, 0.5f}});
}

// ---- the baked form

std::string EnvironmentQuerySystem::SerializeCoverPoints(const std::vector<CoverPointInfo>& points) {
  std::string out(kMagic, 4);
  PutU16(out, kCoverPointsVersion);
  PutU32(out, static_cast<std::uint32_t>(points.size()));
  // The total goes into the header ahead of the points, so it has to be summed in a pass of its
  // own.
  std::uint32_t neighbours = 0;
  for (const CoverPointInfo& p : points) neighbours += static_cast<std::uint32_t>(p.neighbourCoverPointInfoID.size());
  PutU32(out, neighbours);
  for (const CoverPointInfo& p : points) {
    // A crouch point with a right edge is stored as 1 | 4 = 5.
    out.push_back(static_cast<char>((p.crouchCovering ? 1 : 0) | (p.leftEdgeCovering ? 2 : 0) |
                                    (p.rightEdgeCovering ? 4 : 0)));
    for (const float v : {p.coveringPosition.x, p.coveringPosition.y, p.coveringPosition.z, p.coveringForward.x,
                          p.coveringForward.y, p.coveringForward.z})
      PutF32(out, v);
    // Only the count is stored with the point, which keeps the records at a fixed size; the ids
    // follow in the same point order.
    PutU16(out, static_cast<std::uint16_t>(p.neighbourCoverPointInfoID.size()));
  }
  for (const CoverPointInfo& p : points)
    for (const std::int16_t id : p.neighbourCoverPointInfoID) PutU16(out, static_cast<std::uint16_t>(id));
  return out;
}

bool EnvironmentQuerySystem::LoadCoverPoints(std::string_view bytes, const std::string& source) {
  // Cleared up front so that refused data leaves no points from before. Reading goes into a local
  // list that replaces this one only after the last check has passed.
  coverPointInfos.clear();
  const auto refuse = [&](const std::string& why) {
    engine::Debug::LogError("EnvironmentQuerySystem: " + source + ": " + why + "; the scene keeps no cover points");
    return false;
  };
  if (bytes.size() < kHeaderSize || std::memcmp(bytes.data(), kMagic, 4) != 0)
    return refuse("not baked cover points (cut short or of another format)");
  ByteReader r{bytes, 4};
  const std::uint16_t version = r.U16();
  if (version != kCoverPointsVersion)
    return refuse("baked cover points of version " + std::to_string(version) + ", not " +
                  std::to_string(kCoverPointsVersion));
  // Held in 64 bits so that the size sum below cannot overflow, whatever 32-bit counts the header
  // gives.
  const std::uint64_t count = r.U32(), neighbours = r.U32();
  // Ids are signed 16-bit numbers, which bounds how many points can be addressed.
  if (count > 32767) return refuse(std::to_string(count) + " points, more than 32767");
  // The exact match keeps the fixed-size point reads below inside the bytes, since the reader does
  // not check.
  if (bytes.size() != kHeaderSize + count * kPointSize + neighbours * 2)
    return refuse("its counts (" + std::to_string(count) + " points, " + std::to_string(neighbours) +
                  " neighbours) disagree with its size of " + std::to_string(bytes.size()) + " bytes");
  std::vector<CoverPointInfo> points(count);
  std::vector<std::uint16_t> counts(count);
  std::uint64_t listed = 0;
  for (std::size_t i = 0; i < count; ++i) {
    CoverPointInfo& p = points[i];
    // Ids are not stored: the place in the file is the id.
    p.id = static_cast<std::int16_t>(i);
    const std::uint8_t flags = r.U8();
    p.crouchCovering = flags & 1;
    p.leftEdgeCovering = flags & 2;
    p.rightEdgeCovering = flags & 4;
    p.coveringPosition = r.V3();
    p.coveringForward = r.V3();
    counts[i] = r.U16();
    listed += counts[i];
    // Three flag bits are defined, so a value above 7 marks damage. Infinite or NaN coordinates
    // are refused because distance comparisons would fail on them.
    if (flags > 7 || !Finite(p.coveringPosition) || !Finite(p.coveringForward))
      return refuse("point " + std::to_string(i) + " is damaged");
  }
  // The per-point counts drive the id loop below. If they summed to more than the header's total,
  // it would read past the end; if to less, ids would be left over.
  if (listed != neighbours)
    return refuse("its points list " + std::to_string(listed) + " neighbours, its header " + std::to_string(neighbours));
  for (std::size_t i = 0; i < count; ++i)
    for (std::uint16_t k = 0; k < counts[i]; ++k) {
      // A stored value above 32767 turns negative here and is refused with the other bad ids. A
      // point may not name itself.
      const auto id = static_cast<std::int16_t>(r.U16());
      if (id < 0 || static_cast<std::uint64_t>(id) >= count || static_cast<std::size_t>(id) == i)
        return refuse("point " + std::to_string(i) + " names neighbour " + std::to_string(id));
      points[i].neighbourCoverPointInfoID.push_back(id);
    }
  coverPointInfos = std::move(points);
  return true;
}

// ---- occupation

void EnvironmentQuerySystem::RegisterDynamicCoverPointOccupier(IDynamicCoverPointOccupier* occupier) {
  // Null and repeated registrations are ignored. The list holds plain pointers that
  // IsDynamicallyOccupied dereferences, so an occupier must unregister before it is destroyed.
  if (occupier && std::find(occupiers_.begin(), occupiers_.end(), occupier) == occupiers_.end())
    occupiers_.push_back(occupier);
}

void EnvironmentQuerySystem::UnregisterDynamicCoverPointOccupier(IDynamicCoverPointOccupier* occupier) {
  occupiers_.erase(std::remove(occupiers_.begin(), occupiers_.end(), occupier), occupiers_.end());
}

bool EnvironmentQuerySystem::IsDynamicallyOccupied(const CoverPointInfo& info) const {
  for (const IDynamicCoverPointOccupier* o : occupiers_) {
    const float d = o->coverPointOccupationDistance();
    // Compares squares to avoid a root. The limit itself is free: with distance 2, a point 1.9
    // away is occupied and one exactly 2 away is not.
    if ((o->GetPosition() - info.coveringPosition).sqrMagnitude() < d * d) return true;
  }
  return false;
}

// Gives null for an id outside the list. The pointer leads into coverPointInfos and lasts only as
// long as that list is not replaced or resized.
CoverPointInfo* EnvironmentQuerySystem::GetCoverPointInfo(std::int16_t id) {
  return id >= 0 && static_cast<std::size_t>(id) < coverPointInfos.size() ? &coverPointInfos[id] : nullptr;
}

// Marks the point and its direct neighbours, not their neighbours in turn. The mark is a flag and
// not a count, so freeing a point frees its neighbours too.
void EnvironmentQuerySystem::SetCoverPointOccupation(CoverPointInfo& info, bool isOccupied) {
  info.isOccupied = isOccupied;
  for (const std::int16_t id : info.neighbourCoverPointInfoID)
    if (CoverPointInfo* n = GetCoverPointInfo(id)) n->isOccupied = isOccupied;
}

// Looks at the neighbours' marks as well, so an occupation reaches two links: if A is taken and
// marks B, then C, a neighbour of B alone, also reports occupied.
bool EnvironmentQuerySystem::IsCoverPointOccupied(const CoverPointInfo& info) const {
  if (info.isOccupied) return true;
  for (const std::int16_t id : info.neighbourCoverPointInfoID)
    if (id >= 0 && static_cast<std::size_t>(id) < coverPointInfos.size() && coverPointInfos[id].isOccupied) return true;
  return false;
}

// ---- queries

void EnvironmentQuerySystem::QueryCoverPoints(Vector3 position, float radius, std::vector<CoverPointInfo*>& results) {
  results.clear();
  // Before Initialize there is no octree, and the answer is an empty list; the same goes for a
  // position or radius that is not finite.
  if (!octree_ || !Finite(position) || !std::isfinite(radius)) return;
  queryItems_.clear();
  octree_->GetNearby(position, radius, queryItems_);
  // The results point into coverPointInfos, so they must not be kept across a load or scan.
  for (const int i : queryItems_) results.push_back(&coverPointInfos[i]);
}

void EnvironmentQuerySystem::QueryCoverPoints(Vector3 position, float radius,
                                              const std::function<void(std::vector<CoverPointInfo*>&)>& process) {
  if (!process) return;
  std::vector<CoverPointInfo*> results;
  QueryCoverPoints(position, radius, results);
  process(results);
}

void EnvironmentQuerySystem::QueryCoverPoints(Vector3 position, float radius, const QueryCoverPointParam& q,
                                              const std::function<void(std::vector<CoverPointInfo*>&)>& process) {
  if (!process) return;
  std::vector<CoverPointInfo*> results;
  QueryCoverPoints(position, radius, results);
  const Vector3 against = (q.againstPosition - position).normalized();
  // Runs backwards so that erasing an entry does not shift those still to be visited.
  for (std::size_t k = results.size(); k-- > 0;) {
    const CoverPointInfo& p = *results[k];
    const Vector3 toPoint = (p.coveringPosition - position).normalized();
    // Drops a point whose coveringForward runs the same way as the direction from the asker to it.
    // For a point straight ahead along +z, forward (0,0,1) gives 1 and is dropped, (0,0,-1) gives
    // -1 and goes on; a right angle is kept.
    bool drop = Vector3::Dot(p.coveringForward, toPoint) > 0;
    if (!drop) drop = Vector3::Angle(against, toPoint) > q.againstAngle;
    // The line cast is the costly test, so it is left to points that passed both direction tests.
    if (!drop) {
      const Vector3 aim = p.coveringPosition + Vector3::up * (p.crouchCovering ? q.crouchAimableOffset : q.aimableOffset);
      drop = !engine::Physics::Linecast(aim, q.againstVisionPosition, q.aimObstacleLayer);
    }
    if (drop) results.erase(results.begin() + static_cast<std::ptrdiff_t>(k));
  }
  process(results);
}

// ---- baking

bool EnvironmentQuerySystem::CheckForCoverPoint(Vector3 nodePosition, Vector3 normal, CoverPointInfo& info) const {
  EnvironmentQuery::WallProbe probe;
  probe.wallLayer = coverTrigger;
  probe.blockLayer = coverBlock;
  probe.floorLayer = floorLayer;
  probe.checkDistance = checkDistance;
  probe.checkDistanceAfterSnapped = checkDistanceWhenCovering;
  probe.checkGroundDistance = coveringCheckGroundDistance;
  probe.checkOffset = checkForCoverOffset;
  probe.edgeOffset = edgeOffset;
  probe.edgeDetectionTolerance = edgeDetectionTolerance;
  probe.wallOffset = wallOffset;
  probe.minWallThickness = minWallThickness;
  probe.checkInnerEdgeOffset = checkForCrouchCoveringOffset;
  // Set by lowCover while ClampBetweenSides runs, so it has a meaning only after that call
  // returns.
  bool crouch = false;
  // A wall still standing at the standing-cover height is tall; else the cover is low.
  const auto lowCover = [&](Vector3 position, Vector3 forward) {
    // A hit at the raised height means the wall is tall and returns false; a miss records the
    // crouch and accepts the place as low cover.
    if (engine::Physics::Raycast(position + Vector3::up * checkForCrouchCoveringOffset, forward,
                                 checkDistanceWhenCovering, coverTrigger))
      return false;
    crouch = true;
    return true;
  };
  EnvironmentQuery::ClampResult r;
  // The height part of the normal is dropped so that probing stays level along sloping mesh edges.
  if (!EnvironmentQuery::ClampBetweenSides(probe, r, nodePosition, {normal.x, 0, normal.z}, lowCover)) return false;
  if (!r.leftEdgeFound && !r.rightEdgeFound && !crouch) return false;  // a tall wall with no edge to peek from
  // The reset also empties the id and neighbour list, which Scan fills in later. When the check
  // fails, info is left untouched.
  info = {};
  info.crouchCovering = crouch;
  info.leftEdgeCovering = r.leftEdgeFound;
  info.rightEdgeCovering = r.rightEdgeFound;
  info.coveringPosition = r.clampedPosition;
  info.coveringForward = r.correctedForward;
  return true;
}

// Goes from mesh triangles to boundary edges, samples those for cover, merges close points, then
// numbers and links the rest. The result replaces coverPointInfos but does not touch the octree.
void EnvironmentQuerySystem::Scan() {
  const engine::NavMeshTriangulation mesh = engine::NavMesh::CalculateTriangulation();
  std::vector<Edge> edges;
  const std::size_t indexCount = mesh.indices.size();
  // The bound leaves out an incomplete last triangle. The same t indexes the areas, one for each
  // triangle.
  for (std::size_t t = 0; 3 * t + 2 < indexCount; ++t) {
    if (t >= mesh.areas.size() || mesh.areas[t] != navMeshAreaIndex) continue;
    const Vector3 a = mesh.vertices[mesh.indices[3 * t]], b = mesh.vertices[mesh.indices[3 * t + 1]],
                  c = mesh.vertices[mesh.indices[3 * t + 2]];
    // The third corner tells the edge which side is inside, so each call rotates the corners.
    edges.emplace_back(a, b, c, precision);
    edges.emplace_back(b, c, a, precision);
    edges.emplace_back(c, a, b, precision);
  }
  // Boundary edges: those no other edge shares both ends with.
  std::map<std::pair<Vector3Int, Vector3Int>, int> uses;
  // Two triangles that share a side add the same key twice. A side counted once has mesh on one
  // side only and is therefore a border, where a wall may stand.
  for (const Edge& e : edges) ++uses[{e.point1, e.point2}];
  std::vector<CoverPointInfo> points;
  for (const Edge& e : edges) {
    if (uses[{e.point1, e.point2}] != 1) continue;
    // The ends come back from the rounded grid and may lie up to one precision step per axis off
    // the mesh corner.
    const Vector3 start = ToVector3(e.point1, precision), end = ToVector3(e.point2, precision);
    const float length = (end - start).magnitude();
    // Rounding up keeps the spacing within the resolution, and both ends are sampled: length 2.5
    // at resolution 1 gives n = 3 and samples at 0, 0.83, 1.67 and 2.5. The resolution must be
    // above zero.
    const int n = static_cast<int>(std::ceil(length / resolution));
    const Vector3 dir = (end - start).normalized();
    for (int k = 0; k <= n; ++k) {
      CoverPointInfo info;
      // When both ends were rounded to the same cell, n is 0; the start alone is tested and the
      // division by n is avoided.
      const Vector3 at = n > 0 ? start + dir * (length / static_cast<float>(n) * static_cast<float>(k)) : start;
      if (CheckForCoverPoint(at, e.normal, info)) points.push_back(std::move(info));
    }
  }
  // Merging: a plain point never removes an edge point; a left-edge and a right-edge point
  // never remove each other.
  const float dissolve2 = coverPointsDissolveDistance * coverPointsDissolveDistance;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const bool edgeI = points[i].coverEdgePeeking();
    for (std::size_t j = points.size(); j-- > 0;) {
      // Points exactly at the dissolve distance are both kept.
      if (j == i || (points[i].coveringPosition - points[j].coveringPosition).sqrMagnitude() >= dissolve2) continue;
      const bool edgeJ = points[j].coverEdgePeeking();
      // When point i is plain and j is an edge point nothing happens here; the plain one goes on
      // the edge point's own turn as i. Sides are compared by leftEdgeCovering alone, so a point
      // with both edges counts as a left one.
      const bool remove = (edgeI && !edgeJ) ||
                          (edgeI && edgeJ && points[i].leftEdgeCovering == points[j].leftEdgeCovering) ||
                          (!edgeI && !edgeJ);
      if (!remove) continue;
      points.erase(points.begin() + static_cast<std::ptrdiff_t>(j));
      // Erasing before i moves point i down one place: with i = 5 and j = 2 it is now at 4.
      // Without this step the rest of the pass would compare against a different point.
      if (j < i) --i;
    }
  }
  // Keeps ids within 16 bits and the count within what LoadCoverPoints accepts; points past the
  // limit are dropped.
  if (points.size() > 32767) points.resize(32767);
  // Numbered only after merging and cutting, as both change positions and an id must equal its
  // index.
  for (std::size_t i = 0; i < points.size(); ++i) points[i].id = static_cast<std::int16_t>(i);
  const float neighbour2 = coverPointNeighbourDistance * coverPointNeighbourDistance;
  // Visits each pair once and enters it on both sides, so neighbour links are mutual and no point
  // lists itself. Here the distance limit itself still counts as near.
  for (std::size_t i = 0; i < points.size(); ++i)
    for (std::size_t j = i + 1; j < points.size(); ++j)
      if ((points[i].coveringPosition - points[j].coveringPosition).sqrMagnitude() <= neighbour2) {
        points[i].neighbourCoverPointInfoID.push_back(points[j].id);
        points[j].neighbourCoverPointInfoID.push_back(points[i].id);
      }
  coverPointInfos = std::move(points);
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::EnvironmentQuerySystem)
