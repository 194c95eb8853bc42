/*
 * Drives full-screen image effects by computing values on the CPU and handing them to shader
 * materials. A flash enables its component, attaches a command buffer that grabs the picture, and
 * from then on the pre-render hook sets strength and exposure until the end time passes and it
 * disables itself. A coroutine undoes the exposure push at the end of the frame, so each render
 * starts from the real value. The vignette instead caches a mask texture and rebuilds it only when
 * its inputs change.
 */
#include "foundation/camera_effects.h"

#include <algorithm>
#include <cmath>

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/math/mathf.h"
#include "engine/routines/routine_waits.h"

namespace MobileGraphics {

namespace {
std::shared_ptr<engine::Material> MakeMaterial(const char* shader) {
  auto m = std::make_shared<engine::Material>();
  m->shader = shader;
  m->name = shader;
  return m;
}
}  // namespace

void FlashbangEffectBase::Start() {
  camera_ = GetComponent<engine::Camera>();
  afterimageTextureID_ = engine::Material::PropertyToID("_FlashbangAfterimageTexture");
  blindID_ = engine::Material::PropertyToID("_Blind");
  visibilityID_ = engine::Material::PropertyToID("_Visibility");
  material_ = MakeMaterial(kShader);
  SetEnabled(false);  // the render hooks run only during a flash
  StartCoroutine(RestoreExposure());
}

engine::Routine FlashbangEffectBase::RestoreExposure() {
  for (;;) {
    co_await engine::WaitForEndOfFrame();
    // The value is present only if OnPreRender ran since the last restore; without the reset an
    // old exposure would overwrite changes made by others in frames with no flash.
    if (originalExplosure_) SetCurrentBlindExplosure(*originalExplosure_);
    originalExplosure_.reset();
    co_await engine::NextFrame();
  }
}

void FlashbangEffectBase::Flashbang(float visibility, float blindIntensity, float blindExplosureIntensity,
                                    float blindDuration, float afterimageDuration) {
  // NaN has to be stopped here because comparisons with it are false: with a NaN end time, the
  // test that ends the flash would never succeed and the effect would stay on.
  for (float v : {visibility, blindIntensity, blindExplosureIntensity, blindDuration, afterimageDuration})
    if (std::isnan(v)) {
      engine::Debug::LogWarning("FlashbangEffect on '" + gameObject()->name() + "': NaN flash ignored");
      return;
    }
  const float now = engine::Time::time();
  // With a flash of 1.0 still blinding and a threshold of 0.1, a new one of 0.85 is dropped while
  // one of 0.95 restarts the effect. Once the blind phase is over, a flash of any strength is
  // accepted, even during the afterimage.
  if (now < flashbangBlindEndTime_ && blindIntensity < flashbangBlindIntensity_ - successiveBlindIntensityThreshold)
    return;
  captureAfterimageFrame_ = engine::Time::frameCount();
  PrepareCapture();
  flashbangStartTime_ = now;
  flashbangBlindEndTime_ = now + blindDuration;
  flashbangEndTime_ = now + blindDuration + afterimageDuration;
  flashbangVisibility_ = engine::Mathf::Clamp01(visibility);
  flashbangBlindIntensity_ = engine::Mathf::Clamp01(blindIntensity);
  flashbangBlindExplosureIntensity_ = std::max(0.0f, blindExplosureIntensity);
  SetEnabled(true);
}

void FlashbangEffectBase::PrepareCapture() {
  engine::Camera* camera = camera_.Get();
  if (!camera) return;
  // Each downsampling step halves both sides: at 1, a 1920 by 1080 camera gets a 960 by 540
  // afterimage. The clamp limits the exponent to 0 through 16.
  const float scale = std::ldexp(1.0f, -std::clamp(afterimageDownsampling, 0, 16));
  const int width = static_cast<int>(static_cast<float>(camera->pixelWidth()) * scale);
  const int height = static_cast<int>(static_cast<float>(camera->pixelHeight()) * scale);
  bool fresh = false;
  if (!afterimage_ || afterimage_->width != width || afterimage_->height != height) {
    engine::RenderTexture::ReleaseTemporary(afterimage_);
    afterimage_ = engine::RenderTexture::GetTemporary(width, height, 0);
    afterimage_->name = "Flashbang afterimage";
    fresh = true;
  }
  // A buffer left from a flash before the size changed must copy into the new texture.
  if (buffer_ && fresh) {
    camera->RemoveCommandBuffer(engine::CameraEvent::BeforeImageEffects, buffer_);
    buffer_.reset();
  }
  // A buffer that still exists is still attached to the camera, so a second flash in quick
  // succession reuses it and does not capture twice. Capturing before the image effects keeps the
  // flash's own overlay out of the afterimage.
  if (!buffer_) {
    buffer_ = std::make_shared<engine::CommandBuffer>();
    buffer_->name = kCaptureBufferName;
    buffer_->Blit(engine::RenderTargetIdentifier::Builtin::CurrentActive, afterimage_);
    buffer_->SetGlobalTexture("_FlashbangAfterimageTexture", afterimage_);
    camera->AddCommandBuffer(engine::CameraEvent::BeforeImageEffects, buffer_);
  }
}

void FlashbangEffectBase::OnPreRender() {
  // Saved before the early return below as well; in that case the coroutine merely writes back the
  // same value.
  originalExplosure_ = currentBlindExplosure();
  const float now = engine::Time::time();
  float f = 1;
  // A flash in frame 100 keeps its buffer through frame 101 and drops it in 102, so a request made
  // after frame 100 was rendered still gets its picture. Until then the strength stays at 1 and
  // the end times are not checked.
  if (engine::Time::frameCount() > captureAfterimageFrame_ + 1) {
    if (buffer_) {
      if (engine::Camera* camera = camera_.Get())
        camera->RemoveCommandBuffer(engine::CameraEvent::BeforeImageEffects, buffer_);
      buffer_.reset();
    }
    if (now > flashbangEndTime_) {
      SetEnabled(false);
      return;
    }
    // The arguments run from end to start, so the factor falls from 1 to 0. With the blind phase
    // ending at 11 and the flash at 12, time 11.25 gives 0.75. With no afterimage time the check
    // above returns first, so the empty range is not evaluated.
    if (now > flashbangBlindEndTime_) f = engine::Mathf::InverseLerp(flashbangEndTime_, flashbangBlindEndTime_, now);
  }
  material_->SetFloat(visibilityID_, f * flashbangVisibility_);
  material_->SetFloat(blindID_, f * flashbangBlindIntensity_);
  const float original = *originalExplosure_;
  // Moves from the real exposure towards blindExplosure: from 0.2 to a target of 1, with a factor
  // of 0.75 and intensity 1, the result is 0.8. Intensity has no upper limit, so values above 1 go
  // past the target.
  SetCurrentBlindExplosure(original + (blindExplosure - original) * f * flashbangBlindExplosureIntensity_);
}

void FlashbangEffectBase::OnRenderImage(const std::shared_ptr<engine::RenderTexture>& source,
                                        const std::shared_ptr<engine::RenderTexture>& destination) {
  engine::Graphics::Blit(source, destination, material_);
}

void FlashbangEffectBase::OnDestroy() {
  engine::RenderTexture::ReleaseTemporary(afterimage_);
  afterimage_.reset();
}

engine::ColorGrading* FlashbangEffect::Grading() {
  // The flag remembers a failed lookup too, so a camera without colour grading is not searched on
  // each render; grading added after the first call is not picked up.
  if (!looked_) {
    grading_ = GetComponent<engine::ColorGrading>();
    looked_ = true;
  }
  return grading_.Get();
}

float FlashbangEffect::currentBlindExplosure() {
  engine::ColorGrading* g = Grading();
  return g ? g->exposure : 0.0f;
}

void FlashbangEffect::SetCurrentBlindExplosure(float value) {
  if (engine::ColorGrading* g = Grading()) g->exposure = value;
}

void MobileVignette::OnValidate() {
  vignettingIntensity = std::max(0.0f, vignettingIntensity);
  vignettingExtend = engine::Mathf::Clamp01(vignettingExtend);
}

void MobileVignette::Rebuild() {
  const int width = engine::Screen::width(), height = engine::Screen::height();
  if (width < 1 && height < 1) return;
  // vignettingExtend is absent from this test because it is applied when the mask is drawn over
  // the picture, so animating it costs no rebuild.
  if (mask_ && width == lastScreenWidth_ && height == lastScreenHeight_ && vignettingIntensity == lastIntensity_ &&
      vignettingIntensityThreshold == lastThreshold_)
    return;
  engine::RenderTexture::ReleaseTemporary(mask_);
  mask_ = engine::RenderTexture::GetTemporary(width, height, 0);
  mask_->name = "Vignette mask";
  if (!maskMaterial_) maskMaterial_ = MakeMaterial(kMaskShader);
  maskMaterial_->SetFloat("_Intensity", vignettingIntensity);
  maskMaterial_->SetFloat("_IntensityThreshold", vignettingIntensityThreshold);
  engine::Graphics::Blit(nullptr, mask_, maskMaterial_);
  lastScreenWidth_ = width;
  lastScreenHeight_ = height;
  lastIntensity_ = vignettingIntensity;
  lastThreshold_ = vignettingIntensityThreshold;
}

void MobileVignette::OnRenderImage(const std::shared_ptr<engine::RenderTexture>& source,
                                   const std::shared_ptr<engine::RenderTexture>& destination) {
  Rebuild();
  // Without a mask the picture must still be copied, or the destination would receive nothing from
  // this effect.
  if (!mask_) {
    engine::Graphics::Blit(source, destination);
    return;
  }
  // Clamped here too, since code can set the public field without calling OnValidate.
  vignettingExtend = engine::Mathf::Clamp01(vignettingExtend);
  if (!applyMaterial_) applyMaterial_ = MakeMaterial(kApplyShader);
  // The keyword stays on the material between frames, so it has to be switched off explicitly when
  // the extend drops below 0.01. An extend of 0.25 gives a clarity of 0.75.
  if (vignettingExtend >= 0.01f) applyMaterial_->EnableKeyword("_VIGNETTE_EXTEND_ON");
  else applyMaterial_->DisableKeyword("_VIGNETTE_EXTEND_ON");
  applyMaterial_->SetTexture("_Vignette", mask_->name);
  applyMaterial_->SetFloat("_Clarity", 1 - vignettingExtend);
  engine::Graphics::Blit(source, destination, applyMaterial_);
}

void MobileVignette::OnDestroy() {
  engine::RenderTexture::ReleaseTemporary(mask_);
  mask_.reset();
  maskMaterial_.reset();
  applyMaterial_.reset();
}

}  // namespace MobileGraphics

namespace QeImageEffect {

void LinearExplosure::OnRenderImage(const std::shared_ptr<engine::RenderTexture>& source,
                                    const std::shared_ptr<engine::RenderTexture>& destination) {
  // The material is made on first use and kept, while the value is sent with each blit, so a
  // changed exposure shows in the next image.
  if (!material_) {
    material_ = std::make_shared<engine::Material>();
    material_->shader = kShader;
  }
  material_->SetFloat("_Explosure", explosure);
  engine::Graphics::Blit(source, destination, material_);
}

}  // namespace QeImageEffect

KORVANE_DEFINE_TYPE(MobileGraphics::FlashbangEffectBase)
KORVANE_DEFINE_TYPE(MobileGraphics::FlashbangEffect)
KORVANE_DEFINE_TYPE(MobileGraphics::MobileVignette)
KORVANE_DEFINE_TYPE(QeImageEffect::LinearExplosure)
KORVANE_DEFINE_TYPE(QeImageEffect::LUTCapturer)
