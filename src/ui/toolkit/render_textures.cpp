/*
 * Manages the render textures behind interface images and the rotation of previewed objects.
 * Textures follow the enabled state of their component: made on enable, given up on disable, with
 * the camera or video player pointed at them in between. The shared preview texture is also
 * rebuilt when its image changes size. Drags reach a Rotator as scaled pointer movement and turn
 * it directly, while the turntables gather turns in currentRotation and apply them in LateUpdate.
 */
#include "ui/toolkit/render_textures.h"

#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/core/time.h"
#include "engine/math/mathf.h"
#include "engine/math/quaternion.h"
#include "engine/render/render_settings.h"

namespace Korvane::UI {

// Release is called explicitly because a camera or an image may hold its own reference, so
// dropping this one need not destroy the texture.
void RenderTextureConsumer::ReleaseShared() {
  std::shared_ptr<engine::RenderTexture>& shared = s_CurrentRt_.Get();
  if (shared) shared->Release();
  shared.reset();
}

void RenderTextureConsumer::Setup(engine::Camera* offscreenCamera) {
  m_OffscreenCam_ = engine::Ref<engine::Camera>(offscreenCamera);
  UpdateSize();
}

// Component references are looked up on first use and again if the object they named has gone.
void RenderTextureConsumer::UpdateSize() {
  if (!m_Image_.Get()) m_Image_ = engine::Ref<engine::RawImage>(gameObject()->GetComponent<engine::RawImage>());
  if (!m_Rect_.Get()) m_Rect_ = engine::Ref<engine::RectTransform>(gameObject()->GetComponent<engine::RectTransform>());
  if (!m_Canvas_.Get()) m_Canvas_ = engine::Ref<engine::Canvas>(gameObject()->GetComponentInParent<engine::Canvas>(true));
  engine::Camera* camera = m_OffscreenCam_.Get();
  // The camera lets go of the shared texture before it is released. One that draws to some other
  // target keeps it.
  if (s_CurrentRt_.Get()) {
    if (camera && camera->targetTexture == s_CurrentRt_.Get()) camera->targetTexture.reset();
    ReleaseShared();
  }
  engine::RawImage* image = m_Image_.Get();
  if (!image) return;
  if (!camera) {
    image->SetEnabled(false);
    return;
  }
  image->SetEnabled(true);
  const engine::Vector2 size = m_Rect_.Get() ? m_Rect_.Get()->sizeDelta : engine::Vector2{0, 0};
  // Remembered for LateUpdate, which would otherwise rebuild the texture every frame.
  lastSize_ = size;
  // A 300 by 200 rectangle with factor 1 on a canvas scaled 1.5 gives a 450 by 300 texture.
  const float scale = renderTextureResoultionFactor * (m_Canvas_.Get() ? m_Canvas_.Get()->scaleFactor : 1.0f);
  auto texture = std::make_shared<engine::RenderTexture>(static_cast<int>(size.x * scale), static_cast<int>(size.y * scale),
                                                         16, engine::RenderTextureFormat::ARGB32);
  // The enum's values are the sample counts themselves, so the cast is enough. It is set before
  // Create, which allocates the texture with it.
  texture->antiAliasing = static_cast<int>(antiAliasing);
  texture->Create();
  s_CurrentRt_.Get() = texture;
  camera->SetEnabled(true);
  camera->targetTexture = texture;
  image->renderTexture = texture;
}

// Only the rectangle is compared; after a change of canvas scale, resolution factor or
// antiAliasing, UpdateSize has to be called.
void RenderTextureConsumer::LateUpdate() {
  // A resized image gets a texture of its new size.
  if (const auto* rect = m_Rect_.Get(); rect && (rect->sizeDelta.x != lastSize_.x || rect->sizeDelta.y != lastSize_.y))
    UpdateSize();
}

// The camera is detached before the release so that it isn't left with a released target. Enabling
// again builds a new texture and switches the camera back on.
void RenderTextureConsumer::OnDisable() {
  if (engine::Camera* camera = m_OffscreenCam_.Get()) {
    camera->targetTexture.reset();
    camera->SetEnabled(false);
  }
  ReleaseShared();
}

void Rotator::Rotate(float delta) {
  transform()->Rotate(engine::Vector3{0, 1, 0}, sensitivity * delta, engine::Space::World);
}

// Scaling to reference pixels makes a swipe across the same share of the screen turn the object
// equally at any resolution. With a 1920x1080 reference on a 3840x2160 screen, a drag of (100, 20)
// becomes (50, 10) and Rotate gets -60, which at sensitivity 0.3 is -18 degrees.
void RotationGestureHandler::OnDrag(engine::Vector2 delta) {
  Rotator* rotator = rotator_.Get();
  if (!rotator) return;
  float x = delta.x, y = delta.y;
  if (const engine::CanvasScaler* scaler = canvasScaler.Get()) {
    x *= scaler->referenceResolution.x / static_cast<float>(engine::Screen::width());
    y *= scaler->referenceResolution.y / static_cast<float>(engine::Screen::height());
  }
  mouseOffset_ = engine::Vector3{x, y, 0};
  rotator->Rotate(-(x + y));
}

bool RotationGestureHandler::OnInitializePotentialDrag(engine::Vector2 position) {
  // What takes a click on the hit element or above it (a press on a button's label is a
  // press on the button) keeps the threshold, so that a small slip still clicks.
  std::vector<engine::GameObject*> hits;
  engine::EventSystem::RaycastAll(position, hits);
  // Starts from false, so a press that hits nothing also drops the threshold. Every hit counts,
  // not just the topmost.
  useDragThreshold_ = false;
  for (engine::GameObject* hit : hits)
    if (engine::EventSystem::GetEventHandler(hit, engine::PointerEventType::Click)) useDragThreshold_ = true;
  return useDragThreshold_;
}

// Keep these types in step with the ones OnPointerEvent acts on.
bool RotationGestureHandler::HandlesPointerEvent(engine::PointerEventType type) const {
  return type == engine::PointerEventType::InitializePotentialDrag || type == engine::PointerEventType::Drag;
}

void RotationGestureHandler::OnPointerEvent(engine::PointerEventType type, engine::PointerEventData& data) {
  if (type == engine::PointerEventType::InitializePotentialDrag) data.useDragThreshold = OnInitializePotentialDrag(data.position);
  else if (type == engine::PointerEventType::Drag) OnDrag(data.delta);
}

void RotationGestureHandler::ResetRotate() {
  if (Rotator* rotator = rotator_.Get()) rotator->transform()->SetLocalRotation(engine::Quaternion::identity);
}

// Copies the locked axes from source and leaves the others as in target: XZ with target (10, 20,
// 30) and source (1, 2, 3) gives (1, 20, 3). AxisTarget is not a bit mask, so each test lists
// every value that includes its axis.
engine::Vector3 RotationGestureHandler::LockRotationOnAxis(AxisTarget axis, engine::Vector3 target, engine::Vector3 source) {
  if (axis == AxisTarget::X || axis == AxisTarget::XY || axis == AxisTarget::XZ) target.x = source.x;
  if (axis == AxisTarget::XY || axis == AxisTarget::Y || axis == AxisTarget::YZ) target.y = source.y;
  if (axis == AxisTarget::XZ || axis == AxisTarget::YZ || axis == AxisTarget::Z) target.z = source.z;
  return target;
}

}  // namespace Korvane::UI

