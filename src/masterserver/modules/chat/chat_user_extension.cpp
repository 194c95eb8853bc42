/*
 * Fills a chat record from a signed-in user and reads the account's chat suspension.
 */
#include "masterserver/modules/chat/chat_user_extension.h"

#include <utility>

namespace Vessik::MasterServer {

// Username and Peer are read from the member, as the parameter is moved from, so UserExtension
// must stay declared before them.
ChatUserExtension::ChatUserExtension(std::shared_ptr<IUserExtension> userExtension)
    : UserExtension(std::move(userExtension)), Username(UserExtension->Username()), Peer(UserExtension->Peer()) {}

bool ChatUserExtension::IsForbidden() const {
  const auto& account = UserExtension->AccountData();
  // A missing account counts as not suspended.
  return account && account->GetIsChatSuspended();
}

}  // namespace Vessik::MasterServer
