#pragma once
// The phone's graphics quality: screen resolution level, shadows, texture quality, target
// frame rate, bloom, edge smoothing and advanced footsteps. Each value is kept in the
// preferences (keys below, "Resoultion" spelt as the stored files have it) and applied to the
// engine when set; the image-effect switches are announced to registered receivers.
//
// - Initialize, once at the client's start-up: reads the seven values (absent: High, no
//   shadows, High textures, 60 frames, effects off), keeps the screen from sleeping, records
//   the start-up screen size and applies everything. A server process reads and applies
//   nothing: its values keep their zero defaults (advanced footsteps off).
// - The resolution level picks 480/532/640/720 lines and keeps the start-up aspect ratio; a
//   level outside the enumeration logs "out of range" and uses 720.
// - Values outside the enumerations stay in force as stored (texture limit 1, frame rate as
//   stored); the screens show no mark for them.
// - The engine's real-time shadows follow the stored shadow level.
// - A receiver that is a destroyed engine object is dropped at the next refresh.
// State lives in the current world. Main thread only.

namespace Korvane::Settings {

enum class Resolution : int { Low = -1, Medium = 0, High = 1, VeryHigh = 2 };
enum class Shadow : int { Disable = 0, HardOnly = 1 };
enum class TextureQuality : int { None = -1, VeryLow = 0, Low = 1, Medium = 2, High = 3 };
enum class Framerate : int { Thirty = 30, Sixty = 60 };

class IQualitySettingRefreshCallbackReceiver {
 public:
  virtual void OnRefreshImageEffects() = 0;

 protected:
  ~IQualitySettingRefreshCallbackReceiver() = default;
};

struct QualitySetting {
  static constexpr const char* kResolutionKey = "Resoultion";
  static constexpr const char* kShadowKey = "Shadow";
  static constexpr const char* kTextureQualityKey = "TextureQuality";
  static constexpr const char* kFramerateKey = "Framerate";
  static constexpr const char* kBloomKey = "EnableBloom";
  static constexpr const char* kFXAAKey = "EnableFXAA";
  static constexpr const char* kAdvancedFootstepKey = "EnableAdvancedFootstep";

  static void Initialize();

  static int originalScreenWidth();
  static int originalScreenHeight();

  static Resolution resolution();
  static void SetResolution(Resolution value);
  static Shadow shadow();
  static void SetShadow(Shadow value);
  static TextureQuality textureQuality();
  static void SetTextureQuality(TextureQuality value);
  static int framerate();
  static void SetFramerate(int value);
  static bool enableBloom();
  static void SetEnableBloom(bool on);
  static bool enableFXAA();
  static void SetEnableFXAA(bool on);
  static bool enableAdvancedFootstep();
  static void SetEnableAdvancedFootstep(bool on);

  static void RefreshAll();
  static void RefreshFramerate();
  static void RefreshResolution();
  static void RefreshShandow();
  static void RefreshTextureQuality();
  static void RefreshImageEffects();

  // Lines of a resolution level: 720 (with the "out of range" error) for any other value.
  static int TargetHeight(Resolution value);
  // Mipmap levels dropped for a texture quality: 1 for values outside the enumeration.
  static int TextureLimit(TextureQuality value);

  // Appends unless null or already listed.
  static void RegisterCallbackReceiver(IQualitySettingRefreshCallbackReceiver* receiver);
  static void UnregisterCallbackReceiver(IQualitySettingRefreshCallbackReceiver* receiver);
};

}  // namespace Korvane::Settings
