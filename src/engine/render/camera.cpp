/*
 * Keeps a list of live cameras for each world and renders the enabled ones in the world's render
 * phase. A camera adds itself to its world's list when built and leaves it when destroyed; the
 * list's creation order decides ties in depth and which camera main() finds. Render() hands an
 * image from the hooks through command buffers and effects to the target. The matrices and frustum
 * planes are computed on request from the current fields and transform, so there is no cached view
 * to refresh.
 */
#include "engine/render/camera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/core/world_local.h"
#include "engine/math/mathf.h"
#include "engine/render/render_settings.h"

namespace engine {

namespace {

// The live cameras of one world and the render-phase hook that renders them.
struct Cameras {
  Cameras() : world(World::Current()) {
    token = world.AddPhaseCallback(FramePhase::Render, [this] { RenderAll(); });
  }
  // The callback holds `this`, so it must be removed before the object goes; copying is deleted
  // for the same reason.
  ~Cameras() { world.RemovePhaseCallback(token); }
  Cameras(const Cameras&) = delete;
  Cameras& operator=(const Cameras&) = delete;

  void RenderAll() {
    // Sorts a copy, because `live` has to stay in creation order for main() and allCameras(). The
    // stable sort keeps that order among equal depths.
    order.assign(live.begin(), live.end());
    std::stable_sort(order.begin(), order.end(), [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    // The list is fixed before the first render, so a camera created meanwhile waits for the next
    // frame. Each one is checked at its turn, so one disabled by an earlier camera is skipped.
    for (const Ref<Camera>& ref : refs(order))
      if (Camera* c = ref.Get(); c && c->isActiveAndEnabled()) c->Render();
  }
  std::vector<Ref<Camera>> refs(const std::vector<Camera*>& list) {
    // Rendering may destroy cameras: go by refs.
    std::vector<Ref<Camera>> out;
    out.reserve(list.size());
    for (Camera* c : list) out.emplace_back(c);
    return out;
  }

  World& world;
  World::PhaseToken token = 0;
  std::vector<Camera*> live;
  std::vector<Camera*> order;
};

WorldLocal<Cameras> cameras;

// Goes by name because the numeric values do not follow the running order: AfterImageEffects is 14
// and BeforeImageEffects is 18.
bool BeforeEffects(CameraEvent e) {
  return e != CameraEvent::AfterImageEffects && e != CameraEvent::AfterEverything;
}

}  // namespace

Camera::Camera() : world_(&World::Current()) { cameras.Get(*world_).live.push_back(this); }

Camera::~Camera() {
  // The world's list may already be gone when the camera is destroyed, so it is touched only if it
  // exists.
  if (cameras.Exists(*world_)) std::erase(cameras.Get(*world_).live, this);
}

// Maps clip coordinates from -1..1 to pixels. On a 1920 by 1080 target, a point 10 units straight
// ahead has x = y = 0 after the divide and gives (960, 540, 10). Behind a perspective camera w is
// negative and x and y come out mirrored, so check z first.
Vector3 Camera::WorldToScreenPoint(Vector3 position) const {
  const Vector3 view = worldToCameraMatrix().MultiplyPoint3x4(position);
  const Vector4 clip = projectionMatrix() * Vector4{view.x, view.y, view.z, 1};
  const float depth = -view.z;  // camera space looks along -Z
  // In perspective, w is 0 for a point level with the camera, which has no place on the screen;
  // this avoids the division.
  if (clip.w == 0) return {0, 0, depth};
  const float x = clip.x / clip.w, y = clip.y / clip.w;
  return {(x + 1) * 0.5f * static_cast<float>(pixelWidth()), (y + 1) * 0.5f * static_cast<float>(pixelHeight()), depth};
}

int Camera::pixelWidth() const { return targetTexture ? targetTexture->width : Screen::width(); }
int Camera::pixelHeight() const { return targetTexture ? targetTexture->height : Screen::height(); }

std::array<Plane, 6> Camera::GetFrustumPlanes() const {
  const Vector3 position = transform()->position();
  const Vector3 forward = transform()->forward();
  const Vector3 right = transform()->right();
  const Vector3 up = transform()->up();
  const float tanY = std::tan(fieldOfView * 0.5f * Mathf::Deg2Rad);
  // Scales the half-height by the aspect: at 90 degrees and aspect 2, tanY is 1 and tanX is 2, so
  // 10 units ahead the view reaches 10 up and 20 sideways.
  const float tanX = tanY * aspect;
  // Each side plane passes through the camera; its inward normal is perpendicular to the
  // edge direction of the frustum on that side.
  const auto side = [&](Vector3 edge, Vector3 axis) { return Plane(Vector3::Cross(axis, edge), position); };
  // The sign of each axis makes its normal point inwards; with tanX = 1 the left normal runs along
  // right + forward. Keep the order left, right, bottom, top, near, far that the header promises.
  return {
      side(forward - right * tanX, up),        // left
      side(forward + right * tanX, up * -1.0f),  // right
      side(forward - up * tanY, right * -1.0f),  // bottom
      side(forward + up * tanY, right),        // top
      Plane(forward, position + forward * nearClipPlane),
      Plane(forward * -1.0f, position + forward * farClipPlane),
  };
}

Matrix4x4 Camera::worldToCameraMatrix() const {
  if (worldToCamera_) return *worldToCamera_;
  Matrix4x4 flip = Matrix4x4::identity;
  // The transform looks along +Z and camera space along -Z, so z is negated after the move to
  // local space: 10 units ahead becomes z = -10.
  flip(2, 2) = -1;
  return flip * transform()->worldToLocalMatrix();
}

// Depth maps to -1 at the near plane and 1 at the far plane. The two planes must differ, and
// aspect must not be 0, or the divisions break down.
Matrix4x4 Camera::projectionMatrix() const {
  if (projection_) return *projection_;
  Matrix4x4 p = Matrix4x4::zero;
  const float n = nearClipPlane, f = farClipPlane;
  if (orthographic) {
    const float h = orthographicSize, w = orthographicSize * aspect;
    p(0, 0) = 1 / w;
    p(1, 1) = 1 / h;
    p(2, 2) = -2 / (f - n);
    p(2, 3) = -(f + n) / (f - n);
    p(3, 3) = 1;
  } else {
    const float t = 1 / std::tan(fieldOfView * 0.5f * Mathf::Deg2Rad);
    p(0, 0) = t / aspect;
    p(1, 1) = t;
    p(2, 2) = -(f + n) / (f - n);
    p(2, 3) = -2 * f * n / (f - n);
    // Puts -z into w, so the later divide by w shrinks things with distance.
    p(3, 2) = -1;
  }
  return p;
}

// Null buffers are ignored. A buffer added twice under one event runs twice, and a single
// RemoveCommandBuffer call takes out both entries.
void Camera::AddCommandBuffer(CameraEvent event, std::shared_ptr<CommandBuffer> buffer) {
  if (buffer) buffers_.emplace_back(event, std::move(buffer));
}

void Camera::RemoveCommandBuffer(CameraEvent event, const std::shared_ptr<CommandBuffer>& buffer) {
  std::erase_if(buffers_, [&](const auto& b) { return b.first == event && b.second == buffer; });
}

std::vector<std::shared_ptr<CommandBuffer>> Camera::GetCommandBuffers(CameraEvent event) const {
  std::vector<std::shared_ptr<CommandBuffer>> out;
  for (const auto& [e, b] : buffers_)
    if (e == event) out.push_back(b);
  return out;
}

void Camera::RunBuffers(bool beforeEffects, const std::shared_ptr<RenderTexture>& current) {
  const auto snapshot = buffers_;  // a buffer may be detached by what runs after it
  for (const auto& [e, b] : snapshot)
    if (BeforeEffects(e) == beforeEffects) RenderRecord::current().Run(*b, current);
}

void Camera::Render() {
  GameObject* go = gameObject();
  // Components are listed once, so one added by a hook takes no part until the next render.
  std::vector<Component*> parts;
  for (int i = 0; i < go->componentCount(); ++i) parts.push_back(go->GetComponentAt(i));
  // A component that is not a Behaviour has no enabled state and counts as enabled.
  auto enabled = [](Component* c) {
    auto* b = dynamic_cast<Behaviour*>(c);
    return !b || b->isActiveAndEnabled();
  };
  for (Component* c : parts)
    if (auto* hooks = dynamic_cast<CameraRenderHooks*>(c); hooks && enabled(c)) hooks->OnPreRender();

  // The image is kept between renders and remade only when the target's size changes.
  if (!image_ || image_->width != pixelWidth() || image_->height != pixelHeight()) {
    image_ = std::make_shared<RenderTexture>(pixelWidth(), pixelHeight(), 24);
    image_->name = go->name() + " image";
  }
  RunBuffers(true, image_);

  std::vector<ImageEffect*> effects;
  for (Component* c : parts)
    if (auto* effect = dynamic_cast<ImageEffect*>(c); effect && enabled(c)) effects.push_back(effect);
  std::shared_ptr<RenderTexture> source = image_;
  // Each effect reads what the previous one wrote. With three, the image goes to temporary A, A to
  // B and B to the target; A is released after the second effect and B after the third. The
  // camera's own image is never released as a temporary.
  for (std::size_t i = 0; i < effects.size(); ++i) {
    const bool last = i + 1 == effects.size();
    std::shared_ptr<RenderTexture> destination =
        last ? targetTexture : RenderTexture::GetTemporary(pixelWidth(), pixelHeight(), 0);
    effects[i]->OnRenderImage(source, destination);
    if (source != image_) RenderTexture::ReleaseTemporary(source);
    source = destination;
  }
  RunBuffers(false, targetTexture);

  for (Component* c : parts)
    if (auto* hooks = dynamic_cast<CameraRenderHooks*>(c); hooks && enabled(c)) hooks->OnPostRender();
  ++renderCount_;
}

std::vector<Camera*> Camera::allCameras() {
  std::vector<Camera*> out;
  for (Camera* c : cameras.Get().live)
    if (c->isActiveAndEnabled()) out.push_back(c);
  return out;
}

Camera* Camera::main() {
  // The earliest created match wins; depth plays no part.
  for (Camera* c : cameras.Get().live)
    if (c->isActiveAndEnabled() && c->gameObject()->CompareTag("MainCamera")) return c;
  return nullptr;
}

}  // namespace engine

KORVANE_DEFINE_TYPE(engine::Camera)