namespace KorvaneUI {

engine::Canvas* RenderTextureHelper::canvas() {
  if (!canvas_.Get()) canvas_ = engine::Ref<engine::Canvas>(gameObject()->GetComponentInParent<engine::Canvas>(true));
  return canvas_.Get();
}

void RenderTextureHelper::OnEnable() {
  engine::RawImage* image = rawImage.Get();
  if (!image) return;
  const auto* rect = image->gameObject()->GetComponent<engine::RectTransform>();
  const engine::Vector2 size = rect ? rect->sizeDelta : engine::Vector2{0, 0};
  const float scale = (canvas() ? canvas()->scaleFactor : 1.0f) * renderTextureResoultionFactor;
  renderTexture_ = engine::RenderTexture::GetTemporary(static_cast<int>(size.x * scale), static_cast<int>(size.y * scale),
                                                       0, renderTextureFormat);
  image->renderTexture = renderTexture_;
}

// The image drops the texture before it goes back to the pool, where it may be handed to another
// user.
void RenderTextureHelper::OnDisable() {
  if (engine::RawImage* image = rawImage.Get()) image->renderTexture.reset();
  if (renderTexture_) engine::RenderTexture::ReleaseTemporary(renderTexture_);
  renderTexture_.reset();
}

// The base call comes first because it makes the texture. Without a raw image there is none, and
// the player's target is set to null.
void VideoPlayerRenderTextureHelper::OnEnable() {
  RenderTextureHelper::OnEnable();
  if (auto* player = videoPlayer.Get()) player->targetTexture = renderTexture();
}

void VideoPlayerRenderTextureHelper::OnDisable() {
  RenderTextureHelper::OnDisable();
  if (auto* player = videoPlayer.Get()) player->targetTexture.reset();
}

void DisableAfterVideoPlayerPrepared::LateUpdate() {
  const engine::VideoPlayer* player = videoPlayer.Get();
  // The fade is linear: with disableTime 0.5, a frame of 0.1 seconds takes off 0.2, so the cover
  // is gone after five.
  if (player && player->isPrepared() && player->isPlaying())
    alpha_ = engine::Mathf::Clamp(alpha_ - engine::Time::deltaTime() / disableTime, 0.0f, 1.0f);
  else
    alpha_ = 1;
  if (engine::Image* cover = image.Get()) {
    // An almost transparent cover is switched off instead of being drawn.
    cover->SetEnabled(alpha_ > 0.01f);
    cover->color.a = alpha_;
  }
}

}  // namespace KorvaneUI

