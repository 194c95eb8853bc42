#pragma once
// Rendering data (headless: nothing is drawn). Shaders are known by name; a material names
// its shader and holds its render queue and its properties by name; sprites and meshes are
// plain data. All of them are assets: bundles pack and load them as documents of their kind.
//
//   auto material = std::make_shared<engine::Material>();
//   material->shader = "Standard";
//   material->SetFloat("_Glossiness", 0.5f);
//   material->renderQueue = engine::RenderQueue::Transparent;

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/fields.h"
#include "engine/math/color.h"
#include "engine/math/matrix4x4.h"
#include "engine/math/rect.h"
#include "engine/math/vector2.h"
#include "engine/math/vector3.h"
#include "engine/math/vector4.h"

namespace engine {

// The usual render queue values; any integer is allowed.
struct RenderQueue {
  static constexpr int Background = 1000;
  static constexpr int Geometry = 2000;
  static constexpr int AlphaTest = 2450;
  static constexpr int Transparent = 3000;
  static constexpr int Overlay = 4000;
};

struct Shader {
  std::string name;
  int renderQueue = RenderQueue::Geometry;

  static void DeclareFields(Fields<Shader>& f) {
    f.Field("name", &Shader::name).Field("renderQueue", &Shader::renderQueue);
  }

  // The shader of that name known to the current world (null when none): shaders become
  // known when they are loaded from a bundle or added here, and stay known while something
  // holds them.
  static std::shared_ptr<Shader> Find(std::string_view name);
  static void Add(const std::shared_ptr<Shader>& shader);
};

class Material {
 public:
  struct FloatProperty {
    std::string name;
    float value = 0;
    static void DeclareFields(Fields<FloatProperty>& f) {
      f.Field("name", &FloatProperty::name).Field("value", &FloatProperty::value);
    }
  };
  struct ColorProperty {
    std::string name;
    Color value{0, 0, 0, 0};
    static void DeclareFields(Fields<ColorProperty>& f) {
      f.Field("name", &ColorProperty::name).Field("value", &ColorProperty::value);
    }
  };
  struct TextureProperty {
    std::string name;
    std::string texture;  // the texture's name
    static void DeclareFields(Fields<TextureProperty>& f) {
      f.Field("name", &TextureProperty::name).Field("texture", &TextureProperty::texture);
    }
  };

  std::string name;
  std::string shader;  // the shader's name
  int renderQueue = RenderQueue::Geometry;
  std::vector<FloatProperty> floats;
  std::vector<ColorProperty> colors;
  std::vector<TextureProperty> textures;
  std::vector<std::string> shaderKeywords;

  static void DeclareFields(Fields<Material>& f) {
    f.Field("name", &Material::name)
        .Field("shader", &Material::shader)
        .Field("renderQueue", &Material::renderQueue)
        .Field("floats", &Material::floats)
        .Field("colors", &Material::colors)
        .Field("textures", &Material::textures)
        .Field("shaderKeywords", &Material::shaderKeywords);
  }

  // A property's numeric id: the same name gives the same id in every world; 0 is never an
  // id. The id forms below find the name the id was made from (none: unset, ignored).
  static int PropertyToID(std::string_view property);
  static std::string_view PropertyName(int id);
  float GetFloat(int id) const { return GetFloat(PropertyName(id)); }
  void SetFloat(int id, float value);
  void SetTexture(int id, std::string texture);
  bool HasProperty(int id) const { return HasProperty(PropertyName(id)); }

  bool HasProperty(std::string_view property) const;
  // Unset properties read as 0, clear black and no texture.
  float GetFloat(std::string_view property) const;
  void SetFloat(std::string_view property, float value);
  Color GetColor(std::string_view property) const;
  void SetColor(std::string_view property, Color value);
  std::string GetTexture(std::string_view property) const;
  void SetTexture(std::string_view property, std::string texture);
  bool IsKeywordEnabled(std::string_view keyword) const;
  void EnableKeyword(std::string_view keyword);
  void DisableKeyword(std::string_view keyword);
};

// A region of a texture shown by UI images.
struct Sprite {
  std::string name;
  std::string texture;  // the texture's name
  Rect rect{0, 0, 0, 0};
  Vector2 pivot{0.5f, 0.5f};

