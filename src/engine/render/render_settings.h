#pragma once
// Process-role rendering settings as values (headless: they change nothing drawn, they are
// read back): the screen's size, fog, quality settings, what the graphics processor offers,
// and the colour-grading effect's exposure. All live in the current world.

#include "engine/core/behaviour.h"
#include "engine/math/rect.h"

namespace engine {

struct Screen {
  static int width();   // pixels; 1920 until set
  static int height();  // pixels; 1080 until set
  static void SetResolution(int width, int height);
  // The part of the screen clear of notches and rounded corners, in pixels; the whole screen
  // until the device reports one.
  static Rect safeArea();
  static void SetSafeArea(Rect area);
};

struct RenderSettings {
  static bool fog();
  static void SetFog(bool on);
};

enum class ShadowProjection { CloseFit = 0, StableFit = 1 };

struct QualitySettings {
  static float shadowDistance();  // 150 until set
  static void SetShadowDistance(float distance);
  static int shadowCascades();  // 1 until set
  static void SetShadowCascades(int cascades);
  static float shadowNearPlaneOffset();  // 3 until set
  static void SetShadowNearPlaneOffset(float offset);
  static ShadowProjection shadowProjection();
  static void SetShadowProjection(ShadowProjection projection);
  static int masterTextureLimit();  // 0: full resolution
  static void SetMasterTextureLimit(int limit);
};

struct SystemInfo {
  // Whether the graphics processor removes hidden surfaces itself (false headless).
  static bool hasHiddenSurfaceRemovalOnGPU() { return false; }
};

// The colour-grading image effect of a camera: only its exposure is read.
class ColorGrading : public Behaviour {
  KORVANE_DECLARE_TYPE(ColorGrading, Behaviour, "ColorGrading")

 public:
  float exposure = 0.0f;

  static void DeclareFields(Fields<ColorGrading>& f) { f.Field("exposure", &ColorGrading::exposure); }
};

}  // namespace engine
