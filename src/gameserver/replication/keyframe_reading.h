#pragma once
// Reads of a keyframe's fields that fail the reader with the reason of the first value out of
// range ("<subject>: <field> ..."), so that a bad keyframe is refused whole and the copy keeps
// what it held.

#include <cmath>
#include <cstdint>
#include <string>

#include "engine/math/vector3.h"
#include "engine/net/network_writer.h"

struct KeyframeReading {
  engine::NetworkReader& r;
  const char* subject;

  bool ok() const { return !r.Failed(); }
  void Refuse(const std::string& why) {
    if (!r.Failed()) r.Fail(std::string(subject) + ": " + why);
  }
  // A packed count of steps no larger than `max`.
  float Steps(std::uint32_t max, const char* what, const char* beyond = "is out of range") {
    const std::uint32_t steps = r.ReadPackedUInt32();
    if (ok() && steps > max) Refuse(std::string(what) + " " + std::to_string(steps) + " " + beyond);
    return static_cast<float>(steps);
  }
  float Single(const char* what) {
    const float v = r.ReadSingle();
    if (ok() && !std::isfinite(v)) Refuse(std::string(what) + " is not a finite number");
    return v;
  }
  engine::Vector3 Point(const char* what) {
    const engine::Vector3 v = r.ReadVector3();
    if (ok() && !engine::IsFinite(v)) Refuse(std::string(what) + " is not a finite point");
    return v;
  }
};
