/*
 * A set of independent helpers for preparing content: rendering objects to PNG icons, cutting a
 * skinned mesh into colliders per bone, extracting a submesh, batching static objects by material
 * and listing a bone tree as spheres and lines. The icon capture runs from the child loop through
 * the naming and sizing helpers to a single camera render, changing global render settings for
 * that render and putting them back. Both mesh cutters work alike: a map from old to new vertex
 * index grows in order of first use, and the triangles are rewritten through it.
 */
#include "foundation/content_tools.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>

#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/physics/collider.h"
#include "engine/prefs/files.h"
#include "engine/render/render_settings.h"
#include "engine/render/render_texture.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"

namespace QeUtility::IconCapturer {

// Replaces each character that cannot stand in a file name, one for one, so the length stays the
// same. Different names can end up equal: "a:b" and "a?b" both give "a_b", which is why the caller
// makes names unique afterwards.
std::string IconCapturer::LecalName(std::string_view name) {
  static constexpr std::string_view kNotAllowed = "\"<>|:*?\\/";
  std::string out(name);
  // The cast to unsigned char matters where char is signed: bytes of a multi-byte UTF-8 character
  // would otherwise be negative, count as below 32 and be replaced.
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 32 || kNotAllowed.find(c) != std::string_view::npos) c = '_';
  return out;
}

// Gives the longer side the resolution, clamped to 32..8192, and scales the other by the aspect
// ratio, rounding down: a 2 by 1 size at 256 gives 256 by 128. A very thin size can round to 0, as
// 1000 by 1 at 256 does, and a zero size gives width 0; the caller has to reject both.
void IconCapturer::ImageSize(float sizeX, float sizeY, int resolution, int& width, int& height) {
  const float r = static_cast<float>(std::clamp(resolution, 32, 8192));
  const float length = std::sqrt(sizeX * sizeX + sizeY * sizeY);
  const float x = length > 0 ? sizeX / length : 0, y = length > 0 ? sizeY / length : 0;
  if (x > y) {
    width = static_cast<int>(r);
    height = static_cast<int>(r * y / x);
  } else {
    height = static_cast<int>(r);
    width = y > 0 ? static_cast<int>(r * x / y) : 0;
  }
}

void IconCapturer::CaptureIconsForAllChildren() {
  // The slash is added here because the folder is joined to the file names as it stands; other
  // callers have to pass their own trailing separator.
  CaptureIconsForAllChildren(cullingMask, engine::Application::persistentDataPath() + "/", nullptr, nullptr, nullptr);
}

void IconCapturer::CaptureIconsForAllChildren(int mask, const std::string& folder,
                                              const OnPrepareCaptureDelegate& prepare, const OnPreCaptureDelegate& pre,
                                              const OnPostCaptureDelegate& post) {
  engine::Transform* root = transform();
  const int n = root->childCount();
  std::vector<engine::Transform*> children;
  std::vector<bool> wasActive;
  // All children are switched off first, so that each picture shows one child without its
  // siblings. Their own active flags are remembered for the end.
  for (int i = 0; i < n; ++i) {
    children.push_back(root->GetChild(i));
    wasActive.push_back(children.back()->gameObject()->activeSelf());
    children.back()->gameObject()->SetActive(false);
  }
  std::vector<std::string> names;
  std::set<std::string> taken;
  for (engine::Transform* child : children) {
    const std::string base = LecalName(child->gameObject()->name());
    std::string name = base + ".png";
    // Two children named "box" give "box.png" and "box (1).png". The suffix is counted up until
    // the name is free, so a child really named "box (1)" cannot collide with a generated one.
    for (int k = 1; taken.count(name); ++k) name = base + " (" + std::to_string(k) + ").png";
    taken.insert(name);
    names.push_back(name);
  }
  // The delegate sees all file names before anything is rendered, and answering false skips every
  // capture. Without a delegate the run goes ahead.
  bool stop = prepare ? !prepare(names) : false;
  for (int i = 0; i < n && !stop; ++i) {
    engine::GameObject* child = children[static_cast<std::size_t>(i)]->gameObject();
    child->SetActive(true);
    stop = pre ? !pre(i) : false;
    // The result is not used, so a child that cannot be captured does not end the run.
    CaptureIcon(child->transform(), mask, folder + names[static_cast<std::size_t>(i)]);
    if (post) stop = !post(i);
    child->SetActive(false);
  }
  // Reached after an early stop too, so children that were hidden before stay hidden and the
  // others come back.
  for (int i = 0; i < n; ++i) children[static_cast<std::size_t>(i)]->gameObject()->SetActive(wasActive[static_cast<std::size_t>(i)]);
}

