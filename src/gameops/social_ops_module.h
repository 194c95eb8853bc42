#pragma once
// The social families of the game's operations, each a module beside GameOpsModule:
//   FriendsOpsModule  5006-5010 invitations, answers and removals; pushes 5004 (the friends
//                     list, online ones first) and 5005 (the invitations) at each change, at
//                     sign-in, and 5004 to the online friends at sign-in and sign-out;
//   ClanOpsModule     6000-6022: making, finding, joining and leaving clans, positions, the
//                     clan record of a player (6016) and one's pending request (6017);
//   NoticesOpsModule  6000 pushes of the operator's server notices: to everybody signed in
//                     when a notice starts, and at each sign-in while it runs.
//
// Stored documents change through SocialStore's steps; a request is answered, and its
// pushes sent, once what it wrote is durable.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "engine/routines/routine.h"
#include "gameops/family_modules.h"
#include "gameops/social_store.h"

namespace Korvane::GameOps {

class FriendsOpsModule final : public GameOpsFamily {
  KORVANE_DECLARE_TYPE(FriendsOpsModule, GameOpsFamily, "Korvane.GameOps.FriendsOpsModule")

 public:
  static constexpr std::size_t kMaxFriends = 100;
  static constexpr std::size_t kMaxPendingInvitations = 50;
  // Invitations one account may send a minute, over all its connections.
  static constexpr double kInvitationsPerMinute = 10;

  // Main thread: whether the user is in a team, for the friends list; unset: nobody is.
  std::function<bool(const std::string& username)> InTeam;

 protected:
  void Register(GameOpsModule& core) override;
  void OnDestroy() override;

 private:
  struct InvitationBucket {
    double tokens = kInvitationsPerMinute;
    double at = 0;
  };
  bool TakeInvitation(const GameOpsModule::Call& call);
  void OnLoggedOut(const std::string& username);

  std::unique_ptr<SocialStore> store_;
  // Main thread, by user-name key; a bucket that has filled up again is dropped at sign-out.
  std::map<std::string, InvitationBucket> invitationBuckets_;
  engine::EventToken signedInToken_;
  engine::EventToken loggedOutToken_;
};

class ClanOpsModule final : public GameOpsFamily {
  KORVANE_DECLARE_TYPE(ClanOpsModule, GameOpsFamily, "Korvane.GameOps.ClanOpsModule")

 public:
  static constexpr std::size_t kMaxMembers = 30;
  static constexpr std::size_t kPageSize = 10;
  static constexpr std::size_t kSearchResults = 10;
  static constexpr std::size_t kNameMinChars = 2;
  static constexpr std::size_t kNameMaxChars = 16;
  static constexpr std::size_t kDescriptionMaxBytes = 140;

  // A clan's chat channel: "Clan_" and the clan's name.
  static constexpr const char* ChatChannelPrefix = "Clan_";
  // Main thread: asks the store, on the user's strand, whether the user is a member of the
  // clan whose channel that is; `answer` runs on the main thread, false when the store could
  // not tell.
  void IsChannelMember(const std::string& username, const std::string& channel, std::function<void(bool)> answer);
  // Whether `channel` is the channel of the clan of that name (in any letter case).
  static bool IsChannelOf(const std::string& channel, const std::string& clanName);
  // Main thread, once a member's leaving (resigning, kicked, the clan's end) is stored: the
  // chat takes the member out of the clan's channel. Unset: nothing.
  std::function<void(const std::string& username, const std::string& clanName)> LeftClan;

 protected:
  void Register(GameOpsModule& core) override;

 private:
  // The reply's `then` that tells LeftClan.
  std::function<void()> LeftClanChannel(const std::string& username, const std::string& clanName);

  std::unique_ptr<SocialStore> store_;
};

// The longest server notice, in characters.
inline constexpr std::size_t kNoticeMaxChars = 500;

class NoticesOpsModule final : public GameOpsFamily {
  KORVANE_DECLARE_TYPE(NoticesOpsModule, GameOpsFamily, "Korvane.GameOps.NoticesOpsModule")

 public:
  // How often the master looks for notices that have started.
  static constexpr float kCheckIntervalSeconds = 5;

  // Writes a notice from `startTicks` to `endTicks` (UTC ticks); the masters on the store
  // announce it once it starts.
  static void Post(Vessik::MasterServer::DocDb::Database& database, const std::string& text, std::int64_t startTicks,
                   std::int64_t endTicks);

 protected:
  void Register(GameOpsModule& core) override;

 private:
  engine::Routine WatchNotices();

  std::unique_ptr<SocialStore> store_;
  // Main thread: the notices announced to everybody already.
  std::set<std::string> announced_;
  bool looking_ = false;
};

}  // namespace Korvane::GameOps
