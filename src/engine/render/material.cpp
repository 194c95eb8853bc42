/*
 * Keeps a per-world table of shaders by name, reads and writes material properties by searching
 * small lists by name, and rebuilds the normals and tangents of meshes. Integer property ids go
 * through a process-wide table guarded by a mutex: PropertyToID records the name, and the id
 * overloads turn an id back into that name before calling the string overloads. Shader::Find
 * returns only what Shader::Add stored and something else still owns. RecalculateTangents reads
 * the normals, so after a change of vertices or triangles RecalculateNormals has to run first.
 */
#include "engine/render/material.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <unordered_map>

#include "engine/core/debug.h"
#include "engine/core/world_local.h"

namespace engine {
namespace {

// Known shaders of a world, by name. Weak, so that a shader goes with its last holder.
struct ShaderTable {
  // The transparent std::less<> lets Find look up a string_view without building a std::string.
  std::map<std::string, std::weak_ptr<Shader>, std::less<>> byName;
};
WorldLocal<ShaderTable> shaders;

// Returns the first match, so a later duplicate in a loaded list is never seen. The pointer goes
// into the vector and dies when the list grows.
template <class P>
const P* FindProperty(const std::vector<P>& list, std::string_view name) {
  auto it = std::find_if(list.begin(), list.end(), [&](const P& p) { return p.name == name; });
  return it == list.end() ? nullptr : &*it;
}

template <class P, class V>
void SetProperty(std::vector<P>& list, std::string_view name, V value) {
  // The list is non-const here, so removing the const that FindProperty adds is well defined.
  if (auto* p = const_cast<P*>(FindProperty(list, name))) {
    p->value = std::move(value);
    return;
  }
  P p;
  p.name = std::string(name);
  p.value = std::move(value);
  list.push_back(std::move(p));
}

}  // namespace

std::shared_ptr<Shader> Shader::Find(std::string_view name) {
  auto& table = shaders.Get().byName;
  auto it = table.find(name);
  if (it == table.end()) return nullptr;
  auto shader = it->second.lock();
  // The last owner is gone, so the stale entry is dropped on this lookup; other expired names stay
  // until they are looked up or added again.
  if (!shader) table.erase(it);
  return shader;
}

void Shader::Add(const std::shared_ptr<Shader>& shader) {
  // A second shader of the same name takes over the entry; the first lives on with its owners but
  // is no longer found. The key is the name at this moment, so a later rename does not move the
  // entry.
  if (shader) shaders.Get().byName[shader->name] = shader;
}

bool Material::HasProperty(std::string_view property) const {
  // Presence counts, not value: a float set to 0 is still a property, though GetFloat reads the
  // same for an unset one.
  return FindProperty(floats, property) || FindProperty(colors, property) ||
         std::any_of(textures.begin(), textures.end(), [&](const TextureProperty& t) { return t.name == property; });
}

float Material::GetFloat(std::string_view property) const {
  const auto* p = FindProperty(floats, property);
  return p ? p->value : 0.0f;
}
void Material::SetFloat(std::string_view property, float value) { SetProperty(floats, property, value); }

Color Material::GetColor(std::string_view property) const {
  const auto* p = FindProperty(colors, property);
  return p ? p->value : Color(0, 0, 0, 0);
}
void Material::SetColor(std::string_view property, Color value) { SetProperty(colors, property, value); }

std::string Material::GetTexture(std::string_view property) const {
  auto it = std::find_if(textures.begin(), textures.end(), [&](const TextureProperty& t) { return t.name == property; });
  return it == textures.end() ? std::string() : it->texture;
}
void Material::SetTexture(std::string_view property, std::string texture) {
  auto it = std::find_if(textures.begin(), textures.end(), [&](const TextureProperty& t) { return t.name == property; });
  if (it != textures.end()) it->texture = std::move(texture);
  else textures.push_back({std::string(property), std::move(texture)});
}

bool Material::IsKeywordEnabled(std::string_view keyword) const {
  return std::find(shaderKeywords.begin(), shaderKeywords.end(), keyword) != shaderKeywords.end();
}
void Material::EnableKeyword(std::string_view keyword) {
  if (!IsKeywordEnabled(keyword)) shaderKeywords.emplace_back(keyword);
}
void Material::DisableKeyword(std::string_view keyword) { std::erase(shaderKeywords, keyword); }

namespace {
// Property names by id: process-wide, as the ids are the same in every world.
std::mutex propertyMutex;
// Callers hold propertyMutex while they use the map.
std::unordered_map<int, std::string>& PropertyNames() {
  static std::unordered_map<int, std::string> names;
  return names;
}
}  // namespace

int Material::PropertyToID(std::string_view property) {
  // FNV-1a; 0 is kept for "no property".
  uint32_t h = 2166136261u;
  // Hashing bytes as unsigned char keeps non-ASCII characters from being sign-extended. Ids may be
  // negative: "a" hashes to 0xE40C292C, which is -468965076 as an int.
  for (unsigned char c : property) h = (h ^ c) * 16777619u;
  int id = static_cast<int>(h);
  if (id == 0) id = 1;
  std::lock_guard lock(propertyMutex);
  // An existing entry is left as it is. When two names collide, both get this id and PropertyName
  // answers with the first one, so the id overloads reach the first name's property.
  auto [it, fresh] = PropertyNames().try_emplace(id, property);
  if (!fresh && it->second != property)
    Debug::LogWarning("Material.PropertyToID: '" + std::string(property) + "' and '" + it->second +
                      "' share an id; the first keeps it");
  return id;
}

std::string_view Material::PropertyName(int id) {
  std::lock_guard lock(propertyMutex);
  auto it = PropertyNames().find(id);
  // The view outlives the lock: entries are never erased, and an unordered_map does not move its
  // elements when it rehashes.
  return it == PropertyNames().end() ? std::string_view() : std::string_view(it->second);
}

void Material::SetFloat(int id, float value) {
  const std::string_view name = PropertyName(id);
  // Without this test an unknown id would add a property with an empty name.
  if (!name.empty()) SetFloat(name, value);
}

void Material::SetTexture(int id, std::string texture) {
  const std::string_view name = PropertyName(id);
  if (!name.empty()) SetTexture(name, std::move(texture));
}

const std::vector<int32_t>& Mesh::GetTriangles(int subMesh) const {
  // Static, because the method returns a reference that must outlive the call.
  static const std::vector<int32_t> kNone;
  if (subMesh == 0) return triangles;
  // Sub-mesh ids are one above the index in subMeshes, hence > and not >=: with two entries, ids 1
  // and 2 are valid and 3 gives the empty list.
  if (subMesh < 0 || static_cast<std::size_t>(subMesh) > subMeshes.size()) return kNone;
  return subMeshes[static_cast<std::size_t>(subMesh - 1)];
}

namespace {

// Calls f(a, b, c) for every triangle of every sub-mesh whose indices are all in range.
template <class F>
void ForEachTriangle(const Mesh& mesh, F&& f) {
  const auto n = static_cast<int32_t>(mesh.vertices.size());
  for (int sub = 0; sub < mesh.subMeshCount(); ++sub) {
    const std::vector<int32_t>& list = mesh.GetTriangles(sub);
    // Adding to i instead of subtracting from the unsigned size keeps an empty list from wrapping
    // around. One or two leftover indices are ignored: 7 indices give triangles at 0 and 3 only.
    for (std::size_t i = 0; i + 2 < list.size(); i += 3) {
      const int32_t a = list[i], b = list[i + 1], c = list[i + 2];
      // One bad index drops the whole triangle, so the callbacks can index the vertex lists
      // without checks.
      if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) continue;
      f(static_cast<std::size_t>(a), static_cast<std::size_t>(b), static_cast<std::size_t>(c));
    }
  }
}

}  // namespace

