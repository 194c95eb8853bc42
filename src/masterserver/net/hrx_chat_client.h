#pragma once
// The client side of the master's chat: joins and leaves named channels, picks the default
// channel, lists channels and their users, sends lines to a channel, to the default channel
// or privately to one user, and raises what the master pushes (lines, join and leave
// notices) as events.
//
// Every operation has a form that sends on a given connection and one that sends on the
// module's own. Each callback runs exactly once. On a connection that is not up, every
// operation but the sending ones calls back at once with "Not connected" and sends
// nothing; a line is handed to the message layer anyway, which refuses it at once. A
// refusal from the master reaches the callback with its text translated (SystemTerms), or
// "Unknown error" when it has none. Main thread only: answers and pushes arrive when the
// connection is polled.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "masterserver/net/chat_message_packet.h"
#include "masterserver/net/client_socket.h"
#include "masterserver/net/hrx_base_client.h"
#include "masterserver/net/success_callback.h"

namespace Vessik::MasterServer {

class HrxChatClient : public Networking::HrxBaseClient {
 public:
  using ConnectionPtr = std::shared_ptr<Networking::BaseClientSocket>;
  using SuccessCallback = Networking::SuccessCallback;
  using ChatChannelsCallback =
      std::function<void(const std::vector<std::string>& channels, const std::optional<std::string>& error)>;
  using ChatUsersCallback =
      std::function<void(const std::vector<std::string>& users, const std::optional<std::string>& error)>;

  // The longest line, in characters (see ChatCharacterCount); the master holds to it too.
  static constexpr std::int32_t MaxMessageLength = 128;
  static constexpr const char* NotConnected = "Not connected";
  static constexpr const char* MessageTooLong = "Message too long";
  static constexpr const char* UnknownError = "Unknown error";

  static bool IsTooLong(const std::string& message) {
    return ChatCharacterCount(message) > static_cast<std::size_t>(MaxMessageLength);
  }

  explicit HrxChatClient(ConnectionPtr connection);
  ~HrxChatClient() override;

  // Gives the current world's facade an HrxChatClient: Hrx::Client().Get<HrxChatClient>().
  static void Install();

  // (channel, user): someone else joined or left one of this user's channels.
  engine::Event<const std::string&, const std::string&>& UserJoinedChannel() { return userJoined_; }
  engine::Event<const std::string&, const std::string&>& UserLeftChannel() { return userLeft_; }
  // Every line the master delivers: the lines of each joined channel (this user's own
  // included) and the private lines sent to this user.
  engine::Event<const ChatMessagePacket&>& MessageReceived() { return messageReceived_; }

  void PickUsername(const std::string& username, SuccessCallback callback);
  void PickUsername(const std::string& username, SuccessCallback callback, const ConnectionPtr& connection);
  void JoinChannel(const std::string& channel, SuccessCallback callback);
  void JoinChannel(const std::string& channel, SuccessCallback callback, const ConnectionPtr& connection);
  void LeaveChannel(const std::string& channel, SuccessCallback callback);
  void LeaveChannel(const std::string& channel, SuccessCallback callback, const ConnectionPtr& connection);
  void SetDefaultChannel(const std::string& channel, SuccessCallback callback);
  void SetDefaultChannel(const std::string& channel, SuccessCallback callback, const ConnectionPtr& connection);
  void GetMyChannels(ChatChannelsCallback callback);
  void GetMyChannels(ChatChannelsCallback callback, const ConnectionPtr& connection);
  void GetUsersInChannel(const std::string& channel, ChatUsersCallback callback);
  void GetUsersInChannel(const std::string& channel, ChatUsersCallback callback, const ConnectionPtr& connection);

  // A line longer than MaxMessageLength is refused with "Message too long" and not sent.
  void SendMessage(const ChatMessagePacket& packet, SuccessCallback callback);
  void SendMessage(const ChatMessagePacket& packet, SuccessCallback callback, const ConnectionPtr& connection);
  void SendToDefaultChannel(const std::string& message, SuccessCallback callback);
  void SendToDefaultChannel(const std::string& message, SuccessCallback callback, const ConnectionPtr& connection);
  void SendChannelMessage(const std::string& channel, const std::string& message, SuccessCallback callback);
  void SendChannelMessage(const std::string& channel, const std::string& message, SuccessCallback callback,
                          const ConnectionPtr& connection);
  void SendPrivateMessage(const std::string& receiver, const std::string& message, SuccessCallback callback);
  void SendPrivateMessage(const std::string& receiver, const std::string& message, SuccessCallback callback,
                          const ConnectionPtr& connection);

 private:
  void SendText(std::int16_t opCode, const std::string& text, SuccessCallback callback,
                const ConnectionPtr& connection);
  void RequestList(std::int16_t opCode, const std::optional<std::string>& text,
                   std::function<void(const std::vector<std::string>&, const std::optional<std::string>&)> callback,
                   const ConnectionPtr& connection);
  void HandleNotice(const Networking::IncommingMessagePtr& message, bool joined);
  void HandleChatMessage(const Networking::IncommingMessagePtr& message);

  engine::Event<const std::string&, const std::string&> userJoined_;
  engine::Event<const std::string&, const std::string&> userLeft_;
  engine::Event<const ChatMessagePacket&> messageReceived_;
  // The push handlers stay with the connections they were registered on: this lets the
  // ones that outlive the client do nothing.
  std::shared_ptr<HrxChatClient*> self_;
};

}  // namespace Vessik::MasterServer
