#pragma once
// The settings screens' parts: the quality switches and button groups, the control panel, the
// volume sliders and the touch layout's joystick choice. Each shows the stored value whenever
// it is shown and writes through QualitySetting, ControlSetting or AudioSetting when the
// player changes it.
//
// - Quality switches (frame rate 60/30, shadows, bloom, edge smoothing, advanced footsteps):
//   one toggle each; showing a stored value may raise the toggle's change, which passes it
//   through the setter again. A frame rate other than 60 shows off.
// - Texture and resolution buttons: one button per value with a selection mark; the stored
//   value's button shows its mark when the group is shown, none for a value outside the
//   enumerations. A click stores the button's value (a resolution at once changes the screen).
// - ControlSettingUI: the sensitivity slider writes the setting and then its rounded value
//   into its label; the three toggles write their switches.
// - Volume sliders: a change sets the volume and redraws; the label is "0%" up to 1 %, else
//   the whole percentage.
// - ControlCustomizationController (on the touch layout): the dynamic joystick shows exactly
//   when the dynamic movement control is on, the static one when off, and follows changes
//   while it is shown.
// - ImageEffectsHandler (on a camera): switches its bloom and edge-smoothing effects with
//   the settings.
// Main thread only.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/render/render_settings.h"
#include "engine/ui/ui.h"
#include "foundation/audio_setting.h"
#include "foundation/control_setting.h"
#include "foundation/quality_setting.h"
#include "ui/menus/safe_zone_ui_panel.h"

namespace Korvane::UI {

// The hub's settings panel: the slide, and its account page (accountLinkContent), which
// OpenAccountLinkUI opens through the manager and shows by the panel's tab bar when it has one.
class SettingPanelUI : public SafeZoneUIPanel {
  KORVANE_DECLARE_TYPE(SettingPanelUI, SafeZoneUIPanel, "Korvane.UI.SettingPanelUI")

 public:
  engine::Ref<engine::GameObject> accountLinkContent;

  void OpenAccountLinkUI();

  static void DeclareFields(engine::Fields<SettingPanelUI>& f) {
    f.Field("accountLinkContent", &SettingPanelUI::accountLinkContent);
  }
};

// A toggle that shows one stored switch and writes it when flipped.
class QualityToggleBase : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(QualityToggleBase, engine::Behaviour, "Korvane.UI.QualityToggleBase")

 public:
  engine::Ref<engine::Toggle> toggle;

  static void DeclareFields(engine::Fields<QualityToggleBase>& f) { f.Field("toggle", &QualityToggleBase::toggle); }

 protected:
  virtual bool Stored() const = 0;
  virtual void Write(bool on) const = 0;
  // Whether the listener is added when created (else when first active).
  virtual bool ListensWhenCreated() const { return true; }

  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDestroy() override;

 private:
  void Listen();
  engine::Ref<engine::Toggle> bound_;
  engine::EventToken token_;
};

class FPSToggle : public QualityToggleBase {
  KORVANE_DECLARE_TYPE(FPSToggle, QualityToggleBase, "Korvane.Settings.FPSToggle")

 protected:
  bool Stored() const override { return Settings::QualitySetting::framerate() == 60; }
  void Write(bool on) const override { Settings::QualitySetting::SetFramerate(on ? 60 : 30); }
};

class ShadowToggle : public QualityToggleBase {
  KORVANE_DECLARE_TYPE(ShadowToggle, QualityToggleBase, "ShadowToggle")

 protected:
  bool Stored() const override { return Settings::QualitySetting::shadow() == Settings::Shadow::HardOnly; }
  void Write(bool on) const override {
    Settings::QualitySetting::SetShadow(on ? Settings::Shadow::HardOnly : Settings::Shadow::Disable);
  }
};

class FXAAToggle : public QualityToggleBase {
  KORVANE_DECLARE_TYPE(FXAAToggle, QualityToggleBase, "FXAAToggle")

 protected:
  bool Stored() const override { return Settings::QualitySetting::enableFXAA(); }
  void Write(bool on) const override { Settings::QualitySetting::SetEnableFXAA(on); }
};

class BloomToggle : public QualityToggleBase {
  KORVANE_DECLARE_TYPE(BloomToggle, QualityToggleBase, "BloomToggle")

 protected:
  bool Stored() const override { return Settings::QualitySetting::enableBloom(); }
  void Write(bool on) const override { Settings::QualitySetting::SetEnableBloom(on); }
  bool ListensWhenCreated() const override { return false; }
};

class AdvancedFootstepToggle : public QualityToggleBase {
  KORVANE_DECLARE_TYPE(AdvancedFootstepToggle, QualityToggleBase, "AdvancedFootstepToggle")

