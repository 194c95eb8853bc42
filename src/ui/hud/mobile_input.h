#pragma once
// The match's touch controls around the touch-input kit: when they are shown, and where they
// sit.
//
// - MobileInputManager keeps a set of hiding reasons (a bit per reason); the kit's active rig
//   is shown only while the set is empty. The local player soldier's set-up, death, respawn
//   and destruction, the hub avatar's arrival and departure, the death, start and end panels
//   and the pause and settings panels (MobileInputHidingHelper) set and clear reasons. The
//   manager follows the local soldier itself (its spawn event and its death and respawn
//   events), so the character code needs no reference to the interface; it also hides the
//   controls for the match's end when the match state becomes GameEnded.
// - TouchControlView is a touch control of the rig as a rectangle of the HUD canvas: the
//   rig's control of its name takes its centre and radius from the rectangle each time the
//   layout re-initializes it.
// - MobileInputHUDConfig applies the player's stored layout ("TouchInputHUDConfig", JSON)
//   to the controls below its canvas; MobileInputHUDCustomization is the layout editor
//   (drag, pinch, move the split between the walk and shooting zones, reset, save).
//
// Stored layouts are trusted field by field: a value that is not a finite number of sensible
// size is ignored and the control keeps what it had. Main thread only.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/math/color.h"
#include "engine/math/vector2.h"
#include "engine/math/vector3.h"
#include "engine/ui/ui.h"
#include "foundation/singleton.h"

namespace engine {
class TouchControl;
struct Touch;
}

namespace Korvane {
class PlayerController;
}

namespace Korvane::UI {

enum class MobileInputHidingReason : std::int32_t {
  PlayerNotSpawned = 0,
  PlayerDead = 1,
  Pause = 2,
  Settings = 3,
  GameEnd = 4,
  GameStart = 5,
};

class MobileInputManager final : public Singleton<MobileInputManager> {
  KORVANE_DECLARE_TYPE(MobileInputManager, engine::Behaviour, "Korvane.UI.MobileInputManager")

 public:
  std::int32_t mobileInputHidingReasons = 0;

  // Each does nothing without a manager in the scene.
  static void RequestHideMobileInput(MobileInputHidingReason reason, bool skipAnim);
  static void RequestShowMobileInput(MobileInputHidingReason reason, bool skipAnim);
  static void RefreshForPlayerSpawning(bool skipAnim);

  void m_RequestHideMobileInput(MobileInputHidingReason reason, bool skipAnim);
  void m_RequestShowMobileInput(MobileInputHidingReason reason, bool skipAnim);
  void m_RefreshForPlayerSpawning(bool skipAnim);
  // Shows the active rig's controls when no reason holds, else hides them; nothing without
  // an active rig.
  void m_Refresh(bool skipAnim);

  bool IsSet(MobileInputHidingReason reason) const;
  // The last refresh's animation flag (headless, the kit has nothing to animate).
  bool lastRefreshSkippedAnim = false;

 protected:
  void Awake() override;
  void Start() override;
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  // The local soldier's set-up: refresh for spawning, then its death reason cleared.
  void OnLocalPlayerSetup();
  void Follow(PlayerController* controller);
  void Unfollow();

  engine::Ref<PlayerController> followed_;
  engine::EventToken spawnToken_, dieToken_, respawnToken_;
  bool following_ = false;
  bool hadHubAvatar_ = false;
  bool sawGameEnd_ = false;
};

// Set on panels in the scenes (the pause menu, the settings): shown, it hides the controls
// for its reason; hidden, it shows them again.
class MobileInputHidingHelper final : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(MobileInputHidingHelper, engine::Behaviour, "Korvane.UI.MobileInputHidingHelper")

