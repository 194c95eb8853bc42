#pragma once
// Content-preparation entry points that ship with the program but are not called by its
// run-time code: item icons rendered from child objects, cutting a sub-mesh out of a mesh,
// grouping static renderers for static batching, and drawing a skeleton as gizmos.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/game_object.h"
#include "engine/math/vector3.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"

namespace QeUtility::IconCapturer {

// Renders each child of its object, one at a time, with the orthographic camera on the same
// object fitted to the child's bounds, into one PNG per child.
class IconCapturer : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(IconCapturer, engine::Behaviour, "QeUtility.IconCapturer.IconCapturer")

 public:
  // Each answers whether to go on.
  using OnPrepareCaptureDelegate = std::function<bool(const std::vector<std::string>& fileNames)>;
  using OnPreCaptureDelegate = std::function<bool(int childIndex)>;
  using OnPostCaptureDelegate = std::function<bool(int childIndex)>;

  float cameraOffset = 1.0f;
  engine::Vector3 sizeOffsetOfCaptureBounds{0, 0, 0};
  engine::Vector3 minSizeOfCaptureBounds{0, 0, 0};
  int32_t resolution = 256;  // the longer side, clamped to 32..8192
  bool excludeParticleSystemRenderers = true;
  int cullingMask = -1;

  // Into the application's data folder, with `cullingMask` and no callbacks.
  void CaptureIconsForAllChildren();
  // `folder` ends in a separator; callbacks may be empty.
  void CaptureIconsForAllChildren(int cullingMask, const std::string& folder, const OnPrepareCaptureDelegate& prepare,
                                  const OnPreCaptureDelegate& pre, const OnPostCaptureDelegate& post);
  // Writes one PNG of the target (nothing without renderers); false when nothing was written.
  bool CaptureIcon(engine::Transform* target, int cullingMask, const std::string& path);
  // The name with every character not allowed in file names replaced by "_".
  static std::string LecalName(std::string_view name);
  // The image size for a capture size (x, y): R on the longer side, truncated.
  static void ImageSize(float sizeX, float sizeY, int resolution, int& width, int& height);

  static void DeclareFields(engine::Fields<IconCapturer>& f) {
    f.Field("cameraOffset", &IconCapturer::cameraOffset)
        .Field("sizeOffsetOfCaptureBounds", &IconCapturer::sizeOffsetOfCaptureBounds)
        .Field("minSizeOfCaptureBounds", &IconCapturer::minSizeOfCaptureBounds)
        .Field("resolution", &IconCapturer::resolution)
        .Field("excludeParticleSystemRenderers", &IconCapturer::excludeParticleSystemRenderers)
        .Field("cullingMask", &IconCapturer::cullingMask);
  }
};

}  // namespace QeUtility::IconCapturer

namespace QeUtility {

// One mesh collider per bone of a skinned mesh, made of the triangles that bone mainly moves,
// in the bone's own space: hit boxes that follow the skeleton without skinning at run time.
class MeshColldierGeneratorForSkinnedMesh : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(MeshColldierGeneratorForSkinnedMesh, engine::Behaviour, "QeUtility.MeshColldierGeneratorForSkinnedMesh")

 public:
  struct Bone {
    std::vector<int32_t> vertexIndexes;         // source vertices this bone mainly moves
    std::vector<engine::Vector3> verticesList;  // the new mesh's vertices, in bone space
    std::vector<int32_t> trianglesList;
    std::unordered_map<int32_t, int32_t> conversion;  // source index to new index
  };
  struct BoneAndWeight {
    int32_t boneIndex = -1;
    float boneWeight = 0;
    // Heaviest first.
    bool operator<(const BoneAndWeight& o) const { return boneWeight > o.boneWeight; }
  };

  bool twoBones = false;  // each vertex goes to its two strongest bones instead of one
  engine::Ref<engine::SkinnedMeshRenderer> skinnedMeshRenderer;

  void Generate();

  static void DeclareFields(engine::Fields<MeshColldierGeneratorForSkinnedMesh>& f) {
    f.Field("twoBones", &MeshColldierGeneratorForSkinnedMesh::twoBones)
        .Field("skinnedMeshRenderer", &MeshColldierGeneratorForSkinnedMesh::skinnedMeshRenderer);
  }
};

}  // namespace QeUtility

namespace QeMaterialAtlasingTool {

struct MeshExtension {
  // The sub-mesh as a mesh of its own with only the vertices it uses, renumbered in first
  // use order; null for an index outside the mesh's sub-meshes.
  static std::shared_ptr<engine::Mesh> GetSubmesh(const engine::Mesh& mesh, int subMeshIndex);
};

class EditorMonoBehaviour : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(EditorMonoBehaviour, engine::Behaviour, "QeMaterialAtlasingTool.EditorMonoBehaviour")
};

}  // namespace QeMaterialAtlasingTool

struct AdvancedStaticBatching {
  // Static mesh renderers on active objects under the given objects: those with one
  // material are batched per material, those with several in one batch together.
  static void Combine(const std::vector<engine::GameObject*>& objects);
};

namespace Utilities {

// Draws its skeleton as gizmos while the scene view draws them: a sphere at each node and a
// line from each node to each child.
class BonesDrawer : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(BonesDrawer, engine::Behaviour, "Utilities.BonesDrawer")

 public:
  struct Sphere {
    engine::Vector3 center;
    float radius;
  };
  struct Line {
    engine::Vector3 from, to;
  };

  bool draw = false;
  float nodeRadius = 0.005f;

  // The gizmos of one scene-view pass (nothing unless `draw`).
  void OnDrawGizmos(std::vector<Sphere>& spheres, std::vector<Line>& lines) const;

  static void DeclareFields(engine::Fields<BonesDrawer>& f) {
    f.Field("draw", &BonesDrawer::draw).Field("nodeRadius", &BonesDrawer::nodeRadius);
  }
};

}  // namespace Utilities
