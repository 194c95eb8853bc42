#pragma once
// Camera: a view from its transform (looking along +Z, up +Y). Headless: nothing is drawn;
// what depends on the view is computed (the frustum that culling groups test against, the
// matrices), and each render is a sequence of recorded steps:
//
//   1. OnPreRender of the camera object's enabled CameraRenderHooks components;
//   2. the command buffers attached before image effects run (render_texture.h records
//      their blits), with the camera's image as the current target;
//   3. the image effects (ImageEffect components, in added order) each take the image and
//      must write the next one; the last writes the target texture (null: the screen);
//   4. the buffers attached after image effects, then OnPostRender.
//
// Every enabled camera on an active object renders in each frame's render phase, by depth
// then creation order; Render() renders one camera at once.

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/math/color.h"
#include "engine/math/matrix4x4.h"
#include "engine/math/plane.h"
#include "engine/render/render_texture.h"

namespace engine {

class World;

// Camera hooks of a component on the camera's object.
class CameraRenderHooks {
 public:
  virtual void OnPreRender() {}
  virtual void OnPostRender() {}

 protected:
  ~CameraRenderHooks() = default;
};

// A component that post-processes its camera's image.
class ImageEffect {
 public:
  virtual void OnRenderImage(const std::shared_ptr<RenderTexture>& source,
                             const std::shared_ptr<RenderTexture>& destination) = 0;

 protected:
  ~ImageEffect() = default;
};

enum class CameraEvent { BeforeForwardOpaque = 2, AfterForwardOpaque = 4, BeforeImageEffects = 18, AfterImageEffects = 14, AfterEverything = 19 };
enum class CameraClearFlags { Skybox = 1, SolidColor = 2, Depth = 3, Nothing = 4 };
enum class OpaqueSortMode { Default = 0, FrontToBack = 1, NoDistanceSort = 2 };
struct DepthTextureMode {
  static constexpr int None = 0, Depth = 1, DepthNormals = 2, MotionVectors = 4;
};

class Camera : public Behaviour {
  KORVANE_DECLARE_TYPE(Camera, Behaviour, "Camera")

 public:
  Camera();
  ~Camera() override;

  float fieldOfView = 60.0f;  // vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000.0f;
  float aspect = 16.0f / 9.0f;  // width / height
  bool orthographic = false;
  float orthographicSize = 5.0f;  // half the view's height in world units
  float depth = 0.0f;             // render order: lower first
  int cullingMask = -1;           // layers drawn
  int eventMask = -1;             // layers that receive pointer events through this camera
  bool allowHDR = true;
  bool allowMSAA = true;
  CameraClearFlags clearFlags = CameraClearFlags::Skybox;
  Color backgroundColor{0.19f, 0.3f, 0.47f, 0};  // what a picture of its view starts from
  int depthTextureMode = DepthTextureMode::None;
  OpaqueSortMode opaqueSortMode = OpaqueSortMode::Default;
  std::shared_ptr<RenderTexture> targetTexture;  // null: the screen

  // The target's size in pixels (the screen's without a target texture).
  int pixelWidth() const;
  int pixelHeight() const;

  // The six planes bounding what the camera sees (left, right, bottom, top, near, far), each
  // facing inwards: a point is inside when it lies on the positive side of all six.
  std::array<Plane, 6> GetFrustumPlanes() const;

  // From the transform (camera space looks along -Z), unless set; Reset goes back to that.
  Matrix4x4 worldToCameraMatrix() const;
  void SetWorldToCameraMatrix(const Matrix4x4& m) { worldToCamera_ = m; }
  void ResetWorldToCameraMatrix() { worldToCamera_.reset(); }
  // From the field of view (or orthographic size), aspect and clip planes, unless set.
  Matrix4x4 projectionMatrix() const;
  void SetProjectionMatrix(const Matrix4x4& m) { projection_ = m; }
  void ResetProjectionMatrix() { projection_.reset(); }

  // A world point in the target's pixels from its bottom left, z its distance in front of the
  // camera along the view direction (below 0 behind the camera).
  Vector3 WorldToScreenPoint(Vector3 position) const;

  void AddCommandBuffer(CameraEvent event, std::shared_ptr<CommandBuffer> buffer);
  void RemoveCommandBuffer(CameraEvent event, const std::shared_ptr<CommandBuffer>& buffer);
  std::vector<std::shared_ptr<CommandBuffer>> GetCommandBuffers(CameraEvent event) const;
  int commandBufferCount() const { return static_cast<int>(buffers_.size()); }

  void Render();
  int renderCount() const { return renderCount_; }

  // The first enabled camera tagged "MainCamera" on an active object, or null.
  static Camera* main();
  // The cameras of the current world that are enabled on active objects, in creation order.
  static std::vector<Camera*> allCameras();

  static void DeclareFields(Fields<Camera>& f) {
    f.Field("fieldOfView", &Camera::fieldOfView)
        .Field("nearClipPlane", &Camera::nearClipPlane)
        .Field("farClipPlane", &Camera::farClipPlane)
        .Field("aspect", &Camera::aspect)
        .Field("orthographic", &Camera::orthographic)
        .Field("orthographicSize", &Camera::orthographicSize)
        .Field("depth", &Camera::depth)
        .Field("cullingMask", &Camera::cullingMask)
        .Field("allowHDR", &Camera::allowHDR)
        .Field("allowMSAA", &Camera::allowMSAA)
        .Field("backgroundColor", &Camera::backgroundColor);
  }

 private:
  void RunBuffers(bool beforeEffects, const std::shared_ptr<RenderTexture>& current);

  World* world_;
  std::optional<Matrix4x4> worldToCamera_;
  std::optional<Matrix4x4> projection_;
  std::vector<std::pair<CameraEvent, std::shared_ptr<CommandBuffer>>> buffers_;
  std::shared_ptr<RenderTexture> image_;
  int renderCount_ = 0;
};

}  // namespace engine
