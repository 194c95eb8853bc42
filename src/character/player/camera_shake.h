#pragma once
// CameraShake: on the camera's shake transform, a child of the orbit camera. Each shake is a
// routine resumed once a frame that swings a position and a rotation offset with sines and
// cosines and loses `decay` of its strength after each full cycle, for `numberOfShakes`
// cycles (or until its strength falls to 0.001). Shakes may overlap: the transform shows the
// negated mean of their position offsets and the average of their rotations, and returns to
// its rest pose when the last ends. Nothing stops a shake from outside.
//
// It takes the camera controller's ShakeCamera requests once both exist. Game time drives
// it, so at a time scale of 0 a shake neither moves (with multiplyByTimeScale) nor counts
// down. Main thread only.

#include <memory>
#include <vector>

#include "content/items/weapons.h"  // ShakeOptions
#include "engine/core/behaviour.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector3.h"
#include "engine/routines/routine.h"

namespace Korvane {

struct ShakeState {
  engine::Vector3 _startPosition{0, 0, 0};
  engine::Quaternion _startRotation = engine::Quaternion::identity;
  engine::Vector3 _shakePosition{0, 0, 0};
  engine::Quaternion _shakeRotation = engine::Quaternion::identity;
  // Where the shake's decay stands: its position scale and rotation strength.
  float positionScale = 0;
  float rotationStrength = 1;
};

class CameraShake : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(CameraShake, engine::Behaviour, "Korvane.CameraShake")

 public:
  static constexpr float minShakeValue = 0.001f;
  static constexpr float minRotationValue = 0.001f;

  // The component's own defaults (requests bring their options).
  int m_NumberOfShakes = 2;
  engine::Vector3 m_ShakeAmount{1, 1, 1};
  engine::Vector3 m_RotationAmount{1, 1, 1};
  float m_Distance = 0.01f;
  float m_Speed = 50;
  float m_Decay = 0.2f;
  bool m_MultiplyByTimeScale = true;

  void Shake(float magnitude, const ShakeOptions& options);
  bool IsShaking() const { return m_Shaking; }
  int shakeCount() const { return m_ShakeCount; }
  const std::vector<std::shared_ptr<ShakeState>>& states() const { return m_States; }

 protected:
  void Awake() override;
  void Start() override { Install(); }
  void OnDestroy() override;

 private:
  void Install();
  engine::Routine ShakeRoutine(engine::Vector3 seed, ShakeOptions options, float distance);
  void Apply();
  void ResetState();
  void End(const std::shared_ptr<ShakeState>& state);

  bool m_Shaking = false;
  int m_ShakeCount = 0;
  std::vector<std::shared_ptr<ShakeState>> m_States;
};

}  // namespace Korvane
