/*
 * Connects toggles, buttons and sliders to the stored settings in both directions. Enabling a
 * control copies the stored value into it, and a listener added on waking or starting writes the
 * player's changes back. Most parts remember the widget they subscribed to, so that destroying
 * them removes the listener from that same widget, even if the public field has changed. The
 * joystick and camera parts work the other way round: they register with the settings and redraw
 * when called back.
 */
#include "ui/menus/settings_screens.h"
#include "engine/core/game_object.h"
#include "ui/menus/main_menu_panel_manager.h"
#include "ui/toolkit/tabs_and_selectors.h"

#include <cmath>

namespace Korvane::UI {

using Settings::ControlSetting;
using Settings::QualitySetting;

namespace {

// A whole number as the screens write one: halves away from zero.
std::string Whole(float value) { return std::to_string(std::lround(value)); }

}  // namespace

// Quality switches ------------------------------------------------------------------------

void QualityToggleBase::Listen() {
  // Awake and Start may both get here; the guard keeps it to one subscription. If Awake found no
  // toggle, Start tries again.
  if (bound_ != nullptr) return;
  engine::Toggle* t = toggle.Get();
  if (!t) return;
  bound_ = t;
  token_ = t->onValueChanged.Subscribe([this](bool on) { Write(on); });
}

void QualityToggleBase::Awake() {
  if (ListensWhenCreated()) Listen();
}

void QualityToggleBase::Start() { Listen(); }

void QualityToggleBase::OnEnable() {
  // Shown without notifying, so that display alone writes nothing: a stored frame rate of 45 shows
  // as off but is not replaced by 30.
  if (engine::Toggle* t = toggle.Get()) t->SetIsOnWithoutNotify(Stored());
}

void QualityToggleBase::OnDestroy() {
  if (engine::Toggle* t = bound_.Get()) t->onValueChanged.Unsubscribe(token_);
  bound_ = nullptr;
}

// Value groups ----------------------------------------------------------------------------

void ToggleSelectorBase::Setup(std::function<void(int)> callback) {
  if (engine::Button* b = bound_.Get()) b->onClick.Unsubscribe(token_);
  bound_ = GetComponent<engine::Button>();
  // A selector with no button on its own object stays without a callback.
  engine::Button* b = bound_.Get();
  if (!b) return;
  // The value is read at click time, so a mode changed after set-up is the one reported.
  token_ = b->onClick.Subscribe([this, callback = std::move(callback)] { callback(_enumMedIndex()); });
}

void ToggleSelectorBase::OpenButtonTrunImage() {
  if (engine::GameObject* mark = buttonTrunonImage.Get()) mark->SetActive(true);
}

void ToggleSelectorBase::CloseButtonTrunImage() {
  if (engine::GameObject* mark = buttonTrunonImage.Get()) mark->SetActive(false);
}

void ToggleSelectorBase::OnDestroy() {
  if (engine::Button* b = bound_.Get()) b->onClick.Unsubscribe(token_);
  bound_ = nullptr;
}

void TextureQualityController::Awake() {
  for (const auto& ref : textureQualitySelectorList) {
    TextureQualitySelector* selector = ref.Get();
    if (!selector) continue;
    // When two selectors share a value, both can be clicked but the later one in the list takes
    // the entry and so shows the mark.
    selectors_[selector->_enumMedIndex()] = ref;
    selector->Setup([this](int modeIndex) { SetTextureQuality(modeIndex); });
  }
}

void TextureQualityController::SetTextureQuality(int modeIndex) {
  // The old mark goes before the range check, so an index outside 0 to 3 leaves no button marked
  // and stores nothing.
  CloseCurrentTextureSelector();
  if (modeIndex < 0 || modeIndex > 3) return;
  QualitySetting::SetTextureQuality(static_cast<Settings::TextureQuality>(modeIndex));
  const auto it = selectors_.find(modeIndex);
  // The setting is already stored here; a value without a button merely has no mark to show.
  if (it == selectors_.end() || it->second == nullptr) return;
  it->second->OpenButtonTrunImage();
  current_ = it->second;
}

void TextureQualityController::SetDefalutToggle() {
  // Goes through the setter, so showing the group also stores the current value again.
  SetTextureQuality(static_cast<int>(QualitySetting::textureQuality()));
}

void TextureQualityController::CloseCurrentTextureSelector() {
  if (TextureQualitySelector* selector = current_.Get()) selector->CloseButtonTrunImage();
  current_ = nullptr;
}

void ResolutionController::Awake() {
  for (const auto& ref : resolutionDataList)
    if (ResolutionSelector* selector = ref.Get())
      selector->Setup([this](int mode) { SetResoulution(static_cast<ResolutionMode>(mode)); });
}

// Searches in list order, so the first of several buttons with the same mode carries the mark.
ResolutionSelector* ResolutionController::FirstOf(ResolutionMode mode) const {
  for (const auto& ref : resolutionDataList)
    if (ResolutionSelector* selector = ref.Get(); selector && selector->mode == mode) return selector;
  return nullptr;
}

void ResolutionController::SetDefalutToggle() {
  // Stored levels run from -1 to 2 and button modes from 1 to 4: -1 becomes Low (1) and 2 becomes
  // VeryHigh (4). Unlike the texture group, this only marks the button and does not set the
  // resolution again.
  const int mode = static_cast<int>(QualitySetting::resolution()) + 2;
  if (ResolutionSelector* selector = mode >= 1 && mode <= 4 ? FirstOf(static_cast<ResolutionMode>(mode)) : nullptr) {
    selector->OpenButtonTrunImage();
    current_ = selector;
  }
  initalized_ = true;
}

void ResolutionController::SetResoulution(ResolutionMode mode) {
  if (ResolutionSelector* selector = current_.Get()) selector->CloseButtonTrunImage();
  current_ = nullptr;
  const int value = static_cast<int>(mode);
  if (value < 1 || value > 4) return;
  // Undoes the shift of 2: High (3) is stored as level 1.
  QualitySetting::SetResolution(static_cast<Settings::Resolution>(value - 2));
  if (ResolutionSelector* selector = FirstOf(mode)) {
    selector->OpenButtonTrunImage();
    current_ = selector;
  }
}

// Controls --------------------------------------------------------------------------------

void ControlSettingUI::Awake() {
  engine::Slider* s = sensitivitySlider.Get();
  if (!s) return;
  // Kept for OnDestroy, which must unsubscribe from this slider even if sensitivitySlider is
  // pointed elsewhere.
  slider_ = s;
  // The setting first, then the label: the label shows the slider, not the clamped setting.
  sliderTokens_.push_back(s->onValueChanged.Subscribe([](float value) { ControlSetting::SetSensitivity(value); }));
  sliderTokens_.push_back(s->onValueChanged.Subscribe([this](float value) {
    if (engine::Text* t = sensitivityValueText.Get()) t->text = Whole(value);
  }));
}

void ControlSettingUI::Start() {
  // Keeps each toggle together with its token, so OnDestroy can match them up. A missing toggle is
  // skipped and leaves no entry.
  auto bind = [this](const engine::Ref<engine::Toggle>& ref, void (*write)(bool)) {
    if (engine::Toggle* t = ref.Get()) toggles_.emplace_back(ref, t->onValueChanged.Subscribe(write));
  };
  bind(dynamicJoystickToggle, &ControlSetting::SetDynamicMovementControl);
  bind(enableAimAssistToggle, &ControlSetting::SetEnableAimAssist);
  bind(enableAutoAimToggle, &ControlSetting::SetEnableAutoAim);
}

void ControlSettingUI::OnEnable() {
  if (engine::Toggle* t = dynamicJoystickToggle.Get()) t->SetIsOn(ControlSetting::dynamicMovementControl());
  // The label has no other writer than the slider's listener, so it follows from this call rather
  // than being set here.
  if (engine::Slider* s = sensitivitySlider.Get()) s->SetValue(ControlSetting::sensitivity());
  if (engine::Toggle* t = enableAimAssistToggle.Get()) t->SetIsOn(ControlSetting::enableAimAssist());
  if (engine::Toggle* t = enableAutoAimToggle.Get()) t->SetIsOn(ControlSetting::enableAutoAim());
}

void ControlSettingUI::OnDestroy() {
  // A slider that is already gone needs no unsubscribing; its tokens are just dropped.
  if (engine::Slider* s = slider_.Get())
    for (engine::EventToken token : sliderTokens_) s->onValueChanged.Unsubscribe(token);
  sliderTokens_.clear();
  for (auto& [ref, token] : toggles_)
    if (engine::Toggle* t = ref.Get()) t->onValueChanged.Unsubscribe(token);
  toggles_.clear();
}

void ControlCustomizationController::Refresh() {
  // One value drives both objects in opposite directions, so the two joysticks are never switched
  // on together.
  const bool dynamic = ControlSetting::dynamicMovementControl();
  if (engine::GameObject* o = dynamicMovementJoystick.Get()) o->SetActive(dynamic);
  if (engine::GameObject* o = staticMovementJoystick.Get()) o->SetActive(!dynamic);
}

void ControlCustomizationController::OnEnable() {
  // Catches up with changes made while hidden, when no callbacks were received.
  Refresh();
  ControlSetting::RegisterCallbackReceiver(this);
}

void ControlCustomizationController::OnDisable() { ControlSetting::UnregisterCallbackReceiver(this); }

// Volumes ---------------------------------------------------------------------------------

std::string VolumeSettingControllerBase::PercentText(float volume) {
  const float percent = volume * 100.0f;
  // The limit is tested before rounding: 0.008 gives 0.8, which would round to 1 but shows "0%",
  // while 0.016 gives 1.6 and shows "2%".
  return percent <= 1.0f ? "0%" : Whole(percent) + "%";
}

void VolumeSettingControllerBase::Awake() {
  engine::Slider* s = slider();
  if (!s) return;
  // slider() is virtual and reads a public field in the derived classes, so the slider subscribed
  // to is remembered for OnDestroy.
  bound_ = s;
  token_ = s->onValueChanged.Subscribe([this](float value) { ChangeVolume(value); });
}

void VolumeSettingControllerBase::ChangeVolume(float volume) {
  if (kind() == Utilities::AudioType::Music)
    Utilities::AudioSetting::SetMusicVolume(volume);
  else
    Utilities::AudioSetting::SetSoundEffectVolume(volume);
  // Redraw reads the volume back from the setting, so slider and label show what was stored rather
  // than what was passed in.
  Redraw();
}

void VolumeSettingControllerBase::Redraw() {
  const float volume = Utilities::AudioSetting::Volume(kind());
  if (engine::Slider* s = slider()) s->SetValue(volume);
  if (engine::Text* t = label()) t->text = PercentText(volume);
}

void VolumeSettingControllerBase::OnDestroy() {
  if (engine::Slider* s = bound_.Get()) s->onValueChanged.Unsubscribe(token_);
  bound_ = nullptr;
}

// Camera effects --------------------------------------------------------------------------

void ImageEffectsHandler::Start() {
  // Either effect may be absent from the camera; its Ref is then null and refreshing skips it.
  bloom_ = GetComponent<engine::BloomEffect>();
  fxaa_ = GetComponent<engine::AntialiasingEffect>();
  // Applies the stored switches once by hand, since the callback registered next serves later
  // changes.
  OnRefreshImageEffects();
  QualitySetting::RegisterCallbackReceiver(this);
}

void ImageEffectsHandler::OnRefreshImageEffects() {
  if (engine::BloomEffect* b = bloom_.Get()) b->SetEnabled(QualitySetting::enableBloom());
  if (engine::AntialiasingEffect* a = fxaa_.Get()) a->SetEnabled(QualitySetting::enableFXAA());
}

// The settings hold this object as a receiver, so it has to leave before it goes away.
void ImageEffectsHandler::OnDestroy() { QualitySetting::UnregisterCallbackReceiver(this); }

}  // namespace Korvane::UI

