#pragma once
// KorvaneSafeZoneEntrance: the client's way from the start screen to the hub.
//
// When first active it takes the server remembered from the last run while it is listed
// (whatever its status), else the fastest Available one of the list measured by the
// selector, else the first, and shows the idle pre-connect screen: the server's name, the
// server choice and the tap-to-continue prompt. Tapping connects; a refused or lost
// connection forgets the remembered server and sign-in and brings the idle screen back
// with the reason. Once connected it signs in without asking whenever it can (the
// remembered method, a saved login, the guest token of this server, or on a first start a
// new guest account through the character screen), else it shows the sign-in methods.
// Every sign-in ends in HandleLogin: a player with a character enters the game, a new
// account submits its character first (5001). Entering asks a retiring server whether the
// account moves (11000, 11006, 11001) and loads "Introduction" after a new character, else
// "SafeZoneConnectingScene", directly by name.
//
// ServerDialog shows an account transfer record; KorvaneSafeZoneLogo is the logo object
// the entrance shows and hides; Introduction is the component of the introduction scene.
// Texts that come from the master or the server list are shown as plain text. Main thread.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "client/session/account_transfer_operation.h"
#include "client/session/client_event_listener.h"
#include "client/session/master_server_info.h"
#include "engine/anim/animator.h"
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/ui/ui.h"
#include "foundation/singleton.h"
#include "masterserver/modules/account_info_packet.h"
#include "masterserver/net/serialization_extensions.h"
#include "ui/toolkit/dialogs.h"
#include "ui/toolkit/game_ui_setting_center.h"

namespace engine {
struct GoogleSignInUser;
struct GameServicePlayer;
struct GameServiceSignature;
}  // namespace engine

namespace Korvane::UI {

class KorvaneSafeZoneLogo : public Korvane::Singleton<KorvaneSafeZoneLogo> {
  KORVANE_DECLARE_TYPE(KorvaneSafeZoneLogo, engine::Behaviour, "Korvane.UI.KorvaneSafeZoneLogo")
};

class KorvaneSafeZoneEntrance : public Korvane::Singleton<KorvaneSafeZoneEntrance>, public IClientEventListener {
  KORVANE_DECLARE_TYPE(KorvaneSafeZoneEntrance, engine::Behaviour, "Korvane.UI.KorvaneSafeZoneEntrance")

 public:
  using ResponseStatus = Vessik::Networking::ResponseStatus;
  using AccountInfoPacket = Vessik::MasterServer::AccountInfoPacket;

  std::string safeZoneConnectingScene = "SafeZoneConnectingScene";
  std::string introductiongScene = "Introduction";
  std::string tutorialScene = "Tutorial";
  std::string discordURL;

  engine::Ref<engine::GameObject> preConnectUI;
  engine::Ref<engine::Text> targetServerNameText;
  engine::Ref<engine::Button> selectTargetServerButton;
  engine::Ref<engine::GameObject> tapToContinueObject;
  engine::Ref<engine::GameObject> connectingObject;
  engine::Ref<engine::GameObject> disconnectButton;
  // The selector's own object when not set.
  engine::Ref<engine::GameObject> serverSelectorPanel;
  engine::Ref<engine::GameObject> loginMethodPanel;
  engine::Ref<engine::GameObject> googleSigninButton, appleSigninButton, huaweiSigninButton, facebookSigninButton;
  engine::Ref<engine::GameObject> guestSigninButton;
  // The way into the training match (EnterTutorial): shown beside the character screen of a
  // signed-in player, the one moment a signed-in player stays on the entrance.
  engine::Ref<engine::GameObject> tutorialButton;
  engine::Ref<engine::GameObject> accountManipulationPanel;
  engine::Ref<engine::GameObject> loginPanel, registrationPanel, veritfyEmailPanel, chanagePasswordPanel;
  engine::Ref<engine::InputField> loginLoginIDText, loginPasswordText;
  engine::Ref<engine::InputField> regLoginIDText, regUsernameText, regPasswordText, regEmailText;
  engine::Ref<engine::Button> loginSubmitButton, registerSubmitButton;
  engine::Ref<engine::GameObject> tokenUsernameRegContent;
  engine::Ref<engine::GameObject> migrateServerPanel;
  engine::Ref<engine::GameObject> reportPanel;

