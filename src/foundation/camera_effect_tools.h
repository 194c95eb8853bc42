#pragma once
// Camera set-up components: copying effect components from a template camera onto cameras
// made later, and trimming a camera's rendering work (shadows, the depth texture, fog).

#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/render/camera.h"

namespace QeUtility {

// In the template scene: records its camera's HDR and MSAA flags and the enabled effect
// components with their settings (as field JSON), then destroys its own object. The record
// lives in the world for later cameras.
class CameraEffectReference : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(CameraEffectReference, engine::Behaviour, "QeUtility.CameraEffectReference")

 public:
  struct CameraEffect {
    const engine::TypeInfo* componentType = nullptr;
    std::string jsonString;
  };

  std::vector<engine::Ref<engine::Component>> cameraEffectComponents;

  // Copies the recorded flags and effects onto the camera (before any record: only the
  // default flags, false).
  static void AddCameraEffects(engine::Camera* camera);
  static bool allowHDR();
  static bool allowMSAA();
  static const std::vector<CameraEffect>& cameraEffects();

  static void DeclareFields(engine::Fields<CameraEffectReference>& f) {
    f.Field("cameraEffectComponents", &CameraEffectReference::cameraEffectComponents);
  }

 protected:
  void Awake() override;
};

class CameraEffectUser : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(CameraEffectUser, engine::Behaviour, "QeUtility.CameraEffectUser")

 public:
  bool autoAddCameraEffects = true;
  void AddCameraEffects() { CameraEffectReference::AddCameraEffects(GetComponent<engine::Camera>()); }

  static void DeclareFields(engine::Fields<CameraEffectUser>& f) {
    f.Field("autoAddCameraEffects", &CameraEffectUser::autoAddCameraEffects);
  }

 protected:
  void Start() override {
    if (autoAddCameraEffects) AddCameraEffects();
  }
};

}  // namespace QeUtility

namespace Korvane {

// Switches shadows and the depth texture off while its camera renders, and restores them.
class CameraPerformanceOptimization : public engine::Behaviour, public engine::CameraRenderHooks {
  KORVANE_DECLARE_TYPE(CameraPerformanceOptimization, engine::Behaviour, "Korvane.CameraPerformanceOptimization")

 public:
  int eventMask = 0;
  bool disableShadow = true;
  bool disableDepthTexture = true;

  void OnPreRender() override;
  void OnPostRender() override;

  static void DeclareFields(engine::Fields<CameraPerformanceOptimization>& f) {
    f.Field("eventMask", &CameraPerformanceOptimization::eventMask)
        .Field("disableShadow", &CameraPerformanceOptimization::disableShadow)
        .Field("disableDepthTexture", &CameraPerformanceOptimization::disableDepthTexture);
  }

 protected:
  void Awake() override;

 private:
  engine::Ref<engine::Camera> camera_;
  float preShadowDistance_ = 0;
  int preDepthTextureMode_ = 0;
};

// Its camera takes no events and no depth texture, and leaves the shadow distance at 0 for
// every camera rendering after it.
class DisableDepthTextureMode : public engine::Behaviour, public engine::CameraRenderHooks {
  KORVANE_DECLARE_TYPE(DisableDepthTextureMode, engine::Behaviour, "Korvane.DisableDepthTextureMode")

 public:
  void OnPreRender() override;

 protected:
  void Start() override;

 private:
  engine::Ref<engine::Camera> camera_;
};

// Fog is off while its camera renders.
class DisableScreenSpaceFog : public engine::Behaviour, public engine::CameraRenderHooks {
  KORVANE_DECLARE_TYPE(DisableScreenSpaceFog, engine::Behaviour, "Korvane.DisableScreenSpaceFog")

 public:
  void OnPreRender() override;
  void OnPostRender() override;

 private:
  bool wasEnablingFog_ = false;
};

}  // namespace Korvane
