/*
 * Simulates agents walking on Detour navigation meshes. The public calls mostly change an
 * AgentState; paths, steering and regular movement happen in NavWorld::RunPass, in the Navigation
 * phase. A pass places agents that are off the mesh, takes in transforms moved from outside,
 * computes requested paths and derives desired velocities; Avoid then adjusts them together, and
 * last each agent moves along its corridor and writes its transform. While an agent is on a mesh,
 * the corridor's position and nextPosition must stay in step, so code that moves one updates the
 * other.
 */
#include "engine/nav/nav_agent.h"

#include <DetourPathCorridor.h>

#include <algorithm>
#include <cmath>

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/math/quaternion.h"
#include "engine/nav/nav_avoidance_internal.h"
#include "engine/nav/nav_internal.h"

namespace engine {

using nav_detail::Finite;
using nav_detail::FromVec;
using nav_detail::kOnMeshExtents;
using nav_detail::NavWorld;
using nav_detail::ToVec;

namespace nav_detail {

// Also the size of ComputePath's polygon buffer, so findPath cannot return more than the corridor
// was initialised to hold.
constexpr int kMaxCorridor = 256;
constexpr int kMaxCorners = 32;
constexpr float kArrived = 0.01f;
// How far from the mesh a destination may lie and still be set down on it.
constexpr float kDestinationExtents[3] = {2.0f, 4.0f, 2.0f};

// What the simulation keeps for one agent between passes. The mesh is held by id and looked up on
// use, not kept as a pointer. steeringTarget, remaining and finalStretch come from ReadCorners and
// are out of date once the corridor moves, until it runs again.
struct AgentState {
  dtPathCorridor corridor;
  uint64_t meshId = 0;  // 0: off the mesh
  Vector3 nextPosition, velocity, desiredVelocity, steeringTarget, written;
  bool hasWritten = false;
  bool pending = false;
  Vector3 requested;
  bool hasPath = false;
  NavMeshPathStatus status = NavMeshPathStatus::PathInvalid;
  Vector3 destination, pathEnd;
  float remaining = 0;
  bool finalStretch = false;  // the steering target is the path's end
  bool velocitySet = false;   // SetVelocity since the last step: that step moves by it
  bool warned = false;
  bool registered = false;

