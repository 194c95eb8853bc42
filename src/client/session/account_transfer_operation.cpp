#include "client/session/account_transfer_operation.h"

#include <charconv>
#include <memory>

#include "client/playerdata/operations/operation_replies.h"
#include "client/session/korvane_game_manager.h"
#include "client/session/platform.h"
#include "content/localization/localization_message_center.h"
#include "engine/core/application.h"
#include "foundation/system_msg.h"
#include "masterserver/modules/hrx_security.h"
#include "masterserver/net/hrx.h"
#include "playerdata/korvane_op_code.h"

namespace Korvane {
namespace {

namespace ms = Vessik::MasterServer;
namespace net = Vessik::Networking;
using net::ResponseStatus;
using StringMap = net::StringMap;

OptionalText TransferTranslated(std::string_view code) {
  std::string text = LocalizationMessageCenter::GetTermTranslation(code);
  if (text.empty()) return std::nullopt;
  return text;
}

std::string TransferReplyText(const net::IncommingMessagePtr& message) {
  return message && message->HasData() ? message->AsString() : std::string();
}

// The reply text translated, or "Unknown" translated when there is none.
OptionalText TransferTranslatedOrUnknown(const net::IncommingMessagePtr& message) {
  const std::string text = TransferReplyText(message);
  return TransferTranslated(text.empty() ? std::string_view("Unknown") : std::string_view(text));
}

std::optional<StringMap> TransferReplyDict(const net::IncommingMessagePtr& message) {
  StringMap map;
  try {
    net::SerializationExtensions::FromBytes(map, AnswerBytes(message));
  } catch (const std::exception&) {
    return std::nullopt;
  }
  return map;
}

OptionalText TransferEntry(const StringMap& map, const char* key) {
  if (const auto found = map.find(key); found != map.end()) return found->second;
  return std::nullopt;
}

// Credentials go only under the connection's secret.
void SendTransferEncrypted(std::int16_t opCode, const StringMap& data, net::ResponseCallback callback) {
  const auto& connection = ms::Hrx::Connection();
  const auto security = ms::Hrx::Security().Get<ms::HrxSecurity>();
  if (!connection || !connection->IsConnected() || !security) return callback(ResponseStatus::NotConnected, nullptr);
  security->GetAesKey(
      [opCode, data, callback, security](const std::optional<std::string>& key) {
        if (!key) return callback(ResponseStatus::NotConnected, nullptr);
        SendToMaster(opCode, security->EncryptAES(net::SerializationExtensions::ToBytes(data), *key), callback);
      },
      connection);
}

bool IsTransferUsernameRefusal(const std::string& code) {
  for (const std::string_view name :
       {SystemMsg::InvalidUsername, SystemMsg::InvalidUsernanmeLength, SystemMsg::UsernameIsAlreadyRegistered,
        SystemMsg::UsernameCannotContainWhitespaces, SystemMsg::ForbiddenWordUsedInUsername})
    if (code == name) return true;
  return false;
}

// The transfer, with the reply's code before translation for the retry loop.
using CodedTransferCallback = std::function<void(bool, const AccountTransferredInfo&, const OptionalText&,
                                                 const std::string& code)>;

void SendTransfer(StringMap data, CodedTransferCallback callback) {
  data["version"] = KorvaneGameManager::gameVersion();
  data["identifier"] = std::string(Platform::ApplicationIdentifier());
  SendTransferEncrypted(KorvaneOpCode::SourceCreateTransferredAccount, data,
                [callback](ResponseStatus status, const net::IncommingMessagePtr& message) {
                  if (status == ResponseStatus::Success)
                    return callback(true, AccountTransferOperation::ReadInfo(TransferReplyDict(message).value_or(StringMap{})),
                                    std::nullopt, "");
                  const std::string code = TransferReplyText(message);
                  callback(false, {}, TransferTranslated(code), code);
                });
}

// Asks for a user name, sends the transfer built for it, and on a user-name refusal asks
// the screen whether to try another, as often as the player agrees. Each step holds a copy.
struct TransferNameLoop {
  UsernameRequestHandler handler;
  std::function<StringMap(const std::string&)> build;
  AccountTransferCallback successCallback;