// Renders the target from the front along the world's z axis, whatever the target's own rotation,
// and writes a PNG. The checks that can refuse a capture come before the render target and the
// global settings are touched, so the early returns have nothing to undo.
bool IconCapturer::CaptureIcon(engine::Transform* target, int mask, const std::string& path) {
  if (!target) return false;
  std::vector<engine::Renderer*> renderers;
  target->gameObject()->GetComponentsInChildren(renderers);
  if (excludeParticleSystemRenderers)
    std::erase_if(renderers, [](engine::Renderer* r) { return dynamic_cast<engine::ParticleSystemRenderer*>(r); });
  if (renderers.empty()) return false;
  // Starts from a real renderer's box, since an empty starting box would pull the origin into the
  // picture.
  engine::Bounds bounds = renderers.front()->bounds();
  for (engine::Renderer* r : renderers) bounds.Encapsulate(r->bounds());
  // Only the size is changed, not the centre, so the padding is spread evenly on both sides. The
  // minimum is applied per axis after the offset.
  engine::Vector3 size = bounds.size() + sizeOffsetOfCaptureBounds;
  size = engine::Vector3::Max(size, minSizeOfCaptureBounds);

  int width = 0, height = 0;
  ImageSize(size.x, size.y, resolution, width, height);
  if (width < 1 || height < 1) {
    engine::Debug::LogWarning("IconCapturer: '" + target->gameObject()->name() + "' has no area to capture");
    return false;
  }
  engine::Camera* camera = GetComponent<engine::Camera>();
  if (!camera) {
    engine::Debug::LogWarning("IconCapturer on '" + gameObject()->name() + "' has no camera");
    return false;
  }
  engine::TextureRaster image(width, height);
  auto targetTexture = std::make_shared<engine::RenderTexture>(width, height, 24, engine::RenderTextureFormat::ARGB32);
  targetTexture->antiAliasing = 8;
  targetTexture->Create();
  engine::RenderTexture::SetActive(targetTexture);
  camera->targetTexture = targetTexture;

  camera->orthographic = true;
  camera->clearFlags = engine::CameraClearFlags::Depth;
  camera->cullingMask = mask;
  // The floor keeps the far distance above zero for a flat target with no camera offset, where the
  // projection would otherwise divide by zero.
  const float offset = std::max(cameraOffset, 0.01f);
  const float far = size.z + offset;
  // An orthographic projection fitted to the box: size.x and size.y fill the whole image, whose
  // sides have the same ratio up to rounding, so nothing is stretched. Depth 0 maps to -1 and
  // depth far to 1.
  engine::Matrix4x4 projection = engine::Matrix4x4::zero;
  projection(0, 0) = 2 / size.x;
  projection(1, 1) = 2 / size.y;
  projection(2, 2) = -2 / far;
  projection(2, 3) = -1;
  projection(3, 3) = 1;
  camera->SetProjectionMatrix(projection);
  // Places the eye cameraOffset in front of the box. With a depth of 2 and an offset of 1 it
  // stands 2 before the centre, the box spans distances 1 to 3, and far is 3, exactly its back
  // face.
  const engine::Vector3 eye = bounds.center - engine::Vector3::forward * (cameraOffset + size.z / 2);
  // The z scale of -1 flips the view so that what lies ahead has negative z, as the -2 / far term
  // of the projection expects.
  camera->SetWorldToCameraMatrix(
      engine::Matrix4x4::TRS(eye, engine::Quaternion::identity, engine::Vector3(1, 1, -1)).inverse());
  camera->nearClipPlane = 0;
  camera->farClipPlane = far;

  // These settings are global, so all are read before the first one is changed and written back
  // after the render. A setting added to the overrides below needs its pair in both places.
  const bool fog = engine::RenderSettings::fog();
  const int textureLimit = engine::QualitySettings::masterTextureLimit();
  const int cascades = engine::QualitySettings::shadowCascades();
  const float nearOffset = engine::QualitySettings::shadowNearPlaneOffset();
  const float shadowDistance = engine::QualitySettings::shadowDistance();
  const engine::ShadowProjection shadowProjection = engine::QualitySettings::shadowProjection();
  engine::RenderSettings::SetFog(false);
  engine::QualitySettings::SetMasterTextureLimit(0);
  engine::QualitySettings::SetShadowCascades(4);
  engine::QualitySettings::SetShadowNearPlaneOffset(0);
  engine::QualitySettings::SetShadowDistance(std::numeric_limits<float>::infinity());
  engine::QualitySettings::SetShadowProjection(engine::ShadowProjection::CloseFit);

  camera->Render();
  image.ReadPixels(0, 0, width, height);
  std::string error;
  // A failed write is only logged and remembered; returning here would leave the overridden
  // settings and the render target in place.
  const bool written = engine::WriteFileAtomic(path, image.EncodeToPNG(), &error);
  if (!written) engine::Debug::LogError("IconCapturer: " + error);

  engine::RenderSettings::SetFog(fog);
  engine::QualitySettings::SetMasterTextureLimit(textureLimit);
  engine::QualitySettings::SetShadowCascades(cascades);
  engine::QualitySettings::SetShadowNearPlaneOffset(nearOffset);
  engine::QualitySettings::SetShadowDistance(shadowDistance);
  engine::QualitySettings::SetShadowProjection(shadowProjection);
  camera->targetTexture = nullptr;
  engine::RenderTexture::SetActive(nullptr);
  targetTexture->Release();
  return written;
}

}  // namespace QeUtility::IconCapturer

