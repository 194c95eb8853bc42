/*
 * Calls StaticType on each component type that the entrance's templates use, from whole screens
 * down to small helpers, in one function that has to run before those templates are read.
 */
#include "ui/menus/entrance_types.h"

#include "engine/ui/ui.h"
#include "ui/menus/account_forms.h"
#include "ui/menus/back_key_escape.h"
#include "ui/menus/character_creation_screen.h"
#include "ui/menus/entrance_screen.h"
#include "ui/menus/master_server_list_panel.h"
#include "ui/menus/startup_message.h"
#include "ui/toolkit/render_textures.h"
#include "ui/toolkit/ui_helpers.h"

namespace Korvane::UI {

// The returned types are dropped, since the calls matter for their effect alone. A component newly
// named in an entrance template needs its line here too.
void RegisterEntranceTypes() {
  KorvaneSafeZoneEntrance::StaticType();
  KorvaneSafeZoneLogo::StaticType();
  ServerDialog::StaticType();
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
  // The engine's own components are listed as well, because the templates name them in the same
  // way as the game's classes.
  engine::CanvasGroup::StaticType();
  engine::InputField::StaticType();
  engine::Toggle::StaticType();
  engine::ToggleGroup::StaticType();
  engine::Camera::StaticType();
}

}  // namespace Korvane::UI
