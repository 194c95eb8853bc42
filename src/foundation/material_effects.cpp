/*
 * Swaps a renderer's or image's materials for private copies and animates float properties on
 * those, so the shared templates are never written. The effect handler takes copies from per-world
 * pools when an effect plays, advances the current effect in its late update, and returns the
 * copies when it is destroyed. The float controller makes a single copy outside the pools and puts
 * the original back when it is destroyed.
 */
#include "foundation/material_effects.h"

#include <algorithm>
#include <deque>

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/core/world_local.h"
#include "engine/math/mathf.h"
#include "engine/scene/scene_manager.h"

namespace Korvane {

namespace {

struct Pools {
  // Keyed by the template itself, held until the pools are emptied.
  std::map<std::shared_ptr<engine::Material>, std::deque<std::shared_ptr<engine::Material>>> free;
  // Ensures that the scene-unload handler is subscribed once for each world's pools.
  bool initialized = false;
};
engine::WorldLocal<Pools> pools;

Pools& UsePools() {
  Pools& p = pools.Get();
  if (!p.initialized) {
    p.initialized = true;
    engine::World* world = &engine::World::Current();
    engine::SceneManager::sceneUnloaded().Subscribe([world](engine::Scene) {
      if (pools.Exists(*world)) pools.Get(*world).free.clear();
    });
  }
  return p;
}

}  // namespace

bool MaterialEffectHandler::MaterialEffect::MaterialSetup::MaterialProperty::Update(engine::Material& material,
                                                                                     float elapsed) const {
  // With delay 1 and time 2, an elapsed time of 2 gives p = 0.5, and a range of 0 to 4 then writes
  // 2. The value for p = 1 is written before false is returned, so the end value is not lost.
  const float p = time > 0 ? engine::Mathf::InverseLerp(delay, delay + time, elapsed) : (elapsed >= delay ? 1.0f : 0.0f);
  material.SetFloat(propertyName, propertyRange.min + (propertyRange.max - propertyRange.min) * p);
  return p < 1;
}

void MaterialEffectHandler::MaterialEffect::MaterialSetup::Play(float now) {
  startTime = now;
  // A replay restarts the clock but keeps the copy it already holds, so the effect's material list
  // stays valid.
  if (material || !materialPrefab) return;
  auto& queue = UsePools().free[materialPrefab];
  if (!queue.empty()) {
    material = std::move(queue.front());
    queue.pop_front();
  } else {
    material = std::make_shared<engine::Material>(*materialPrefab);
  }
}

bool MaterialEffectHandler::MaterialEffect::MaterialSetup::Update(float now) {
  if (now < startTime || !material) return false;
  bool running = false;
  // The |= does not short-circuit: properties after one that is still running must be written too.
  for (const MaterialProperty& property : properties) running |= property.Update(*material, now - startTime);
  return running;
}

void MaterialEffectHandler::MaterialEffect::MaterialSetup::Dispose() {
  if (!material || !materialPrefab) return;
  UsePools().free[materialPrefab].push_back(std::move(material));
  material.reset();
}

void MaterialEffectHandler::MaterialEffect::Play(float now) {
  for (MaterialSetup& setup : materialSetups) setup.Play(now);
  // Built once, with one entry per setup so that positions match renderer slots; a setup without a
  // template leaves a null entry.
  if (materials.empty())
    for (MaterialSetup& setup : materialSetups) materials.push_back(setup.material);
  // A pooled copy still carries the values of its last run. Updating at elapsed time 0 writes the
  // starting values before the renderer gets the copy.
  Update(now);
}

bool MaterialEffectHandler::MaterialEffect::Update(float now) {
  bool running = false;
  for (MaterialSetup& setup : materialSetups) running |= setup.Update(now);
  return running;
}

void MaterialEffectHandler::MaterialEffect::Dispose() {
  for (MaterialSetup& setup : materialSetups) setup.Dispose();
  // The copies now belong to the pools, so the list must be rebuilt by the next Play.
  materials.clear();
}

int MaterialEffectHandler::FreeCopies(const engine::Material* materialPrefab) {
  // The keys are shared pointers and the argument is a raw one, hence the scan. Unlike operator[],
  // it adds no entry for an unknown template.
  for (const auto& [prefab, queue] : UsePools().free)
    if (prefab.get() == materialPrefab) return static_cast<int>(queue.size());
  return 0;
}

void MaterialEffectHandler::Initialize() {
  // The original materials must be read before the first effect replaces them; a second read would
  // record the effect's copies as the originals.
  if (initialized_) return;
  initialized_ = true;
  renderer_ = GetComponent<engine::Renderer>();
  if (engine::Renderer* r = renderer_.Get()) originalMaterials_ = r->sharedMaterials();
  // The entries point into materialEffects, so that vector must not grow or be reordered after the
  // first Play. Of effects with the same identifier, the last one wins.
  for (MaterialEffect& effect : materialEffects) materialEffectDict_[effect.identifier] = &effect;
}

void MaterialEffectHandler::Play(std::string_view identifier) {
  Initialize();
  auto it = materialEffectDict_.find(identifier);
  // An unknown identifier leaves the running effect as it is.
  if (it == materialEffectDict_.end()) return;
  current_ = it->second;
  current_->Play(engine::Time::time());
  if (engine::Renderer* r = renderer_.Get()) r->SetSharedMaterials(current_->materials);
}

void MaterialEffectHandler::Reset() {
  current_ = nullptr;
  if (!initialized_) return;
  if (engine::Renderer* r = renderer_.Get()) r->SetSharedMaterials(originalMaterials_);
}

void MaterialEffectHandler::LateUpdate() {
  // A finished effect stops being updated, but its materials stay on the renderer with their end
  // values until Reset or another Play.
  if (current_ && !current_->Update(engine::Time::time())) current_ = nullptr;
}

void MaterialEffectHandler::OnDestroy() {
  // Effects keep their copies after finishing, so all are disposed and not just the current one.
  for (MaterialEffect& effect : materialEffects) effect.Dispose();
}

// ---- float property controller -----------------------------------------------------------

void MaterialFloatPropertyController::OnAfterDeserialize() {
  nameID_ = propertyName.empty() ? 0 : engine::Material::PropertyToID(propertyName);
}

void MaterialFloatPropertyController::Awake() {
  OnAfterDeserialize();
  MakeCopy();
}

void MaterialFloatPropertyController::MakeCopy() {
  if (material_ || !originalMaterial) return;
  if (auto* image = GetComponent<engine::Image>()) {
    graphic_ = engine::Ref<engine::Image>(image);
    material_ = std::make_shared<engine::Material>(*originalMaterial);
    image->material = material_;
    return;
  }
  renderer_ = GetComponent<engine::Renderer>();
  engine::Renderer* r = renderer_.Get();
  if (!r) return;
  auto slots = r->sharedMaterials();
  for (std::size_t i = 0; i < slots.size(); ++i) {
    // Only the first slot holding the original is replaced.
    if (slots[i] != originalMaterial) continue;
    material_ = std::make_shared<engine::Material>(*originalMaterial);
    materialIndex_ = static_cast<int>(i);
    slots[i] = material_;
    // slots is a local list, so the change takes effect only when it is handed back to the
    // renderer.
    r->SetSharedMaterials(std::move(slots));
    return;
  }
}

engine::Material* MaterialFloatPropertyController::material() {
  if (!material_) MakeCopy();
  return material_.get();
}

void MaterialFloatPropertyController::ApplyValue(engine::Material& material) {
  // The optional starts empty and compares unequal to any float, so the first write always goes
  // through.
  if (nameID_ == 0 || lastAppliedValue_ == value) return;
  material.SetFloat(nameID_, value);
  lastAppliedValue_ = value;
}

void MaterialFloatPropertyController::ReadValue(const engine::Material& material) {
  if (nameID_ == 0) return;
  value = material.GetFloat(nameID_);
  // Recording the value as applied keeps the next late update from writing it straight back.
  lastAppliedValue_ = value;
}

void MaterialFloatPropertyController::LateUpdate() {
  if (material_) ApplyValue(*material_);
}

void MaterialFloatPropertyController::OnDestroy() {
  material_.reset();
  if (!originalMaterial) return;
  if (engine::Image* image = graphic_.Get()) {
    image->material = originalMaterial;
    return;
  }
  if (materialIndex_ < 0) return;
  if (engine::Renderer* r = renderer_.Get()) {
    auto slots = r->sharedMaterials();
    // The slot list may have become shorter since the copy was put in.
    if (static_cast<std::size_t>(materialIndex_) < slots.size()) {
      slots[static_cast<std::size_t>(materialIndex_)] = originalMaterial;
      r->SetSharedMaterials(std::move(slots));
    }
  }
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::MaterialEffectHandler)
KORVANE_DEFINE_TYPE(Korvane::MaterialFloatPropertyController)
