/*
 * Shows a team invitation and sends the player's answer. Setup fills in the inviter's name and
 * binds both buttons. A click raises a flag shared by the two and sends the request, and the reply
 * goes to Answered, which hides the notice and may open the team panel.
 */
#include "ui/menus/team_invite_notice.h"

#include "client/session/korvane_game_manager.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "ui/menus/entrance_text.h"
#include "ui/menus/main_menu_panel_manager.h"

using Korvane::KorvaneGameManager;
using Korvane::UI::MainMenuPanelManager;

namespace {

void Rebind(engine::Button* button, std::function<void()> action) {
  if (!button) return;
  // Setup can run again for a later invitation. Clearing first keeps one click from sending
  // several answers.
  button->onClick.Clear();
  button->onClick.Subscribe(std::move(action));
}

}  // namespace

void TeamInviteNotice::Setup(const Korvane::PlayerTeamMemberInfo& inviter) {
  answering_ = false;
  if (auto* message = messageText.Get()) message->text = Korvane::UI::EscapeRichText(inviter.username);
  const engine::Ref<TeamInviteNotice> self(this);
  Rebind(acceptBtn.Get(), [self] {
    auto* notice = self.Get();
    if (!notice || notice->answering_) return;
    // Raised before the request goes out, so a reply delivered during the call can lower it again
    // and is not overwritten afterwards.
    notice->answering_ = true;
    KorvaneGameManager::AcceptTeamMemberInvitation([self](bool ok, const Korvane::OptionalText& error) {
      if (auto* n = self.Get()) n->Answered(true, ok, error);
    });
  });
  Rebind(delineBtn.Get(), [self] {
    auto* notice = self.Get();
    if (!notice || notice->answering_) return;
    notice->answering_ = true;
    KorvaneGameManager::DeclineTeamMemberInvitation([self](bool ok, const Korvane::OptionalText& error) {
      if (auto* n = self.Get()) n->Answered(false, ok, error);
    });
  });
}

void TeamInviteNotice::Answered(bool accepted, bool success, const std::optional<std::string>& error) {
  answering_ = false;
  // The notice closes on every reply, including a failed one.
  gameObject()->SetActive(false);
  if (!accepted) return;
  if (!success) {
    engine::Debug::LogError(error.value_or("Unknown error"));
    return;
  }
  auto* menus = MainMenuPanelManager::instance();
  if (menus && !menus->isOpenTargetPanel(menus->mainTeamUIPanel.Get())) menus->OpenTeamUIPanel();
}

KORVANE_DEFINE_TYPE(TeamInviteNotice)
