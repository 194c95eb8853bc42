/*
 * Shows the hub's matchmaking strip from the game manager's events and sends stop requests back to
 * it. Awake registers the listener, Start catches up with a matching already running, and the
 * events then open, fill and close the strip. Pressing cancel only asks for a stop: the strip is
 * hidden by OnStopMatching or OnDisconnected, not by the reply.
 */
#include "ui/lobby/matchmaking_ui.h"

#include "client/session/korvane_game_manager.h"
#include "client/session/network_event_listener.h"
#include "ui/toolkit/ui_sound.h"

namespace Korvane::UI {

void MatchmakingUI::Awake() {
  Singleton::Awake();
  // A duplicate that did not get the singleton's place registers nothing; registered_ stays false,
  // so its OnDestroy unregisters nothing either.
  if (instance() != this) return;
  KorvaneGameManager::RegisterEventListener(this);
  KorvaneGameManager::RegisterMatchingEventListener(this);
  registered_ = true;
}

void MatchmakingUI::Start() {
  if (instance() != this) return;
  // A strip made in the middle of a matching (after a scene change) shows it.
  if (KorvaneGameManager::state().isCurrentlyMatching) OnStartMatching(KorvaneGameManager::currentMatchingInfo());
  if (auto* cancel = cancelButton.Get()) cancel->onClick.Add(this, &MatchmakingUI::Cancel);
}

void MatchmakingUI::OnDestroy() {
  if (registered_) {
    KorvaneGameManager::UnregisterEventListener(this);
    KorvaneGameManager::UnregisterMatchingEventListener(this);
    registered_ = false;
  }
  if (auto* cancel = cancelButton.Get()) cancel->onClick.Remove(this, &MatchmakingUI::Cancel);
  Singleton::OnDestroy();
}

void MatchmakingUI::SetStatus(std::int32_t currentMembersCount, std::int32_t maxMembersCount) {
  if (auto* text = statusText.Get()) text->text = std::to_string(currentMembersCount) + "/" + std::to_string(maxMembersCount);
}

void MatchmakingUI::OnStartMatching(const MatchingRoomInfo& info) {
  if (info.matchingType == MatchingTypes::Pve || info.matchingType == MatchingTypes::CustomPvp) return;
  const TeamStatus team = NetworkEventListener::teamStatus();
  if (auto* cancel = cancelButton.Get()) cancel->gameObject()->SetActive(team != TeamStatus::InTeam);
  // Kept from the start of the matching, so a later stop uses the team role the player had then.
  stopMatchingWithTeam_ = team == TeamStatus::TeamLeader;
  OnRefreshMatchingRoomData(info);
  if (auto* strip = content.Get()) strip->SetActive(true);
  onMatchMakingStarted.Invoke();
}

void MatchmakingUI::OnRefreshMatchingRoomData(const MatchingRoomInfo& info) {
  SetStatus(static_cast<std::int32_t>(info.members.size()), info.maxMembersCount);
}

void MatchmakingUI::OnStopMatching(bool /*endedSuccessfully*/) {
  if (auto* strip = content.Get()) strip->SetActive(false);
}

void MatchmakingUI::OnDisconnected() {
  // The session forgets its matching without a 5509: the strip would wait for nothing.
  if (auto* strip = content.Get()) strip->SetActive(false);
  processing_ = false;
}

void MatchmakingUI::Cancel() {
  if (processing_ || !KorvaneGameManager::state().isCurrentlyMatching) return;
  processing_ = true;
  // The reply may come after the strip is destroyed, so it goes through a Ref. processing_ is
  // cleared on a refusal too, so cancel can be pressed again.
  engine::Ref<MatchmakingUI> self(this);
  KorvaneGameManager::StopMatching(stopMatchingWithTeam_, [self](bool, const OptionalText&) {
    auto* strip = self.Get();
    if (!strip) return;
    strip->processing_ = false;
    strip->onMatchMakingCancelled.Invoke();
  });
  UISoundEffectClipManager::PlaySFX(UISoundType::StandardButton);
}

void MatchmakingUI::OnRefreshTeamInfo(TeamStatus, std::uint64_t, const std::vector<PlayerTeamMemberInfo>& teamMembers,
                                      const std::vector<PlayerTeamMemberInfo>&) {
  const std::string leader = teamMembers.empty() ? std::string() : teamMembers.front().username;
  // The first leader seen is only remembered. After that a change from "A" to "B" sends a stop, as
  // does "A" to an empty team; "B" reported again does not.
  if (KorvaneGameManager::state().isCurrentlyMatching && leader != lastTeamLeader_ && !lastTeamLeader_.empty())
    KorvaneGameManager::StopMatching(stopMatchingWithTeam_, [](bool, const OptionalText&) {});
  lastTeamLeader_ = leader;
}

}  // namespace Korvane::UI

KORVANE_DEFINE_TYPE(Korvane::UI::MatchmakingUI)
