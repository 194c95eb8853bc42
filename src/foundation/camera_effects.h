#pragma once
// Image effects of the client's cameras: the stun grenade's flash with an afterimage of the
// flash frame and a one-frame exposure push, a screen-border vignette computed once per
// screen size and setting, and a full-screen exposure multiplier. Each passes its values to
// a shader that the content supplies; headless, the blits are recorded (render_texture.h).

#include <memory>
#include <optional>

#include "engine/core/behaviour.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/render_settings.h"
#include "engine/render/render_texture.h"

namespace MobileGraphics {

class FlashbangEffectBase : public engine::Behaviour, public engine::CameraRenderHooks, public engine::ImageEffect {
  KORVANE_DECLARE_TYPE(FlashbangEffectBase, engine::Behaviour, "MobileGraphics.FlashbangEffectBase")

 public:
  static constexpr const char* kShader = "Hidden/MobileGraphics/FlashbangEffectShader";
  static constexpr const char* kCaptureBufferName = "Capture Afterimage";

  float blindExplosure = 1.0f;
  float successiveBlindIntensityThreshold = 0.1f;
  int32_t afterimageDownsampling = 1;

  virtual float currentBlindExplosure() = 0;
  virtual void SetCurrentBlindExplosure(float value) = 0;

  // A flash at full strength, blinding and fading for one second each.
  void Flashbang() { Flashbang(1, 1, 1, 1, 1); }
  // Ignored while a stronger flash blinds (one weaker by more than the threshold); NaN
  // values warn and are ignored.
  void Flashbang(float visibility, float blindIntensity, float blindExplosureIntensity, float blindDuration,
                 float afterimageDuration);
  bool AllowedToCaptureAfterimage() const { return true; }

  void OnPreRender() override;
  void OnRenderImage(const std::shared_ptr<engine::RenderTexture>& source,
                     const std::shared_ptr<engine::RenderTexture>& destination) override;

  const std::shared_ptr<engine::CommandBuffer>& buffer() const { return buffer_; }
  const std::shared_ptr<engine::RenderTexture>& afterimage() const { return afterimage_; }
  const std::shared_ptr<engine::Material>& material() const { return material_; }

  static void DeclareFields(engine::Fields<FlashbangEffectBase>& f) {
    f.Field("blindExplosure", &FlashbangEffectBase::blindExplosure)
        .Field("successiveBlindIntensityThreshold", &FlashbangEffectBase::successiveBlindIntensityThreshold)
        .Field("afterimageDownsampling", &FlashbangEffectBase::afterimageDownsampling);
  }

 protected:
  FlashbangEffectBase() = default;
  void Start() override;
  void OnDestroy() override;

 private:
  void PrepareCapture();
  engine::Routine RestoreExposure();

  engine::Ref<engine::Camera> camera_;
  std::shared_ptr<engine::CommandBuffer> buffer_;
  std::shared_ptr<engine::Material> material_;
  std::shared_ptr<engine::RenderTexture> afterimage_;
  int afterimageTextureID_ = 0, blindID_ = 0, visibilityID_ = 0;
  long long captureAfterimageFrame_ = -1;
  float flashbangStartTime_ = 0, flashbangBlindEndTime_ = 0, flashbangEndTime_ = 0;
  float flashbangVisibility_ = 0, flashbangBlindIntensity_ = 0, flashbangBlindExplosureIntensity_ = 0;
  std::optional<float> originalExplosure_;
};

// The flash with its exposure on the camera's colour grading (without one the exposure part
// is skipped: it reads 0 and writes are ignored).
class FlashbangEffect : public FlashbangEffectBase {
  KORVANE_DECLARE_TYPE(FlashbangEffect, FlashbangEffectBase, "MobileGraphics.FlashbangEffect")

 public:
  float currentBlindExplosure() override;
  void SetCurrentBlindExplosure(float value) override;

 private:
  engine::ColorGrading* Grading();
  engine::Ref<engine::ColorGrading> grading_;
  bool looked_ = false;
};

class MobileVignette : public engine::Behaviour, public engine::ImageEffect {
  KORVANE_DECLARE_TYPE(MobileVignette, engine::Behaviour, "MobileGraphics.MobileVignette")

 public:
  static constexpr const char* kMaskShader = "Hidden/MobileGraphics/VignettingShader";
  static constexpr const char* kApplyShader = "Hidden/MobileGraphics/ApplyVignettingShader";

  float vignettingIntensityThreshold = 0.0f;
  float vignettingIntensity = 0.03f;
  float vignettingExtend = 0.0f;  // 0..1

  void OnRenderImage(const std::shared_ptr<engine::RenderTexture>& source,
                     const std::shared_ptr<engine::RenderTexture>& destination) override;
  // After the settings were edited.
  void OnValidate();

  const std::shared_ptr<engine::RenderTexture>& vignetteTexture() const { return mask_; }

  static void DeclareFields(engine::Fields<MobileVignette>& f) {
    f.Field("vignettingIntensityThreshold", &MobileVignette::vignettingIntensityThreshold)
        .Field("vignettingIntensity", &MobileVignette::vignettingIntensity)
        .Field("vignettingExtend", &MobileVignette::vignettingExtend);
  }

 protected:
  void OnDestroy() override;

 private:
  void Rebuild();
  std::shared_ptr<engine::RenderTexture> mask_;
  std::shared_ptr<engine::Material> maskMaterial_, applyMaterial_;
  int lastScreenWidth_ = 0, lastScreenHeight_ = 0;
  float lastIntensity_ = 0, lastThreshold_ = 0;
};

}  // namespace MobileGraphics

namespace QeImageEffect {

class LinearExplosure : public engine::Behaviour, public engine::ImageEffect {
  KORVANE_DECLARE_TYPE(LinearExplosure, engine::Behaviour, "QeImageEffect.LinearExplosure")

 public:
  static constexpr const char* kShader = "Hidden/QeImageEffect/LinearExplosure";
  float explosure = 1.0f;

  void OnRenderImage(const std::shared_ptr<engine::RenderTexture>& source,
                     const std::shared_ptr<engine::RenderTexture>& destination) override;

  static void DeclareFields(engine::Fields<LinearExplosure>& f) { f.Field("explosure", &LinearExplosure::explosure); }

 private:
  std::shared_ptr<engine::Material> material_;
};

class LUTCapturer : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(LUTCapturer, engine::Behaviour, "QeImageEffect.LUTCapturer")
};

}  // namespace QeImageEffect