 public:
  MobileInputHidingReason mobileInputHidingReason = MobileInputHidingReason::Pause;
  bool skipAnim = false;
  static void DeclareFields(engine::Fields<MobileInputHidingHelper>& f) {
    f.Field("mobileInputHidingReason", &MobileInputHidingHelper::mobileInputHidingReason)
        .Field("skipAnim", &MobileInputHidingHelper::skipAnim);
  }

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

enum class TouchControlViewKind : std::int32_t { Control = 0, DynamicTouchRegion = 1, TrackPad = 2 };

// A touch control of the kit as a rectangle of the HUD (its object's name is the rig
// control's). World positions on the HUD canvas are screen pixels.
class TouchControlView final : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(TouchControlView, engine::Behaviour, "Korvane.UI.TouchControlView")

 public:
  TouchControlViewKind kind = TouchControlViewKind::Control;

  engine::RectTransform* rect() const;
  // The active rig's control of this name, or null.
  engine::TouchControl* control() const;
  // The rig's control follows the rectangle (centre and radius in screen pixels) and sets
  // itself up again.
  void ForceInit();
  int initializations = 0;
  // Whether a screen point lies within `radius` pixels of the rectangle.
  bool HitTest(engine::Vector2 screenPoint, float radius) const;

  static void DeclareFields(engine::Fields<TouchControlView>& f) { f.Field("kind", &TouchControlView::kind); }
};

struct ControlConfig {
  std::string name;
  engine::Vector3 localPosition{0, 0, 0};
  engine::Vector3 localScale{1, 1, 1};
};

struct HUDConfig {
  float shootingZoneAspect = 0;
  std::vector<ControlConfig> controlConfigs;

  // The stored form: shootingZoneAspect, then controlConfigs of name, localPosition and
  // localScale (each {x, y, z}), in that order.
  std::string ToJson() const;
  // False for text that is not a JSON object. A missing aspect reads 0; an aspect that is
  // present but not a usable number leaves `aspectValid` false. Entries keep only their
  // usable numbers (see validPosition and validScale).
  struct Parsed;
  static bool FromJson(const std::string& text, Parsed& out);
};

struct HUDConfig::Parsed {
  float shootingZoneAspect = 0;
  bool aspectValid = true;
  struct Entry {
    std::string name;
    engine::Vector3 localPosition{0, 0, 0};
    bool validPosition[3] = {false, false, false};
    float scale = 1;
    bool validScale = false;
  };
  std::vector<Entry> entries;
};

class IMobileInputHUDCustomizationCallbackReceiver {
 public:
  virtual ~IMobileInputHUDCustomizationCallbackReceiver() = default;
  virtual void OnChange() = 0;
};

class MobileInputHUDConfig final : public engine::Behaviour, public IMobileInputHUDCustomizationCallbackReceiver {
  KORVANE_DECLARE_TYPE(MobileInputHUDConfig, engine::Behaviour, "Korvane.UI.MobileInputHUDConfig")

 public:
  static constexpr const char* touchInputHUDConfigKey = "TouchInputHUDConfig";
  bool initializeOnStart = true;
  bool loadConfigOnStart = true;
  bool registerCustomizationCallback = true;
  engine::Ref<engine::RectTransform> walkZone;
  engine::Ref<engine::RectTransform> shootingZone;
  engine::Ref<engine::RectTransform> walkJoystick;
  engine::Ref<engine::RectTransform> walkZoneJoystick;

  std::vector<engine::Ref<TouchControlView>> controls;
  std::map<std::string, engine::Ref<TouchControlView>> controlDictionary;
  bool initializedDefaultConfigs = false;
  bool hasDefaultConfig = false;
  HUDConfig defaultConfig;
  bool initialized = false;

  void Initialize();
  void LoadConfigs();
  void SaveConfigs();
  HUDConfig GetCurrentConfig() const;
  void RecordDefaultConfig();
  void ResetConfigs();
  void Load(const HUDConfig& config);
  void Load(const HUDConfig::Parsed& config);
  void SetTouchControlScale(TouchControlView* control, float scale);
  void SetTouchControlPosition(TouchControlView* control, engine::Vector3 localPosition);
  void ForceInit();
  void OnChange() override { LoadConfigs(); }
  bool IsShootingZone(const TouchControlView* control) const;

