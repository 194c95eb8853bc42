// Sign-in with its chain, registration and guest conversion.

#include <memory>

#include "client/playerdata/operations/battle_pass_manager.h"
#include "client/playerdata/player_data_manager.h"
#include "client/session/korvane_game_manager.h"
#include "client/session/platform.h"
#include "client/session/session_access.h"
#include "content/localization/localization_message_center.h"
#include "engine/core/debug.h"
#include "foundation/utf8.h"
#include "masterserver/net/hrx.h"
#include "masterserver/net/system_terms.h"

namespace Korvane {

namespace ms = Vessik::MasterServer;
using ms::AccountInfoPacket;
using ms::Hrx;
using ms::HrxAuthClient;
using Vessik::Networking::ResponseStatus;

namespace {

// These are keys, not sentences. Login compares the master's answer with the translation of the
// first, and RegistrationGate translates the third before handing it on.
constexpr const char* kThisAccountIsAlreadyLoggedIn = "TAIALI";
constexpr const char* kPleaseTryAgainLater = "PTAL";
constexpr const char* kUsernameCannotContainWhitespaces = "UCCW";

// One sign-in's way through the chain: what the later steps need of the earlier ones.
struct LoginRun {
  // The full request is kept for two later uses: Login sends it again when a duplicate login is
  // retried, and Succeed takes the login id or guest token from it.
  KorvaneGameManager::StringMap data;
  KorvaneGameManager::LoginCallback callback;
  // Set once, by the answer to the login request; the later steps do not change it.
  ResponseStatus status = ResponseStatus::Default;
  AccountInfoPacket accountInfo;
  MissionStateList missionStates;
  PlayerBattlePassSeasonData battlePass;