 protected:
  bool Stored() const override { return Settings::QualitySetting::enableAdvancedFootstep(); }
  void Write(bool on) const override { Settings::QualitySetting::SetEnableAdvancedFootstep(on); }
  bool ListensWhenCreated() const override { return false; }
};

// One button of a value group: a click calls the group back with the button's value.
class ToggleSelectorBase : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(ToggleSelectorBase, engine::Behaviour, "ToggleSelectorBase")

 public:
  engine::Ref<engine::GameObject> buttonTrunonImage;

  virtual int _enumMedIndex() const = 0;
  // A second set-up replaces the first callback.
  void Setup(std::function<void(int)> callback);
  void OpenButtonTrunImage();
  void CloseButtonTrunImage();

  static void DeclareFields(engine::Fields<ToggleSelectorBase>& f) {
    f.Field("buttonTrunonImage", &ToggleSelectorBase::buttonTrunonImage);
  }

 protected:
  void OnDisable() override { CloseButtonTrunImage(); }
  void OnDestroy() override;

 private:
  engine::Ref<engine::Button> bound_;
  engine::EventToken token_;
};

class TextureQualitySelector : public ToggleSelectorBase {
  KORVANE_DECLARE_TYPE(TextureQualitySelector, ToggleSelectorBase, "TextureQualitySelector")

 public:
  Settings::TextureQuality mode = Settings::TextureQuality::VeryLow;
  int _enumMedIndex() const override { return static_cast<int>(mode); }

  static void DeclareFields(engine::Fields<TextureQualitySelector>& f) { f.Field("mode", &TextureQualitySelector::mode); }
};

// The selector buttons' resolution levels: a stored level plus 2; None stands for none.
enum class ResolutionMode : int { None = 0, Low = 1, Medium = 2, High = 3, VeryHigh = 4 };

class ResolutionSelector : public ToggleSelectorBase {
  KORVANE_DECLARE_TYPE(ResolutionSelector, ToggleSelectorBase, "ResolutionSelector")

 public:
  ResolutionMode mode = ResolutionMode::None;
  int _enumMedIndex() const override { return static_cast<int>(mode); }

  static void DeclareFields(engine::Fields<ResolutionSelector>& f) { f.Field("mode", &ResolutionSelector::mode); }
};

class TextureQualityController : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(TextureQualityController, engine::Behaviour, "Korvane.UI.TextureQualityController")

 public:
  std::vector<engine::Ref<TextureQualitySelector>> textureQualitySelectorList;

  void SetTextureQuality(int modeIndex);
  void SetDefalutToggle();
  void CloseCurrentTextureSelector();
  TextureQualitySelector* current() const { return current_.Get(); }

  static void DeclareFields(engine::Fields<TextureQualityController>& f) {
    f.Field("textureQualitySelectorList", &TextureQualityController::textureQualitySelectorList);
  }

 protected:
  void Awake() override;
  void OnEnable() override { SetDefalutToggle(); }

 private:
  std::map<int, engine::Ref<TextureQualitySelector>> selectors_;
  engine::Ref<TextureQualitySelector> current_;
};

class ResolutionController : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(ResolutionController, engine::Behaviour, "Korvane.UI.ResolutionController")

 public:
  std::vector<engine::Ref<ResolutionSelector>> resolutionDataList;

  void SetResoulution(ResolutionMode mode);
  void SetDefalutToggle();
  bool initalized() const { return initalized_; }
  ResolutionSelector* current() const { return current_.Get(); }

  static void DeclareFields(engine::Fields<ResolutionController>& f) {
    f.Field("resolutionDataList", &ResolutionController::resolutionDataList);
  }

 protected:
  void Awake() override;
  void OnEnable() override { SetDefalutToggle(); }

 private:
  ResolutionSelector* FirstOf(ResolutionMode mode) const;
  engine::Ref<ResolutionSelector> current_;
  bool initalized_ = false;
};