  bool serverMigrationEnabled = false;
  std::optional<MasterServerInfo> connectingMasterServerInfo;
  OptionalText sourceRegion, targetRegion;
  int32_t diamondCompensation = 0;

  // ---- screen, choice and connection ----
  const std::optional<MasterServerInfo>& targetMasterServer() const { return targetMasterServer_; }
  void SetTargetMasterServer(const MasterServerInfo& server);
  void OpenPreConnectUI(bool strict);
  void OpenConnectingUI();
  void ConnectToTargetMasterServer();
  bool ConnectToMasterServer(const MasterServerInfo& masterServerInfo);
  void DisconnectFromMasterServer();
  void CloseAllPanels(bool includeLogo);
  void ShowErrorDialog(const std::string& error, std::function<void(bool)> onConfirm = {});
  void ShowNoticeDialog(const std::string& notice, std::function<void(bool)> onConfirm = {});
  void OpenDiscord();
  void OpenMasterServerSelector();
  bool Back();

  void OnConnected() override;
  void OnDisconnected() override;

  // ---- sign-in ----
  void Connected();
  void DoConnected();
  void OpenLoginMethodPanel();
  void OpenLoginPanel();
  void LoginViaUI();
  void SignInGoogle() { SignInGoogle(0); }
  void SignInGoogle(int retryableCount);
  void SignInGoogleSilently();
  void SignInGameCenter();
  void SignInFacebook();
  void GuestLogin();
  void GuestLogin(const std::string& guestLoginToken, bool tryRegisterIfFail);
  void NormalLogin(const std::string& loginID, const std::string& password);
  void GoogleLogin(const engine::GoogleSignInUser& user, bool tryRegisterIfFail);
  void GameCenterLogin(const engine::GameServicePlayer& user, const engine::GameServiceSignature& signature,
                       bool tryRegisterIfFail);
  void FacebookLogin(const std::string& inputToken, bool tryRegisterIfFail);
  void HandleLogin(const AccountInfoPacket* accountInfo, const OptionalText& error);

  // ---- registration and character ----
  void RegisterGuest();
  void GoogleRegister(const engine::GoogleSignInUser& user);
  void GameCenterRegister(const engine::GameServicePlayer& user, const engine::GameServiceSignature& signature);
  void FacebookRegister(const std::string& inputToken);
  bool ValidateRegistration();
  void RegisterViaUI();
  void Register(const std::string& loginID, const std::string& username, const std::string& password,
                const std::string& email);
  void OnSubmitCharacterInfo();
  void OpenRegistrationPanel();
  void OpenVeritfyEmailPanel();
  void OpenChanagePasswordPanel();

  // ---- entering the game ----
  void EnterGame(bool isFirstTime);
  void DoEnterGame(bool isFirstTime);
  void PlayIntroduction();
  void EnterTutorial();
  void CheckForServerMigration(std::function<void()> failAction);
  void CheckIfAccountTransferred();
  void InitiateAccountTransfer();
  void ShowAccountTransferRecord(const AccountTransferredInfo& info);
  void OpenMigrateServerPanel();
  void ShowAccountTransferUI() { OpenMigrateServerPanel(); }
  // The transfers of the panel: "Migrating" waits until the answer, which goes on to
  // `callback`; the external ones confirm the signed-in external account at once.
  using TransferUsernameProvider = std::function<void(std::function<void(const std::string&)>)>;
  using TransferErrorHandler = std::function<void(const std::string&, std::function<void(bool)>)>;
  void TransferAsNormalAccount(const std::string& loginID, const std::string& password, const std::string& username,
                               const std::string& email, AccountTransferCallback callback);
  void TransferAsGoogleAccount(TransferUsernameProvider usernameProvider, TransferErrorHandler errorHandler,
                               AccountTransferCallback callback);
  void TransferAsFacebookAccount(TransferUsernameProvider usernameProvider, TransferErrorHandler errorHandler,
                                 AccountTransferCallback callback);
  void TransferAsGameCenterAccount(TransferUsernameProvider usernameProvider, TransferErrorHandler errorHandler,
                                   AccountTransferCallback callback);

