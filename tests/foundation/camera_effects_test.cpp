// Camera effects: the flash's phases, capture frames and one-frame exposure push; the
// vignette mask's rebuilds; copying effects from a template camera; the camera trimmers.

#include "foundation/camera_effects.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/render/render_settings.h"
#include "engine/testing/driver.h"
#include "foundation/camera_effect_tools.h"

namespace {

using engine::RenderRecord;

// At 0.1 s a frame, the times below turn into whole steps: 1 s is 10 steps, and the 60 steps of
// the phase test cover 6 s, one more than the flash lasts.
constexpr double kCameraFrame = 0.1;

// Reads the exposure while the camera renders (after the effects' pre-render hooks).
class ExposureProbe : public engine::Behaviour, public engine::CameraRenderHooks {
  KORVANE_TYPE(ExposureProbe, engine::Behaviour, "Test.Camera.ExposureProbe")
 public:
  std::vector<float> seen;
  // Adds one entry for each render, so an index into seen counts the renders since the camera was
  // built. It needs a ColorGrading on the same object.
  void OnPostRender() override { seen.push_back(GetComponent<engine::ColorGrading>()->exposure); }
};

// Returns -1 when the blit recorded no float of that name, a value outside those expected below,
// so a missing property fails the comparison.
float BlitFloat(const engine::BlitRecord& b, const char* name) {
  for (const auto& f : b.floats)
    if (f.name == name) return f.value;
  return -1;
}

// Bundles a camera with the grading, flash and probe that act on it. The pointers are not owned:
// the struct frees nothing. The tests create their Driver before it.
struct FlashCamera {
  FlashCamera() {
    go = engine::GameObject::Create("PlayerCamera");
    camera = go->AddComponent<engine::Camera>();
    grading = go->AddComponent<engine::ColorGrading>();
    grading->exposure = 0.5f;
    flash = go->AddComponent<MobileGraphics::FlashbangEffect>();
    probe = go->AddComponent<ExposureProbe>();
  }
  // The flash effect's blits of the last frame.
  static const engine::BlitRecord* LastFlashBlit() {
    const auto& blits = RenderRecord::current().blits();
    // Searches backwards for the newest match. The record keeps blits of earlier frames too, so
    // without the frame test a finished flash would still seem to draw. The result points into the
    // record: read it before the next step.
    for (auto it = blits.rbegin(); it != blits.rend(); ++it)
      if (it->shader == MobileGraphics::FlashbangEffectBase::kShader && it->frame == engine::Time::frameCount()) return &*it;
    return nullptr;
  }
  engine::GameObject* go;
  engine::Camera* camera;
  engine::ColorGrading* grading;
  MobileGraphics::FlashbangEffect* flash;
  ExposureProbe* probe;
};

TEST(FlashbangPhases, BlindsAtFullStrengthThenFadesLinearlyThenSwitchesOff) {
  engine::testing::Driver d;
  FlashCamera c;
  d.Step(kCameraFrame);
  EXPECT_FALSE(c.flash->enabled());
  c.flash->blindExplosure = 4;
  // The expectations below rest on the last arguments: blind value 0.8, held for 2 s, then faded
  // over 3 s, 5 s in all.
  c.flash->Flashbang(1, 0.8f, 1, 2, 3);
  const float start = engine::Time::time();
  // The capture buffer is attached by the call itself, before any further frame runs.
  EXPECT_EQ(c.camera->GetCommandBuffers(engine::CameraEvent::BeforeImageEffects).size(), 1u);
  EXPECT_EQ(c.flash->afterimage()->width, 960);  // half the camera's size by default
  std::vector<std::pair<float, float>> blind;  // (seconds since the flash, _Blind)
  for (int i = 0; i < 60; ++i) {
    d.Step(kCameraFrame);
    // Frames in which the flash drew nothing add no entry, so the last entry tells when the effect
    // stopped.
    if (const auto* b = FlashCamera::LastFlashBlit()) blind.emplace_back(engine::Time::time() - start, BlitFloat(*b, "_Blind"));
    EXPECT_FLOAT_EQ(c.grading->exposure, 0.5f);  // restored at the end of every frame
  }
  ASSERT_FALSE(blind.empty());
  for (auto [t, value] : blind) {
    // Halfway through the fade, at 3.5 s, the value is 0.8 x 1.5 / 3 = 0.4. At exactly 2 s both
    // formulas give 0.8, so the phases join without a jump.
    if (t <= 2) EXPECT_FLOAT_EQ(value, 0.8f) << t;
    else EXPECT_NEAR(value, 0.8f * (5 - t) / 3, 1e-4) << t;
  }
  EXPECT_NEAR(blind.back().first, 5.0, kCameraFrame + 1e-4);
  EXPECT_FALSE(c.flash->enabled());
  // While blinding the camera rendered at the pushed exposure: 0.5 + (4 - 0.5) x 1.
  ASSERT_GE(c.probe->seen.size(), 3u);
  // Entry 0 comes from the step before the flash, so entry 2 is the second frame after it, well
  // inside the 2 s blind phase.
  EXPECT_FLOAT_EQ(c.probe->seen[2], 4.0f);
}

// Flashes during the frame's update, as game code does.
class Trigger : public engine::Behaviour {
  KORVANE_TYPE(Trigger, engine::Behaviour, "Test.Camera.Trigger")
 public:
  MobileGraphics::FlashbangEffect* flash = nullptr;
  bool fire = false;
  // Fires once per request: clearing the flag keeps the next frame from starting a new flash. The
  // flash pointer must be set before fire is.
  void Update() override {
    if (fire) flash->Flashbang();
    fire = false;
  }
};

TEST(FlashbangPhases, TheCaptureRunsInTheFlashFrameAndTheNextOnly) {
  engine::testing::Driver d;
  FlashCamera c;
  d.Step(kCameraFrame);
  auto* trigger = c.go->AddComponent<Trigger>();
  trigger->flash = c.flash;
  d.Step(kCameraFrame);
  RenderRecord::current().Clear();
  trigger->fire = true;
  std::vector<int> captures;
  // The record grows over the four steps, so each step counts only its own frame's blits from the
  // capture buffer.
  for (int i = 0; i < 4; ++i) {
    d.Step(kCameraFrame);
    int n = 0;
    for (const auto& b : RenderRecord::current().blits())
      if (b.commandBuffer == MobileGraphics::FlashbangEffectBase::kCaptureBufferName && b.frame == engine::Time::frameCount()) ++n;
    captures.push_back(n);
  }
  EXPECT_EQ(captures, (std::vector<int>{1, 1, 0, 0}));
  // Once the two capture frames are over the command buffer is gone, while the captured picture
  // stays bound as the global texture.
  EXPECT_EQ(c.flash->buffer(), nullptr);
  EXPECT_EQ(RenderRecord::current().GetGlobalTexture("_FlashbangAfterimageTexture").texture, c.flash->afterimage());
}

TEST(FlashbangPhases, AWeakerFlashDuringTheBlindPhaseIsIgnored) {
  struct Case {
    float second;
    double after;  // seconds after the first flash
    bool accepted;
  };
  // The first flash blinds at 0.8 for 2 s. After 1 s a 0.65 is refused but 0.75 passes, so a
  // slightly weaker flash still counts. After 2.5 s the first one is already fading and even 0.1
  // is accepted.
  const Case cases[] = {{0.65f, 1, false}, {0.75f, 1, true}, {0.9f, 1, true}, {0.1f, 2.5, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.second);
    engine::testing::Driver d;
    FlashCamera c;
    d.Step(kCameraFrame);
    c.flash->Flashbang(1, 0.8f, 1, 2, 1);
    const long long first = engine::Time::frameCount();
    // Adding 0.5 rounds to the nearest step: 2.5 / 0.1 gives 25 even if the division lands just
    // below it.
    d.Steps(static_cast<int>(k.after / kCameraFrame + 0.5), kCameraFrame);
    c.flash->Flashbang(1, k.second, 1, 2, 1);
    d.Step(kCameraFrame);
    const auto* b = FlashCamera::LastFlashBlit();
    ASSERT_NE(b, nullptr);
    EXPECT_FLOAT_EQ(BlitFloat(*b, "_Blind"), k.accepted ? k.second : 0.8f);
    // The first flash's buffer is gone after ten or more frames, so a buffer here can only come
    // from the second flash, whose capture still runs.
    EXPECT_EQ(c.flash->buffer() != nullptr, k.accepted);
    (void)first;
  }
}

TEST(MobileVignetteMask, TheMaskIsRebuiltOnlyWhenTheScreenOrTheIntensityChanges) {
  engine::testing::Driver d;
  auto* go = engine::GameObject::Create("Cam");
  go->AddComponent<engine::Camera>();
  auto* vignette = go->AddComponent<MobileGraphics::MobileVignette>();
  vignette->vignettingExtend = 0.5f;
  // Counts over the whole record, which is never cleared here, so the expected totals add up: 1,
  // 2, 3.
  auto rebuilds = [] {
    int n = 0;
    for (const auto& b : RenderRecord::current().blits())
      if (b.shader == MobileGraphics::MobileVignette::kMaskShader) ++n;
    return n;
  };
  d.Steps(5);
  EXPECT_EQ(rebuilds(), 1);
  const auto& last = RenderRecord::current().blits().back();
  EXPECT_EQ(last.shader, MobileGraphics::MobileVignette::kApplyShader);
  EXPECT_FLOAT_EQ(BlitFloat(last, "_Clarity"), 0.5f);
  EXPECT_EQ(last.keywords, (std::vector<std::string>{"_VIGNETTE_EXTEND_ON"}));
  // One rebuild in three frames shows that the new size is remembered after the first of them.
  engine::Screen::SetResolution(1280, 720);
  d.Steps(3);
  EXPECT_EQ(rebuilds(), 2);
  EXPECT_EQ(vignette->vignetteTexture()->width, 1280);
  vignette->vignettingIntensity = 0.1f;
  d.Steps(3);
  EXPECT_EQ(rebuilds(), 3);
  EXPECT_EQ(engine::RenderTexture::temporaryCount(), 1);  // the old masks went back
  // With no extension the apply blit must drop its keyword again, not keep the one set earlier.
  vignette->vignettingExtend = 0;
  d.Step();
  EXPECT_TRUE(RenderRecord::current().blits().back().keywords.empty());
}

TEST(CameraEffectTemplate, EnabledEffectsOfTheTemplateAreCopiedWithTheirSettings) {
  engine::testing::Driver d;
  // The recorded effects are reached without an instance and so are shared; this test needs the
  // list empty on entry.
  EXPECT_TRUE(QeUtility::CameraEffectReference::cameraEffects().empty());
  auto* late = engine::GameObject::Create("Early")->AddComponent<engine::Camera>();
  QeUtility::CameraEffectReference::AddCameraEffects(late);
  EXPECT_FALSE(late->allowHDR);  // nothing recorded yet: the default flags

  auto* tmpl = engine::GameObject::Create("TemplateCamera");
  // Inactive while it is put together, so the reference meets a filled component list and final
  // camera flags when the object turns active.
  tmpl->SetActive(false);
  auto* camera = tmpl->AddComponent<engine::Camera>();
  camera->allowHDR = true;
  camera->allowMSAA = false;
  auto* exposure = tmpl->AddComponent<QeImageEffect::LinearExplosure>();
  exposure->explosure = 1.7f;
  auto* vignette = tmpl->AddComponent<MobileGraphics::MobileVignette>();
  vignette->vignettingIntensity = 0.2f;
  auto* off = tmpl->AddComponent<QeImageEffect::LinearExplosure>();
  off->SetEnabled(false);
  auto* reference = tmpl->AddComponent<QeUtility::CameraEffectReference>();
  reference->cameraEffectComponents = {exposure, vignette, off};
  tmpl->SetActive(true);
  d.Step();
  // The template can no longer be found by name, yet two of its three listed effects stay
  // recorded; the disabled one is left out.
  EXPECT_EQ(engine::GameObject::Find("TemplateCamera"), nullptr);
  ASSERT_EQ(QeUtility::CameraEffectReference::cameraEffects().size(), 2u);

  auto* user = engine::GameObject::Create("Gameplay");
  user->SetActive(false);
  auto* target = user->AddComponent<engine::Camera>();
  user->AddComponent<QeUtility::CameraEffectUser>();
  user->SetActive(true);
  d.Step();
  EXPECT_TRUE(target->allowHDR);
  EXPECT_FALSE(target->allowMSAA);
  // The user object was given neither effect, so finding them here shows that they were added from
  // the record.
  auto* copiedExposure = user->GetComponent<QeImageEffect::LinearExplosure>();
  auto* copiedVignette = user->GetComponent<MobileGraphics::MobileVignette>();
  ASSERT_NE(copiedExposure, nullptr);
  ASSERT_NE(copiedVignette, nullptr);
  EXPECT_FLOAT_EQ(copiedExposure->explosure, 1.7f);
  EXPECT_FLOAT_EQ(copiedVignette->vignettingIntensity, 0.2f);
}

class Probe : public engine::Behaviour, public engine::CameraRenderHooks {
  KORVANE_TYPE(Probe, engine::Behaviour, "Test.Camera.TrimProbe")
 public:
  // The starting values are the opposite of what the test expects, so a hook that never ran cannot
  // pass.
  float shadow = -1;
  int depth = -1;
  bool fog = true;
  void OnPreRender() override {
    shadow = engine::QualitySettings::shadowDistance();
    depth = GetComponent<engine::Camera>()->depthTextureMode;
    fog = engine::RenderSettings::fog();
  }
};

TEST(CameraTrimmers, ShadowsDepthAndFogAreOffWhileTheCameraRendersAndComeBack) {
  engine::testing::Driver d;
  // Shadow distance and fog are global settings: the frame must put back 80 and true for whatever
  // renders afterwards.
  engine::QualitySettings::SetShadowDistance(80);
  engine::RenderSettings::SetFog(true);
  auto* go = engine::GameObject::Create("Cam");
  auto* camera = go->AddComponent<engine::Camera>();
  camera->depthTextureMode = engine::DepthTextureMode::Depth;
  auto* perf = go->AddComponent<Korvane::CameraPerformanceOptimization>();
  go->AddComponent<Korvane::DisableScreenSpaceFog>();
  // Added after both trimmers; it reads the values in force at its own pre-render hook.
  auto* probe = go->AddComponent<Probe>();
  EXPECT_EQ(camera->opaqueSortMode, engine::OpaqueSortMode::FrontToBack);
  d.Step();
  EXPECT_EQ(probe->shadow, 0);
  EXPECT_EQ(probe->depth, engine::DepthTextureMode::None);
  EXPECT_FALSE(probe->fog);
  EXPECT_EQ(engine::QualitySettings::shadowDistance(), 80);
  EXPECT_EQ(camera->depthTextureMode, engine::DepthTextureMode::Depth);
  EXPECT_TRUE(engine::RenderSettings::fog());
  (void)perf;

  auto* other = engine::GameObject::Create("Minimap");
  auto* minimap = other->AddComponent<engine::Camera>();
  minimap->depth = -1;  // renders first
  other->AddComponent<Korvane::DisableDepthTextureMode>();
  // Now the frame ends at 0, not 80: the minimap renders first and leaves 0, which the main camera
  // then finds and puts back.
  d.Step();
  EXPECT_EQ(minimap->eventMask, 0);
  EXPECT_EQ(engine::QualitySettings::shadowDistance(), 0);  // left at 0 for the cameras after it
}

}  // namespace
