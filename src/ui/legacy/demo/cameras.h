#pragma once
// The demo scene's cameras: a shaking camera, a dolly that watches the turret, scroll zoom,
// a free fly camera, an orbit around a target, cursor hiding, a listener watcher and the
// gyroscope parallax of a picture.

#include "engine/core/behaviour.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/core/transform.h"
#include "engine/math/vector2.h"
#include "engine/math/vector3.h"

namespace Korvane::Demo {

class ShakyCam : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(ShakyCam, engine::Behaviour, "Korvane.ShakyCam")

 public:
  engine::Ref<engine::Transform> _camera;
  float frequency = 3;
  float amplitudeX = 0.35f;
  float amplitudeY = 0.5f;
  float moveSpeed = 1;
  int currentTime = 0;
  int octaves = 50;
  engine::Vector3 destination{0, 0, 0};
  engine::Vector3 transformTmp{0, 0, 0};
  engine::Vector3 vel{1, 1, 1};

  static void DeclareFields(engine::Fields<ShakyCam>& f) {
    f.Field("_camera", &ShakyCam::_camera)
        .Field("frequency", &ShakyCam::frequency)
        .Field("amplitudeX", &ShakyCam::amplitudeX)
        .Field("amplitudeY", &ShakyCam::amplitudeY)
        .Field("moveSpeed", &ShakyCam::moveSpeed);
  }

 protected:
  void Start() override;
  void FixedUpdate() override;
};

// Watches the turret while it travels to and fro along world z.
class Cam : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(Cam, engine::Behaviour, "Korvane.Cam")

 public:
  engine::Ref<engine::Transform> AudioSource;  // the turret it looks at
  float speed = 10;
  static void DeclareFields(engine::Fields<Cam>& f) { f.Field("speed", &Cam::speed); }

 protected:
  void Start() override;
  void Update() override;
};

class CamZoom : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(CamZoom, engine::Behaviour, "Korvane.CamZoom")

 public:
  float MinDistance = 2;
  float MaxDistance = 30;
  float Sensivity = 0.3f;
  static void DeclareFields(engine::Fields<CamZoom>& f) {
    f.Field("MinDistance", &CamZoom::MinDistance).Field("MaxDistance", &CamZoom::MaxDistance).Field("Sensivity", &CamZoom::Sensivity);
  }

 protected:
  void Update() override;
};

// A free fly camera: the right mouse button looks around, W S A D Q E move.
class CameraController : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(CameraController, engine::Behaviour, "Korvane.CameraController")

 public:
  float speed = 10;
  float mouseMoveSpeed = 1;
  float shiftMulti = 3;
  float controlMulti = 0.5f;
  engine::Vector2 oldMousePosition{0, 0};
  engine::Ref<engine::GameObject> cameraMountGO, cameraChildGO;
  engine::Ref<engine::Transform> cameraMountT, cameraChildT, t;

  static void DeclareFields(engine::Fields<CameraController>& f) {
    f.Field("speed", &CameraController::speed)
        .Field("mouseMoveSpeed", &CameraController::mouseMoveSpeed)
        .Field("shiftMulti", &CameraController::shiftMulti)
        .Field("controlMulti", &CameraController::controlMulti);
  }

 protected:
  void Awake() override;
  void Update() override;
};

// Orbits its target with the mouse axes; the scroll wheel zooms.
class cameraRotateAroundTarget : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(cameraRotateAroundTarget, engine::Behaviour, "Korvane.cameraRotateAroundTarget")

 public:
  engine::Ref<engine::Transform> target;
  float distance = 10;
  float xSpeed = 250;
  float ySpeed = 120;
  float yMinLimit = -20;
  float yMaxLimit = 80;
  float zoomRate = 25;
  float yOffset = 0;
  float x = 0, y = 0;

  static void DeclareFields(engine::Fields<cameraRotateAroundTarget>& f) {
    f.Field("target", &cameraRotateAroundTarget::target)
        .Field("distance", &cameraRotateAroundTarget::distance)
        .Field("xSpeed", &cameraRotateAroundTarget::xSpeed)
        .Field("ySpeed", &cameraRotateAroundTarget::ySpeed)
        .Field("yMinLimit", &cameraRotateAroundTarget::yMinLimit)
        .Field("yMaxLimit", &cameraRotateAroundTarget::yMaxLimit)
        .Field("zoomRate", &cameraRotateAroundTarget::zoomRate)
        .Field("yOffset", &cameraRotateAroundTarget::yOffset);
  }

 protected:
  void Start() override;
  void Update() override;
};

class MouseLock : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(MouseLock, engine::Behaviour, "Korvane.MouseLock")

 protected:
  void Update() override;
};

// Keeps facing the scene's audio listener.
class Look : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(Look, engine::Behaviour, "Korvane.Look")

 public:
  engine::Ref<engine::Transform> AudioListener;

 protected:
  void Start() override;
  void Update() override;
};

// Slides a picture sideways with the phone's tilt.
class TextureGyro : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(TextureGyro, engine::Behaviour, "Korvane.TextureGyro")

 public:
  bool gyroBool = false;
  float xSpeed = 200;
  engine::Vector3 directionV3{1, 0, 0};
  engine::Vector3 gyrosParameter{0, 0, 0};

  static void DeclareFields(engine::Fields<TextureGyro>& f) {
    f.Field("xSpeed", &TextureGyro::xSpeed).Field("directionV3", &TextureGyro::directionV3);
  }

 protected:
  void Awake() override;
  void Update() override;

 private:
  void TurnOn();
};

}  // namespace Korvane::Demo