namespace Korvane::UI {

void SettingPanelUI::OpenAccountLinkUI() {
  // The panel is opened before its page is chosen. Without a manager the page is still selected
  // below.
  if (auto* menus = MainMenuPanelManager::instance()) menus->OpenSettingPanal();
  auto* page = accountLinkContent.Get();
  if (!page) return;
  // The tab bar is preferred because it handles the switch between pages; switching the page on
  // directly is the fallback for a panel without one.
  if (auto* tabs = GetComponent<CommonSwitchMenuController>()) tabs->OpenMenuContent(page);
  else page->SetActive(true);
}

}  // namespace Korvane::UI

KORVANE_DEFINE_TYPE(Korvane::UI::SettingPanelUI)
KORVANE_DEFINE_TYPE(Korvane::UI::QualityToggleBase)
KORVANE_DEFINE_TYPE(Korvane::UI::FPSToggle)
KORVANE_DEFINE_TYPE(Korvane::UI::ShadowToggle)
KORVANE_DEFINE_TYPE(Korvane::UI::FXAAToggle)
KORVANE_DEFINE_TYPE(Korvane::UI::BloomToggle)
KORVANE_DEFINE_TYPE(Korvane::UI::AdvancedFootstepToggle)
KORVANE_DEFINE_TYPE(Korvane::UI::ToggleSelectorBase)
KORVANE_DEFINE_TYPE(Korvane::UI::TextureQualitySelector)
KORVANE_DEFINE_TYPE(Korvane::UI::ResolutionSelector)
KORVANE_DEFINE_TYPE(Korvane::UI::TextureQualityController)
KORVANE_DEFINE_TYPE(Korvane::UI::ResolutionController)
KORVANE_DEFINE_TYPE(Korvane::UI::ControlSettingUI)
KORVANE_DEFINE_TYPE(Korvane::UI::ControlCustomizationController)
KORVANE_DEFINE_TYPE(Korvane::UI::VolumeSettingControllerBase)
KORVANE_DEFINE_TYPE(Korvane::UI::MusicSettingController)
KORVANE_DEFINE_TYPE(Korvane::UI::SoundEffectSettingController)
KORVANE_DEFINE_TYPE(Korvane::UI::ImageEffectsHandler)