  // The status passed on is that of the login request even when a later step failed, so a caller
  // must recognise failure by the null account, not by the status. Nothing stored by earlier steps
  // is taken back.
  void Fail(const std::string& error) const {
    if (callback) callback(status, nullptr, error);
  }
};
using Run = std::shared_ptr<LoginRun>;

std::shared_ptr<HrxAuthClient> Auth() { return Hrx::Client().Get<HrxAuthClient>(); }

// Reached when each step of the chain has answered well. Player data, stages and ranked seasons
// were stored as they arrived; battle pass, credentials and mission states waited in the run until
// now.
void Succeed(const Run& run) {
  auto& state = SessionAccess::Mutable();
  KorvaneGameStatusManager::requestedDailyReward() = false;
  // Counts completed sign-ins; one that failed anywhere in the chain does not raise it.
  ++state.localLoginNo;
  KorvaneGameManager::RefreshPlayerBattlePassSeasonData(run->battlePass);
  // Only methods "0" and "3" leave something to remember. For the others both fields stay empty,
  // as Login cleared them.
  if (const auto method = run->data.find("signinmethod"); method != run->data.end()) {
    if (method->second == "0") {
      if (const auto id = run->data.find("loginid"); id != run->data.end()) state.loginId = id->second;
    } else if (method->second == "3") {
      if (const auto token = run->data.find("logintoken"); token != run->data.end())
        state.guestLoginToken = token->second;
    }
  }
  // The caller is told before the listeners, with the session state already filled in. The account
  // pointer leads into the run, so it must be copied to be kept.
  if (run->callback) run->callback(run->status, &run->accountInfo, std::nullopt);
  KorvaneGameManager::PopulateEvent([](IClientEventListener& listener) { listener.OnLogin(); });
  // Mission states follow OnLogin, so a listener that sets itself up there is ready for them. The
  // run is captured by value, which keeps the states alive.
  KorvaneGameManager::PopulateEvent(
      [run](IClientEventListener& listener) { listener.OnRefreshMissionStates(run->missionStates); });
}

// The season data goes straight into the session state, so the run receives nothing here but the
// go-ahead.
void AskRankedSeason(const Run& run) {
  KorvaneGameManager::RefreshRankedBattleSeasonData([run](bool ok) {
    if (!ok) {
      engine::Debug::LogError("Failed To Refresh Season Data");
      return run->Fail(kPleaseTryAgainLater);
    }
    Succeed(run);
  });
}

// Stages and ranked season answer with a bare bool and no text, so the log names the step that
// failed and the caller gets the same key for both.
void AskStages(const Run& run) {
  ClientStageManager::instance().RefreshAvailableStages([run](bool ok) {
    if (!ok) {
      engine::Debug::LogError("Failed To Refresh Stage Infos");
      return run->Fail(kPleaseTryAgainLater);
    }
    AskRankedSeason(run);
  });
}

void AskBattlePass(const Run& run) {
  PlayerBattlePassOperations::GetPlayerBattlePassSeasonData(
      run->accountInfo.Username, [run](const PlayerBattlePassSeasonData* data, const OptionalText& error) {
        if (!data) {
          engine::Debug::LogError(error.value_or(""));
          return run->Fail(error.value_or(""));
        }
        // Copied because the answer is a pointer, and held back until Succeed: if stages or
        // seasons fail, the battle pass manager has not been given this data.
        run->battlePass = *data;
        AskStages(run);
      });
}

void AskMissionStates(const Run& run) {
  PlayerMissionOperations::GetPlayerMissionStates(
      run->accountInfo.Username, [run](const MissionStateList* states, const OptionalText& error) {
        if (!states) {
          engine::Debug::LogError(error.value_or(""));
          return run->Fail(error.value_or(""));
        }
        // Kept in the run rather than sent out at once, because listeners are to get OnLogin
        // first.
        run->missionStates = *states;
        AskBattlePass(run);
      });
}

// First step after an accepted login. Player data, mission states, battle pass, stages and ranked
// season are asked for one after another, each from inside the previous answer, and the first
// failure ends the chain through Fail.
void AskPlayerData(const Run& run) {
  PlayerDataOperations::GetPlayerData(
      run->accountInfo.Username, [run](const PlayerData* playerData, const OptionalText& error) {
        if (!playerData) {
          // Not connected answers without a text; the chain still fails with one.
          const std::string text = error.value_or(Vessik::Networking::SystemTerms::Translate("Unknown error"));
          engine::Debug::LogError(text);
          return run->Fail(text);
        }
        KorvaneGameManager::RefreshPlayerData(*playerData, &run->accountInfo, true);
        // The name and player data are stored here with four requests still to come, so they
        // remain in place even if one of those fails.
        AskMissionStates(run);
      });
}

}  // namespace

// False means nothing was sent and the callback will not be called, so the caller must handle that
// case itself. True means the callback gets the outcome, at once for a refusal or later from the
// chain.
bool KorvaneGameManager::Login(StringMap signinData, LoginCallback callback, bool retryIfDuplicateLogin) {
  State& state = SessionAccess::Mutable();
  // Cleared ahead of the checks, so even a refused call forgets it. A method "0" sign-in already
  // under way writes it again in Succeed.
  state.loginId.reset();
  const auto auth = Auth();
  if (!IsConnected() || !auth) return false;
  // A caller is always answered: an overlapping sign-in is refused at once, as a registration is.
  if (state.managingAccount) {
    if (callback) callback(ResponseStatus::Failed, nullptr, std::string(LoginAlreadyInProgress));
    return true;
  }
  state.username.reset();
  // Marks the login request as pending until its answer comes; the Ask steps that follow run with
  // the flag down. Registrations use the same flag, so the two refuse each other.
  state.managingAccount = true;
  RegisterHandlers();
  // Added to this call's own copy of the map. On a retry both keys are already there and are
  // simply overwritten.
  signinData["version"] = gameVersion();
  signinData["identifier"] = std::string(Platform::ApplicationIdentifier());
  state.guestLoginToken.reset();

  // Each step's lambda holds a share of the run, so it lives until the last pending answer is done
  // with it.
  auto run = std::make_shared<LoginRun>();
  run->data = signinData;
  run->callback = std::move(callback);
  auth->LogIn(signinData, [run, retryIfDuplicateLogin](ResponseStatus status, const AccountInfoPacket* accountInfo,
                                                       const std::optional<std::string>& error) {
    // Must come before the retry below: with the flag still up, the nested Login would refuse
    // itself as an overlapping sign-in.
    SessionAccess::Mutable().managingAccount = false;
    run->status = status;
    // The missing account is what counts as failure here, whatever the status says.
    if (!accountInfo) {
      const std::string text = error.value_or("");
      engine::Debug::LogError(text);
      // The error arrives as translated text, so it is compared with the translated term and not
      // with the key.
      if (retryIfDuplicateLogin &&
          text == Vessik::Networking::SystemTerms::Translate(kThisAccountIsAlreadyLoggedIn)) {
        // Passing false allows one retry: a second duplicate answer goes to Fail. If Login returns
        // true, the new run answers the caller and this one must stay silent; if it returns false,
        // for instance because the connection is gone, the original error is reported below.
        if (Login(run->data, run->callback, false)) return;
      }
      return run->Fail(text);
    }
    // Copied, since the later steps use the account after this callback has returned.
    run->accountInfo = *accountInfo;
    AskPlayerData(run);
  });
  return true;
}

// Succeed looks for exactly this method value and the key "loginid" to remember the id, so a
// change here must be made there too.
bool KorvaneGameManager::NormalLogin(const std::string& loginID, const std::string& password, LoginCallback callback) {
  return Login({{"signinmethod", "0"}, {"loginid", loginID}, {"password", password}}, std::move(callback), true);
}

// The same tie to Succeed holds for "3" and "logintoken", from which the guest token is stored
// after the chain completes.
bool KorvaneGameManager::GuestLogin(const std::string& guestLoginToken, LoginCallback callback) {
  return Login({{"signinmethod", "3"}, {"logintoken", guestLoginToken}}, std::move(callback), true);
}

// Succeed has no branch for this method, so after such a sign-in neither a login id nor a guest
// token is held.
bool KorvaneGameManager::GoogleLogin(const std::string& idToken, LoginCallback callback) {
  return Login({{"signinmethod", "1"}, {"idtoken", idToken}}, std::move(callback), true);
}

bool KorvaneGameManager::FacebookLogin(const std::string& inputToken, LoginCallback callback) {
  return Login({{"signinmethod", "5"}, {"inputtoken", inputToken}}, std::move(callback), true);
}

// The map carries text, so the timestamp goes as decimal digits: 1500 becomes "1500". Game
// Center's signature covers the timestamp and the salt, so these values must be passed on exactly
// as received.
bool KorvaneGameManager::GameCenterLogin(const std::string& playerId, const std::string& publicKeyUrl,
                                         std::int64_t timestamp, const std::string& signature,
                                         const std::string& salt, LoginCallback callback) {
  return Login({{"signinmethod", "4"},
                {"playerId", playerId},
                {"publicKeyUrl", publicKeyUrl},
                {"timestamp", std::to_string(timestamp)},
                {"signature", signature},
                {"salt", salt}},
               std::move(callback), true);
}

// ---- registration ----

namespace {

// Every code point with the Unicode White_Space property.
bool IsWhiteSpace(char32_t c) {
  // The ranges are inclusive: the ideographic space 0x3000 counts, while the zero-width space
  // 0x200B lies just past 0x200A and does not, as it lacks the property.
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace

bool KorvaneGameManager::IsUsernameValid(const std::string& username) {
  // A name that is not UTF-8 cannot be shown to other players, so it is no name either.
  const std::optional<std::u32string> codePoints = Utf8::Decode(username);
  if (!codePoints || codePoints->empty()) return false;
  // Tested by code point because single bytes would mislead: "à" is C3 A0 in UTF-8, and its second
  // byte alone would look like the no-break space 0xA0.
  for (const char32_t c : *codePoints)
    if (IsWhiteSpace(c)) return false;
  return true;
}

// The pending flag is not tested here, so callers must pass RegistrationGate first, as both do.
// The reply is called without a null check and must hold a function. False means that nothing was
// sent and reply will not be called.
bool KorvaneGameManager::SendRegistration(StringMap data, HrxAuthClient::SuccessCallbackWithMessage reply) {
  const auto auth = Auth();
  if (!auth) return false;
  // Raised after the client check, so the early return cannot leave it up with no answer to lower
  // it.
  SessionAccess::Mutable().managingAccount = true;
  data["identifier"] = std::string(Platform::ApplicationIdentifier());
  auth->Register(data, [reply = std::move(reply)](bool ok, const std::optional<std::string>& message,
                                                  const std::optional<std::string>& error) {
    // Lowered before the reply, so the caller can start a sign-in from inside its callback without
    // being refused.
    SessionAccess::Mutable().managingAccount = false;
    reply(ok, message, error);
  });
  return true;
}

namespace {

// The common head of every registration: false when not connected; true, with the callback
// told, when the request must not go out.
enum class Gate { NotConnected, Refused, Open };

// Checks the connection, then a pending request, then the name, and stops at the first that fails.
// refuse is called before this returns, which is why callers may give it lambdas that capture by
// reference.
Gate RegistrationGate(const std::string& username, const std::function<void(const std::string& error)>& refuse) {
  if (!KorvaneGameManager::IsConnected()) return Gate::NotConnected;
  if (KorvaneGameManager::state().managingAccount) {
    refuse(KorvaneGameManager::LoginAlreadyInProgress);
    return Gate::Refused;
  }
  if (!KorvaneGameManager::IsUsernameValid(username)) {
    // An empty name or one that is not UTF-8 gets this text too, since IsUsernameValid gives no
    // reason.
    refuse(LocalizationMessageCenter::GetTermTranslation(kUsernameCannotContainWhitespaces));
    return Gate::Refused;
  }
  return Gate::Open;
}

bool Register(const std::string& username, KorvaneGameManager::StringMap data, SuccessCallback callback);

}  // namespace

// Does not go through Register because its callback also takes the master's message. On success
// that message is passed on, empty if absent; on failure an empty string stands in its place.
bool KorvaneGameManager::RegisterGuestAccount(const std::string& username, RegisterGuestAccountCallback callback) {
  const Gate gate = RegistrationGate(username, [&](const std::string& error) {
    if (callback) callback(false, std::string(), error);
  });
  // Refused returns true because the callback has already been told; NotConnected returns false
  // and leaves the callback uncalled.
  if (gate != Gate::Open) return gate == Gate::Refused;
  return SendRegistration({{"signinmethod", "3"}, {"username", username}},
                          [callback = std::move(callback)](bool ok, const std::optional<std::string>& message,
                                                           const std::optional<std::string>& error) {
                            if (callback) callback(ok, ok ? message.value_or("") : std::string(), error);
                          });
}

namespace {

// Serves the registrations whose callers need just success or an error; the master's message is
// dropped.
bool Register(const std::string& username, KorvaneGameManager::StringMap data, SuccessCallback callback) {
  const Gate gate = RegistrationGate(username, [&](const std::string& error) {
    if (callback) callback(false, error);
  });
  if (gate != Gate::Open) return gate == Gate::Refused;
  // The callback is moved only now, after the gate has returned, because the gate's lambda still
  // refers to it.
  return SessionAccess::SendRegistration(std::move(data), [callback = std::move(callback)](
                                                              bool ok, const std::optional<std::string>&,
                                                              const std::optional<std::string>& error) {
    if (callback) callback(ok, error);
  });
}

}  // namespace

// Registering signs nobody in: neither the name nor the login id is stored in the session, which a
// following NormalLogin takes care of.
bool KorvaneGameManager::RegisterNormalAccount(const std::string& loginID, const std::string& username,
                                               const std::string& password, const std::string& email,
                                               SuccessCallback callback) {
  return Register(username,
                  {{"signinmethod", "0"},
                   {"loginid", loginID},
                   {"username", username},
                   {"password", password},
                   {"email", email}},
                  std::move(callback));
}

bool KorvaneGameManager::RegisterGoogleAccount(const std::string& idToken, const std::string& username,
                                               SuccessCallback callback) {
  return Register(username, {{"signinmethod", "1"}, {"idtoken", idToken}, {"username", username}},
                  std::move(callback));
}

// Sends the same proof as GameCenterLogin, under the same keys and method value, with the chosen
// name added.
bool KorvaneGameManager::RegisterGameCenterAccount(const std::string& playerId, const std::string& publicKeyUrl,
                                                   std::int64_t timestamp, const std::string& signature,
                                                   const std::string& salt, const std::string& username,
                                                   SuccessCallback callback) {
  return Register(username,
                  {{"signinmethod", "4"},
                   {"playerId", playerId},
                   {"publicKeyUrl", publicKeyUrl},
                   {"timestamp", std::to_string(timestamp)},
                   {"signature", signature},
                   {"salt", salt},
                   {"username", username}},
                  std::move(callback));
}

bool KorvaneGameManager::RegisterFacebookAccount(const std::string& inputToken, const std::string& username,
                                                 SuccessCallback callback) {
  return Register(username, {{"signinmethod", "5"}, {"inputtoken", inputToken}, {"username", username}},
                  std::move(callback));
}

// ---- guest conversion ----

bool KorvaneGameManager::ConvertGuestAccount(StringMap data, SuccessCallback callback) {
  const auto auth = Auth();
  // False comes without a callback, as in Login. The pending flag is neither read nor raised here,
  // so a conversion does not count as one for Login or the registrations.
  if (!IsConnected() || !auth) return false;
  data["version"] = gameVersion();
  data["identifier"] = std::string(Platform::ApplicationIdentifier());
  // No name goes with any conversion and none is checked; the request carries the guest token and
  // the new credentials.
  auth->ConvertGuestAccount(data, [callback = std::move(callback)](bool ok, const std::optional<std::string>& error) {
    if (callback) callback(ok, error);
  });
  return true;
}

// Succeed does not run for a conversion, so the new login id is stored here, and only once the
// master has agreed. The stored guest token stays until the next Login clears it.
bool KorvaneGameManager::ConvertGuestAccountToNormalAccount(const std::string& guestLoginToken,
                                                            const std::string& loginID, const std::string& password,
                                                            const std::string& email, SuccessCallback callback) {
  // The method names the account type being converted to; the guest account itself is given by its
  // token.
  return ConvertGuestAccount({{"guestlogintoken", guestLoginToken},
                              {"signinmethod", "0"},
                              {"loginid", loginID},
                              {"password", password},
                              {"email", email}},
                             [loginID, callback = std::move(callback)](bool ok, const OptionalText& error) {
                               if (ok) SessionAccess::Mutable().loginId = loginID;
                               if (callback) callback(ok, error);
                             });
}

// Passes the caller's callback straight on, as this method has no login id for the session to
// remember.
bool KorvaneGameManager::ConvertGuestAccountToGoogleAccount(const std::string& guestLoginToken,
                                                            const std::string& idToken, SuccessCallback callback) {
  return ConvertGuestAccount({{"guestlogintoken", guestLoginToken}, {"signinmethod", "1"}, {"idtoken", idToken}},
                             std::move(callback));
}

// Uses the field names and the decimal timestamp of GameCenterLogin, next to the guest token.
bool KorvaneGameManager::ConvertGuestAccountToGameCenterAccount(const std::string& guestLoginToken,
                                                                const std::string& playerId,
                                                                const std::string& publicKeyUrl,
                                                                std::int64_t timestamp, const std::string& signature,
                                                                const std::string& salt, SuccessCallback callback) {
  return ConvertGuestAccount({{"guestlogintoken", guestLoginToken},
                              {"signinmethod", "4"},
                              {"playerId", playerId},
                              {"publicKeyUrl", publicKeyUrl},
                              {"timestamp", std::to_string(timestamp)},
                              {"signature", signature},
                              {"salt", salt}},
                             std::move(callback));
}

// The method value and "inputtoken" match those of FacebookLogin, so the same token field serves
// both requests.
bool KorvaneGameManager::ConvertGuestAccountToFacebookAccount(const std::string& guestLoginToken,
                                                              const std::string& inputToken,
                                                              SuccessCallback callback) {
  return ConvertGuestAccount(
      {{"guestlogintoken", guestLoginToken}, {"signinmethod", "5"}, {"inputtoken", inputToken}},
      std::move(callback));
}

}  // namespace Korvane
