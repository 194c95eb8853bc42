#pragma once
// The live records of the matchmaking family, shared by its source files only.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "gameops/matching_ops_module.h"
#include "masterserver/modules/user_extension.h"
#include "masterserver/net/base_peer.h"

namespace Korvane::GameOps {

namespace MatchingWork {

// Work whose answer the main thread has decided already.
inline GameOpsModule::Work Decided(GameOpsModule::Reply reply) {
  return [reply = std::move(reply)](const GameOpsModule::Call&) { return reply; };
}
inline GameOpsModule::Work Refusal(const char* code) {
  return Decided(GameOpsModule::Reply::Refused(Vessik::Networking::ResponseStatus::Failed, code));
}
// The sender's signed-in name, as the accounts module spells it.
inline std::string OwnName(const GameOpsModule::Call& call) {
  const auto peer = call.message->Peer();
  const auto user = peer ? peer->GetExtension<Vessik::MasterServer::IUserExtension>() : nullptr;
  return user ? user->Username() : std::string();
}

}  // namespace MatchingWork

// The shared handle of a signed-in user's connection; null once it is gone.
inline std::shared_ptr<Vessik::Networking::IPeer> SharedPeer(Vessik::Networking::IPeer& peer) {
  auto* base = dynamic_cast<Vessik::Networking::BasePeer*>(&peer);
  return base ? std::shared_ptr<Vessik::Networking::IPeer>(base->weak_from_this().lock()) : nullptr;
}

struct MatchingOpsModule::Team {
  std::uint64_t id = 0;
  std::vector<std::string> members;   // names as signed in; the first leads
  std::vector<std::string> invitees;  // names
  // The open readiness query: answers by user key, and when silence counts as no.
  bool querying = false;
  std::map<std::string, TeamMemberReadyState> answers;
  double queryDeadline = 0;
};

struct MatchingOpsModule::Member {
  std::string username;
  std::uint32_t level = 0;
  // The member's ladder rank in the running ranked run when the matching began (0: none).
  std::uint32_t ladderRank = 0;
  Vessik::Networking::StringMap properties;
  std::uint64_t teamId = 0;  // 0: came alone
  // The arena tickets the member's ranked access took, given back when no game follows.
  std::uint32_t ticketsCharged = 0;
};

// Who asked to match together: one player, or a team led by the first.
struct MatchingOpsModule::Party {
  std::string type;
  std::string key;
  bool disableAutoMatching = false;
  bool withTeam = false;
  std::vector<Member> members;
  GameServerArgs args;
  std::uint8_t target = 0;
  float gatherSeconds = 0;
  std::string password;
  std::vector<std::uint8_t> roomData;
  std::int16_t maxMembers = 0;
  std::uint8_t mapType = 0;
  bool solo = false;
};

struct MatchingOpsModule::MatchingRoom {
  std::int32_t id = 0;
  std::string type;
  std::string key;
  bool disableAutoMatching = false;
  std::vector<Member> members;
  MatchingRoomStatus status = MatchingRoomStatus::Matching;
  std::string password;
  std::vector<std::uint8_t> roomData;
  std::int16_t maxMembers = 0;
  std::uint8_t target = 0;
  std::uint8_t mapType = 0;
  GameServerArgs args;
  // While a spawn fails: the next try, and when trying ends.
  double nextTry = 0;
  double giveUpAt = 0;
  std::shared_ptr<Vessik::MasterServer::SpawnTask> task;
  engine::EventToken taskToken;
};

}  // namespace Korvane::GameOps