  static void DeclareFields(engine::Fields<MobileInputHUDConfig>& f) {
    f.Field("initializeOnStart", &MobileInputHUDConfig::initializeOnStart)
        .Field("loadConfigOnStart", &MobileInputHUDConfig::loadConfigOnStart)
        .Field("registerCustomizationCallback", &MobileInputHUDConfig::registerCustomizationCallback)
        .Field("walkZone", &MobileInputHUDConfig::walkZone)
        .Field("shootingZone", &MobileInputHUDConfig::shootingZone)
        .Field("walkJoystick", &MobileInputHUDConfig::walkJoystick)
        .Field("walkZoneJoystick", &MobileInputHUDConfig::walkZoneJoystick);
  }

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  void ApplyAspect(float aspect);
};

class MobileInputHUDCustomization final : public Singleton<MobileInputHUDCustomization> {
  KORVANE_DECLARE_TYPE(MobileInputHUDCustomization, engine::Behaviour, "Korvane.UI.MobileInputHUDCustomization")

 public:
  static constexpr int MAX_RAYCAST_HITS = 8;
  engine::Ref<engine::Canvas> canvas;
  engine::Ref<MobileInputHUDConfig> config;
  engine::Ref<engine::GameObject> content;
  engine::Color unselectedColor = engine::Color::white;
  engine::Color selectedColor{1, 0, 0, 1};
  float dragThresholdInCM = 0.15f;
  // The screen's dots per centimetre (160 dots an inch unless the scene says otherwise).
  float dotsPerCM = 160.0f / 2.54f;
  std::vector<engine::Ref<TouchControlView>> ignoredTouchControls;

  float fingerRadInPx = 0;
  std::vector<engine::Ref<TouchControlView>> controlList;
  engine::Ref<TouchControlView> currentTouchControl;
  engine::Ref<TouchControlView> previousTouchControl;
  int lastTouchCount = 0;
  bool dragging = false;
  engine::Vector2 singleTouchBeganPoint{0, 0};
  float initialLocalScale = 1;
  float initialScalingPointsDistance = 0;
  bool customizationInitialized = false;
  bool pendingToLoad = false;
  std::vector<IMobileInputHUDCustomizationCallbackReceiver*> callbackReceivers;

  float dragThresholdInPX() const { return dotsPerCM * dragThresholdInCM; }
  bool IsCustomizable(const TouchControlView* control) const;
  void RegisterCallbackReceiver(IMobileInputHUDCustomizationCallbackReceiver* receiver);
  void UnregisterCallbackReceiver(IMobileInputHUDCustomizationCallbackReceiver* receiver);
  void Show();
  void Hide();
  void Save();
  void ResetToDefault();
  void Reset();
  void Initialize();
  void InitializeCustomization();
  void DoInitialize();
  void Load();

  void HandleSingleTouch(const engine::Touch& touch);
  void HandleTwoTouch(const engine::Touch& first, const engine::Touch& second);

  static void DeclareFields(engine::Fields<MobileInputHUDCustomization>& f) {
    f.Field("canvas", &MobileInputHUDCustomization::canvas)
        .Field("config", &MobileInputHUDCustomization::config)
        .Field("content", &MobileInputHUDCustomization::content)
        .Field("unselectedColor", &MobileInputHUDCustomization::unselectedColor)
        .Field("selectedColor", &MobileInputHUDCustomization::selectedColor)
        .Field("dragThresholdInCM", &MobileInputHUDCustomization::dragThresholdInCM)
        .Field("dotsPerCM", &MobileInputHUDCustomization::dotsPerCM)
        .Field("ignoredTouchControls", &MobileInputHUDCustomization::ignoredTouchControls);
  }

 protected:
  void Awake() override;
  void OnEnable() override;
  void Update() override;
  void LateUpdate() override;

 private:
  bool didInitialize_ = false;
  bool enabledOnce_ = false;
};

}  // namespace Korvane::UI
