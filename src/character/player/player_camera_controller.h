#pragma once
// The local player's orbit camera (one per world, PlayerCameraController::instance()). It
// keeps a yaw (`horizontal`) and a pitch (`vertical`, -70..70) fed by look input, and each
// late step places the camera relative to a root position: pivot and offset from the
// current camera state, which blends towards a target state; alignment with the body's
// facing, centring while scoped, pivot and global smoothing, wall culling (pulled in
// towards the pivot when geometry blocks the view), recoil kickback, front tilt, and the
// field of view divided by the aim magnification and passed through the subscribed
// modifiers.
//
// Headless: the camera is a transform and an engine Camera's fields; nothing is drawn.

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector2.h"
#include "engine/math/vector3.h"
#include "engine/physics/physics.h"
#include "content/items/weapons.h"  // ShakeOptions
#include "engine/render/camera.h"
#include "foundation/singleton.h"

namespace Korvane {

// One named look of the camera.
struct PlayerCameraState {
  std::string name;
  float cameraFOV = 60;
  float sensitivity = 7;
  float cameraPivotSmoothTime = 0;
  float cameraPivotMaxDelayDistance = 1.5f;
  float cameraGlobalSmoothTime = 0;
  float cameraGlobalMaxDelayDistance = 1.5f;
  float alignCameraStartAngle = 180;
  float alignCameraEndAngle = 180;
  float alignmentHeight = 0.25f;
  engine::Vector3 pivot{0.2f, 1.3f, -0.1f};
  engine::Vector3 offset{0.3f, 0.2f, -1.8f};
  engine::Vector3 frontTilting{0, 0, 0};

  // Every number moved towards `to` by fraction t (clamped to 0..1); the name stays.
  void BlendTowards(const PlayerCameraState& to, float t);
};

// A recoil kick spread over time.
struct CameraKick {
  engine::Vector3 kickVelocity{0, 0, 0};         // m/s
  engine::Vector3 kickAngularVelocity{0, 0, 0};  // degrees/s
  float remainingTime = 0;
};

class PlayerCameraController : public Singleton<PlayerCameraController> {
  KORVANE_DECLARE_TYPE(PlayerCameraController, engine::Behaviour, "PlayerCameraController")

 public:
  static constexpr float kMaxPitch = 70;
  static constexpr float kMaxTurnPerSecond = 1080;
  static constexpr float kAimTargetDistance = 20;
  static constexpr float kCullingClearance = 0.25f;

  // ---- scene set-up
  engine::Ref<engine::Camera> camera;  // the camera moved; this object's transform without one
  // The shake component (later) installs itself here; ShakeCamera does nothing without it.
  std::function<void(float magnitude, const ShakeOptions&)> cameraShake;
  // Whether the scope overlay shows its scope (set by the overlay).
  std::function<bool()> isScopeEnabled;
  int normalCullingLayerMask = -1;
  int scopeCullingLayerMask = -1;
  std::string defaultCameraState = "Default";
  float cameraStateChangingSpeed = 10;
  float cameraAlignmentSpeed = 5;
  std::vector<PlayerCameraState> cameraStates;
  bool useInputSmoothBuffer = false;
  float inputSmoothBufferTime = 0.1f;
  float inputSmoothWeight = 0.15f;
  float cameraKickbackReturnSpeed = 5;
  float cameraCullingSpeed = 15;
  engine::Vector3 cullingRayOriginOffset{0, 0, 0};
  float cullingCollisionRadius = 0.25f;
  float cullingHeight = 0.5f;
  int cullingLayer = engine::Physics::DefaultRaycastLayers;
  engine::Event<float&> onModifyCameraFOV;

  // ---- state
  struct BufferedInput {
    engine::Vector2 input;
    float time = 0;  // real time
  };
  std::vector<BufferedInput> inputsBuffer;
  float horizontal = 0;
  float vertical = 0;
  std::unordered_map<std::string, PlayerCameraState> cameraStatesDict;
  PlayerCameraState currentCameraState;
  PlayerCameraState targetCameraState;
  float cullingWeight = 1;
  float alignWeight = 0;
  bool initializedCameraState = false;
  bool initializedLastPivotPosition = false;
  engine::Vector3 lastPivotPosition{0, 0, 0};
  engine::Vector3 pivotVelocity{0, 0, 0};
  engine::Vector3 globalVelocity{0, 0, 0};
  std::vector<CameraKick> cameraKicks;
  engine::Vector3 cameraKickbackPosition{0, 0, 0};
  engine::Vector3 cameraKickbackRotation{0, 0, 0};
  engine::Quaternion targetRotation = engine::Quaternion::identity;
  float constrainRotationDuration = 0;
  float constrainTargetRotationEndTime = 0;
  float currentAimMagnifcation = 1;
  float currentCentralizing = 0;
  engine::Quaternion rotationWithoutRecoil = engine::Quaternion::identity;

  // ---- operations
  void UpdateInput(float horizontalChange, float verticalChange);
  void UpdateCamera(bool centeralize, engine::Vector3 rootPosition, engine::Vector3 forwardDirection,
                    float additionalKickbackReturnSpeed, float aimMagnification, float aimSpeed);
  void SetCameraState(const std::string& cameraState, bool instant);
  void Reset(engine::Vector3 lookDirection, const std::string& cameraState);
  void SetRotation(engine::Vector3 direction);
  void SetRotation(float yaw, float pitch);
  static void CalculateRotation(engine::Vector3 forward, float& yaw, float& pitch);
  void RotateTo(engine::Vector3 targetDirection, float duration);
  void KickCamera(engine::Vector3 kickPosition, engine::Vector3 kickRotation, float smoothTime = 0);
  void ShakeCamera(float magnitude, const ShakeOptions& options);
  engine::Vector3 GetAimTarget() const;
  engine::Vector3 GetForwardDirection() const;
  // The player's look sensitivity setting (preference "Sensitivity", 5 when unset).
  static float SensitivitySetting();
  // Raised when the registered rig first runs, with its camera: the interface's world-space
  // indicators project through it (the world's).
  static engine::Event<engine::Camera*>& OnFirstRun();
  bool hasRun() const { return hasRun_; }

  static void DeclareFields(engine::Fields<PlayerCameraController>& f) {
    f.Field("defaultCameraState", &PlayerCameraController::defaultCameraState)
        .Field("cameraStateChangingSpeed", &PlayerCameraController::cameraStateChangingSpeed)
        .Field("cameraAlignmentSpeed", &PlayerCameraController::cameraAlignmentSpeed)
        .Field("useInputSmoothBuffer", &PlayerCameraController::useInputSmoothBuffer)
        .Field("cameraKickbackReturnSpeed", &PlayerCameraController::cameraKickbackReturnSpeed)
        .Field("cameraCullingSpeed", &PlayerCameraController::cameraCullingSpeed)
        .Field("cullingCollisionRadius", &PlayerCameraController::cullingCollisionRadius)
        .Field("cullingHeight", &PlayerCameraController::cullingHeight)
        .Field("cullingLayer", &PlayerCameraController::cullingLayer);
  }

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  engine::Transform* CameraTransform() const;
  void UpdateKickback(float additionalKickbackReturnSpeed, float dt);
  void ModifyCameraFOV();

  bool hasRun_ = false;
};

}  // namespace Korvane
