/*
 * Registers the component types that the menu content names and connects lower layers to the
 * client's menus. RegisterTypes calls StaticType on each type, while Install hooks up the message
 * translator, the conversation services and the cutscenes, and does so for the client role only.
 * Install does not call RegisterTypes, so a start-up that needs both has to call both.
 */
#include "ui/menus/install.h"

#include "engine/ui/ui.h"
#include "masterserver/net/system_terms.h"
#include "ui/menus/account_forms.h"
#include "ui/menus/account_linking.h"
#include "ui/menus/back_key_escape.h"
#include "ui/menus/character_creation_screen.h"
#include "ui/menus/entrance_screen.h"
#include "ui/menus/master_server_list_panel.h"
#include "ui/menus/migrate_server.h"
#include "ui/menus/settings_screens.h"
#include "ui/menus/startup_message.h"
#include "ui/toolkit/render_textures.h"
#include "ui/toolkit/system_msg_terms.h"
#include "ui/toolkit/ui_helpers.h"
#include "ui/menus/stage_cutscene.h"
#include "ui/menus/hub_conversation_services.h"
#include "ui/menus/local_notifications.h"
#include "ui/menus/notification_panel.h"
#include "ui/menus/gameplay_options.h"
#include "ui/menus/rest_panel.h"

namespace Korvane::ui::menus {

// The templates refer to their components by type name, so a type that no other code mentions is
// brought in by its StaticType call here. A new component that is named only by a template needs a
// line of its own, otherwise the content may not find it.
void RegisterTypes() {
  using namespace Korvane::UI;  // the screens' names, as their own code writes them
  KorvaneSafeZoneEntrance::StaticType();
  KorvaneSafeZoneLogo::StaticType();
  ServerDialog::StaticType();
  MigrateServer::StaticType();
  LinkAccountUI::StaticType();
  Korvane::KorvaneSafeZoneChanagePassword::StaticType();
  BannedUI::StaticType();
  ReportUI::StaticType();
  ReportTypeDropdown::StaticType();
  ::KorvaneUI::KorvaneSafeZoneVeritfyEmail::StaticType();
  KorvaneUI::Introduction::StaticType();
  MasterServerSelector::StaticType();
  MasterServerInfoComponent::StaticType();
  SelectCharacterUI::StaticType();
  SelectCountryUI::StaticType();
  CharacterCreationPreviewRig::StaticType();
  StartupMessage::StaticType();
  KorvaneUI::ServerNotification::StaticType();
  KorvaneUI::ServerMigrationNotification::StaticType();
  EscapeManager::StaticType();
  GenericEscapeHandler::StaticType();
  MainMenuQuitHandler::StaticType();
  MainMenuPanelBackButtonRemover::StaticType();
  Korvane::MainMenu::StaticType();
  Rotator::StaticType();
  RotationGestureHandler::StaticType();
  RenderTextureConsumer::StaticType();
  Utilities::AndriodBackButtonHandler::StaticType();
  engine::CanvasGroup::StaticType();
  engine::InputField::StaticType();
  engine::Toggle::StaticType();
  engine::ToggleGroup::StaticType();
  engine::Camera::StaticType();
  SettingPanelUI::StaticType();
  FPSToggle::StaticType();
  ShadowToggle::StaticType();
  FXAAToggle::StaticType();
  BloomToggle::StaticType();
  AdvancedFootstepToggle::StaticType();
  TextureQualitySelector::StaticType();
  ResolutionSelector::StaticType();
  TextureQualityController::StaticType();
  ResolutionController::StaticType();
  ControlSettingUI::StaticType();
  ControlCustomizationController::StaticType();
  MusicSettingController::StaticType();
  SoundEffectSettingController::StaticType();
  ImageEffectsHandler::StaticType();
  engine::BloomEffect::StaticType();
  engine::AntialiasingEffect::StaticType();
  // The phone's local reminders.
  NotificationObject::StaticType();
  NotificationItemComponent::StaticType();
  NotificationUI::StaticType();
  OptionSelector::StaticType();
  RestPanel::StaticType();
  CommonTitleManager::StaticType();
  TittleSelector::StaticType();
  ::LanguagesSelector::StaticType();
  ::LanguageContentManager::StaticType();
  MobileNotificationManager::StaticType();
}

void InstallMessageCodeTranslation() {
  // The lambda captures nothing and calls GetTranslateSystemTerm whenever a code is translated, so
  // it depends on no object's lifetime and no text is fixed at installation.
  Vessik::Networking::SystemTerms::SetTranslator(
      [](std::string_view code) { return SystemMsg::GetTranslateSystemTerm(code); });
}

void Install(Role role) {
  // Other roles leave before anything is set, so their translator and conversation services stay
  // as they were.
  if (role != Role::Client) return;
  InstallMessageCodeTranslation();
  UI::InstallHubConversationServices();
  UI::InstallStageCutscenes();
}

}  // namespace Korvane::ui::menus
