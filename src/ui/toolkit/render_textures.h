#pragma once
// Three-dimensional previews in interface images, and turning them by drag.
//
// RenderTextureConsumer shows what its off-screen camera draws in the raw image on its object.
// Every consumer shares one render texture, sized to the image (its rectangle times the
// resolution factor times the canvas scale, truncated), with a 16-bit depth buffer in 32-bit
// ARGB: the consumer that updates last takes it over and the previous texture is released.
// Without a camera the image is hidden. Disabling a consumer takes the texture off its camera,
// switches the camera off and releases the texture.
//
// RenderTextureHelper shows a temporary texture of its image's size (no depth buffer) while
// enabled and hands it back when disabled; VideoPlayerRenderTextureHelper also makes it its
// video player's target. DisableAfterVideoPlayerPrepared fades a cover image out over
// disableTime once the video plays and shows it again at once when it stops.
//
// RotationGestureHandler turns its Rotator by the drag's movement in reference pixels. Before
// a drag can start it looks under the press: on anything clickable the drag threshold stays,
// so a small slip still lands as a click; on bare preview it goes, so turning follows the
// finger from the first movement.
// Rotator turns its object about the world's vertical axis. RotatePlayer and RotateItem are
// turntables: a drag turns them (the item the other way), and once the pointer is up for
// returnDelay seconds they glide back to their starting heading (a critically damped
// smoothing over returnSmoothTime). RotatePlayer springs back from the start until a drag
// begins; RotateItem only after its first release.
// Main thread only.

#include <memory>

#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/core/world_local.h"
#include "engine/math/vector2.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector3.h"
#include "engine/render/camera.h"
#include "engine/render/render_texture.h"
#include "engine/render/video_player.h"
#include "engine/ui/ui.h"
#include "engine/ui/event_system.h"

namespace Korvane::UI {

enum class AntiAliasing : int32_t { None = 1, X2 = 2, X4 = 4, X8 = 8 };
enum class AxisTarget : int32_t { None = 0, X = 1, XY = 2, XZ = 3, Y = 4, YZ = 5, Z = 6 };

class RenderTextureConsumer : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(RenderTextureConsumer, engine::Behaviour, "Korvane.UI.RenderTextureConsumer")

 public:
  float renderTextureResoultionFactor = 1;
  AntiAliasing antiAliasing = AntiAliasing::None;

  void Setup(engine::Camera* offscreenCamera);
  void UpdateSize();
  // The shared texture of the current world, none while no preview shows.
  static std::shared_ptr<engine::RenderTexture> currentRt() { return s_CurrentRt_.Get(); }

  static void DeclareFields(engine::Fields<RenderTextureConsumer>& f) {
    f.Field("renderTextureResoultionFactor", &RenderTextureConsumer::renderTextureResoultionFactor)
        .Field("antiAliasing", &RenderTextureConsumer::antiAliasing);
  }

 protected:
  void OnEnable() override { UpdateSize(); }
  void LateUpdate() override;
  void OnDisable() override;

 private:
  static void ReleaseShared();

  engine::Ref<engine::Camera> m_OffscreenCam_;
  engine::Ref<engine::RawImage> m_Image_;
  engine::Ref<engine::RectTransform> m_Rect_;
  engine::Ref<engine::Canvas> m_Canvas_;
  engine::Vector2 lastSize_{0, 0};
  static inline engine::WorldLocal<std::shared_ptr<engine::RenderTexture>> s_CurrentRt_;
};

class Rotator : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(Rotator, engine::Behaviour, "Korvane.UI.Rotator")

 public:
  float sensitivity = 0.3f;  // degrees per unit of drag
  void Rotate(float delta);
  static void DeclareFields(engine::Fields<Rotator>& f) { f.Field("sensitivity", &Rotator::sensitivity); }
};

class RotationGestureHandler : public engine::Behaviour, public engine::IPointerEventHandler {
  KORVANE_DECLARE_TYPE(RotationGestureHandler, engine::Behaviour, "Korvane.UI.RotationGestureHandler")

 public:
  engine::Ref<engine::CanvasScaler> canvasScaler;
  engine::Event<> OnRotatingActive;

  void Setup(Rotator* rotator) { rotator_ = engine::Ref<Rotator>(rotator); }
  // The potential-drag notification: casts `position` into the interface and returns whether
  // the drag threshold is kept (also kept in useDragThreshold()).
  bool OnInitializePotentialDrag(engine::Vector2 position);
  bool useDragThreshold() const { return useDragThreshold_; }
  // A drag's movement in screen pixels.
  void OnDrag(engine::Vector2 delta);
  void ResetRotate();
  void RotatingActiveResponse() { OnRotatingActive.Invoke(); }
  static engine::Vector3 LockRotationOnAxis(AxisTarget axis, engine::Vector3 target, engine::Vector3 source);
  engine::Vector3 mouseOffset() const { return mouseOffset_; }