class ControlSettingUI : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(ControlSettingUI, engine::Behaviour, "ControlSettingUI")

 public:
  engine::Ref<engine::Slider> sensitivitySlider;
  engine::Ref<engine::Toggle> dynamicJoystickToggle;
  engine::Ref<engine::Toggle> enableAimAssistToggle;
  engine::Ref<engine::Toggle> enableAutoAimToggle;
  engine::Ref<engine::Text> sensitivityValueText;

  static void DeclareFields(engine::Fields<ControlSettingUI>& f) {
    f.Field("sensitivitySlider", &ControlSettingUI::sensitivitySlider)
        .Field("dynamicJoystickToggle", &ControlSettingUI::dynamicJoystickToggle)
        .Field("enableAimAssistToggle", &ControlSettingUI::enableAimAssistToggle)
        .Field("enableAutoAimToggle", &ControlSettingUI::enableAutoAimToggle)
        .Field("sensitivityValueText", &ControlSettingUI::sensitivityValueText);
  }

 protected:
  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDestroy() override;

 private:
  engine::Ref<engine::Slider> slider_;
  std::vector<engine::EventToken> sliderTokens_;
  std::vector<std::pair<engine::Ref<engine::Toggle>, engine::EventToken>> toggles_;
};

class ControlCustomizationController : public engine::Behaviour, public Settings::IControlSettingCallbackReceiver {
  KORVANE_DECLARE_TYPE(ControlCustomizationController, engine::Behaviour, "ControlCustomizationController")

 public:
  engine::Ref<engine::GameObject> dynamicMovementJoystick;
  engine::Ref<engine::GameObject> staticMovementJoystick;

  void Refresh();
  void OnRefresh() override { Refresh(); }

  static void DeclareFields(engine::Fields<ControlCustomizationController>& f) {
    f.Field("dynamicMovementJoystick", &ControlCustomizationController::dynamicMovementJoystick)
        .Field("staticMovementJoystick", &ControlCustomizationController::staticMovementJoystick);
  }

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

// A volume slider and its percentage label, for one kind of sound.
class VolumeSettingControllerBase : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(VolumeSettingControllerBase, engine::Behaviour, "Korvane.UI.VolumeSettingControllerBase")

 public:
  // "0%" up to 1 %, else the whole percentage.
  static std::string PercentText(float volume);
  void ChangeVolume(float volume);

 protected:
  virtual Utilities::AudioType kind() const = 0;
  virtual engine::Slider* slider() const = 0;
  virtual engine::Text* label() const = 0;
  void Redraw();

  void Awake() override;
  void OnEnable() override { Redraw(); }
  void OnDestroy() override;

 private:
  engine::Ref<engine::Slider> bound_;
  engine::EventToken token_;
};

class MusicSettingController : public VolumeSettingControllerBase {
  KORVANE_DECLARE_TYPE(MusicSettingController, VolumeSettingControllerBase, "MusicSettingController")

 public:
  engine::Ref<engine::Slider> musicSlider;
  engine::Ref<engine::Text> musicText;

  void ChangeMusicVolume(float volume) { ChangeVolume(volume); }

  static void DeclareFields(engine::Fields<MusicSettingController>& f) {
    f.Field("musicSlider", &MusicSettingController::musicSlider).Field("musicText", &MusicSettingController::musicText);
  }

 protected:
  Utilities::AudioType kind() const override { return Utilities::AudioType::Music; }
  engine::Slider* slider() const override { return musicSlider.Get(); }
  engine::Text* label() const override { return musicText.Get(); }
};

class SoundEffectSettingController : public VolumeSettingControllerBase {
  KORVANE_DECLARE_TYPE(SoundEffectSettingController, VolumeSettingControllerBase, "SoundEffectSettingController")

 public:
  engine::Ref<engine::Slider> soundEffectSlider;
  engine::Ref<engine::Text> soundEffectText;

  void ChangeSoundEffectVolume(float volume) { ChangeVolume(volume); }

  static void DeclareFields(engine::Fields<SoundEffectSettingController>& f) {
    f.Field("soundEffectSlider", &SoundEffectSettingController::soundEffectSlider)
        .Field("soundEffectText", &SoundEffectSettingController::soundEffectText);
  }

 protected:
  Utilities::AudioType kind() const override { return Utilities::AudioType::SoundEffect; }
  engine::Slider* slider() const override { return soundEffectSlider.Get(); }
  engine::Text* label() const override { return soundEffectText.Get(); }
};

class ImageEffectsHandler : public engine::Behaviour, public Settings::IQualitySettingRefreshCallbackReceiver {
  KORVANE_DECLARE_TYPE(ImageEffectsHandler, engine::Behaviour, "Korvane.Settings.ImageEffectsHandler")

 public:
  bool forceDisableDepthTexture = true;

  void OnRefreshImageEffects() override;

  static void DeclareFields(engine::Fields<ImageEffectsHandler>& f) {
    f.Field("forceDisableDepthTexture", &ImageEffectsHandler::forceDisableDepthTexture);
  }

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  engine::Ref<engine::BloomEffect> bloom_;
  engine::Ref<engine::AntialiasingEffect> fxaa_;
};


}  // namespace Korvane::UI