template <int Sign, bool ReturnFromStart>
void TurntableBehaviour<Sign, ReturnFromStart>::Start() {
  originalRotation = currentRotation = transform()->rotation();
  // Any time is later than negative infinity, so with ReturnFromStart the return runs from the
  // first LateUpdate, without waiting for returnDelay.
  returnTime = engine::Mathf::NegativeInfinity;
  if (ReturnFromStart) isReturnEnable = true;
}

// Multiplying on the left turns about the world's vertical axis, whatever the current tilt. Sign
// -1, sensitivity 0.4 and a delta of 50 give -20 degrees. The transform itself changes in
// LateUpdate.
template <int Sign, bool ReturnFromStart>
void TurntableBehaviour<Sign, ReturnFromStart>::Rotate(float delta) {
  currentRotation = engine::Quaternion::AngleAxis(static_cast<float>(Sign) * sensitivity * delta, engine::Vector3{0, 1, 0}) *
                    currentRotation;
}

// Each call restarts the delay from the current time.
template <int Sign, bool ReturnFromStart>
void TurntableBehaviour<Sign, ReturnFromStart>::EnableReturn() {
  isReturnEnable = true;
  returnTime = engine::Time::time() + returnDelay;
}

template <int Sign, bool ReturnFromStart>
void TurntableBehaviour<Sign, ReturnFromStart>::LateUpdate() {
  if (isReturnEnable && engine::Time::time() > returnTime) {
    // rotationSpeed carries the smoothing's velocity from one frame to the next. The angle takes
    // the shorter way round, so 350 to 10 degrees is a turn of 20. The rotation is then rebuilt
    // from the heading alone, with no pitch or roll.
    const float heading =
        engine::Mathf::SmoothDampAngle(currentRotation.eulerAngles().y, originalRotation.eulerAngles().y, rotationSpeed,
                                       returnSmoothTime, engine::Mathf::Infinity, engine::Time::deltaTime());
    currentRotation = engine::Quaternion::Euler(engine::Vector3{0, heading, 0});
  }
  // Written every frame, so a rotation set on the transform from elsewhere is overwritten; change
  // currentRotation instead.
  transform()->SetRotation(currentRotation);
}

// The member functions are defined in this source file, so each combination of arguments in use
// must be instantiated here for other sources to link.
template class TurntableBehaviour<1, true>;
template class TurntableBehaviour<-1, false>;

KORVANE_DEFINE_TYPE(Korvane::UI::RenderTextureConsumer)
KORVANE_DEFINE_TYPE(Korvane::UI::Rotator)
KORVANE_DEFINE_TYPE(Korvane::UI::RotationGestureHandler)
KORVANE_DEFINE_TYPE(KorvaneUI::RenderTextureHelper)
KORVANE_DEFINE_TYPE(RotatePlayer)
KORVANE_DEFINE_TYPE(RotateItem)
KORVANE_DEFINE_TYPE(KorvaneUI::VideoPlayerRenderTextureHelper)
KORVANE_DEFINE_TYPE(KorvaneUI::DisableAfterVideoPlayerPrepared)
