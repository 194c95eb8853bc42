#pragma once
// Material effects on one renderer, without editing the shared material assets:
// - MaterialEffectHandler plays named, timed effects: it puts pooled copies of the effect's
//   template materials on the renderer and animates float properties of the copies over
//   time (a unit's death dissolve plays as "Die"; Reset restores the normal look).
// - MaterialFloatPropertyController drives one float property of a private copy of a
//   material from its `value` field.
// Copies of templates are pooled per template for the rest of the scene: the free ones are
// dropped when any scene unloads; copies held by live handlers stay.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui.h"
#include "foundation/range.h"

namespace Korvane {

class MaterialEffectHandler : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(MaterialEffectHandler, engine::Behaviour, "Korvane.MaterialEffectHandler")

 public:
  struct MaterialEffect {
    struct MaterialSetup {
      struct MaterialProperty {
        std::string propertyName;
        Range propertyRange;
        float delay = 0;
        float time = 0;
        // Sets min + (max - min) × progress at elapsed time e; running while progress < 1.
        // A time of 0 jumps to the end at the delay.
        bool Update(engine::Material& material, float elapsed) const;
      };

      std::shared_ptr<engine::Material> materialPrefab;
      std::vector<MaterialProperty> properties;
      std::shared_ptr<engine::Material> material;  // the copy in use
      float startTime = 0;

      void Play(float now);
      bool Update(float now);
      void Dispose();  // the copy goes back to its template's pool
    };

    std::string identifier;
    std::vector<MaterialSetup> materialSetups;  // one per renderer slot, in slot order
    std::vector<std::shared_ptr<engine::Material>> materials;

    void Play(float now);
    bool Update(float now);
    void Dispose();
  };

  std::vector<MaterialEffect> materialEffects;

  // Starts that effect now; an identifier without an effect is ignored.
  void Play(std::string_view identifier);
  // Ends the effect and puts the original materials back (nothing before the first Play).
  void Reset();
  MaterialEffect* currentMaterialEffect() const { return current_; }
  void SetCurrentMaterialEffect(MaterialEffect* effect) { current_ = effect; }

  // Free copies waiting in the template's pool.
  static int FreeCopies(const engine::Material* materialPrefab);

 protected:
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  void Initialize();
  engine::Ref<engine::Renderer> renderer_;
  std::vector<std::shared_ptr<engine::Material>> originalMaterials_;
  std::map<std::string, MaterialEffect*, std::less<>> materialEffectDict_;
  bool initialized_ = false;
  MaterialEffect* current_ = nullptr;
};

class MaterialFloatPropertyController : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(MaterialFloatPropertyController, engine::Behaviour, "Korvane.MaterialFloatPropertyController")

 public:
  std::shared_ptr<engine::Material> originalMaterial;
  std::string propertyName;
  float value = 0;

  // The private copy, made on first use: given to the image element on this object when
  // there is one, else put into the renderer's slot that held originalMaterial (null when
  // no slot holds it).
  engine::Material* material();
  // Writes `value` when it changed since the last write.
  void ApplyValue(engine::Material& material);
  // Takes `value` from the material.
  void ReadValue(const engine::Material& material);
  void OnBeforeSerialize() {}
  // Works out the property's id from its name (0: none).
  void OnAfterDeserialize();
  int nameID() const { return nameID_; }

  static void DeclareFields(engine::Fields<MaterialFloatPropertyController>& f) {
    f.Field("propertyName", &MaterialFloatPropertyController::propertyName)
        .Field("value", &MaterialFloatPropertyController::value);
  }

 protected:
  void Awake() override;
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  void MakeCopy();
  int nameID_ = 0;
  std::optional<float> lastAppliedValue_;
  std::shared_ptr<engine::Material> material_;
  engine::Ref<engine::Renderer> renderer_;
  engine::Ref<engine::Image> graphic_;
  int materialIndex_ = -1;
};

}  // namespace Korvane
