/*
 * Connects legacy clan screens to the clan manager. List pages go straight from the listener
 * callback to the carousel; a join runs from the button through JoinAction to an asynchronous
 * answer, which sets the message and, on success, switches the panel. The sendingJoin flag ties
 * these steps together. References are tested before use, so an unassigned widget only skips its
 * own update.
 */
#include "ui/legacy/clan_senders.h"

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "ui/menus/entrance_text.h"

void PlayerClanListUI::Awake() {
  joinClanScrollController = engine::Ref<JoinClanScrollController>(GetComponent<JoinClanScrollController>());
}

void PlayerClanListUI::OnRefreshClanList(const std::vector<Korvane::PlayerClanInfo>& clans, std::uint32_t) {
  engine::Debug::Log("OnRefreshClanList" + std::to_string(clans.size()));
  if (auto* carousel = joinClanScrollController.Get()) carousel->SetupItem(clans);
}

namespace Korvane {

void ClanJoiningSendingUI::Awake() {
  joinClanController = engine::Ref<JoinClanController>(GetComponent<JoinClanController>());
}

void ClanJoiningSendingUI::Start() {
  if (auto* button = joinBtn.Get()) button->onClick.Add(this, &ClanJoiningSendingUI::JoinAction);
}

// Reopening the screen while a request is pending keeps its message; otherwise the old answer is
// wiped.
void ClanJoiningSendingUI::OnEnable() {
  if (!sendingJoin) Show("");
}

std::optional<PlayerClanInfo> ClanJoiningSendingUI::clanInfo() const {
  auto* controller = joinClanController.Get();
  return controller ? controller->currentSelectClan() : std::nullopt;
}

void ClanJoiningSendingUI::Show(const std::string& text) {
  if (auto* label = joinMessageText.Get()) label->text = text;
}

void ClanJoiningSendingUI::JoinAction() {
  const auto clan = clanInfo();
  if (sendingJoin || !clan) return;
  // Set before the send, so that an answer delivered within the call still clears it afterwards.
  sendingJoin = true;
  Show(SendingJoinText);
  // The callback holds a Ref rather than a raw pointer, because this component may be gone when
  // the answer arrives.
  engine::Ref<ClanJoiningSendingUI> self(this);
  KorvaneClanManager::SendJoinClanRequest(clan->clanname, [self](bool success, const OptionalText& error) {
    ClanJoiningSendingUI* ui = self.Get();
    if (!ui) return;
    if (success) {
      engine::Debug::Log(ui->SentJoinText + "!!!");
      ui->Show(ui->SentJoinText);
      if (auto* panel = ui->clanPanel.Get()) panel->SwitchClanPanel(ClanPnaelMode::ClanPanel);
    } else {
      const std::string text = UI::TextOf(error);
      engine::Debug::Log(text + "!!!!!");
      ui->Show(text);
    }
    ui->sendingJoin = false;
  });
}

void ClanCreateModifySendingUI::OnEnable() {
  if (auto* field = clanNameInputField.Get()) field->text.clear();
  if (!sendingCreation)
    if (auto* label = statusText.Get()) label->text.clear();
}

// Both fields must exist and hold text; a single space counts as text.
bool ClanCreateModifySendingUI::isClanInputAvailable() const {
  auto* name = clanNameInputField.Get();
  auto* description = clanDescriptionInputField.Get();
  return name && description && !name->text.empty() && !description->text.empty();
}

KORVANE_DEFINE_TYPE(ClanJoiningSendingUI)
KORVANE_DEFINE_TYPE(ClanCreateModifySendingUI)

}  // namespace Korvane

KORVANE_DEFINE_TYPE(PlayerClanListUI)