  static void DeclareFields(engine::Fields<KorvaneSafeZoneEntrance>& f);

  void ShowWaiting(const std::string& text);
  void CloseWaiting();

 protected:
  void Awake() override;
  void Start() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  // A callback that does nothing once the entrance is gone (a scene load destroys it while
  // an answer is on its way).
  template <class F>
  auto Guarded(F&& action) {
    return [self = engine::Ref<KorvaneSafeZoneEntrance>(this), action = std::forward<F>(action)](auto&&... args) {
      if (auto* entrance = self.Get()) action(*entrance, std::forward<decltype(args)>(args)...);
    };
  }
  void ConnectionNotEstablished(bool toPreConnect);

  // A transfer's answer: closes the waiting, then `callback` (nothing once the entrance is gone).
  AccountTransferCallback TransferAnswer(AccountTransferCallback callback);
  void RegistrationNotAvailable();
  void ReenableSubmit();
  void AfterRegistration(bool isSuccessful, const OptionalText& error, std::function<void()> signIn);
  void BindControls();
  void UnbindControls();

  std::optional<MasterServerInfo> targetMasterServer_;
  bool controlsBound_ = false;
  std::vector<std::pair<engine::Ref<engine::Button>, engine::EventToken>> boundClicks_;
};

// The record of a transfer that the master says is done must name where the account went.
bool RecordIsComplete(const AccountTransferredInfo& info);
inline constexpr const char* kIncompleteTransferRecord = "The account transfer record is incomplete";

enum class ServerDialogType : int32_t { Confirm = 0, Info = 1 };

class ServerDialog : public Dialog {
  KORVANE_DECLARE_TYPE(ServerDialog, Dialog, "Korvane.UI.ServerDialog")

 public:
  ServerDialogType type = ServerDialogType::Confirm;
  engine::Ref<engine::Text> oldServerText, newServerText;
  engine::Ref<engine::Text> transferDateText, oldPlayerName, playerName;
  engine::Ref<engine::Image> playerCharIcon;
  std::vector<CharacterIconSprite> charIcons;

  static std::map<ServerDialogType, engine::Ref<ServerDialog>>& dialogs();
  static ServerDialog* instance();
  static ServerDialog* GetDialog(ServerDialogType type);
  static void Show(ServerDialogType type, const AccountTransferredInfo& accountInfo, std::function<void(bool)> onConfirm);

  // "dd-MMMM-yyyy" of the phone's local date of a UTC tick count.
  static std::string FormatTransferDate(std::int64_t utcTicks);

  static void DeclareFields(engine::Fields<ServerDialog>& f) {
    f.Field("type", &ServerDialog::type)
        .Field("oldServerText", &ServerDialog::oldServerText)
        .Field("newServerText", &ServerDialog::newServerText)
        .Field("transferDateText", &ServerDialog::transferDateText)
        .Field("oldPlayerName", &ServerDialog::oldPlayerName)
        .Field("playerName", &ServerDialog::playerName)
        .Field("playerCharIcon", &ServerDialog::playerCharIcon)
        .Field("charIcons", &ServerDialog::charIcons);
  }

 protected:
  void Awake() override;
  void OnDestroy() override;
};

}  // namespace Korvane::UI

namespace KorvaneUI {

// The introduction scene: when its animation has played to the end (or the skip button is
// pressed) it enters the hub, or goes back to the main menu when no longer signed in.
class Introduction : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(Introduction, engine::Behaviour, "KorvaneUI.Introduction")

 public:
  engine::Ref<engine::Animator> animator;
  engine::Ref<engine::Button> skipButton;
  std::string mainMenuScene = "MainMenu";
  std::string safeZoneConnectingScene = "SafeZoneConnectingScene";

  void EnterGame();

  static void DeclareFields(engine::Fields<Introduction>& f) {
    f.Field("animator", &Introduction::animator)
        .Field("skipButton", &Introduction::skipButton)
        .Field("mainMenuScene", &Introduction::mainMenuScene)
        .Field("safeZoneConnectingScene", &Introduction::safeZoneConnectingScene);
  }

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  engine::Routine WaitForTheEnd();
  bool entered_ = false;
};

}  // namespace KorvaneUI
