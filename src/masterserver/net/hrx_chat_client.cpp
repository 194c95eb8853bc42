#include "masterserver/net/hrx_chat_client.h"

#include <exception>
#include <utility>

#include "masterserver/net/hrx.h"
#include "masterserver/net/hrx_op_codes.h"
#include "masterserver/net/incomming_message.h"
#include "masterserver/net/logging.h"
#include "masterserver/net/message_helper.h"
#include "masterserver/net/refusal_text.h"
#include "masterserver/net/serialization_extensions.h"
#include "masterserver/net/system_terms.h"

namespace Vessik::MasterServer {
namespace {

using Networking::HrxOpCodes;
using Networking::IncommingMessagePtr;
using Networking::ResponseStatus;

bool Connected(const HrxChatClient::ConnectionPtr& connection) { return connection && connection->IsConnected(); }

Networking::WqLogger& Logger() { return Networking::LogManager::GetLogger("HrxChatClient"); }

}  // namespace

HrxChatClient::HrxChatClient(ConnectionPtr connection)
    : HrxBaseClient(std::move(connection)), self_(std::make_shared<HrxChatClient*>(this)) {
  std::weak_ptr<HrxChatClient*> weak = self_;
  SetHandler(HrxOpCodes::UserJoinedChannel, [weak](const IncommingMessagePtr& message) {
    if (auto self = weak.lock()) (**self).HandleNotice(message, true);
  });
  SetHandler(HrxOpCodes::UserLeftChannel, [weak](const IncommingMessagePtr& message) {
    if (auto self = weak.lock()) (**self).HandleNotice(message, false);
  });
  SetHandler(HrxOpCodes::ChatMessage, [weak](const IncommingMessagePtr& message) {
    if (auto self = weak.lock()) (**self).HandleChatMessage(message);
  });
}

HrxChatClient::~HrxChatClient() = default;

void HrxChatClient::Install() {
  Hrx::Install<HrxChatClient>(HrxModulePlace::Client);
}

// ---- requests answered with nothing ----

void HrxChatClient::SendText(std::int16_t opCode, const std::string& text, SuccessCallback callback,
                             const ConnectionPtr& connection) {
  if (!Connected(connection)) {
    callback(false, std::string(NotConnected));
    return;
  }
  std::weak_ptr<HrxChatClient*> weak = self_;
  connection->SendMessage(
      opCode, std::string_view(text),
      [weak, report = Networking::ReportingTo(callback)](ResponseStatus status, const IncommingMessagePtr& response) {
        if (!weak.expired()) report(status, response);
      });
}

void HrxChatClient::PickUsername(const std::string& username, SuccessCallback callback) {
  PickUsername(username, std::move(callback), Connection());
}
void HrxChatClient::PickUsername(const std::string& username, SuccessCallback callback,
                                 const ConnectionPtr& connection) {
  SendText(HrxOpCodes::PickUsername, username, std::move(callback), connection);
}

void HrxChatClient::JoinChannel(const std::string& channel, SuccessCallback callback) {
  JoinChannel(channel, std::move(callback), Connection());
}
void HrxChatClient::JoinChannel(const std::string& channel, SuccessCallback callback,
                                const ConnectionPtr& connection) {
  SendText(HrxOpCodes::JoinChannel, channel, std::move(callback), connection);
}

void HrxChatClient::LeaveChannel(const std::string& channel, SuccessCallback callback) {
  LeaveChannel(channel, std::move(callback), Connection());
}
void HrxChatClient::LeaveChannel(const std::string& channel, SuccessCallback callback,
                                 const ConnectionPtr& connection) {
  SendText(HrxOpCodes::LeaveChannel, channel, std::move(callback), connection);
}

void HrxChatClient::SetDefaultChannel(const std::string& channel, SuccessCallback callback) {
  SetDefaultChannel(channel, std::move(callback), Connection());
}
void HrxChatClient::SetDefaultChannel(const std::string& channel, SuccessCallback callback,
                                      const ConnectionPtr& connection) {
  SendText(HrxOpCodes::SetDefaultChannel, channel, std::move(callback), connection);
}

// ---- requests answered with a list ----

void HrxChatClient::RequestList(
    std::int16_t opCode, const std::optional<std::string>& text,
    std::function<void(const std::vector<std::string>&, const std::optional<std::string>&)> callback,
    const ConnectionPtr& connection) {
  if (!Connected(connection)) {
    callback({}, std::string(NotConnected));
    return;
  }
  std::weak_ptr<HrxChatClient*> weak = self_;
  auto onAnswer = [weak, callback](ResponseStatus status, const IncommingMessagePtr& response) {
    if (weak.expired()) return;
    if (auto refusal = Networking::Refusal(status, response, Networking::AnswerBody::Optional))
      return callback({}, *refusal);
    std::vector<std::string> list;
    try {
      if (response) Networking::SerializationExtensions::FromBytes(list, response->AsBytes());
    } catch (const std::exception&) {
      callback({}, Networking::SystemTerms::Translate(UnknownError));
      return;
    }
    callback(list, std::nullopt);
  };
  if (text) {
    connection->SendMessage(opCode, std::string_view(*text), std::move(onAnswer));
  } else {
    connection->SendMessage(opCode, std::move(onAnswer));
  }
}

void HrxChatClient::GetMyChannels(ChatChannelsCallback callback) { GetMyChannels(std::move(callback), Connection()); }
void HrxChatClient::GetMyChannels(ChatChannelsCallback callback, const ConnectionPtr& connection) {
  RequestList(HrxOpCodes::GetCurrentChannels, std::nullopt, std::move(callback), connection);
}

void HrxChatClient::GetUsersInChannel(const std::string& channel, ChatUsersCallback callback) {
  GetUsersInChannel(channel, std::move(callback), Connection());
}
void HrxChatClient::GetUsersInChannel(const std::string& channel, ChatUsersCallback callback,
                                      const ConnectionPtr& connection) {
  RequestList(HrxOpCodes::GetUsersInChannel, channel, std::move(callback), connection);
}

// ---- lines ----

void HrxChatClient::SendMessage(const ChatMessagePacket& packet, SuccessCallback callback) {
  SendMessage(packet, std::move(callback), Connection());
}

void HrxChatClient::SendMessage(const ChatMessagePacket& packet, SuccessCallback callback,
                                const ConnectionPtr& connection) {
  if (IsTooLong(packet.Message)) {
    callback(false, std::string(MessageTooLong));
    return;
  }
  if (!connection) {
    callback(false, std::string(NotConnected));
    return;
  }
  // A socket that never had a peer drops the request without an answer; the flag makes
  // sure the caller hears back exactly once all the same.
  auto answered = std::make_shared<bool>(false);
  std::weak_ptr<HrxChatClient*> weak = self_;
  Networking::Message message = Networking::MessageHelper::Create(HrxOpCodes::ChatMessage, packet);
  const std::int32_t id = connection->SendMessage(
      message,
      [weak, report = Networking::ReportingTo(callback), answered](ResponseStatus status,
                                                                   const IncommingMessagePtr& response) {
        *answered = true;
        if (!weak.expired()) report(status, response);
      },
      Networking::IMsgDispatcher::DefaultTimeoutSecs, Networking::DeliveryMethod::Reliable);
  if (id < 0 && !*answered) callback(false, Networking::RefusalText(nullptr));
}

void HrxChatClient::SendToDefaultChannel(const std::string& message, SuccessCallback callback) {
  SendToDefaultChannel(message, std::move(callback), Connection());
}
void HrxChatClient::SendToDefaultChannel(const std::string& message, SuccessCallback callback,
                                         const ConnectionPtr& connection) {
  ChatMessagePacket packet;
  packet.Type = ChatMessageType::ChannelMessage;
  packet.Message = message;
  SendMessage(packet, std::move(callback), connection);
}

void HrxChatClient::SendChannelMessage(const std::string& channel, const std::string& message,
                                       SuccessCallback callback) {
  SendChannelMessage(channel, message, std::move(callback), Connection());
}
void HrxChatClient::SendChannelMessage(const std::string& channel, const std::string& message,
                                       SuccessCallback callback, const ConnectionPtr& connection) {
  ChatMessagePacket packet;
  packet.Type = ChatMessageType::ChannelMessage;
  packet.Receiver = channel;
  packet.Message = message;
  SendMessage(packet, std::move(callback), connection);
}

void HrxChatClient::SendPrivateMessage(const std::string& receiver, const std::string& message,
                                       SuccessCallback callback) {
  SendPrivateMessage(receiver, message, std::move(callback), Connection());
}
void HrxChatClient::SendPrivateMessage(const std::string& receiver, const std::string& message,
                                       SuccessCallback callback, const ConnectionPtr& connection) {
  ChatMessagePacket packet;
  packet.Type = ChatMessageType::PrivateMessage;
  packet.Receiver = receiver;
  packet.Message = message;
  SendMessage(packet, std::move(callback), connection);
}

// ---- pushes ----

void HrxChatClient::HandleNotice(const IncommingMessagePtr& message, bool joined) {
  auto& event = joined ? userJoined_ : userLeft_;
  if (event.empty()) return;
  std::vector<std::string> fields;
  try {
    Networking::SerializationExtensions::FromBytes(fields, message->AsBytes());
  } catch (const std::exception& error) {
    Logger().Warn(std::string("A chat notice could not be read: ") + error.what());
    return;
  }
  if (fields.size() < 2) {
    Logger().Warn("A chat notice without its channel and user was dropped");
    return;
  }
  event(fields[0], fields[1]);
}

void HrxChatClient::HandleChatMessage(const IncommingMessagePtr& message) {
  if (messageReceived_.empty()) return;
  ChatMessagePacket packet;
  try {
    message->Deserialize(packet);
  } catch (const std::exception& error) {
    Logger().Warn(std::string("A chat line could not be read: ") + error.what());
    return;
  }
  messageReceived_(packet);
}

}  // namespace Vessik::MasterServer
