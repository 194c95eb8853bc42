/*
 * Runs overlapping camera shakes as coroutines and blends them into one local pose. A request
 * reaches Shake through the callback that Install puts on the camera controller; ShakeRoutine then
 * adds its own ShakeState to m_States, updates it once a frame and calls Apply, which averages the
 * states of the running shakes. End takes the state out again, and the last shake to end resets
 * the transform. m_ShakeCount and m_States must therefore change together.
 */
#include "character/player/camera_shake.h"

#include <algorithm>
#include <cmath>

#include "character/player/player_camera_controller.h"
#include "engine/core/random.h"
#include "engine/core/ref.h"
#include "engine/core/time.h"
#include "engine/math/mathf.h"

namespace Korvane {

void CameraShake::Awake() { Install(); }

// Called from both Awake and Start, because the controller may not exist yet at Awake. A callback
// already in place is kept, which also makes the second call harmless.
void CameraShake::Install() {
  PlayerCameraController* camera = PlayerCameraController::instance();
  if (!camera || camera->cameraShake) return;
  // The callback holds a reference that is looked up per request, not a bare this, so a request
  // finding no component does nothing.
  engine::Ref<CameraShake> self(this);
  camera->cameraShake = [self](float magnitude, const ShakeOptions& options) {
    if (CameraShake* shake = self.Get()) shake->Shake(magnitude, options);
  };
}

void CameraShake::OnDestroy() {
  // A later shake component may take the requests over.
  if (PlayerCameraController* camera = PlayerCameraController::instance()) camera->cameraShake = nullptr;
}

void CameraShake::Shake(float magnitude, const ShakeOptions& options) {
  StartCoroutine(ShakeRoutine(engine::Random::insideUnitSphere(), options, options.distance * magnitude));
}

void CameraShake::ResetState() {
  transform()->SetLocalPosition(engine::Vector3::zero);
  transform()->SetLocalRotation(engine::Quaternion::identity);
  m_Shaking = false;
  m_States.clear();
}

void CameraShake::End(const std::shared_ptr<ShakeState>& state) {
  --m_ShakeCount;
  if (m_ShakeCount <= 0) {
    m_ShakeCount = 0;
    ResetState();
  } else {
    std::erase(m_States, state);
  }
}

void CameraShake::Apply() {
  if (m_States.empty()) return;
  engine::Vector3 sum{0, 0, 0};
  for (const auto& s : m_States) sum += s->_shakePosition;
  transform()->SetLocalPosition(-sum / static_cast<float>(m_States.size()));

  // Opposite-signed quaternions of one rotation must reinforce, not cancel.
  float x = 0, y = 0, z = 0, w = 0;
  for (const auto& s : m_States) {
    const engine::Quaternion q = s->_shakeRotation;
    // q and -q are the same rotation, so each one is flipped to the side of the sum so far. The
    // first meets a zero sum and gets -1, which merely negates the result as a whole.
    const float sign = q.x * x + q.y * y + q.z * z + q.w * w > 0 ? 1.0f : -1.0f;
    x += sign * q.x;
    y += sign * q.y;
    z += sign * q.z;
    w += sign * q.w;
  }
  engine::Quaternion average = m_States.front()->_shakeRotation;
  const float length = std::sqrt(x * x + y * y + z * z + w * w);
  // A sum too short to normalise leaves the first state's rotation as the average.
  if (length > 0.0001f) average = {x / length, y / length, z / length, w / length};
  const float n = std::sqrt(average.x * average.x + average.y * average.y + average.z * average.z +
                            average.w * average.w);
  if (n > 0) average = {average.x / n, average.y / n, average.z / n, average.w / n};
  transform()->SetLocalRotation(average);
}

engine::Routine CameraShake::ShakeRoutine(engine::Vector3 seed, ShakeOptions o, float distance) {
  // Turns the random seed into a sign per axis, so shakes with the same options can swing in
  // different directions.
  const engine::Vector3 mod{seed.x > 0.5f ? 1.0f : -1.0f, seed.y > 0.5f ? 1.0f : -1.0f, seed.z > 0.5f ? 1.0f : -1.0f};
  m_Shaking = true;
  ++m_ShakeCount;
  int remaining = o.numberOfShakes;
  float cycleStart = engine::Time::time();
  // Read once at the start: a later change of time scale alters the pace of this shake but not its
  // amplitude.
  const float scale = o.multiplyByTimeScale ? engine::Time::timeScale() : 1.0f;
  auto state = std::make_shared<ShakeState>();
  state->_startPosition = state->_shakePosition = transform()->position();
  state->_startRotation = state->_shakeRotation = transform()->rotation();
  state->positionScale = distance;
  state->rotationStrength = 1;
  m_States.push_back(state);
  const bool rotates = o.rotationAmount.sqrMagnitude() > 0.00001f;
  const bool moves = o.shakeAmount.sqrMagnitude() > 0.00001f && std::fabs(distance) > 0.00001f;
  const float keep = 1 - engine::Mathf::Clamp01(o.decay);

  for (;;) {
    // Strength ends a shake just on the channels it uses. With a distance of 0.01 and a decay of
    // 0.2, the position scale first drops below 0.001 after 11 cycles, unless numberOfShakes runs
    // out sooner.
    if (remaining <= 0 || (rotates && state->rotationStrength <= minRotationValue) ||
        (moves && state->positionScale <= minShakeValue)) {
      End(state);
      co_return;
    }
    const float a = (engine::Time::time() - cycleStart) * o.speed;
    const float p = state->positionScale * scale;
    state->_shakePosition = {std::sin(a) * mod.x * o.shakeAmount.x * p, std::cos(a) * mod.y * o.shakeAmount.y * p,
                             std::sin(a) * mod.z * o.shakeAmount.z * p};
    const float r = state->rotationStrength * scale;
    state->_shakeRotation =
        engine::Quaternion::Euler(std::cos(a) * mod.x * o.rotationAmount.x * r, std::sin(a) * mod.y * o.rotationAmount.y * r,
                                  std::cos(a) * mod.z * o.rotationAmount.z * r);
    Apply();
    // One full cycle is 2π of phase, about 0.126 s at speed 50. Decay is applied here in steps, so
    // strength stays constant within a cycle.
    if (a > 2 * engine::Mathf::PI) {
      cycleStart = engine::Time::time();
      state->positionScale *= keep;
      state->rotationStrength *= keep;
      --remaining;
    }
    co_await engine::NextFrame();
  }
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::CameraShake)
