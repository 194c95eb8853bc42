#include <algorithm>
#include <cmath>
#include <numeric>

#include "engine/nav/nav_avoidance_internal.h"

namespace engine::nav_detail {
namespace {

constexpr int kMaxNeighbours = 10;
constexpr float kHorizon = 1.5f;  // seconds looked ahead
constexpr int kDirections = 12;
constexpr float kRings[] = {1.0f, 0.6f, 0.3f};
constexpr float kWeightDesired = 2.0f, kWeightCurrent = 0.75f, kWeightCollision = 2.5f;
constexpr float kRejected = 1e6f;

struct Neighbour {
  int index;
  float distanceSq;
  bool reciprocal;
};

// The time until two discs that are apart now touch, moving with relative velocity (vx, vz)
// from relative position (px, pz); +infinity when they never do.
float TimeToContact(float px, float pz, float vx, float vz, float r) {
  const float a = vx * vx + vz * vz;
  const float b = px * vx + pz * vz;  // towards each other when positive
  const float c = px * px + pz * pz - r * r;
  if (c < 0) return b > 0 ? 0.0f : INFINITY;
  if (b <= 0 || a <= 1e-12f) return INFINITY;
  const float disc = b * b - a * c;
  if (disc < 0) return INFINITY;
  return (b - std::sqrt(disc)) / a;
}

}  // namespace

void Avoid(std::vector<AvoidBody>& bodies, float dt) {
  const int n = static_cast<int>(bodies.size());
  std::vector<int> order(n);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return bodies[a].priority < bodies[b].priority; });
  std::vector<char> settled(n, 0);
  std::vector<Neighbour> near;
  near.reserve(n);

  for (const int i : order) {
    AvoidBody& me = bodies[i];
    const auto reachable = [&](float cx, float cz, float& ox, float& oz) {
      float ddx = cx - me.vx, ddz = cz - me.vz;
      const float d = std::sqrt(ddx * ddx + ddz * ddz);
      if (d > me.maxDelta && d > 0) ddx *= me.maxDelta / d, ddz *= me.maxDelta / d;
      ox = me.vx + ddx, oz = me.vz + ddz;
      const float s = std::sqrt(ox * ox + oz * oz);
      const float cap = std::max(me.maxSpeed, 0.0f);
      if (s > cap && s > 0) ox *= cap / s, oz *= cap / s;
    };

    near.clear();
    for (int j = 0; j < n; ++j) {
      if (j == i) continue;
      const AvoidBody& o = bodies[j];
      if (o.priority > me.priority) continue;
      if (std::fabs(o.y - me.y) > 0.5f * (o.height + me.height)) continue;
      const float rx = o.px - me.px, rz = o.pz - me.pz;
      const float reach = me.radius + o.radius + (me.maxSpeed + std::sqrt(o.vx * o.vx + o.vz * o.vz)) * kHorizon;
      const float dsq = rx * rx + rz * rz;
      if (dsq > reach * reach) continue;
      near.push_back({j, dsq, o.priority == me.priority});
    }
    if (near.size() > static_cast<size_t>(kMaxNeighbours)) {
      std::nth_element(near.begin(), near.begin() + kMaxNeighbours, near.end(),
                       [](const Neighbour& a, const Neighbour& b) { return a.distanceSq < b.distanceSq; });
      near.resize(kMaxNeighbours);
    }
    if (near.empty()) {
      reachable(me.dx, me.dz, me.nx, me.nz);
      settled[i] = 1;
      continue;
    }

    const float speedScale = 1.0f / std::max(me.maxSpeed, 0.1f);
    const auto penalty = [&](float vx, float vz) {
      float cost = kWeightDesired * std::hypot(vx - me.dx, vz - me.dz) * speedScale +
                   kWeightCurrent * std::hypot(vx - me.vx, vz - me.vz) * speedScale;
      float tmin = kHorizon;
      for (const Neighbour& nb : near) {
        const AvoidBody& o = bodies[nb.index];
        const float ovx = settled[nb.index] ? o.nx : o.vx, ovz = settled[nb.index] ? o.nz : o.vz;
        const float r = me.radius + o.radius;
        const float rx = o.px - me.px, rz = o.pz - me.pz;
        // Over the step, against the obstacle's own velocity.
        const float ax = rx + (ovx - vx) * dt, az = rz + (ovz - vz) * dt;
        const float after = std::sqrt(ax * ax + az * az), now = std::sqrt(nb.distanceSq);
        if (after < r && (now >= r || after < now)) cost += kRejected + (r - after) * 1e3f;
        // Ahead, as a velocity obstacle; a reciprocal one assumes that the other takes half
        // the turn from the velocities both had, so both halves agree.
        const float relx = nb.reciprocal ? 2 * vx - me.vx - o.vx : vx - ovx;
        const float relz = nb.reciprocal ? 2 * vz - me.vz - o.vz : vz - ovz;
        tmin = std::min(tmin, TimeToContact(rx, rz, relx, relz, r));
      }
      if (tmin < kHorizon) cost += kWeightCollision * (1.0f / (0.1f + tmin / kHorizon) - 1.0f / 1.1f);
      return cost;
    };

    float bestX = 0, bestZ = 0, best = INFINITY;
    const auto consider = [&](float cx, float cz) {
      float vx, vz;
      reachable(cx, cz, vx, vz);
      const float p = penalty(vx, vz);
      if (p < best) best = p, bestX = vx, bestZ = vz;
    };
    consider(me.dx, me.dz);
    consider(me.vx, me.vz);
    consider(0, 0);
    float base = std::atan2(me.dz, me.dx);
    if (me.dx == 0 && me.dz == 0) base = std::atan2(me.vz, me.vx);
    for (const float ring : kRings) {
      const float s = ring * me.maxSpeed;
      for (int k = 0; k < kDirections; ++k) {
        const float a = base + 6.2831853f * k / kDirections;
        consider(std::cos(a) * s, std::sin(a) * s);
      }
    }
    me.nx = bestX, me.nz = bestZ;
    settled[i] = 1;
  }
}

}  // namespace engine::nav_detail