namespace QeUtility {

// Works in two passes: the first assigns each vertex to its leading bone or two, the second builds
// one mesh per bone from the triangles touching those vertices and hangs it on the bone as a
// collider.
void MeshColldierGeneratorForSkinnedMesh::Generate() {
  engine::SkinnedMeshRenderer* skin = skinnedMeshRenderer.Get();
  if (!skin || !skin->sharedMesh) {
    engine::Debug::LogWarning("MeshColldierGeneratorForSkinnedMesh: no skinned mesh to generate from");
    return;
  }
  const engine::Mesh& mesh = *skin->sharedMesh;
  const std::size_t boneCount = skin->bones.size();
  const std::size_t vertexCount = mesh.vertices.size();
  std::vector<Bone> bones(boneCount);

  // The weight list may be shorter than the vertex list; vertices without an entry belong to no
  // bone.
  const std::size_t weighted = std::min(vertexCount, mesh.boneWeights.size());
  for (std::size_t v = 0; v < weighted; ++v) {
    const engine::BoneWeight& w = mesh.boneWeights[v];
    std::vector<BoneAndWeight> pairs;
    for (BoneAndWeight pair : {BoneAndWeight{w.boneIndex0, w.weight0}, BoneAndWeight{w.boneIndex1, w.weight1},
                               BoneAndWeight{w.boneIndex2, w.weight2}, BoneAndWeight{w.boneIndex3, w.weight3}}) {
      // An index past the renderer's bones names nothing this mesh can be cut for.
      if (pair.boneIndex >= 0 && static_cast<std::size_t>(pair.boneIndex) < boneCount && pair.boneWeight > 0.001f)
        pairs.push_back(pair);
    }
    // The ordering of BoneAndWeight decides which pairs come first and are kept; the stable sort
    // leaves equal pairs in slot order, so the choice is repeatable.
    std::stable_sort(pairs.begin(), pairs.end());
    const std::size_t keep = std::min<std::size_t>(pairs.size(), twoBones ? 2 : 1);
    for (std::size_t i = 0; i < keep; ++i)
      bones[static_cast<std::size_t>(pairs[i].boneIndex)].vertexIndexes.push_back(static_cast<int32_t>(v));
  }

  for (std::size_t b = 0; b < boneCount; ++b) {
    Bone& bone = bones[b];
    engine::Transform* boneTransform = skin->bones[b].Get();
    if (bone.vertexIndexes.empty() || !boneTransform) continue;
    // The bind pose carries a vertex from mesh space into the bone's own space, which the collider
    // needs because it sits on the bone's object. A bone without one keeps mesh coordinates.
    const engine::Matrix4x4 bindpose = b < mesh.bindposes.size() ? mesh.bindposes[b] : engine::Matrix4x4::identity;
    std::vector<bool> mine(vertexCount, false);
    for (int32_t v : bone.vertexIndexes) mine[static_cast<std::size_t>(v)] = true;
    // Gives a source vertex its number in the part on first sight and reuses it afterwards.
    // Triangles (5, 9, 7) and (7, 9, 12) store vertices 5, 9, 7, 12 and become 0, 1, 2 and 2, 1,
    // 3.
    auto map = [&](int32_t source) {
      auto [it, fresh] = bone.conversion.try_emplace(source, static_cast<int32_t>(bone.verticesList.size()));
      if (fresh) bone.verticesList.push_back(bindpose.MultiplyPoint3x4(mesh.vertices[static_cast<std::size_t>(source)]));
      bone.trianglesList.push_back(it->second);
    };
    for (int sub = 0; sub < mesh.subMeshCount(); ++sub) {
      const std::vector<int32_t>& list = mesh.GetTriangles(sub);
      // The bound skips an incomplete triangle at the end of the list.
      for (std::size_t i = 0; i + 2 < list.size(); i += 3) {
        const int32_t t[3] = {list[i], list[i + 1], list[i + 2]};
        bool inRange = true, touches = false;
        for (int32_t index : t) {
          if (index < 0 || static_cast<std::size_t>(index) >= vertexCount) inRange = false;
          else if (mine[static_cast<std::size_t>(index)]) touches = true;
        }
        // One touching corner is enough, and then all three are taken, including those of other
        // bones. Triangles across a joint therefore appear in the parts of both bones, which
        // leaves no gap between them.
        if (!inRange || !touches) continue;
        for (int32_t index : t) map(index);
      }
    }
    if (bone.verticesList.empty()) continue;
    auto part = std::make_shared<engine::Mesh>();
    part->name = mesh.name + "_" + boneTransform->gameObject()->name();
    part->vertices = bone.verticesList;
    part->triangles = bone.trianglesList;
    // A part of 65535 vertices leaves the flag off, as its highest index is 65534; one more vertex
    // sets it.
    part->indexFormat32 = part->vertices.size() > 65535;
    part->RecalculateNormals();
    part->RecalculateTangents();
    boneTransform->gameObject()->AddComponent<engine::MeshCollider>()->sharedMesh = std::move(part);
  }
}

}  // namespace QeUtility

