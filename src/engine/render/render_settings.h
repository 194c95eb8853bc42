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
  // Seconds of no input before the screen dims; kNeverSleep keeps it on. kSystemSetting until set.
  static constexpr int kNeverSleep = -1;
  static constexpr int kSystemSetting = -2;
  static int sleepTimeout();
  static void SetSleepTimeout(int timeout);
};

struct RenderSettings {
  static bool fog();
  static void SetFog(bool on);
};

enum class ShadowProjection { CloseFit = 0, StableFit = 1 };
enum class ShadowQuality { Disable = 0, HardOnly = 1, All = 2 };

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
  static ShadowQuality shadows();  // All until set
  static void SetShadows(ShadowQuality shadows);
  static int vSyncCount();  // 1 (every screen refresh) until set; 0 is off
  static void SetVSyncCount(int count);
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

// A camera's bloom and edge-smoothing image effects: only whether each is enabled is read.
class BloomEffect : public Behaviour {
  KORVANE_DECLARE_TYPE(BloomEffect, Behaviour, "BloomEffect")

 public:
  static void DeclareFields(Fields<BloomEffect>&) {}
};

class AntialiasingEffect : public Behaviour {
  KORVANE_DECLARE_TYPE(AntialiasingEffect, Behaviour, "AntialiasingEffect")

 public:
  static void DeclareFields(Fields<AntialiasingEffect>&) {}
};

}  // namespace engine
