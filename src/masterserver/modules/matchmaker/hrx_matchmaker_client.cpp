/*
 * Turns a game search into one request on a connection and its reply into a list for the callback.
 * The shorter overloads supply an empty filter or the client's own connection, and both end in the
 * three-argument one, which does the work.
 */
#include "masterserver/modules/matchmaker/hrx_matchmaker_client.h"

#include <exception>
#include <utility>

#include "masterserver/net/hrx.h"
#include "masterserver/net/hrx_op_codes.h"
#include "masterserver/net/incomming_message.h"
#include "masterserver/net/logging.h"
#include "masterserver/net/refusal_text.h"

namespace Vessik::MasterServer {

using Networking::IncommingMessagePtr;
using Networking::ResponseStatus;

void HrxMatchmakerClient::Install() {
  Hrx::Install<HrxMatchmakerClient>(HrxModulePlace::Client);
}

void HrxMatchmakerClient::FindGames(FindGamesCallback callback) {
  FindGames(Networking::StringMap{}, std::move(callback), Connection());
}

void HrxMatchmakerClient::FindGames(const Networking::StringMap& filter, FindGamesCallback callback) {
  FindGames(filter, std::move(callback), Connection());
}

void HrxMatchmakerClient::FindGames(const Networking::StringMap& filter, FindGamesCallback callback,
                                    const ConnectionPtr& connection) {
  // Without a live connection the callback runs before FindGames returns, so callers must be ready
  // for it at once.
  if (!connection || !connection->IsConnected()) {
    Networking::Logs::Error(NotConnected);
    callback({});
    return;
  }
  connection->SendMessage(
      Networking::HrxOpCodes::FindGames, Networking::SerializationExtensions::ToBytes(filter),
      [callback = std::move(callback)](ResponseStatus status, const IncommingMessagePtr& response) {
        // A success status without a message is handled as a failure below.
        if (status == ResponseStatus::Success && response) {
          std::vector<GameInfoPacket> games;
          try {
            games = response->DeserializeList([] { return GameInfoPacket(); });
          } catch (const std::exception&) {
            Networking::Logs::Error(UnknownError);
            callback({});
            return;
          }
          // Called outside the try block, so an exception thrown by the callback is not mistaken
          // for a bad reply, which would call it a second time.
          callback(games);
          return;
        }
        Networking::Logs::Error(Networking::AnswerText(response, UnknownError));
        callback({});
      });
}

}  // namespace Vessik::MasterServer
