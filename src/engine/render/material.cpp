#include "engine/render/material.h"

#include <algorithm>
#include <map>

#include "engine/core/world_local.h"

namespace engine {
namespace {

// Known shaders of a world, by name. Weak, so that a shader goes with its last holder.
struct ShaderTable {
  std::map<std::string, std::weak_ptr<Shader>, std::less<>> byName;
};
WorldLocal<ShaderTable> shaders;

template <class P>
const P* FindProperty(const std::vector<P>& list, std::string_view name) {
  auto it = std::find_if(list.begin(), list.end(), [&](const P& p) { return p.name == name; });
  return it == list.end() ? nullptr : &*it;
}

template <class P, class V>
void SetProperty(std::vector<P>& list, std::string_view name, V value) {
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
  if (!shader) table.erase(it);
  return shader;
}

void Shader::Add(const std::shared_ptr<Shader>& shader) {
  if (shader) shaders.Get().byName[shader->name] = shader;
}

bool Material::HasProperty(std::string_view property) const {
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

}  // namespace engine
