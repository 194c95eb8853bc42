#pragma once
// The client's side of the hub characters' conversations: the stage cache and its completion
// request on the master, the session's matching and team state, the hub panels and the error
// dialog. InstallHubConversationServices sets it for the current world.

#include <memory>
#include <string>

#include "safezone/npc_conversation.h"

namespace Korvane::UI {

class ClientHubConversationServices : public NPCConversationServices {
 public:
  bool IsStageAvailable(const BaseStage* stage) override;
  void CompleteTutorialStage(const TutorialStage* stage) override;
  bool IsCurrentlyMatching() override;
  bool MayChooseGameMode() override;
  void OpenPVPPanel() override;
  void OpenClanPanel() override;
  void OpenMissionBoard() override;
  void OpenUpgradePanel() override;
  void ShowErrorDialog(const std::string& text) override;
  std::string CurrentLanguage() override;
};

void InstallHubConversationServices();

}  // namespace Korvane::UI
