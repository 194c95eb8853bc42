#pragma once
// The demo scene's one-line toys: spinners, a fan, an orbit, a held turn button, a looping
// point-to-point mover, a forward ray probe, a quad record and an object swapper.

#include <array>
#include <string>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/math/vector2.h"
#include "engine/math/vector3.h"
#include "engine/physics/physics.h"
#include "engine/ui/event_system.h"
#include "engine/ui/ui.h"

namespace Korvane::Demo {

// Turns about world up every frame.
class Auto_Spin : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(Auto_Spin, engine::Behaviour, "Korvane.Auto_Spin")

 public:
  float speed = 10;
  static void DeclareFields(engine::Fields<Auto_Spin>& f) { f.Field("speed", &Auto_Spin::speed); }

 protected:
  void Update() override;
};

// Turns about its own z axis every physics step.
class AirConFan : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(AirConFan, engine::Behaviour, "Korvane.AirConFan")

 public:
  float speed = 0;
  static void DeclareFields(engine::Fields<AirConFan>& f) { f.Field("speed", &AirConFan::speed); }

 protected:
  void FixedUpdate() override;
};

// Orbits its target about world up after each frame's update.
class Rotate1 : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(Rotate1, engine::Behaviour, "Korvane.Rotate1")

 public:
  engine::Ref<engine::Transform> Target;
  float RotationFactor = 5;
  static void DeclareFields(engine::Fields<Rotate1>& f) {
    f.Field("Target", &Rotate1::Target).Field("RotationFactor", &Rotate1::RotationFactor);
  }

 protected:
  void LateUpdate() override;
};

// Headless, the pointer reaches interface elements only: the scripts that answer a press or
// a release over their object take it on their element.

// A release over it (a click) speeds its orbit up, or slows it down with `Substract`.
class ChangeRotate : public engine::Behaviour, public engine::IPointerEventHandler {
  KORVANE_DECLARE_TYPE(ChangeRotate, engine::Behaviour, "Korvane.ChangeRotate")

 public:
  engine::Ref<Rotate1> RotateObject;
  float RotationAdditive = 0;
  bool Substract = false;
  static void DeclareFields(engine::Fields<ChangeRotate>& f) {
    f.Field("RotateObject", &ChangeRotate::RotateObject)
        .Field("RotationAdditive", &ChangeRotate::RotationAdditive)
        .Field("Substract", &ChangeRotate::Substract);
  }

  bool HandlesPointerEvent(engine::PointerEventType type) const override { return type == engine::PointerEventType::Click; }
  void OnPointerEvent(engine::PointerEventType type, engine::PointerEventData& data) override;
};

// A press on it switches its light group on or off.
class Lights : public engine::Behaviour, public engine::IPointerEventHandler {
  KORVANE_DECLARE_TYPE(Lights, engine::Behaviour, "Korvane.Lights")

 public:
  engine::Ref<engine::GameObject> LightGroup;
  static void DeclareFields(engine::Fields<Lights>& f) { f.Field("LightGroup", &Lights::LightGroup); }

  bool HandlesPointerEvent(engine::PointerEventType type) const override { return type == engine::PointerEventType::Down; }
  void OnPointerEvent(engine::PointerEventType type, engine::PointerEventData& data) override;
};

// While a pointer is down on it, turns `t` by `val` × 5 degrees about up every frame.
class RotateButton : public engine::Behaviour, public engine::IPointerEventHandler {
  KORVANE_DECLARE_TYPE(RotateButton, engine::Behaviour, "Korvane.RotateButton")

 public:
  engine::Ref<engine::Transform> t;
  int val = 0;
  bool on = false;
  static void DeclareFields(engine::Fields<RotateButton>& f) { f.Field("t", &RotateButton::t).Field("val", &RotateButton::val); }

  bool HandlesPointerEvent(engine::PointerEventType type) const override;
  void OnPointerEvent(engine::PointerEventType type, engine::PointerEventData& data) override;

 protected:
  void Update() override;
};

// Eases 1 % of the way to the current point and orientation every frame and moves on to the
// next point (the first again after the last) once within `accuracy` (squared distance).
class Move : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(Move, engine::Behaviour, "Korvane.Move")

 public:
  std::vector<engine::Vector3> points;
  std::vector<engine::Vector3> orients;
  float accuracy = 0;
  engine::Vector3 currentPosiition{0, 0, 0};
  engine::Vector3 targetPos{0, 0, 0};
  engine::Vector3 targetOr{0, 0, 0};
  int indexp = 0;
  int indexo = 0;
  static void DeclareFields(engine::Fields<Move>& f) {
    f.Field("points", &Move::points).Field("orients", &Move::orients).Field("accuracy", &Move::accuracy);
  }

 protected:
  void Start() override;
  void Update() override;

 private:
  void Target();
  bool emptyLogged_ = false;
};

// A muzzle that fires now and then: a sound starts at random (5 % of physics steps) and,
// while it plays, two flashes blink in turn every 0.1 s. The engine has no lights: a flash's
// object being active is its light being on.
class Fire : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(Fire, engine::Behaviour, "Korvane.Fire")

 public:
  int random = 0;
  float curTime = 0;
  engine::Ref<engine::AudioSource> AudioSource;
  engine::Ref<engine::GameObject> Flash1, Flash2;
  static void DeclareFields(engine::Fields<Fire>& f) { f.Field("AudioSource", &Fire::AudioSource); }

 protected:
  void Start() override;
  void FixedUpdate() override;

 private:
  bool missingLogged_ = false;
};

// Casts a ray along its forward direction every frame.
class RMRaycast : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(RMRaycast, engine::Behaviour, "Korvane.RMRaycast")

 public:
  engine::RaycastHit hitInfo;
  bool hit = false;
  const engine::RaycastHit& GetHitInfo() const { return hitInfo; }

 protected:
  void Update() override;
};

// One quad: four vertices, four texture coordinates, two triangles.
struct QuadData {
  std::array<engine::Vector3, 4> v{};
  std::array<engine::Vector2, 4> uv{};
  std::array<int, 6> t{};
  void OffsetQuad(engine::Vector3 offset);
};

// Swaps which of two objects is shown, and re-labels and re-wires a button.
struct exchangeGameObject {
  static void ExchangeGameObjectActive(engine::GameObject* exchange, engine::GameObject* target);
  static void ExchangeButtonDetail(engine::Button* button, const std::string& buttonName,
                                   const std::vector<std::function<void()>>& listeners);
};

}  // namespace Korvane::Demo