  void operator()(const std::string& username) const {
    SendTransfer(build(username), [loop = *this](bool successful, const AccountTransferredInfo& info,
                                                 const OptionalText& error, const std::string& code) {
      if (!successful && IsTransferUsernameRefusal(code)) {
        loop.handler.ProvideErrorMessage(code, [loop](bool retry) {
          if (retry) loop.handler.RequestUsername(loop);
        });
        return;
      }
      loop.successCallback(successful, info, error);
    });
  }
};

void AskNameAndTransfer(UsernameRequestHandler handler, std::function<StringMap(const std::string&)> build,
                        AccountTransferCallback successCallback) {
  const TransferNameLoop loop{handler, std::move(build), std::move(successCallback)};
  handler.RequestUsername(loop);
}

}  // namespace

AccountTransferredInfo AccountTransferOperation::ReadInfo(const StringMap& reply) {
  AccountTransferredInfo info;
  info.sourceRegion = TransferEntry(reply, "sourceregion");
  info.targetRegion = TransferEntry(reply, "targetregion");
  info.newUsername = TransferEntry(reply, "newusername");
  if (const auto date = TransferEntry(reply, "transferdate")) {
    std::int64_t ticks = 0;
    const auto [end, error] = std::from_chars(date->data(), date->data() + date->size(), ticks);
    if (error == std::errc() && end == date->data() + date->size()) info.transferDate = ticks;
  }
  return info;
}

void AccountTransferOperation::GetAccountTransferInfo(GetAccountTransferInfoCallback callback) {
  SendToMaster(KorvaneOpCode::SourceGetAccountTransferInfo, {},
               [callback](ResponseStatus status, const net::IncommingMessagePtr& message) {
                 if (status == ResponseStatus::Success) {
                   const StringMap reply = TransferReplyDict(message).value_or(StringMap{});
                   std::int32_t compensation = 0;
                   if (const auto text = TransferEntry(reply, "diamondcompensation")) {
                     const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), compensation);
                     if (error != std::errc() || end != text->data() + text->size()) compensation = 0;
                   }
                   return callback(true, TransferEntry(reply, "sourceregion"), TransferEntry(reply, "targetregion"), compensation,
                                   std::nullopt);
                 }
                 // Failed: no transfer offered here, which is no error.
                 if (status == ResponseStatus::Failed) return callback(false, "", "", 0, std::nullopt);
                 callback(false, "", "", 0, TransferTranslatedOrUnknown(message));
               });
}

void AccountTransferOperation::InitiateAccountTransfer(InitiateAccountTransferCallback callback) {
  SendToMaster(KorvaneOpCode::SourceInitiateAccountTransfer, {},
               [callback](ResponseStatus status, const net::IncommingMessagePtr& message) {
                 if (status == ResponseStatus::Success) return callback(true, false, std::nullopt);
                 if (status == ResponseStatus::NotHandled) return callback(true, true, TransferTranslated(TransferReplyText(message)));
                 callback(false, false, TransferTranslated(TransferReplyText(message)));
               });
}

void AccountTransferOperation::CheckIfAccountTransferred(CheckIfAccountTransferredCallback callback) {
  SendToMaster(KorvaneOpCode::SourceCheckIfAccountTransferred, {},
               [callback](ResponseStatus status, const net::IncommingMessagePtr& message) {
                 if (status == ResponseStatus::Success)
                   return callback(true, ReadInfo(TransferReplyDict(message).value_or(StringMap{})), std::nullopt);
                 if (status == ResponseStatus::NotHandled) return callback(false, {}, std::nullopt);
                 callback(false, {}, TransferTranslatedOrUnknown(message));
               });
}