  static void DeclareFields(Fields<Sprite>& f) {
    f.Field("name", &Sprite::name).Field("texture", &Sprite::texture).Field("rect", &Sprite::rect).Field("pivot", &Sprite::pivot);
  }
};

// Skin weights of one vertex: up to four bones (index -1: none), heaviest usually first.
struct BoneWeight {
  int32_t boneIndex0 = -1, boneIndex1 = -1, boneIndex2 = -1, boneIndex3 = -1;
  float weight0 = 0, weight1 = 0, weight2 = 0, weight3 = 0;

  static void DeclareFields(Fields<BoneWeight>& f) {
    f.Field("boneIndex0", &BoneWeight::boneIndex0).Field("boneIndex1", &BoneWeight::boneIndex1)
        .Field("boneIndex2", &BoneWeight::boneIndex2).Field("boneIndex3", &BoneWeight::boneIndex3)
        .Field("weight0", &BoneWeight::weight0).Field("weight1", &BoneWeight::weight1)
        .Field("weight2", &BoneWeight::weight2).Field("weight3", &BoneWeight::weight3);
  }
};

// A mesh as data. `triangles` is sub-mesh 0; further sub-meshes sit in `subMeshes` (index i
// is sub-mesh i + 1). Attribute lists are empty when the mesh has none, else one entry per
// vertex. Indices are 32-bit; `indexFormat32` says whether the source needed them.
struct Mesh {
  std::string name;
  std::vector<Vector3> vertices;
  std::vector<int32_t> triangles;
  std::vector<std::vector<int32_t>> subMeshes;
  std::vector<Vector2> uv, uv2, uv3, uv4;
  std::vector<Vector3> normals;
  std::vector<Vector4> tangents;
  std::vector<Color32> colors32;
  std::vector<BoneWeight> boneWeights;
  // Per bone of a skinned mesh: mesh space to the bone's space at bind time.
  std::vector<Matrix4x4> bindposes;
  bool indexFormat32 = false;

  int subMeshCount() const { return static_cast<int>(1 + subMeshes.size()); }
  // The index list of a sub-mesh; empty out of range.
  const std::vector<int32_t>& GetTriangles(int subMesh) const;
  // Vertex normals from the faces around each vertex, weighted by face area.
  void RecalculateNormals();
  // Tangents from the first UV set and the normals (w: the bitangent's handedness); left
  // empty when the mesh has no UVs or normals. Bounds need no recalculation: they are taken
  // from the vertices whenever asked.
  void RecalculateTangents();

  // Bind poses travel as 16 numbers each, column by column.
  std::vector<std::vector<float>> bindposeValues() const;
  void SetBindposeValues(std::vector<std::vector<float>> values);

  static void DeclareFields(Fields<Mesh>& f) {
    f.Field("name", &Mesh::name)
        .Field("vertices", &Mesh::vertices)
        .Field("triangles", &Mesh::triangles)
        .Field("subMeshes", &Mesh::subMeshes)
        .Field("uv", &Mesh::uv)
        .Field("uv2", &Mesh::uv2)
        .Field("uv3", &Mesh::uv3)
        .Field("uv4", &Mesh::uv4)
        .Field("normals", &Mesh::normals)
        .Field("tangents", &Mesh::tangents)
        .Field("colors32", &Mesh::colors32)
        .Field("boneWeights", &Mesh::boneWeights)
        .Property("bindposes", &Mesh::bindposeValues, &Mesh::SetBindposeValues)
        .Field("indexFormat32", &Mesh::indexFormat32);
  }
};

}  // namespace engine
