/*
 * Registers the demo scene's script types by calling StaticType on each of them. The results are
 * dropped, as the calls are made for their effect alone. It needs to run before a scene document
 * that names these types is loaded.
 */
#include "ui/legacy/demo/install.h"

#include "ui/legacy/demo/cameras.h"
#include "ui/legacy/demo/projector_pages.h"
#include "ui/legacy/demo/radar.h"
#include "ui/legacy/demo/route_car.h"
#include "ui/legacy/demo/tank.h"
#include "ui/legacy/demo/toys.h"

namespace Korvane::ui::legacy::demo {

void RegisterTypes() {
  using namespace Korvane::Demo;
  // A script type added to the demo needs a line in this list too, unless other code registers it
  // before the scene names it.
  TankController::StaticType();
  RaycastWheel::StaticType();
  BinnacleScript::StaticType();
  BinnacleTrackedObjectScript::StaticType();
  ShakyCam::StaticType();
  Cam::StaticType();
  CamZoom::StaticType();
  CameraController::StaticType();
  cameraRotateAroundTarget::StaticType();
  MouseLock::StaticType();
  Look::StaticType();
  TextureGyro::StaticType();
  CCRoute::StaticType();
  CCLines::StaticType();
  CCVehicle::StaticType();
  CCFollower::StaticType();
  CCNeonFlash::StaticType();
  ProjectorSliceManager::StaticType();
  Auto_Spin::StaticType();
  AirConFan::StaticType();
  Rotate1::StaticType();
  RotateButton::StaticType();
  Move::StaticType();
  RMRaycast::StaticType();
  Fire::StaticType();
  ChangeRotate::StaticType();
  Lights::StaticType();
}

}  // namespace Korvane::ui::legacy::demo
