#pragma once
// NavAgent: moves its object over the world's navigation meshes towards a destination,
// keeping clear of the other agents.
//
// Rules the game relies on:
// - SetDestination only asks for a path: it is computed in the navigation pass of the frame
//   (after Update and the routines), and pathPending is true until then.
// - remainingDistance is +infinity while a path is pending and 0 without a path; otherwise
//   the distance along the path from nextPosition to its end.
// - The agent simulates nextPosition; with updatePosition it also moves the transform there
//   (and a transform moved by others moves the agent), with updateRotation it turns the
//   transform's yaw towards its velocity at angularSpeed. With updatePosition false only
//   nextPosition moves, and setting it moves the simulation (kept on the mesh).
// - Avoidance: an agent yields only to agents with an equal or lower avoidancePriority
//   (0-99): lower numbers win. Equal ones share the avoiding, a lower one is avoided
//   wholly and does not avoid back. Avoidance chooses velocities that keep the radii apart
//   over the next step.
// - The path is kept after arrival until ResetPath, or until the agent stands at its end.
// - An agent that is not on a mesh does not move; SetDestination then logs an error and
//   returns false, as does any call with NaN input. A disabled agent forgets its path.

#include <memory>

#include "engine/core/behaviour.h"
#include "engine/math/vector3.h"
#include "engine/nav/nav_mesh.h"

namespace engine {

namespace nav_detail {
struct NavWorld;
struct AgentState;
}  // namespace nav_detail

class NavAgent : public Behaviour {
  KORVANE_DECLARE_TYPE(NavAgent, Behaviour, "NavAgent")

 public:
  NavAgent();
  ~NavAgent() override;

  // ---- settings
  float speed = 3.5f;          // m/s
  float angularSpeed = 120;    // degrees/s
  float acceleration = 8;      // m/s²
  float stoppingDistance = 0;  // m from the end where the agent stops
  float radius = 0.5f;
  float height = 2.0f;
  int areaMask = NavMesh::AllAreas;
  int avoidancePriority = 50;  // 0-99 (clamped when read)
  bool updatePosition = true;
  bool updateRotation = true;
  bool isStopped = false;  // keeps the path but brakes to a stand

  // ---- simulation
  Vector3 nextPosition() const;
  void SetNextPosition(Vector3 position);
  Vector3 velocity() const;
  // Manual control: the next simulation step moves the agent by this velocity as it is (kept
  // on the mesh), neither capped at speed nor steered; later steps steer again.
  void SetVelocity(Vector3 velocity);
  Vector3 desiredVelocity() const;
  Vector3 steeringTarget() const;  // the next corner of the path; nextPosition without one

  // ---- path
  bool SetDestination(Vector3 target);
  Vector3 destination() const;  // the last destination asked for, set down on the mesh
  bool hasPath() const;
  bool pathPending() const;
  NavMeshPathStatus pathStatus() const;
  Vector3 pathEndPosition() const;
  float remainingDistance() const;
  void ResetPath();
  // Moves the agent to the mesh point at `position` without a path; false when there is
  // none there.
  bool Warp(Vector3 position);
  bool isOnNavMesh() const;
  // Walks the path from nextPosition for maxDistance over the areas of the mask. True when
  // it stops before maxDistance (an area outside the mask, or the path's end), with
  // hit.position the stop point; false when it gets there.
  bool SamplePathPosition(int areaMask, float maxDistance, NavMeshHit& hit) const;

  static void DeclareFields(Fields<NavAgent>& f) {
    f.Field("speed", &NavAgent::speed)
        .Field("angularSpeed", &NavAgent::angularSpeed)
        .Field("acceleration", &NavAgent::acceleration)
        .Field("stoppingDistance", &NavAgent::stoppingDistance)
        .Field("radius", &NavAgent::radius)
        .Field("height", &NavAgent::height)
        .Field("areaMask", &NavAgent::areaMask)
        .Field("avoidancePriority", &NavAgent::avoidancePriority)
        .Field("isStopped", &NavAgent::isStopped);
  }

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend struct nav_detail::NavWorld;
  friend class NavMesh;
  void OnMeshRemoved(uint64_t meshId);

  std::unique_ptr<nav_detail::AgentState> state_;
};

}  // namespace engine