bool AccountTransferOperation::TransferAccount(StringMap data, AccountTransferCallback callback) {
  SendTransfer(std::move(data), [callback](bool successful, const AccountTransferredInfo& info,
                                           const OptionalText& error, const std::string&) {
    callback(successful, info, error);
  });
  return true;
}

bool AccountTransferOperation::TransferAsNormalAccount(const std::string& loginID, const std::string& password,
                                                       const std::string& username, const std::string& email,
                                                       AccountTransferCallback callback) {
  return TransferAccount({{"signinmethod", "0"},
                          {"loginid", loginID},
                          {"password", password},
                          {"username", username},
                          {"email", email}},
                         std::move(callback));
}

bool AccountTransferOperation::TransferAsGoogleAccount(UsernameRequestHandler usernameRequestHandler,
                                                       GoogleAccountConfirmationCallback confirmationCallback,
                                                       AccountTransferCallback successCallback) {
  if (!Authentication::ServesGoogle()) return false;
  Authentication::google().SignOut();
  AccountLinkingHelper::SignInGoogleAndConfirm(
      std::move(confirmationCallback),
      [usernameRequestHandler, successCallback](bool success, const OptionalText& error,
                                                const engine::GoogleSignInUser* user) {
        if (!success || !user) return successCallback(false, {}, TransferTranslated(error.value_or("")));
        const std::string idToken = user->idToken;
        AskNameAndTransfer(
            usernameRequestHandler,
            [idToken](const std::string& username) {
              return StringMap{{"signinmethod", "1"}, {"idtoken", idToken}, {"username", username}};
            },
            successCallback);
      });
  return true;
}

bool AccountTransferOperation::TransferAsFacebookAccount(UsernameRequestHandler usernameRequestHandler,
                                                         FacebookAccountConfirmationCallback confirmationCallback,
                                                         AccountTransferCallback successCallback) {
  if (!Authentication::ServesGoogle()) return false;
  Authentication::facebook().Logout();
  AccountLinkingHelper::SignInFacebookAndConfirm(
      std::move(confirmationCallback),
      [usernameRequestHandler, successCallback](bool success, const OptionalText& error,
                                                const engine::FacebookLoginResult* result) {
        if (!success || !result) return successCallback(false, {}, TransferTranslated(error.value_or("")));
        const std::string token = result->accessToken;
        AskNameAndTransfer(
            usernameRequestHandler,
            [token](const std::string& username) {
              return StringMap{{"signinmethod", "5"}, {"inputtoken", token}, {"username", username}};
            },
            successCallback);
      });
  return true;
}

bool AccountTransferOperation::TransferAsGameCenterAccount(UsernameRequestHandler usernameRequestHandler,
                                                           GameCenterAccountConfirmationCallback confirmationCallback,
                                                           AccountTransferCallback successCallback) {
  if (!Authentication::ServesGoogle()) return false;
  AccountLinkingHelper::SignInGameCenterAndConfirm(
      std::move(confirmationCallback),
      [usernameRequestHandler, successCallback](bool success, const OptionalText& error,
                                                const engine::GameServicePlayer* player,
                                                const engine::GameServiceSignature* signature) {
        if (!success || !player || !signature) return successCallback(false, {}, TransferTranslated(error.value_or("")));
        const StringMap proof{{"signinmethod", "4"},
                              {"playerId", player->playerId},
                              {"publicKeyUrl", signature->publicKeyUrl},
                              {"timestamp", std::to_string(signature->timestamp)},
                              {"signature", signature->signature},
                              {"salt", signature->salt}};
        AskNameAndTransfer(
            usernameRequestHandler,
            [proof](const std::string& username) {
              StringMap data = proof;
              data["username"] = username;
              return data;
            },
            successCallback);
      });
  return true;
}

}  // namespace Korvane
