#include <algorithm>
#include <cmath>
#include <numeric>

#include "engine/nav/nav_avoidance_internal.h"

namespace engine::nav_detail {
namespace {

constexpr int kMaxNeighbours = 6;
constexpr float kHorizon = 1.5f;  // seconds looked ahead
constexpr int kDirections = 12;
constexpr float kRings[] = {1.0f, 0.5f};
constexpr float kWeightDesired = 2.0f, kWeightCurrent = 0.75f, kWeightCollision = 2.5f;
constexpr float kRejected = 1e6f;
// Agents nearer than their radii times this push apart, harder the nearer they are.
constexpr float kSeparationGap = 1.15f;
// How far ahead (seconds) a candidate's separation is judged, and what a gap closed wholly costs.
constexpr float kSeparationHorizon = 0.5f, kWeightSeparation = 4.0f;
constexpr float kGoldenAngle = 2.3999632f;
// Unit directions around the circle, the first one straight ahead.
constexpr float kUnit[kDirections][2] = {{1, 0},         {0.8660254f, 0.5f},  {0.5f, 0.8660254f},   {0, 1},
                                         {-0.5f, 0.8660254f}, {-0.8660254f, 0.5f}, {-1, 0},          {-0.8660254f, -0.5f},
                                         {-0.5f, -0.8660254f}, {0, -1},         {0.5f, -0.8660254f}, {0.8660254f, -0.5f}};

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

    // Separation: away from each of them nearer than the gap (the ones it yields to), added
    // to what it wants. Two on one point part along a direction of their own pair, opposite
    // for the two.
    float wantX = me.dx, wantZ = me.dz;
    {
      float sx = 0, sz = 0;
      for (const Neighbour& nb : near) {
        const AvoidBody& o = bodies[nb.index];
        const float gap = (me.radius + o.radius) * kSeparationGap;
        const float dist = std::sqrt(nb.distanceSq);
        if (!(dist < gap) || gap <= 0) continue;
        float ux, uz;
        if (dist > 1e-4f) {
          ux = (me.px - o.px) / dist, uz = (me.pz - o.pz) / dist;
        } else {
          const int lo = std::min(i, nb.index), hi = std::max(i, nb.index);
          const float angle = kGoldenAngle * static_cast<float>(lo * 7 + hi);
          const float sign = i == lo ? 1.0f : -1.0f;
          ux = sign * std::cos(angle), uz = sign * std::sin(angle);
        }
        const float strength = (gap - dist) / gap;
        sx += ux * strength, sz += uz * strength;
      }
      const float length = std::sqrt(sx * sx + sz * sz);
      if (length > 1) sx /= length, sz /= length;
      wantX += sx * me.maxSpeed, wantZ += sz * me.maxSpeed;
    }

    // What each candidate is checked against, gathered once.
    struct Obstacle {
      float rx, rz, r, now;  // relative position, radii, distance now
      float gap;             // the separation gap (0: far enough apart now)
      float sx, sz;          // its settled velocity (its current one until it is settled)
      float cx, cz;          // its current velocity
      bool reciprocal;
    };
    Obstacle obstacles[kMaxNeighbours];
    int count = 0;
    for (const Neighbour& nb : near) {
      const AvoidBody& o = bodies[nb.index];
      const bool done = settled[nb.index] != 0;
      const float r = me.radius + o.radius, now = std::sqrt(nb.distanceSq);
      obstacles[count++] = {o.px - me.px, o.pz - me.pz, r, now, now < r * kSeparationGap ? r * kSeparationGap : 0.0f,
                            done ? o.nx : o.vx, done ? o.nz : o.vz, o.vx, o.vz, nb.reciprocal};
    }
    const float speedScale = 1.0f / std::max(me.maxSpeed, 0.1f);
    // The part of a candidate's cost that comes from the other agents.
    const auto collision = [&](float vx, float vz) {
      float cost = 0, tmin = kHorizon;
      for (int k = 0; k < count; ++k) {
        const Obstacle& o = obstacles[k];
        // Over the step, against the obstacle's own velocity.
        const float ax = o.rx + (o.sx - vx) * dt, az = o.rz + (o.sz - vz) * dt;
        const float afterSq = ax * ax + az * az;
        if (afterSq < o.r * o.r && (o.now >= o.r || afterSq < o.now * o.now))
          cost += kRejected + (o.r - std::sqrt(afterSq)) * 1e3f;
        // Ahead, as a velocity obstacle; a reciprocal one assumes that the other takes half
        // the turn from the velocities both had, so both halves agree.
        const float relx = o.reciprocal ? 2 * vx - me.vx - o.cx : vx - o.sx;
        const float relz = o.reciprocal ? 2 * vz - me.vz - o.cz : vz - o.sz;
        tmin = std::min(tmin, TimeToContact(o.rx, o.rz, relx, relz, o.r));
        // Too near already: what is left of the gap a little ahead.
        if (o.gap > 0) {
          const float fx = o.rx + (o.sx - vx) * kSeparationHorizon, fz = o.rz + (o.sz - vz) * kSeparationHorizon;
          const float ahead = std::sqrt(fx * fx + fz * fz);
          if (ahead < o.gap) cost += kWeightSeparation * (o.gap - ahead) / o.gap;
        }
      }
      if (tmin < kHorizon) cost += kWeightCollision * (1.0f / (0.1f + tmin / kHorizon) - 1.0f / 1.1f);
      return cost;
    };

    float bestX = 0, bestZ = 0;
    reachable(wantX, wantZ, bestX, bestZ);
    // Nothing in the way of the desired velocity: no need to look further.
    if (collision(bestX, bestZ) == 0) {
      me.nx = bestX, me.nz = bestZ;
      settled[i] = 1;
      continue;
    }
    float best = INFINITY;
    const auto consider = [&](float cx, float cz) {
      float vx, vz;
      reachable(cx, cz, vx, vz);
      const float dx = vx - wantX, dz = vz - wantZ, ux = vx - me.vx, uz = vz - me.vz;
      float p = (kWeightDesired * std::sqrt(dx * dx + dz * dz) + kWeightCurrent * std::sqrt(ux * ux + uz * uz)) *
                speedScale;
      if (p >= best) return;  // the other agents only add to it
      p += collision(vx, vz);
      if (p < best) best = p, bestX = vx, bestZ = vz;
    };
    consider(wantX, wantZ);
    consider(me.vx, me.vz);
    consider(0, 0);
    float bx = wantX, bz = wantZ;
    if (bx == 0 && bz == 0) bx = me.vx, bz = me.vz;
    const float bl = std::sqrt(bx * bx + bz * bz);
    const float cb = bl > 0 ? bx / bl : 1.0f, sb = bl > 0 ? bz / bl : 0.0f;
    for (const float ring : kRings) {
      const float s = ring * me.maxSpeed;
      for (int k = 0; k < kDirections; ++k) {
        const float c = kUnit[k][0] * cb - kUnit[k][1] * sb, z = kUnit[k][0] * sb + kUnit[k][1] * cb;
        consider(c * s, z * s);
      }
    }
    me.nx = bestX, me.nz = bestZ;
    settled[i] = 1;
  }
}

}  // namespace engine::nav_detail