namespace QeMaterialAtlasingTool {

// Copies one submesh with only the vertices it uses. Answers null for a submesh number out of
// range and also for a bad vertex index, dropping the partly built mesh.
std::shared_ptr<engine::Mesh> MeshExtension::GetSubmesh(const engine::Mesh& mesh, int subMeshIndex) {
  if (subMeshIndex < 0 || subMeshIndex >= mesh.subMeshCount()) return nullptr;
  const std::vector<int32_t>& source = mesh.GetTriangles(subMeshIndex);
  auto out = std::make_shared<engine::Mesh>();
  out->name = mesh.name;
  std::unordered_map<int32_t, int32_t> mapped;
  const std::size_t n = mesh.vertices.size();
  // An attribute is copied only when the source has one entry per vertex. The output array then
  // matches the new vertex list or stays empty, never something between.
  auto copy = [&](const auto& from, auto& to, int32_t i) {
    if (from.size() == n) to.push_back(from[static_cast<std::size_t>(i)]);
  };
  for (int32_t index : source) {
    if (index < 0 || static_cast<std::size_t>(index) >= n) {
      engine::Debug::LogWarning("MeshExtension.GetSubmesh: index " + std::to_string(index) + " outside the mesh");
      return nullptr;
    }
    // The size is read before the vertex is pushed, so the new number is the place it is about to
    // fill.
    auto [it, fresh] = mapped.try_emplace(index, static_cast<int32_t>(out->vertices.size()));
    if (fresh) {
      out->vertices.push_back(mesh.vertices[static_cast<std::size_t>(index)]);
      copy(mesh.uv, out->uv, index);
      copy(mesh.uv2, out->uv2, index);
      copy(mesh.uv3, out->uv3, index);
      copy(mesh.uv4, out->uv4, index);
      copy(mesh.normals, out->normals, index);
      copy(mesh.tangents, out->tangents, index);
      copy(mesh.colors32, out->colors32, index);
      copy(mesh.boneWeights, out->boneWeights, index);
    }
    out->triangles.push_back(it->second);
  }
  out->indexFormat32 = out->vertices.size() > 65535;
  return out;
}

}  // namespace QeMaterialAtlasingTool

