#pragma once
// Velocity-obstacle avoidance with priorities, on the x-z plane.
//
// Agents are settled one by one, lowest priority number first (ties by their order), each
// choosing among sampled velocities it can reach this step the one that stays closest to
// its desired velocity while keeping clear of its obstacles: the agents with an equal or
// lower number among its nearest. A lower number is avoided wholly (its velocity is taken
// as it is); an equal one is avoided reciprocally (each takes half). A velocity that would
// bring two radii into overlap over the step, against the obstacle's settled velocity when
// it has one, is taken only when nothing else is left. Agents nearer than a little over
// their radii (an equal or lower number) also push apart: the push is added to the desired
// velocity, so that agents started on one point part instead of walking as one body.

#include <vector>

namespace engine::nav_detail {

struct AvoidBody {
  // input
  float px = 0, pz = 0, y = 0, height = 2;
  float vx = 0, vz = 0;  // current velocity
  float dx = 0, dz = 0;  // desired velocity
  float radius = 0.5f;
  float maxSpeed = 0;
  float maxDelta = 0;  // the change of velocity reachable this step
  int priority = 50;
  // output
  float nx = 0, nz = 0;
};

void Avoid(std::vector<AvoidBody>& bodies, float dt);

}  // namespace engine::nav_detail
