#pragma once
// A signed-in user's chat state, attached to the user's peer: the channels the user is in
// and the one that lines without a receiver go to. The channels keep these fields in step
// as the user joins and leaves; the record refers to them without owning them.

#include <cstddef>
#include <memory>
#include <set>
#include <string>

#include "masterserver/modules/user_extension.h"
#include "masterserver/net/peer.h"

namespace Vessik::MasterServer {

class ChatChannel;

class ChatUserExtension {
 public:
  // `userExtension` must carry a loaded account; its peer must outlive this record.
  explicit ChatUserExtension(std::shared_ptr<IUserExtension> userExtension);

  std::set<ChatChannel*> CurrentChannels;
  ChatChannel* DefaultChannel = nullptr;
  std::shared_ptr<IUserExtension> UserExtension;
  std::string Username;
  Networking::IPeer& Peer;
  // Membership look-ups under way for this user.
  std::size_t PendingChecks = 0;

  // Read from the account each time, so a suspension takes effect at once.
  bool IsForbidden() const;
};

}  // namespace Vessik::MasterServer
