/*
 * Moves and turns the demo scene's cameras, plus a picture that follows device tilt. The
 * components are independent of each other: most find their target or build their rig in Awake or
 * Start, then read input and write a transform in each update. The shaking camera alone runs on
 * fixed steps. A missing target leaves a component idle or skips just the part that needs it.
 */
#include "ui/legacy/demo/cameras.h"

#include "engine/audio/audio_source.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/math/mathf.h"
#include "engine/math/quaternion.h"
#include "engine/render/render_settings.h"

KORVANE_DEFINE_TYPE(Korvane::Demo::ShakyCam)
KORVANE_DEFINE_TYPE(Korvane::Demo::Cam)
KORVANE_DEFINE_TYPE(Korvane::Demo::CamZoom)
KORVANE_DEFINE_TYPE(Korvane::Demo::CameraController)
KORVANE_DEFINE_TYPE(Korvane::Demo::cameraRotateAroundTarget)
KORVANE_DEFINE_TYPE(Korvane::Demo::MouseLock)
KORVANE_DEFINE_TYPE(Korvane::Demo::Look)
KORVANE_DEFINE_TYPE(Korvane::Demo::TextureGyro)

namespace Korvane::Demo {

using engine::Input;
using engine::KeyCode;
using engine::Mathf;
using engine::Quaternion;
using engine::Space;
using engine::Time;
using engine::Vector3;

// Counts the fixed steps between shake targets. A frequency of 3 gives 50 / 3, cut to 16; as
// FixedUpdate tests for more than 16, a new target is then drawn every 17 steps. Zero or a
// negative frequency falls back to 50 instead of dividing by it.
void ShakyCam::Start() { octaves = frequency > 0 ? static_cast<int>(50 / frequency) : 50; }

void ShakyCam::FixedUpdate() {
  if (currentTime > octaves) {
    currentTime = 0;
    destination = {engine::Random::Range(-amplitudeX, amplitudeX), engine::Random::Range(-amplitudeY, amplitudeY), 0};
  }
  const float step = Time::fixedDeltaTime();
  // The velocity in vel carries over between steps, so a new target bends the motion without a
  // jerk. moveSpeed is passed as the smoothing time: a larger value moves the camera more slowly.
  transformTmp.x = Mathf::SmoothDamp(transformTmp.x, destination.x, vel.x, moveSpeed, Mathf::Infinity, step);
  transformTmp.y = Mathf::SmoothDamp(transformTmp.y, destination.y, vel.y, moveSpeed, Mathf::Infinity, step);
  transformTmp.z = Mathf::SmoothDamp(transformTmp.z, destination.z, vel.z, moveSpeed, Mathf::Infinity, step);
  if (_camera) _camera->SetLocalPosition({transformTmp.x, transformTmp.y, 0});
  ++currentTime;
}

void Cam::Start() {
  if (auto* turret = engine::GameObject::Find("Turret")) AudioSource = turret->transform();
  speed = -speed;
}

void Cam::Update() {
  engine::Transform* self = transform();
  if (AudioSource) self->LookAt(AudioSource.Get());
  const float z = self->position().z;
  if (z <= -100 || z >= 300) speed = -speed;
  // World space matters here: LookAt has just turned the camera, so a move along its own forward
  // would head for the turret instead of along z.
  self->Translate(Vector3::forward * (speed * Time::deltaTime()), Space::World);
}

void CamZoom::Update() {
  const float scroll = Input::GetAxis("Mouse ScrollWheel");
  engine::Transform* self = transform();
  const Vector3 at = self->localPosition();
  // Only the sign of the scroll counts, not its size. With a Sensivity of 0.3, scrolling in moves
  // the camera 0.3 forward and 0.15 down, and scrolling out reverses that. Local z is negative, so
  // the distance limits are negated too.
  const Vector3 step{0, -0.5f * Sensivity, Sensivity};
  if (scroll > 0) {
    self->SetLocalPosition(at.z < -MinDistance ? at + step : Vector3(0, at.y, -MinDistance));
  } else if (scroll < 0) {
    self->SetLocalPosition(at.z > -MaxDistance ? at - step : Vector3(0, at.y, -MaxDistance));
  }
}

void CameraController::Awake() {
  t = transform();
  cameraMountGO = engine::GameObject::Create("CameraMount");
  cameraChildGO = engine::GameObject::Create("CameraChild");
  cameraMountT = cameraMountGO->transform();
  cameraChildT = cameraChildGO->transform();
  cameraChildT->SetParent(cameraMountT.Get(), false);
  // The mount takes the camera's pose before the camera is hung below it, so the rig starts where
  // the camera stood.
  cameraMountT->SetPositionAndRotation(t->position(), t->rotation());
  t->SetParent(cameraChildT.Get());
}

void CameraController::Update() {
  if (!cameraMountT || !cameraChildT) return;
  // The mouse's move of this frame, as its delta axes report it.
  const float scale = mouseMoveSpeed * Time::deltaTime() * 60;
  const engine::Vector2 delta{Input::GetAxis("Mouse X") * scale, Input::GetAxis("Mouse Y") * scale};
  if (Input::GetKey(KeyCode::Mouse1)) {
    // Yaw turns the mount and pitch turns the child, which keeps the two angles from mixing into a
    // roll.
    cameraMountT->Rotate(Vector3::up, delta.x, Space::Self);
    cameraChildT->Rotate(Vector3::right, -delta.y, Space::Self);
  }
  Vector3 move{0, 0, 0};
  // One direction applies per frame, the first held key in this order; W with D moves straight
  // forward.
  if (Input::GetKey(KeyCode::W)) move = Vector3::forward;
  else if (Input::GetKey(KeyCode::S)) move = Vector3::back;
  else if (Input::GetKey(KeyCode::A)) move = Vector3::left;
  else if (Input::GetKey(KeyCode::D)) move = Vector3::right;
  else if (Input::GetKey(KeyCode::Q)) move = Vector3::down;
  else if (Input::GetKey(KeyCode::E)) move = Vector3::up;
  float rate = speed;
  if (Input::GetKey(KeyCode::LeftShift) || Input::GetKey(KeyCode::RightShift)) rate *= shiftMulti;
  else if (Input::GetKey(KeyCode::LeftControl) || Input::GetKey(KeyCode::RightControl)) rate *= controlMulti;
  // Rebuilt from the child's pitch and the mount's yaw with no roll, so W follows the view up and
  // down as well.
  const Quaternion facing =
      Quaternion::Euler(cameraChildT->localEulerAngles().x, cameraMountT->eulerAngles().y, 0);
  // The factor 60 cancels a frame time of 1/60 s, so rate is the distance covered per frame at 60
  // frames a second.
  cameraMountT->SetPosition(cameraMountT->position() + facing * (move * (rate * Time::deltaTime() * 60)));
}

void cameraRotateAroundTarget::Start() {
  if (!target)
    if (auto* found = engine::GameObject::Find("Camera Target")) target = found->transform();
  const Vector3 angles = transform()->eulerAngles();
  // The names cross over: x holds the yaw, an angle about the y axis, and y holds the pitch.
  x = angles.y;
  y = angles.x;
}

void cameraRotateAroundTarget::Update() {
  // Holding the left button freezes the zoom as well as the orbit.
  if (!target || Input::GetKey(KeyCode::Mouse0)) return;
  const float dt = Time::deltaTime();
  x += Input::GetAxis("Mouse X") * xSpeed * dt;
  y -= Input::GetAxis("Mouse Y") * ySpeed * dt;
  // The zoom scales with the distance. At 10, a scroll of 0.1 over 0.02 s with a zoomRate of 25
  // takes off 0.5.
  distance -= Input::GetAxis("Mouse ScrollWheel") * dt * zoomRate * std::fabs(distance);
  if (y < -360) y += 360;
  if (y > 360) y -= 360;
  y = Mathf::Clamp(y, yMinLimit, yMaxLimit);
  const Quaternion rotation = Quaternion::Euler(y, x, 0);
  // Stepping back along the rotated z axis keeps the target, raised by yOffset, in the centre of
  // the view.
  transform()->SetPositionAndRotation(target->position() + Vector3(0, yOffset, 0) + rotation * Vector3(0, 0, -distance),
                                      rotation);
}

// The headless cursor is hidden by locking it.
void MouseLock::Update() { engine::Cursor::Lock(true); }

void Look::Start() {
  if (auto* listener = engine::GameObject::FindObjectOfType<engine::AudioListener>()) AudioListener = listener->transform();
}

void Look::Update() {
  if (AudioListener) transform()->LookAt(AudioListener.Get());
}

void TextureGyro::Awake() { TurnOn(); }

// A device reports its gyroscope with its first reading, which may come after the picture
// was made: it is turned on as soon as there is one.
void TextureGyro::TurnOn() {
  if (gyroBool || !Input::gyroscopeSupported()) return;
  gyroBool = true;
  Input::EnableGyroscope(true);
  engine::Screen::SetSleepTimeout(engine::Screen::kNeverSleep);
}

void TextureGyro::Update() {
  TurnOn();
  if (!gyroBool) return;
  gyrosParameter = Input::gravity();
  // Replaces the local position rather than adding to it: a gravity x of 0.5 with an xSpeed of 200
  // puts the picture at 100 along directionV3, and level puts it at the parent's origin.
  transform()->SetLocalPosition(directionV3 * (gyrosParameter.x * xSpeed));
}

}  // namespace Korvane::Demo
