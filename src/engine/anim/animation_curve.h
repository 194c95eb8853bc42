#pragma once
// AnimationCurve: keys with authored tangents, evaluated as cubic Hermite segments. Outside
// its keys a curve holds the first or last value; its length is the last key's time. An
// infinite tangent makes the segment hold its start value (a stepped key).

#include <vector>

namespace engine {

struct CurveKey {
  float time = 0;
  float value = 0;
  float inTangent = 0;
  float outTangent = 0;
};

class AnimationCurve {
 public:
  AnimationCurve() = default;
  explicit AnimationCurve(std::vector<CurveKey> keys) : keys_(std::move(keys)) {}

  float Evaluate(float time) const;
  float length() const { return keys_.empty() ? 0.0f : keys_.back().time; }
  bool empty() const { return keys_.empty(); }
  const std::vector<CurveKey>& keys() const { return keys_; }

 private:
  std::vector<CurveKey> keys_;  // ascending time
};

}  // namespace engine
