#pragma once
// SelectCharacterUI: the character creation screen of a new player: a nickname, a body, a
// skin for it and a country, the body shown in an off-screen preview the player turns by
// dragging. The entrance shows it, reads the choices on submit and re-enables the submit
// button after a failed registration. Countries come in pages of as many entries as there
// are country toggles; paging wraps at both ends. While the preview puts equipment on, the
// body and skin toggles cannot be used. One submit per showing: the button stays unusable
// until the entrance gives it back.
//
// CharacterCreationPreviewRig stands in for the equipment screens' preview rig: a camera,
// the body's rotator and what it wears; equipment goes on over the next frame, as a rig
// that loads models does, and its completion action then runs. Main thread only.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "content/settings/settings_documents.h"
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/math/vector3.h"
#include "engine/render/camera.h"
#include "engine/ui/ui.h"
#include "foundation/singleton.h"
#include "playerdata/player_data.h"
#include "ui/toolkit/render_textures.h"

namespace Korvane::UI {

class CharacterCreationPreviewRig : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(CharacterCreationPreviewRig, engine::Behaviour, "Korvane.UI.CharacterCreationPreviewRig")

 public:
  engine::Ref<engine::Camera> offscreenCamera;
  engine::Ref<Rotator> rotator;

  CharacterType characterType = CharacterType::None;
  bool selectionPose = false;
  uint32_t weaponId = 0;
  std::vector<uint32_t> equipment;  // helmet, vest, bag, skin, full skin (0: none)
  int forcedUpdates = 0;

  engine::Camera* GetOffscreenCamera() const { return offscreenCamera.Get(); }
  Rotator* GetCurrentRotator() const { return rotator.Get(); }
  void SetCharacterType(CharacterType type) { characterType = type; }
  void SetCharacterSelectionPreview() { selectionPose = true; }
  void SetWeapon(const EquippedGenericWeapon& weapon);
  void SetEquipments(const CharacterPrviewSetup& setup, std::optional<std::size_t> skinIndex, std::function<void()> callback);
  void ForceUpdate() { ++forcedUpdates; }
  void SetCameraLocalPosition(float x, float y, float z);
  void SetCameraRotation(float pitch);
  void SetCameraFieldOfView(float value);
  // The equipment is still going on.
  bool loading() const { return static_cast<bool>(pending_); }

  static void DeclareFields(engine::Fields<CharacterCreationPreviewRig>& f) {
    f.Field("offscreenCamera", &CharacterCreationPreviewRig::offscreenCamera)
        .Field("rotator", &CharacterCreationPreviewRig::rotator);
  }

 protected:
  void Update() override;

 private:
  std::function<void()> pending_;
  long long pendingFrame_ = -1;
};

struct CharacterSelectionSettings {
  CharacterType characterType = CharacterType::None;
  engine::Ref<engine::Toggle> characterToggle;
  engine::Ref<engine::Text> characterName;
  static void DeclareFields(engine::Fields<CharacterSelectionSettings>& f) {
    f.Field("characterType", &CharacterSelectionSettings::characterType)
        .Field("characterToggle", &CharacterSelectionSettings::characterToggle)
        .Field("characterName", &CharacterSelectionSettings::characterName);
  }
};

struct SelectCountryData {
  std::string key;
  Country country = Country::None;
  std::string sprite;
  static void DeclareFields(engine::Fields<SelectCountryData>& f) {
    f.Field("key", &SelectCountryData::key).Field("country", &SelectCountryData::country).Field("sprite", &SelectCountryData::sprite);
  }
};

class SelectCountryUI : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(SelectCountryUI, engine::Behaviour, "Korvane.UI.SelectCountryUI")
};

class SelectCharacterUI : public Korvane::Singleton<SelectCharacterUI> {
  KORVANE_DECLARE_TYPE(SelectCharacterUI, engine::Behaviour, "Korvane.UI.SelectCharacterUI")

 public:
  engine::Ref<engine::GameObject> content;
  engine::Ref<engine::Button> submitButton, loginButton;
  engine::Ref<engine::InputField> nicknameInput;
  // The preview rig's template, made on the first showing.
  engine::Ref<engine::GameObject> previewTemplate;
  engine::Ref<RenderTextureConsumer> renderTextureConsumer;
  engine::Ref<RotationGestureHandler> rotationGestureHandler;
  engine::Ref<engine::Transform> skinTogglesParent;
  std::vector<CharacterSelectionSettings> characterSelectionSettings;
  engine::Ref<engine::Transform> countryListParent;
  engine::Ref<engine::Button> countryPrevButton, countryNextButton;
  std::vector<SelectCountryData> selectCountryList;
  int32_t selectedCountry = 0;
  int32_t currentCountryPage = 0;
  int32_t selectCharacterIndex = 0;
  int32_t selectedSkinIndex = 0;
  engine::Vector3 defaultLocalPosition{0, 1.2f, -3};
  float defaultCameraScreenOffset = -0.25f;
  int32_t defaultPreviewFOV = 30;
  float defaultPreviewRoationX = 5;

  void Show(std::function<void()> onSubmit, bool nicknameRegistered);
  void Hide();
  bool IsEnabled() const;
  std::string GetNickname() const;
  CharacterType GetSelectedCharacter() const;
  Country GetSelectedCountry() const;
  void OnCreateCharacter(bool isSucced);
  bool isCreated() const { return isCreated_; }

  void SetCharacter(CharacterType type);
  void SetCharacterSkin(int idx);
  void ChangeCountryPage(int step);
  void Submit();

  const std::vector<engine::Toggle*>& skinListToggles() const { return skinListToggles_; }
  const std::vector<engine::Toggle*>& countryListToggles() const { return countryListToggles_; }
  CharacterCreationPreviewRig* characterPreviewManager() const { return rig_.Get(); }
  int highestCountryPage() const;

  static void DeclareFields(engine::Fields<SelectCharacterUI>& f);

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  const std::vector<CharacterPrviewSetup>& Setups() const;
  const CharacterPrviewSetup* CurrentSetup() const;
  void Init();
  void SetupPreview();
  void RefreshCharacterPreview();
  void SetTogglesUsable(bool usable);
  void DrawCountryPage();
  void ResetCharacterToggles();

  std::vector<engine::Toggle*> skinListToggles_;
  std::vector<engine::Toggle*> countryListToggles_;
  std::vector<std::pair<engine::Ref<engine::Toggle>, engine::EventToken>> toggleTokens_;
  std::vector<std::pair<engine::Ref<engine::Button>, engine::EventToken>> buttonTokens_;
  engine::Ref<CharacterCreationPreviewRig> rig_;
  std::function<void()> onSubmit_;
  bool isCreated_ = false;
  bool blockerClaimed_ = false;
  // Switching toggles from code must not count as the player's choice.
  bool drawing_ = false;
};

}  // namespace Korvane::UI
