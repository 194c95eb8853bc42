#pragma once
// MatchmakingUI: the hub's matchmaking strip. It opens on the master's 5507 for every matching
// but the cooperative and custom-room ones (those have screens of their own), reads the room's
// fill ("3/10") on every 5508, and closes on 5509 or when the master connection drops. Its
// cancel button (hidden for a plain team member) sends one stop request at a time; the strip
// itself stays until the master's 5509. A change of the team's leader while matching sends
// one stop. Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "client/session/client_event_listener.h"
#include "engine/core/event.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/ui/ui.h"
#include "foundation/singleton.h"

namespace Korvane::UI {

class MatchmakingUI : public Korvane::Singleton<MatchmakingUI>,
                      public IClientEventListener,
                      public IClientMatchingEventListener {
  KORVANE_DECLARE_TYPE(MatchmakingUI, engine::Behaviour, "Korvane.UI.MatchmakingUI")

 public:
  engine::Ref<engine::GameObject> content;
  engine::Ref<engine::Text> statusText;
  engine::Ref<engine::Button> cancelButton;
  engine::Event<> onMatchMakingCancelled;
  engine::Event<> onMatchMakingStarted;

  bool processing() const { return processing_; }
  bool stopMatchingWithTeam() const { return stopMatchingWithTeam_; }
  const std::string& lastTeamLeader() const { return lastTeamLeader_; }

  void SetStatus(std::int32_t currentMembersCount, std::int32_t maxMembersCount);
  void Cancel();

  void OnStartMatching(const MatchingRoomInfo& info) override;
  void OnRefreshMatchingRoomData(const MatchingRoomInfo& info) override;
  void OnStopMatching(bool endedSuccessfully) override;
  void OnDisconnected() override;
  void OnRefreshTeamInfo(TeamStatus status, std::uint64_t teamId, const std::vector<PlayerTeamMemberInfo>& teamMembers,
                         const std::vector<PlayerTeamMemberInfo>& pendingTeamMembers) override;

  static void DeclareFields(engine::Fields<MatchmakingUI>& f) {
    f.Field("content", &MatchmakingUI::content)
        .Field("statusText", &MatchmakingUI::statusText)
        .Field("cancelButton", &MatchmakingUI::cancelButton);
  }

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  bool processing_ = false;
  bool stopMatchingWithTeam_ = false;
  std::string lastTeamLeader_;
  bool registered_ = false;
};

}  // namespace Korvane::UI