void Mesh::RecalculateNormals() {
  // Starts from zero for each vertex, because the faces below are added to what is there.
  normals.assign(vertices.size(), Vector3{0, 0, 0});
  ForEachTriangle(*this, [&](std::size_t a, std::size_t b, std::size_t c) {
    // The cross product's length is twice the area, so summing it weights by area.
    const Vector3 face = Vector3::Cross(vertices[b] - vertices[a], vertices[c] - vertices[a]);
    normals[a] = normals[a] + face;
    normals[b] = normals[b] + face;
    normals[c] = normals[c] + face;
  });
  // Normalizing waits until all faces are summed; doing it earlier would lose the area weights.
  for (Vector3& normal : normals) normal = normal.normalized();
}

void Mesh::RecalculateTangents() {
  const std::size_t n = vertices.size();
  if (uv.size() != n || normals.size() != n) {
    tangents.clear();
    return;
  }
  std::vector<Vector3> tan(n, Vector3{0, 0, 0}), bitan(n, Vector3{0, 0, 0});
  ForEachTriangle(*this, [&](std::size_t a, std::size_t b, std::size_t c) {
    const Vector3 e1 = vertices[b] - vertices[a], e2 = vertices[c] - vertices[a];
    const Vector2 d1 = uv[b] - uv[a], d2 = uv[c] - uv[a];
    // Twice the signed area of the triangle in UV space. UV edges (1,0) and (0,1) give 1, so the
    // tangent is e1 and the bitangent e2; edges (1,0) and (2,0) give 0, which has no direction to
    // solve for and would divide by zero.
    const float det = d1.x * d2.y - d2.x * d1.y;
    if (det == 0) return;
    const float r = 1.0f / det;
    const Vector3 t = (e1 * d2.y - e2 * d1.y) * r;
    const Vector3 bt = (e2 * d1.x - e1 * d2.x) * r;
    for (std::size_t v : {a, b, c}) {
      tan[v] = tan[v] + t;
      bitan[v] = bitan[v] + bt;
    }
  });
  tangents.resize(n);
  for (std::size_t v = 0; v < n; ++v) {
    const Vector3 normal = normals[v];
    // Takes out the part along the normal so that the tangent lies in the surface. With normal
    // (0,0,1) and sum (3,0,4) the dot product is 4, which leaves (3,0,0) and then (1,0,0).
    const Vector3 t = (tan[v] - normal * Vector3::Dot(normal, tan[v])).normalized();
    // Tells mirrored UVs apart: normal (0,0,1) and tangent (1,0,0) cross to (0,1,0), so a summed
    // bitangent of (0,-1,0) gives w = -1. A dot product of 0 counts as +1.
    const float w = Vector3::Dot(Vector3::Cross(normal, t), bitan[v]) < 0 ? -1.0f : 1.0f;
    tangents[v] = Vector4{t.x, t.y, t.z, w};
  }
}

std::vector<std::vector<float>> Mesh::bindposeValues() const {
  std::vector<std::vector<float>> out;
  out.reserve(bindposes.size());
  for (const Matrix4x4& pose : bindposes) out.emplace_back(std::begin(pose.m), std::end(pose.m));
  return out;
}

void Mesh::SetBindposeValues(std::vector<std::vector<float>> values) {
  bindposes.clear();
  for (const std::vector<float>& value : values) {
    // A pose of another size is not a matrix: it reads as the identity, so that the bone
    // indices of the others stay where they are.
    Matrix4x4 pose = Matrix4x4::identity;
    if (value.size() == 16) std::copy(value.begin(), value.end(), pose.m);
    bindposes.push_back(pose);
  }
}

}  // namespace engine