  // The event system's pointer events: the potential-drag notification sets the pointer's
  // drag threshold, and each drag movement turns the model.
  bool HandlesPointerEvent(engine::PointerEventType type) const override;
  void OnPointerEvent(engine::PointerEventType type, engine::PointerEventData& data) override;

  static void DeclareFields(engine::Fields<RotationGestureHandler>& f) {
    f.Field("canvasScaler", &RotationGestureHandler::canvasScaler);
  }

 private:
  engine::Ref<Rotator> rotator_;
  engine::Vector3 mouseOffset_{0, 0, 0};
  bool useDragThreshold_ = true;
};

}  // namespace Korvane::UI

namespace KorvaneUI {

class RenderTextureHelper : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(RenderTextureHelper, engine::Behaviour, "KorvaneUI.RenderTextureHelper")

 public:
  float renderTextureResoultionFactor = 1;
  engine::RenderTextureFormat renderTextureFormat = engine::RenderTextureFormat::Default;
  engine::Ref<engine::RawImage> rawImage;

  const std::shared_ptr<engine::RenderTexture>& renderTexture() const { return renderTexture_; }
  engine::Canvas* canvas();

  static void DeclareFields(engine::Fields<RenderTextureHelper>& f) {
    f.Field("renderTextureResoultionFactor", &RenderTextureHelper::renderTextureResoultionFactor)
        .Field("renderTextureFormat", &RenderTextureHelper::renderTextureFormat)
        .Field("rawImage", &RenderTextureHelper::rawImage);
  }

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  engine::Ref<engine::Canvas> canvas_;
  std::shared_ptr<engine::RenderTexture> renderTexture_;
};

class VideoPlayerRenderTextureHelper : public RenderTextureHelper {
  KORVANE_DECLARE_TYPE(VideoPlayerRenderTextureHelper, RenderTextureHelper, "KorvaneUI.VideoPlayerRenderTextureHelper")

 public:
  engine::Ref<engine::VideoPlayer> videoPlayer;

  static void DeclareFields(engine::Fields<VideoPlayerRenderTextureHelper>& f) {
    f.Field("videoPlayer", &VideoPlayerRenderTextureHelper::videoPlayer);
  }

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

class DisableAfterVideoPlayerPrepared : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(DisableAfterVideoPlayerPrepared, engine::Behaviour, "KorvaneUI.DisableAfterVideoPlayerPrepared")

 public:
  engine::Ref<engine::Image> image;
  engine::Ref<engine::VideoPlayer> videoPlayer;
  float disableTime = 0.5f;
  float alpha() const { return alpha_; }

  static void DeclareFields(engine::Fields<DisableAfterVideoPlayerPrepared>& f) {
    f.Field("image", &DisableAfterVideoPlayerPrepared::image)
        .Field("videoPlayer", &DisableAfterVideoPlayerPrepared::videoPlayer)
        .Field("disableTime", &DisableAfterVideoPlayerPrepared::disableTime);
  }

 protected:
  void Awake() override { alpha_ = 1; }
  void LateUpdate() override;

 private:
  float alpha_ = 1;
};

}  // namespace KorvaneUI

// The turntables' shared behaviour; Sign is the direction a drag turns them.
template <int Sign, bool ReturnFromStart>
class TurntableBehaviour : public engine::Behaviour {
 public:
  float sensitivity = 0.4f;
  float returnDelay = 1;
  float returnSmoothTime = 0.3f;
  engine::Quaternion originalRotation = engine::Quaternion::identity;
  engine::Quaternion currentRotation = engine::Quaternion::identity;
  bool isReturnEnable = false;
  float returnTime = 0;
  float rotationSpeed = 0;

  void Rotate(float delta);
  void DisableReturn() { isReturnEnable = false; }
  void EnableReturn();

 protected:
  void Start() override;
  void LateUpdate() override;
};

class RotatePlayer : public TurntableBehaviour<1, true> {
  KORVANE_DECLARE_TYPE(RotatePlayer, engine::Behaviour, "RotatePlayer")

 public:
  static void DeclareFields(engine::Fields<RotatePlayer>& f) {
    f.Field("sensitivity", &RotatePlayer::sensitivity)
        .Field("returnDelay", &RotatePlayer::returnDelay)
        .Field("returnSmoothTime", &RotatePlayer::returnSmoothTime);
  }
};

class RotateItem : public TurntableBehaviour<-1, false> {
  KORVANE_DECLARE_TYPE(RotateItem, engine::Behaviour, "RotateItem")

 public:
  static void DeclareFields(engine::Fields<RotateItem>& f) {
    f.Field("sensitivity", &RotateItem::sensitivity)
        .Field("returnDelay", &RotateItem::returnDelay)
        .Field("returnSmoothTime", &RotateItem::returnSmoothTime);
  }
};
