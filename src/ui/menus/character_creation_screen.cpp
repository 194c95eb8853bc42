/*
 * Connects the controls of the character creation screen to a few choice indices and to an
 * off-screen preview rig. Init subscribes to the toggles and buttons once and keeps the tokens for
 * OnDestroy; Show then claims the screen blocker, makes or reuses the rig and selects the male
 * body. A body or skin choice locks those toggles and hands the equipment to the rig, whose
 * callback unlocks them on a later frame. The toggle handlers share the drawing_ flag and ignore
 * changes made while it is set. Submit runs the action given to Show.
 */
#include "ui/menus/character_creation_screen.h"

#include <cmath>

#include "client/session/korvane_game_manager.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "ui/menus/entrance_screen.h"
#include "ui/toolkit/dialogs.h"

namespace Korvane::UI {

namespace {

// A negative id becomes 0, the rig's value for an empty slot: -1 gives 0, 42 gives 42. An id has
// to fit in 32 bits.
uint32_t IdOf(int64_t id) { return id < 0 ? 0u : static_cast<uint32_t>(id); }

// Looks at direct children only, in child order, and skips those without a Toggle, so an index
// counts toggles and not children: toggle, label, toggle gives 0 and 1. Init uses these indices as
// skin numbers and country slots, so the order in the scene matters. A missing parent gives an
// empty list.
std::vector<engine::Toggle*> TogglesUnder(const engine::Ref<engine::Transform>& parent) {
  std::vector<engine::Toggle*> toggles;
  auto* p = parent.Get();
  if (!p) return toggles;
  for (int i = 0; i < p->childCount(); ++i)
    if (auto* toggle = p->GetChild(i)->gameObject()->GetComponent<engine::Toggle>()) toggles.push_back(toggle);
  return toggles;
}

}  // namespace

// ---------------------------------------------------------------- preview rig

void CharacterCreationPreviewRig::SetWeapon(const EquippedGenericWeapon& weapon) { weaponId = IdOf(weapon.item.id); }

// Records what to wear and leaves the callback for Update to run. A second call before that
// replaces the first one's callback, which then never runs; the screen's callers pass callbacks
// that do the same thing, so one run is enough for them.
void CharacterCreationPreviewRig::SetEquipments(const CharacterPrviewSetup& setup, std::optional<std::size_t> skinIndex,
                                                std::function<void()> callback) {
  // An absent or too large skin index leaves the skin slot at 0: with two skins, index 1 wears the
  // second and index 2 wears none.
  equipment = {IdOf(setup.helmetItem.item.id), IdOf(setup.vestItem.item.id), IdOf(setup.bagItem.item.id),
               skinIndex && *skinIndex < setup.skinItems.size() ? IdOf(setup.skinItems[*skinIndex].item.id) : 0u,
               IdOf(setup.fullSkinItem.item.id)};
  pending_ = std::move(callback);
  pendingFrame_ = engine::Time::frameCount();
  // pending_ is also the flag behind loading(), so an empty callback is swapped for one that does
  // nothing; otherwise the rig would count as idle at once.
  if (!pending_) pending_ = [] {};
}

void CharacterCreationPreviewRig::Update() {
  // The frame has to be a later one: equipment set in frame 10 completes in frame 11 at the
  // earliest, even if this Update still runs in frame 10.
  if (!pending_ || engine::Time::frameCount() <= pendingFrame_) return;
  // Emptied before the call because the callback may call SetEquipments again; clearing pending_
  // afterwards would throw that new request away.
  auto done = std::move(pending_);
  pending_ = nullptr;
  done();
}

void CharacterCreationPreviewRig::SetCameraLocalPosition(float x, float y, float z) {
  if (auto* camera = offscreenCamera.Get()) camera->transform()->SetLocalPosition({x, y, z});
}

void CharacterCreationPreviewRig::SetCameraRotation(float pitch) {
  if (auto* camera = offscreenCamera.Get()) {
    auto euler = camera->transform()->localEulerAngles();
    euler.x = pitch;
    camera->transform()->SetLocalEulerAngles(euler);
  }
}

void CharacterCreationPreviewRig::SetCameraFieldOfView(float value) {
  if (auto* camera = offscreenCamera.Get()) camera->fieldOfView = value;
}

// ---------------------------------------------------------------- screen

void SelectCharacterUI::DeclareFields(engine::Fields<SelectCharacterUI>& f) {
  f.Field("content", &SelectCharacterUI::content)
      .Field("submitButton", &SelectCharacterUI::submitButton)
      .Field("loginButton", &SelectCharacterUI::loginButton)
      .Field("nicknameInput", &SelectCharacterUI::nicknameInput)
      .Field("previewTemplate", &SelectCharacterUI::previewTemplate)
      .Field("renderTextureConsumer", &SelectCharacterUI::renderTextureConsumer)
      .Field("rotationGestureHandler", &SelectCharacterUI::rotationGestureHandler)
      .Field("skinTogglesParent", &SelectCharacterUI::skinTogglesParent)
      .Field("characterSelectionSettings", &SelectCharacterUI::characterSelectionSettings)
      .Field("countryListParent", &SelectCharacterUI::countryListParent)
      .Field("countryPrevButton", &SelectCharacterUI::countryPrevButton)
      .Field("countryNextButton", &SelectCharacterUI::countryNextButton)
      .Field("selectCountryList", &SelectCharacterUI::selectCountryList)
      .Field("defaultLocalPosition", &SelectCharacterUI::defaultLocalPosition)
      .Field("defaultCameraScreenOffset", &SelectCharacterUI::defaultCameraScreenOffset)
      .Field("defaultPreviewFOV", &SelectCharacterUI::defaultPreviewFOV)
      .Field("defaultPreviewRoationX", &SelectCharacterUI::defaultPreviewRoationX);
}

void SelectCharacterUI::Awake() {
  Singleton::Awake();
  // A duplicate that lost to an existing instance stops here without subscriptions, and OnDestroy
  // likewise skips its cleanup.
  if (instance() != this) return;
  Init();
}

void SelectCharacterUI::OnDestroy() {
  if (instance() == this) {
    // Controls destroyed before the screen took their subscriptions with them.
    for (auto& [toggle, token] : toggleTokens_)
      if (auto* t = toggle.Get()) t->onValueChanged.Unsubscribe(token);
    for (auto& [button, token] : buttonTokens_)
      if (auto* b = button.Get()) b->onClick.Unsubscribe(token);
    toggleTokens_.clear();
    buttonTokens_.clear();
    if (blockerClaimed_)
      if (auto* blocker = ScreenBlocker::instance()) blocker->Unclaim();
    blockerClaimed_ = false;
  }
  Singleton::OnDestroy();
}

// Handlers hold a Ref or look up instance() instead of keeping this, and check it when called,
// since a control can outlive the screen. The toggle handlers react to going on, not off, so
// moving from one choice to another counts once.
void SelectCharacterUI::Init() {
  const engine::Ref<SelectCharacterUI> self(this);
  skinListToggles_ = TogglesUnder(skinTogglesParent);
  for (std::size_t i = 0; i < skinListToggles_.size(); ++i) {
    auto* toggle = skinListToggles_[i];
    toggleTokens_.emplace_back(engine::Ref<engine::Toggle>(toggle), toggle->onValueChanged.Subscribe([self, i](bool on) {
      if (auto* screen = self.Get(); screen && on && !screen->drawing_) screen->SetCharacterSkin(static_cast<int>(i));
    }));
  }
  for (const auto& entry : characterSelectionSettings) {
    auto* toggle = entry.characterToggle.Get();
    if (!toggle) continue;
    const CharacterType type = entry.characterType;
    toggleTokens_.emplace_back(engine::Ref<engine::Toggle>(toggle), toggle->onValueChanged.Subscribe([type](bool on) {
      if (auto* screen = instance(); screen && on && !screen->drawing_) screen->SetCharacter(type);
    }));
  }
  countryListToggles_ = TogglesUnder(countryListParent);
  for (std::size_t i = 0; i < countryListToggles_.size(); ++i) {
    auto* toggle = countryListToggles_[i];
    toggleTokens_.emplace_back(engine::Ref<engine::Toggle>(toggle), toggle->onValueChanged.Subscribe([self, i](bool on) {
      auto* screen = self.Get();
      if (!screen || !on || screen->drawing_) return;
      // Stored as an index into the whole list, so it stays valid when the page changes: slot 1 on
      // page 2 with 4 toggles is 1 + 2 * 4 = 9.
      screen->selectedCountry =
          static_cast<int32_t>(i) + screen->currentCountryPage * static_cast<int32_t>(screen->countryListToggles_.size());
    }));
  }
  DrawCountryPage();
  auto bind = [this](const engine::Ref<engine::Button>& button, std::function<void()> action) {
    if (auto* b = button.Get()) buttonTokens_.emplace_back(button, b->onClick.Subscribe(std::move(action)));
  };
  bind(countryPrevButton, [self] { if (auto* s = self.Get()) s->ChangeCountryPage(-1); });
  bind(countryNextButton, [self] { if (auto* s = self.Get()) s->ChangeCountryPage(1); });
  bind(submitButton, [self] { if (auto* s = self.Get()) s->Submit(); });
  bind(loginButton, [self] {
    if (auto* s = self.Get()) s->Hide();
    if (auto* entrance = KorvaneSafeZoneEntrance::instance()) entrance->OpenLoginMethodPanel();
  });
}

const std::vector<CharacterPrviewSetup>& SelectCharacterUI::Setups() const {
  // Gives the returned reference something to refer to when the settings are absent; CurrentSetup
  // then returns null.
  static const std::vector<CharacterPrviewSetup> none;
  const auto* settings = CharacterPreviewSettings::instance();
  return settings ? settings->characterPreviewSetup : none;
}

const CharacterPrviewSetup* SelectCharacterUI::CurrentSetup() const {
  const auto& setups = Setups();
  if (selectCharacterIndex < 0 || static_cast<std::size_t>(selectCharacterIndex) >= setups.size()) return nullptr;
  return &setups[static_cast<std::size_t>(selectCharacterIndex)];
}

void SelectCharacterUI::Show(std::function<void()> onSubmit, bool nicknameRegistered) {
  onSubmit_ = std::move(onSubmit);
  if (!IsEnabled()) {
    // IsEnabled also depends on the parents of content, so it can be false while the claim is
    // held; blockerClaimed_ prevents a second claim then.
    if (auto* blocker = ScreenBlocker::instance(); blocker && !blockerClaimed_) {
      blocker->Claim();
      blockerClaimed_ = true;
    }
    if (auto* c = content.Get()) c->SetActive(true);
  }
  if (auto* input = nicknameInput.Get()) {
    // A registered player without a stored name gets an empty field that stays editable.
    const std::string name = nicknameRegistered ? KorvaneGameManager::state().username.value_or("") : std::string();
    if (nicknameRegistered) input->text = name;
    // A signed-in account keeps its user name; only a new one may type.
    input->interactable = !(nicknameRegistered && !name.empty());
  }
  SetupPreview();
  SetCharacter(CharacterType::Male);
  if (auto* b = submitButton.Get()) b->interactable = true;
  if (auto* b = loginButton.Get()) b->gameObject()->SetActive(KorvaneGameManager::IsAUPlatform());
}

void SelectCharacterUI::Hide() {
  if (!IsEnabled()) return;
  if (blockerClaimed_)
    if (auto* blocker = ScreenBlocker::instance()) blocker->Unclaim();
  blockerClaimed_ = false;
  if (auto* c = content.Get()) c->SetActive(false);
  isCreated_ = false;
  if (auto* input = nicknameInput.Get()) input->text.clear();
  ResetCharacterToggles();
}

bool SelectCharacterUI::IsEnabled() const {
  auto* c = content.Get();
  return c && c->activeInHierarchy();
}

std::string SelectCharacterUI::GetNickname() const {
  auto* input = nicknameInput.Get();
  return input ? input->text : std::string();
}

CharacterType SelectCharacterUI::GetSelectedCharacter() const {
  const auto* setup = CurrentSetup();
  return setup ? setup->characterType : CharacterType::None;
}

Country SelectCharacterUI::GetSelectedCountry() const {
  if (selectedCountry < 0 || static_cast<std::size_t>(selectedCountry) >= selectCountryList.size()) return Country::None;
  return selectCountryList[static_cast<std::size_t>(selectedCountry)].country;
}

void SelectCharacterUI::OnCreateCharacter(bool isSucced) {
  if (auto* b = submitButton.Get()) b->interactable = !isSucced;
}

void SelectCharacterUI::SetupPreview() {
  if (!rig_.Get()) {
    auto* templ = previewTemplate.Get();
    if (!templ) {
      engine::Debug::LogWarning("The character screen has no preview template");
      return;
    }
    auto* object = engine::Object::Instantiate(templ);
    rig_ = engine::Ref<CharacterCreationPreviewRig>(object->GetComponent<CharacterCreationPreviewRig>());
    if (!rig_.Get()) {
      engine::Debug::LogError("The character preview template carries no preview rig");
      return;
    }
    if (auto* consumer = renderTextureConsumer.Get()) consumer->Setup(rig_.Get()->GetOffscreenCamera());
    if (auto* handler = rotationGestureHandler.Get()) handler->Setup(rig_.Get()->GetCurrentRotator());
    object->SetActive(true);
  }
  auto* rig = rig_.Get();
  // 0.017453292 turns degrees into radians, and 60 stands in when the rig has no camera. The
  // camera moves sideways to put the body off centre: with the camera at 30 degrees and the
  // header's defaults, 0.577 * 0.5 * 3 * 0.75 shifts x by about 0.65. A defaultCameraScreenOffset
  // of 0.5 gives no shift.
  const float fov = rig->GetOffscreenCamera() ? rig->GetOffscreenCamera()->fieldOfView : 60.0f;
  const float a = std::tan(fov * 0.017453292f);
  const float offset = a * 0.5f * std::fabs(defaultLocalPosition.z) * (0.5f - defaultCameraScreenOffset);
  rig->SetCameraLocalPosition(defaultLocalPosition.x + offset, defaultLocalPosition.y, defaultLocalPosition.z);
  rig->SetCameraFieldOfView(static_cast<float>(defaultPreviewFOV));
  rig->SetCameraRotation(defaultPreviewRoationX);
  RefreshCharacterPreview();
}

void SelectCharacterUI::SetTogglesUsable(bool usable) {
  for (auto* toggle : skinListToggles_) toggle->interactable = usable;
  for (const auto& entry : characterSelectionSettings)
    if (auto* toggle = entry.characterToggle.Get()) toggle->interactable = usable;
}

void SelectCharacterUI::RefreshCharacterPreview() {
  auto* rig = rig_.Get();
  const auto* setup = CurrentSetup();
  // Leaves before the lock: the toggles are unlocked by the rig's callback alone, so locking them
  // without a rig would leave them unusable.
  if (!rig || !setup) return;
  SetTogglesUsable(false);
  rig->SetCharacterType(setup->characterType);
  rig->SetCharacterSelectionPreview();
  rig->SetWeapon(setup->weapon);
  // A negative index counts as 0; one past the body's skins is passed on, and the rig then wears
  // no skin.
  rig->SetEquipments(*setup, static_cast<std::size_t>(std::max(0, selectedSkinIndex)),
                     [self = engine::Ref<SelectCharacterUI>(this)] {
                       if (auto* screen = self.Get()) screen->SetTogglesUsable(true);
                     });
  rig->ForceUpdate();
}

// Keeps the position in the setups, not the type. The first match wins, and an unknown type
// changes nothing.
void SelectCharacterUI::SetCharacter(CharacterType type) {
  const auto& setups = Setups();
  for (std::size_t i = 0; i < setups.size(); ++i) {
    if (setups[i].characterType == type) {
      selectCharacterIndex = static_cast<int32_t>(i);
      RefreshCharacterPreview();
      return;
    }
  }
}

void SelectCharacterUI::SetCharacterSkin(int idx) {
  const auto* setup = CurrentSetup();
  if (!setup || idx < 0 || static_cast<std::size_t>(idx) >= setup->skinItems.size()) return;
  // Stored before the rig is checked, so the choice holds even when there is no preview.
  selectedSkinIndex = idx;
  auto* rig = rig_.Get();
  if (!rig) return;
  SetTogglesUsable(false);
  rig->SetEquipments(*setup, static_cast<std::size_t>(idx), [self = engine::Ref<SelectCharacterUI>(this)] {
    if (auto* screen = self.Get()) screen->SetTogglesUsable(true);
  });
  rig->ForceUpdate();
}

int SelectCharacterUI::highestCountryPage() const {
  const int n = static_cast<int>(countryListToggles_.size());
  return n == 0 ? 0 : static_cast<int>(selectCountryList.size()) / n;
}

// Fills the slots from the current page: with 4 toggles and 10 countries, page 2 starts at index
// 8, shows 8 and 9 and hides the other two slots.
void SelectCharacterUI::DrawCountryPage() {
  const int n = static_cast<int>(countryListToggles_.size());
  drawing_ = true;
  for (int i = 0; i < n; ++i) {
    auto* toggle = countryListToggles_[static_cast<std::size_t>(i)];
    const int index = i + n * currentCountryPage;
    const bool shown = index < static_cast<int>(selectCountryList.size());
    toggle->gameObject()->SetActive(shown);
    if (!shown) continue;
    if (auto* image = toggle->gameObject()->GetComponent<engine::Image>())
      image->sprite = selectCountryList[static_cast<std::size_t>(index)].sprite;
  }
  drawing_ = false;
}

void SelectCharacterUI::ChangeCountryPage(int step) {
  // Just the sign of step counts, and 0 goes back. Page 0 minus one is -1 and wraps to the
  // highest; one past the highest wraps to 0.
  currentCountryPage += step < 1 ? -1 : 1;
  const int highest = highestCountryPage();
  if (currentCountryPage > highest) currentCountryPage = 0;
  if (currentCountryPage < 0) currentCountryPage = highest;
  DrawCountryPage();
  const int n = static_cast<int>(countryListToggles_.size());
  // The slots are reused for other countries, so their marks are set anew. With 4 toggles and
  // country 9 chosen, slot 1 is on at page 2 and none is on elsewhere; drawing_ keeps these
  // switches from changing selectedCountry.
  drawing_ = true;
  for (int i = 0; i < n; ++i)
    countryListToggles_[static_cast<std::size_t>(i)]->SetIsOn(i + n * currentCountryPage == selectedCountry);
  drawing_ = false;
}

void SelectCharacterUI::Submit() {
  // A second press before the entrance answers finds the button unusable.
  if (auto* b = submitButton.Get(); b && !b->interactable) return;
  isCreated_ = true;
  // Locked before the action runs, because the action may call OnCreateCharacter at once, and that
  // answer must stand.
  if (auto* b = submitButton.Get()) b->interactable = false;
  if (onSubmit_) {
    // Runs a copy: the action may call Show, which replaces onSubmit_ during the run. onSubmit_
    // itself stays for another try after a failure.
    auto action = onSubmit_;
    action();
  }
}

void SelectCharacterUI::ResetCharacterToggles() {
  if (characterSelectionSettings.empty()) return;
  // Changes just the marks: with drawing_ set the handlers do not call SetCharacter, so no preview
  // is requested for a screen being hidden.
  drawing_ = true;
  for (std::size_t i = 1; i < characterSelectionSettings.size(); ++i)
    if (auto* toggle = characterSelectionSettings[i].characterToggle.Get()) toggle->SetIsOn(false);
  if (auto* first = characterSelectionSettings.front().characterToggle.Get()) first->SetIsOn(true);
  drawing_ = false;
}

}  // namespace Korvane::UI

KORVANE_DEFINE_TYPE(Korvane::UI::CharacterCreationPreviewRig)
KORVANE_DEFINE_TYPE(Korvane::UI::SelectCountryUI)
KORVANE_DEFINE_TYPE(Korvane::UI::SelectCharacterUI)