// Combines static renderers under the given roots, one batch per shared material and one for
// everything with several materials. A renderer with no material, or with a single null one, is
// left out.
void AdvancedStaticBatching::Combine(const std::vector<engine::GameObject*>& objects) {
  std::vector<engine::MeshRenderer*> found;
  std::vector<engine::MeshRenderer*> renderers;
  for (engine::GameObject* root : objects) {
    if (!root) continue;
    root->GetComponentsInChildren(found);
    for (engine::MeshRenderer* r : found)
      if (r->gameObject()->isStatic) renderers.push_back(r);
  }
  std::vector<std::pair<const engine::Material*, std::vector<engine::GameObject*>>> byMaterial;
  std::vector<engine::GameObject*> multi;
  for (engine::MeshRenderer* r : renderers) {
    const auto& materials = r->sharedMaterials();
    if (materials.size() == 1 && materials[0]) {
      // Groups are matched by material pointer, not by content, and a linear search keeps them in
      // order of first appearance, so the batches come out in a repeatable order.
      auto it = std::find_if(byMaterial.begin(), byMaterial.end(), [&](const auto& g) { return g.first == materials[0].get(); });
      if (it == byMaterial.end()) byMaterial.push_back({materials[0].get(), {r->gameObject()}});
      else it->second.push_back(r->gameObject());
    } else if (materials.size() > 1) {
      multi.push_back(r->gameObject());
    }
  }
  for (const auto& [material, group] : byMaterial) engine::StaticBatchingUtility::Combine(group, nullptr);
  if (!multi.empty()) engine::StaticBatchingUtility::Combine(multi, nullptr);
}

namespace Utilities {

// Appends one sphere per node and one line per parent and child, so a tree of 5 nodes adds 5
// spheres and 4 lines. An explicit stack replaces recursion, so the depth of the tree does not
// load the call stack.
void BonesDrawer::OnDrawGizmos(std::vector<Sphere>& spheres, std::vector<Line>& lines) const {
  if (!draw) return;
  std::vector<const engine::Transform*> stack{transform()};
  while (!stack.empty()) {
    const engine::Transform* node = stack.back();
    stack.pop_back();
    spheres.push_back({node->position(), nodeRadius});
    // Pushed from last to first because the stack hands back the latest entry: the first child and
    // its whole subtree are visited before the second.
    for (int i = node->childCount() - 1; i >= 0; --i) {
      const engine::Transform* child = node->GetChild(i);
      lines.push_back({node->position(), child->position()});
      stack.push_back(child);
    }
  }
}

}  // namespace Utilities

KORVANE_DEFINE_TYPE(QeUtility::IconCapturer::IconCapturer)
KORVANE_DEFINE_TYPE(QeUtility::MeshColldierGeneratorForSkinnedMesh)
KORVANE_DEFINE_TYPE(QeMaterialAtlasingTool::EditorMonoBehaviour)
KORVANE_DEFINE_TYPE(Utilities::BonesDrawer)
