/*
 * Answers the hub characters' questions and carries out their requests by forwarding each call to
 * the client's singletons or session state. Nothing is cached here, so an answer reflects the
 * state at the moment of the call, and the panel manager and the error dialog are looked up anew
 * each time.
 */
#include "ui/menus/hub_conversation_services.h"

#include "client/playerdata/operations/player_operations.h"
#include "client/session/korvane_game_manager.h"
#include "client/session/network_event_listener.h"
#include "content/localization/localization_table.h"
#include "ui/menus/main_menu_panel_manager.h"
#include "ui/toolkit/dialogs.h"

namespace Korvane::UI {

bool ClientHubConversationServices::IsStageAvailable(const BaseStage* stage) {
  return ClientStageManager::instance().IsStageAvailable(stage);
}

void ClientHubConversationServices::CompleteTutorialStage(const TutorialStage* stage) {
  ClientStageManager::instance().CompleteTutorialStage(stage, {});
}

bool ClientHubConversationServices::IsCurrentlyMatching() { return KorvaneGameManager::state().isCurrentlyMatching; }

// A player without a team may choose, and within a team only the leader may: an empty member list
// passes before the status is read, so the status does not matter then.
bool ClientHubConversationServices::MayChooseGameMode() {
  return NetworkEventListener::teamMembers().empty() || NetworkEventListener::teamStatus() == TeamStatus::TeamLeader;
}

void ClientHubConversationServices::OpenPVPPanel() {
  // With no manager in the world the request is dropped silently; the three panel calls below
  // behave alike.
  if (auto* manager = MainMenuPanelManager::instance()) manager->OpenPVPPanel();
}
void ClientHubConversationServices::OpenClanPanel() {
  if (auto* manager = MainMenuPanelManager::instance()) manager->OpenSafeZoneClanPanel();
}
void ClientHubConversationServices::OpenMissionBoard() {
  if (auto* manager = MainMenuPanelManager::instance()) manager->OpenMissionPanelUIPanel();
}
void ClientHubConversationServices::OpenUpgradePanel() {
  if (auto* manager = MainMenuPanelManager::instance()) manager->OpenUpgradeUIPanel();
}

void ClientHubConversationServices::ShowErrorDialog(const std::string& text) {
  if (auto* dialog = ErrorDialog::instance()) dialog->Show(text, {});
}

std::string ClientHubConversationServices::CurrentLanguage() { return LocalizationTable::instance().currentLanguage(); }

void InstallHubConversationServices() { SetNPCConversationServices(std::make_shared<ClientHubConversationServices>()); }

}  // namespace Korvane::UI