  AgentState() { corridor.init(kMaxCorridor); }
};

namespace {

const NavMeshData::Impl* MeshOf(const AgentState& s) {
  if (!s.meshId) return nullptr;
  const MeshEntry* m = NavWorld::Get().Find(s.meshId);
  return m ? &m->data->impl() : nullptr;
}

}  // namespace
}  // namespace nav_detail

using nav_detail::AgentState;

namespace {

int Priority(const NavAgent& a) { return std::clamp(a.avoidancePriority, 0, 99); }

// A setting as the simulation uses it: not negative, and 0 for NaN or infinity.
float Setting(float v) { return std::isfinite(v) ? std::max(v, 0.0f) : 0.0f; }

Vector3 Flat(Vector3 v) { return {v.x, 0, v.z}; }

// Puts the agent where Locate finds a mesh point for p. The corridor shrinks to that one polygon
// but hasPath is left alone, so callers either have no path or call Forget afterwards. A failure
// changes nothing.
bool Place(AgentState& s, Vector3 p, int areaMask) {
  if (!Finite(p)) return false;
  const nav_detail::Located at = NavWorld::Get().Locate(p, kOnMeshExtents, areaMask);
  if (!at.mesh) return false;
  s.meshId = at.mesh->id;
  float pos[3];
  FromVec(at.point, pos);
  s.corridor.reset(at.ref, pos);
  s.nextPosition = at.point;
  s.steeringTarget = at.point;
  return true;
}

// Drops the path and any pending request but keeps the agent's place: the corridor is cut back to
// its first polygon, the one the agent stands on. meshId, velocity and destination are left to the
// caller.
void Forget(AgentState& s) {
  s.pending = false;
  s.hasPath = false;
  s.status = NavMeshPathStatus::PathInvalid;
  s.remaining = 0;
  s.desiredVelocity = Vector3::zero;
  s.steeringTarget = s.nextPosition;
  if (s.meshId && s.corridor.getFirstPoly()) {
    float pos[3];
    FromVec(s.nextPosition, pos);
    s.corridor.reset(s.corridor.getFirstPoly(), pos);
  }
}

// Answers the last SetDestination. Forget runs before the search, so each early return leaves no
// path and PathInvalid; start can be read before it because Forget keeps the first polygon.
void ComputePath(AgentState& s, int areaMask) {
  s.pending = false;
  const NavMeshData::Impl* mesh = nav_detail::MeshOf(s);
  const dtPolyRef start = s.corridor.getFirstPoly();
  Forget(s);
  if (!mesh || !start) return;
  const dtQueryFilter filter = mesh->Filter(areaMask);
  float from[3], target[3], end[3];
  FromVec(s.nextPosition, from);
  FromVec(s.requested, target);
  dtPolyRef endRef = 0;
  if (dtStatusFailed(mesh->query->findNearestPoly(target, nav_detail::kDestinationExtents, &filter, &endRef, end)) ||
      !endRef)
    return;
  s.destination = ToVec(end);
  dtPolyRef polys[nav_detail::kMaxCorridor];
  int count = 0;
  if (dtStatusFailed(mesh->query->findPath(start, endRef, from, end, &filter, polys, &count, nav_detail::kMaxCorridor)) ||
      count == 0)
    return;
  // When the goal is cut off, findPath still succeeds, with a path to the nearest polygon it could
  // reach. The end then moves onto that last polygon, so that the corridor's target lies in its
  // final polygon.
  const bool complete = polys[count - 1] == endRef;
  if (!complete) mesh->query->closestPointOnPoly(polys[count - 1], end, end, nullptr);
  s.corridor.setCorridor(end, polys, count);
  s.hasPath = true;
  s.status = complete ? NavMeshPathStatus::PathComplete : NavMeshPathStatus::PathPartial;
  s.pathEnd = ToVec(end);
}

// Steering target and remaining distance from the corridor's next corners.
void ReadCorners(AgentState& s, const NavMeshData::Impl& mesh, const dtQueryFilter& filter) {
  if (!s.hasPath) {
    s.steeringTarget = s.nextPosition;
    s.remaining = 0;
    return;
  }
  float corners[nav_detail::kMaxCorners * 3];
  unsigned char flags[nav_detail::kMaxCorners];
  dtPolyRef refs[nav_detail::kMaxCorners];
  const int n = s.corridor.findCorners(corners, flags, refs, nav_detail::kMaxCorners, mesh.query, &filter);
  float remaining = 0;
  Vector3 at = s.nextPosition;
  for (int i = 0; i < n; ++i) {
    remaining += Vector3::Distance(at, ToVec(&corners[3 * i]));
    at = ToVec(&corners[3 * i]);
  }
  // Without the end flag the corners stop short of the path's end, so the rest is added as a
  // straight line and remaining can be too small on winding paths.
  if (n == 0 || !(flags[n - 1] & DT_STRAIGHTPATH_END)) remaining += Vector3::Distance(at, s.pathEnd);
  s.finalStretch = n <= 1;
  s.steeringTarget = n > 0 ? ToVec(corners) : s.pathEnd;
  s.remaining = remaining;
}

}  // namespace

// ---- the navigation pass ------------------------------------------------------------------

void NavWorld::EnsurePass() {
  if (phaseToken == 0) phaseToken = World::Current().AddPhaseCallback(FramePhase::Navigation, [] { Get().RunPass(); });
}

void NavWorld::AddAgent(NavAgent* agent) {
  EnsurePass();
  agents.push_back(agent);
}

void NavWorld::RemoveAgent(NavAgent* agent) { std::erase(agents, agent); }

// Runs in three loops because avoidance needs the position and desired velocity of all active
// agents before one of them moves. An agent that cannot be placed is left out of active, so it
// neither moves nor is avoided.
void NavWorld::RunPass() {
  const float dt = Time::deltaTime();
  std::vector<NavAgent*> active;
  active.reserve(agents.size());
  for (NavAgent* a : agents) {
    AgentState& s = *a->state_;
    if (!s.meshId) {
      const Vector3 from = a->updatePosition ? a->transform()->position() : s.nextPosition;
      if (!Place(s, from, a->areaMask)) {
        if (!s.warned && !meshes.empty())
          Debug::LogWarning("NavAgent: \"" + a->gameObject()->name() + "\" is not close enough to a navigation mesh");
        s.warned = true;
        continue;
      }
      s.hasWritten = false;
    }
    const NavMeshData::Impl* mesh = nav_detail::MeshOf(s);
    const dtQueryFilter filter = mesh->Filter(a->areaMask);
    // Something else moved the transform since the last write. movePosition slides the agent there
    // along the mesh, so a wall can stop it short, and the write at the end of the pass then pulls
    // the transform back.
    if (a->updatePosition && s.hasWritten && a->transform()->position() != s.written) {
      float to[3];
      FromVec(a->transform()->position(), to);
      s.corridor.movePosition(to, mesh->query, &filter);
      s.nextPosition = ToVec(s.corridor.getPos());
    }
    if (s.pending) ComputePath(s, a->areaMask);
    if (s.hasPath) {
      float target[3];
      ReadCorners(s, *mesh, filter);
      FromVec(s.steeringTarget, target);
      // Shortcuts the corridor towards the corner when it is in sight, which can change the
      // corners, hence the second read.
      s.corridor.optimizePathVisibility(target, 30.0f * Setting(a->radius), mesh->query, &filter);
      ReadCorners(s, *mesh, filter);
    }
    Vector3 desired = Vector3::zero;
    if (s.hasPath && !a->isStopped) {
      const float left = s.remaining - Setting(a->stoppingDistance);
      const Vector3 toward = Flat(s.steeringTarget - s.nextPosition);
      if (left > 0 && toward.sqrMagnitude() > 1e-12f) {
        // The highest speed from which the agent can still brake within left. At acceleration 8,
        // 0.25 m left allows sqrt(2 * 8 * 0.25) = 2 m/s; 1 m allows 4, which the default speed
        // cuts to 3.5.
        float want = std::min(Setting(a->speed), std::sqrt(2.0f * Setting(a->acceleration) * left));
        if (dt > 0) want = std::min(want, left / dt);
        desired = toward.normalized() * std::max(want, 0.0f);
      }
    }
    s.desiredVelocity = desired;
    active.push_back(a);
  }

  // bodies[i] belongs to active[i]; the last loop reads the results by the same index.
  std::vector<nav_detail::AvoidBody> bodies(active.size());
  for (size_t i = 0; i < active.size(); ++i) {
    const NavAgent& a = *active[i];
    const AgentState& s = *a.state_;
    nav_detail::AvoidBody& b = bodies[i];
    b.px = s.nextPosition.x, b.pz = s.nextPosition.z, b.y = s.nextPosition.y, b.height = Setting(a.height);
    b.vx = s.velocity.x, b.vz = s.velocity.z;
    b.dx = s.desiredVelocity.x, b.dz = s.desiredVelocity.z;
    b.radius = Setting(a.radius);
    b.maxSpeed = Setting(a.speed);
    b.maxDelta = Setting(a.acceleration) * dt;
    b.priority = Priority(a);
  }
  if (dt > 0) nav_detail::Avoid(bodies, dt);

  for (size_t i = 0; i < active.size(); ++i) {
    NavAgent& a = *active[i];
    AgentState& s = *a.state_;
    const NavMeshData::Impl* mesh = nav_detail::MeshOf(s);
    const dtQueryFilter filter = mesh->Filter(a.areaMask);
    if (dt > 0) {
      Vector3 chosen{bodies[i].nx, 0, bodies[i].nz};
      // The last stretch lands on the stopping point instead of braking past it.
      const float left = s.remaining - Setting(a.stoppingDistance);
      // Avoidance limits how fast a velocity changes, so it can return more than the desired
      // speed. With 0.05 m left and dt 0.02, 3 m/s would cover 0.06 m and is cut to 2.5; past the
      // stopping point it becomes zero.
      if (s.hasPath && !a.isStopped && s.finalStretch && chosen.magnitude() * dt > left)
        chosen = chosen.normalized() * (std::max(left, 0.0f) / dt);
      // A velocity set by hand carries the agent for one step as it is, past its speed and
      // its steering (root motion drives agents this way).
      if (s.velocitySet) chosen = Flat(s.velocity);
      s.velocitySet = false;
      const Vector3 before = s.nextPosition;
      float to[3];
      FromVec(before + chosen * dt, to);
      s.corridor.movePosition(to, mesh->query, &filter);
      s.nextPosition = ToVec(s.corridor.getPos());
      const Vector3 moved = Flat(s.nextPosition - before);
      // Taken from the distance covered, not from chosen, so an agent held by the mesh's edge
      // reports the slower speed and avoidance sees it next pass.
      s.velocity = moved / dt;
    }
    if (s.hasPath) {
      ReadCorners(s, *mesh, filter);
      // Both limits must hold: within 0.01 m of the path's end and slower than 0.01 m/s. With a
      // stoppingDistance of 1 the agent rests about 1 m short, so the path stays.
      if (s.remaining <= nav_detail::kArrived && s.velocity.sqrMagnitude() < 1e-4f) Forget(s);
    }
    if (a.updatePosition) {
      a.transform()->SetPosition(s.nextPosition);
      // Read back, because the transform may round the value it was given, and a difference would
      // look like an outside move in the next pass.
      s.written = a.transform()->position();
      s.hasWritten = true;
    }
    if (a.updateRotation && s.velocity.sqrMagnitude() > 1e-6f && dt > 0) {
      const Quaternion goal = Quaternion::LookRotation(Flat(s.velocity));
      a.transform()->SetRotation(Quaternion::RotateTowards(a.transform()->rotation(), goal, Setting(a.angularSpeed) * dt));
    }
  }
}

// ---- NavAgent -----------------------------------------------------------------------------

NavAgent::NavAgent() : state_(std::make_unique<AgentState>()) {}

NavAgent::~NavAgent() {
  if (state_->registered)
    if (World* w = World::CurrentOrNull()) NavWorld::local.Get(*w).RemoveAgent(this);
}

// Forget comes before Place: with meshId 0 it leaves the corridor alone, and Place then starts a
// new one. A failed placement is ignored here because each pass tries again while meshId is 0.
void NavAgent::OnEnable() {
  AgentState& s = *state_;
  s.meshId = 0;
  s.warned = false;
  s.velocity = Vector3::zero;
  s.nextPosition = transform()->position();
  Forget(s);
  Place(s, s.nextPosition, areaMask);
  if (!s.registered) NavWorld::Get().AddAgent(this);
  s.registered = true;
}

void NavAgent::OnDisable() {
  AgentState& s = *state_;
  Forget(s);
  s.velocity = Vector3::zero;
  s.meshId = 0;
  if (s.registered) NavWorld::Get().RemoveAgent(this);
  s.registered = false;
}

// RunPass expects a non-zero meshId to resolve, so a removed mesh has to be reported here before
// the next pass, which then tries to place the agent again.
void NavAgent::OnMeshRemoved(uint64_t meshId) {
  AgentState& s = *state_;
  if (s.meshId != meshId) return;
  Forget(s);
  s.meshId = 0;
  s.warned = false;
}

Vector3 NavAgent::nextPosition() const { return state_->nextPosition; }

// On a mesh the agent slides from where it is and stops at edges; Warp is the call that jumps. Off
// the mesh the position is kept as given, for a later placement when updatePosition is false.
void NavAgent::SetNextPosition(Vector3 position) {
  AgentState& s = *state_;
  const NavMeshData::Impl* mesh = nav_detail::MeshOf(s);
  if (nav_detail::RefuseUnlessFinite("NavAgent.nextPosition", "position", position)) return;
  if (!mesh) {
    s.nextPosition = position;
    return;
  }
  const dtQueryFilter filter = mesh->Filter(areaMask);
  float to[3];
  FromVec(position, to);
  s.corridor.movePosition(to, mesh->query, &filter);
  s.nextPosition = ToVec(s.corridor.getPos());
}

Vector3 NavAgent::velocity() const { return state_->velocity; }
void NavAgent::SetVelocity(Vector3 velocity) {
  if (nav_detail::RefuseUnlessFinite("NavAgent.velocity", "velocity", velocity)) return;
  state_->velocity = velocity;
  state_->velocitySet = true;
}
Vector3 NavAgent::desiredVelocity() const { return state_->desiredVelocity; }
Vector3 NavAgent::steeringTarget() const { return state_->hasPath ? state_->steeringTarget : state_->nextPosition; }

bool NavAgent::SetDestination(Vector3 target) {
  AgentState& s = *state_;
  if (!Finite(target)) {
    Debug::LogError("NavAgent.SetDestination: the destination of \"" + gameObject()->name() + "\" is not a number");
    return false;
  }
  if (!s.meshId && isActiveAndEnabled()) Place(s, updatePosition ? transform()->position() : s.nextPosition, areaMask);
  if (!s.meshId || !isActiveAndEnabled()) {
    Debug::LogError("NavAgent.SetDestination: \"" + gameObject()->name() +
                    "\" is not an active agent placed on a navigation mesh");
    return false;
  }
  // A path already being walked stays in force until the pass replaces it, and of several requests
  // before a pass only the last is computed.
  s.pending = true;
  s.requested = target;
  s.destination = target;
  return true;
}

Vector3 NavAgent::destination() const { return state_->destination; }
bool NavAgent::hasPath() const { return state_->hasPath; }
bool NavAgent::pathPending() const { return state_->pending; }
NavMeshPathStatus NavAgent::pathStatus() const { return state_->status; }
Vector3 NavAgent::pathEndPosition() const { return state_->hasPath ? state_->pathEnd : state_->nextPosition; }

float NavAgent::remainingDistance() const {
  if (state_->pending) return std::numeric_limits<float>::infinity();
  return state_->hasPath ? state_->remaining : 0.0f;
}

void NavAgent::ResetPath() { Forget(*state_); }

bool NavAgent::Warp(Vector3 position) {
  AgentState& s = *state_;
  if (nav_detail::RefuseUnlessFinite("NavAgent.Warp", "position", position)) return false;
  // Place goes first: when it fails the agent keeps its path and velocity, and when it succeeds
  // Forget resets the corridor on the new polygon at the new position.
  if (!isActiveAndEnabled() || !Place(s, position, areaMask)) return false;
  Forget(s);
  s.velocity = Vector3::zero;
  s.warned = false;
  if (updatePosition) {
    transform()->SetPosition(s.nextPosition);
    s.written = transform()->position();
    s.hasWritten = true;
  }
  return true;
}

bool NavAgent::isOnNavMesh() const { return state_->meshId != 0 && nav_detail::MeshOf(*state_) != nullptr; }

bool NavAgent::SamplePathPosition(int mask, float maxDistance, NavMeshHit& hit) const {
  const AgentState& s = *state_;
  hit = NavMeshHit{};
  hit.position = s.nextPosition;
  hit.distance = 0;
  hit.hit = true;
  const NavMeshData::Impl* mesh = nav_detail::MeshOf(s);
  if (std::isnan(maxDistance)) {
    Debug::LogError("NavAgent.SamplePathPosition refused: the distance is NaN");
    return true;
  }
  if (!mesh || !s.hasPath) return true;
  float start[3], end[3];
  FromVec(s.nextPosition, start);
  FromVec(s.pathEnd, end);
  constexpr int kMax = 256;
  float points[kMax * 3];
  unsigned char flags[kMax];
  dtPolyRef refs[kMax];
  int n = 0;
  // Area crossings add a point wherever the area changes, so each segment lies in a single area,
  // that of the polygon at its start, refs[i - 1].
  mesh->query->findStraightPath(start, end, s.corridor.getPath(), s.corridor.getPathCount(), points, flags, refs, &n,
                                kMax, DT_STRAIGHTPATH_AREA_CROSSINGS);
  float travelled = 0;
  Vector3 at = s.nextPosition;
  for (int i = 1; i < n; ++i) {
    const int area = mesh->AreaOf(refs[i - 1]);
    hit.mask = area >= 0 ? 1 << area : 0;
    if (area < 0 || !(static_cast<uint32_t>(mask) >> area & 1u)) break;
    const Vector3 next = ToVec(&points[3 * i]);
    const float length = Vector3::Distance(at, next);
    if (travelled + length >= maxDistance) {
      // With maxDistance 5 and segments of 3 and 4, the second gives t = (5 - 3) / 4 = 0.5, its
      // middle.
      const float t = length > 0 ? (maxDistance - travelled) / length : 0;
      hit.position = at + (next - at) * t;
      hit.distance = maxDistance;
      hit.hit = false;
      return false;
    }
    travelled += length;
    at = next;
  }
  hit.position = at;
  hit.distance = travelled;
  return true;
}

}  // namespace engine

KORVANE_DEFINE_TYPE(engine::NavAgent)
