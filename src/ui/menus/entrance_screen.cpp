/*
 * Runs the entrance from choosing a server to being signed in. Start picks a target server, a tap
 * connects to it, and Connected checks for a running migration before DoConnected replays a
 * remembered sign-in or offers the methods. Each method ends in a login request whose answer goes
 * to HandleLogin, or to registration when the master knows no such identity. Views are switched by
 * closing all panels and then showing the wanted ones. Two shared values steer the flow:
 * connectingMasterServerInfo marks an attempt in progress, and serverMigrationEnabled blocks new
 * registrations.
 */
#include "ui/menus/entrance_screen.h"

#include <memory>

#include "client/playerdata/player_data_manager.h"
#include "client/session/authentication.h"
#include "client/session/korvane_game_manager.h"
#include "client/session/safe_zone_login_setting.h"
#include "masterserver/net/system_terms.h"
#include "content/localization/localization_message_center.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "foundation/system_msg.h"
#include "masterserver/net/client_socket_lidgren.h"
#include "masterserver/net/hrx.h"
#include "ui/menus/character_creation_screen.h"
#include "ui/menus/entrance_text.h"
#include "ui/menus/master_server_list_panel.h"
#include "ui/menus/migrate_server.h"
#include "ui/menus/startup_message.h"
#include "ui/toolkit/ui_helpers.h"

namespace Korvane::UI {

using LMC = LocalizationMessageCenter;

namespace {

using BoundClicks = std::vector<std::pair<engine::Ref<engine::Button>, engine::EventToken>>;

// Keeps the button together with its token so that UnbindControls can undo exactly these
// subscriptions. A control the scene leaves unset is skipped.
void BindClick(const engine::Ref<engine::Button>& button, engine::Event<>::Handler action, BoundClicks& tokens) {
  if (auto* b = button.Get()) tokens.emplace_back(button, b->onClick.Subscribe(std::move(action)));
}

// For controls given as plain objects. An object without a Button ends as an empty Ref, which the
// overload above ignores.
void BindClick(const engine::Ref<engine::GameObject>& object, engine::Event<>::Handler action, BoundClicks& tokens) {
  if (auto* o = object.Get()) BindClick(engine::Ref<engine::Button>(o->GetComponent<engine::Button>()), std::move(action), tokens);
}


void ClearInput(const engine::Ref<engine::InputField>& field) {
  if (auto* f = field.Get()) f->text.clear();
}


}  // namespace

void KorvaneSafeZoneEntrance::DeclareFields(engine::Fields<KorvaneSafeZoneEntrance>& f) {
  // Each string repeats its member's spelling, odd ones such as "introductiongScene" and
  // "veritfyEmailPanel" included. Renaming a member does not require changing its string, and
  // changing the string changes the name the field is declared under.
  f.Field("safeZoneConnectingScene", &KorvaneSafeZoneEntrance::safeZoneConnectingScene)
      .Field("introductiongScene", &KorvaneSafeZoneEntrance::introductiongScene)
      .Field("tutorialScene", &KorvaneSafeZoneEntrance::tutorialScene)
      .Field("discordURL", &KorvaneSafeZoneEntrance::discordURL)
      .Field("preConnectUI", &KorvaneSafeZoneEntrance::preConnectUI)
      .Field("targetServerNameText", &KorvaneSafeZoneEntrance::targetServerNameText)
      .Field("selectTargetServerButton", &KorvaneSafeZoneEntrance::selectTargetServerButton)
      .Field("tapToContinueObject", &KorvaneSafeZoneEntrance::tapToContinueObject)
      .Field("connectingObject", &KorvaneSafeZoneEntrance::connectingObject)
      .Field("disconnectButton", &KorvaneSafeZoneEntrance::disconnectButton)
      .Field("serverSelectorPanel", &KorvaneSafeZoneEntrance::serverSelectorPanel)
      .Field("loginMethodPanel", &KorvaneSafeZoneEntrance::loginMethodPanel)
      .Field("googleSigninButton", &KorvaneSafeZoneEntrance::googleSigninButton)
      .Field("appleSigninButton", &KorvaneSafeZoneEntrance::appleSigninButton)
      .Field("huaweiSigninButton", &KorvaneSafeZoneEntrance::huaweiSigninButton)
      .Field("facebookSigninButton", &KorvaneSafeZoneEntrance::facebookSigninButton)
      .Field("guestSigninButton", &KorvaneSafeZoneEntrance::guestSigninButton)
      .Field("tutorialButton", &KorvaneSafeZoneEntrance::tutorialButton)
      .Field("accountManipulationPanel", &KorvaneSafeZoneEntrance::accountManipulationPanel)
      .Field("loginPanel", &KorvaneSafeZoneEntrance::loginPanel)
      .Field("registrationPanel", &KorvaneSafeZoneEntrance::registrationPanel)
      .Field("veritfyEmailPanel", &KorvaneSafeZoneEntrance::veritfyEmailPanel)
      .Field("chanagePasswordPanel", &KorvaneSafeZoneEntrance::chanagePasswordPanel)
      .Field("loginLoginIDText", &KorvaneSafeZoneEntrance::loginLoginIDText)
      .Field("loginPasswordText", &KorvaneSafeZoneEntrance::loginPasswordText)
      .Field("regLoginIDText", &KorvaneSafeZoneEntrance::regLoginIDText)
      .Field("regUsernameText", &KorvaneSafeZoneEntrance::regUsernameText)
      .Field("regPasswordText", &KorvaneSafeZoneEntrance::regPasswordText)
      .Field("regEmailText", &KorvaneSafeZoneEntrance::regEmailText)
      .Field("loginSubmitButton", &KorvaneSafeZoneEntrance::loginSubmitButton)
      .Field("registerSubmitButton", &KorvaneSafeZoneEntrance::registerSubmitButton)
      .Field("tokenUsernameRegContent", &KorvaneSafeZoneEntrance::tokenUsernameRegContent)
      .Field("migrateServerPanel", &KorvaneSafeZoneEntrance::migrateServerPanel)
      .Field("reportPanel", &KorvaneSafeZoneEntrance::reportPanel);
}

// ---------------------------------------------------------------- screen and connection

void KorvaneSafeZoneEntrance::Awake() {
  // The base call comes first because the test after it depends on which object is the instance. A
  // second entrance binds nothing, and OnDestroy applies the same test so that it unbinds nothing
  // either.
  Singleton::Awake();
  if (instance() != this) return;
  BindControls();
}

void KorvaneSafeZoneEntrance::BindControls() {
  // Without this flag a second call would subscribe every control twice, and one tap would then
  // send two requests.
  if (controlsBound_) return;
  controlsBound_ = true;
  auto& tokens = boundClicks_;
  BindClick(tapToContinueObject, Guarded([](KorvaneSafeZoneEntrance& e) { e.ConnectToTargetMasterServer(); }), tokens);
  BindClick(selectTargetServerButton, Guarded([](KorvaneSafeZoneEntrance& e) { e.OpenMasterServerSelector(); }), tokens);
  BindClick(disconnectButton, Guarded([](KorvaneSafeZoneEntrance& e) { e.DisconnectFromMasterServer(); }), tokens);
  BindClick(googleSigninButton, Guarded([](KorvaneSafeZoneEntrance& e) { e.SignInGoogle(); }), tokens);
  BindClick(facebookSigninButton, Guarded([](KorvaneSafeZoneEntrance& e) { e.SignInFacebook(); }), tokens);
  // The Apple button starts the Game Center sign-in; OpenLoginMethodPanel shows it on iOS only.
  BindClick(appleSigninButton, Guarded([](KorvaneSafeZoneEntrance& e) { e.SignInGameCenter(); }), tokens);
  BindClick(guestSigninButton, Guarded([](KorvaneSafeZoneEntrance& e) { e.GuestLogin(); }), tokens);
  BindClick(loginSubmitButton, Guarded([](KorvaneSafeZoneEntrance& e) { e.LoginViaUI(); }), tokens);
  BindClick(registerSubmitButton, Guarded([](KorvaneSafeZoneEntrance& e) { e.RegisterViaUI(); }), tokens);
  BindClick(tutorialButton, Guarded([](KorvaneSafeZoneEntrance& e) { e.EnterTutorial(); }), tokens);
}

void KorvaneSafeZoneEntrance::UnbindControls() {
  if (!controlsBound_) return;
  // Reset so that the controls can be bound again later.
  controlsBound_ = false;
  // A button destroyed before the entrance took its subscriptions with it.
  for (auto& [button, token] : boundClicks_)
    if (auto* b = button.Get()) b->onClick.Unsubscribe(token);
  boundClicks_.clear();
}

void KorvaneSafeZoneEntrance::Start() {
  // From here on OnConnected and OnDisconnected can arrive; OnDestroy takes the registration back.
  KorvaneGameManager::RegisterEventListener(this);
  SetShown(disconnectButton, false);
  // A panel set in the scene wins. Otherwise the selector's own panel is used, or its whole game
  // object when it has none, so that CloseAllPanels has something to hide.
  if (!serverSelectorPanel.Get())
    if (auto* selector = MasterServerSelector::instance())
      serverSelectorPanel = selector->panel.Get() ? selector->panel
                                                  : engine::Ref<engine::GameObject>(selector->gameObject());

  // The target is chosen in steps: an empty list ends in an error, then comes the remembered
  // server, then the selector's recommendation, then the first of the list.
  const auto& servers = KorvaneGameManager::state().masterServerList.masterServerInfos;
  if (servers.empty()) {
    // Nothing to connect to: the screen says so instead of waiting for a tap that cannot work.
    if (auto* text = targetServerNameText.Get()) text->text.clear();
    OpenPreConnectUI(false);
    ShowErrorDialog(kNoServerAvailable);
    return;
  }
  std::optional<std::string> preferred;
  // A remembered name counts only while the list still holds a server with that key; otherwise the
  // search falls through to the recommendation.
  if (KorvaneSafeZoneLoginSetting::GetPreferredServerName(preferred) && preferred) {
    for (const auto& info : servers) {
      if (info.serverNameKey == *preferred) {
        SetTargetMasterServer(info);
        OpenPreConnectUI(false);
        return;
      }
    }
  }
  // The list is read again inside because the answer may come later than this method. If it has
  // become empty and no server was recommended, the target stays unset and a tap reports that no
  // server is available.
  auto chosen = Guarded([](KorvaneSafeZoneEntrance& e, bool isSucceed, const MasterServerInfo* server) {
    const auto& list = KorvaneGameManager::state().masterServerList.masterServerInfos;
    if (isSucceed && server) {
      e.SetTargetMasterServer(*server);
      engine::Debug::Log("Recommended Server: " + server->address);
    } else if (!list.empty()) {
      e.SetTargetMasterServer(list.front());
    }
    e.OpenPreConnectUI(false);
  });
  if (auto* selector = MasterServerSelector::instance()) {
    selector->SetDefaultServer(chosen);
  } else {
    engine::Debug::LogWarning("The entrance has no server selector: the first server of the list is taken");
    // Uses the failure path of the same callback, so the first server is taken; the list was found
    // non-empty above.
    chosen(false, nullptr);
  }
}

void KorvaneSafeZoneEntrance::OnDisable() {
  // CloseAllPanels(true) may have hidden the logo, which is an object of its own and would
  // otherwise stay hidden after the entrance is gone.
  if (auto* logo = KorvaneSafeZoneLogo::instance()) logo->gameObject()->SetActive(true);
}

void KorvaneSafeZoneEntrance::OnDestroy() {
  // Asked before the base class tears down, while instance() can still tell the real entrance from
  // a duplicate that never bound or registered anything.
  if (instance() == this) {
    UnbindControls();
    KorvaneGameManager::UnregisterEventListener(this);
  }
  Singleton::OnDestroy();
}

// Only records and labels the choice; the connection starts with the tap.
void KorvaneSafeZoneEntrance::SetTargetMasterServer(const MasterServerInfo& server) {
  if (auto* text = targetServerNameText.Get()) text->text = ServerDisplayName(server);
  targetMasterServer_ = server;
}

// With strict false an existing connection skips the idle screen and goes on to sign-in through
// Connected. Strict true shows the idle screen whatever the connection state, as needed after a
// refusal or inside the disconnect event, where going on to sign-in would be wrong.
void KorvaneSafeZoneEntrance::OpenPreConnectUI(bool strict) {
  if (!strict && KorvaneGameManager::IsConnected()) {
    Connected();
    return;
  }
  CloseAllPanels(false);
  SetShown(preConnectUI, true);
  if (auto* b = selectTargetServerButton.Get()) b->interactable = true;
  if (auto* logo = KorvaneSafeZoneLogo::instance()) logo->gameObject()->SetActive(true);
  SetShown(tapToContinueObject, true);
  SetShown(connectingObject, false);
}

void KorvaneSafeZoneEntrance::OpenConnectingUI() {
  if (KorvaneGameManager::IsConnected()) {
    Connected();
    return;
  }
  CloseAllPanels(false);
  SetShown(preConnectUI, true);
  // Locked while connecting, so the shown target cannot be changed under a running attempt;
  // OpenPreConnectUI unlocks it.
  if (auto* b = selectTargetServerButton.Get()) b->interactable = false;
  SetShown(tapToContinueObject, false);
  SetShown(connectingObject, true);
}

void KorvaneSafeZoneEntrance::ConnectToTargetMasterServer() {
  if (!targetMasterServer_) {
    ShowErrorDialog(kNoServerAvailable);
    return;
  }
  ConnectToMasterServer(*targetMasterServer_);
}

// True means that an attempt was started, not that it succeeded; the outcome arrives through
// OnConnected or OnDisconnected. False covers both an existing connection, where nothing changes
// on screen, and a server whose status refuses the attempt.
bool KorvaneSafeZoneEntrance::ConnectToMasterServer(const MasterServerInfo& masterServerInfo) {
  if (KorvaneGameManager::IsConnected()) return false;
  OpenConnectingUI();
  // A refused server leaves the connecting view under its text; once the text is answered
  // the idle screen returns, so that the player can pick another server or try again.
  auto backToIdle = Guarded([](KorvaneSafeZoneEntrance& e, bool) { e.OpenPreConnectUI(true); });
  switch (masterServerInfo.status) {
    case ServerStatus::Available:
      break;
    case ServerStatus::Maintaining:
      ShowErrorDialog(LMC::ServerUnderMaintenanceString(), backToIdle);
      return false;
    case ServerStatus::Offline:
    case ServerStatus::Hidden:
      ShowErrorDialog(LMC::PleaseCheckYourConnection(), backToIdle);
      return false;
    default:
      // A status this build does not know: the list cannot be trusted for this server.
      ShowErrorDialog(kNoServerAvailable, backToIdle);
      return false;
  }
  // Set before the call so that its outcome finds it. While it is set an attempt is open:
  // DoConnected takes the server's name from it, OnDisconnected uses it to explain a failure, and
  // both clear it.
  connectingMasterServerInfo = masterServerInfo;
  KorvaneGameManager::ConnectToMasterSrevrer(masterServerInfo);
  return true;
}

void KorvaneSafeZoneEntrance::OnConnected() { Connected(); }

void KorvaneSafeZoneEntrance::OnDisconnected() {
  CloseWaiting();
  CloseAllPanels(true);
  SetShown(disconnectButton, false);
  // Runs on every disconnect, whether lost or asked for, so the next connection does not start
  // with the remembered server and account data.
  KorvaneSafeZoneLoginSetting::ClearPreferredServer();
  KorvaneSafeZoneLoginSetting::ClearAccountData();
  // Still set only if the attempt had not yet passed through DoConnected. A connection that drops
  // later therefore returns to the idle screen without a text.
  if (connectingMasterServerInfo) {
    std::string text = LMC::ServerUnderMaintenanceString();
    if (connectingMasterServerInfo->status != ServerStatus::Maintaining) {
      // The reason is known only to this socket type. With another transport, or none, the cast
      // gives null and the maintenance text stands; a full server changes it to the busy text.
      auto socket = std::dynamic_pointer_cast<Vessik::Networking::ClientSocketLidgren>(
          Vessik::MasterServer::Hrx::Connection());
      if (socket && socket->disconnectReason() == std::string(engine::kRudpServerFull))
        text = LMC::ServersAreCurrentlyBusyString();
    }
    ShowErrorDialog(text);
    connectingMasterServerInfo.reset();
  }
  // Strict, so that the idle screen comes up beneath the error without asking for the connection
  // state.
  OpenPreConnectUI(true);
}

// With the character screen open this is a step back instead: the connection is kept and
// OpenPreConnectUI decides where to go on. Otherwise it disconnects, but not while managingAccount
// is set.
void KorvaneSafeZoneEntrance::DisconnectFromMasterServer() {
  auto* characterScreen = SelectCharacterUI::instance();
  if (characterScreen && characterScreen->IsEnabled()) {
    OpenPreConnectUI(false);
    return;
  }
  if (KorvaneGameManager::IsConnected() && !KorvaneGameManager::state().managingAccount) {
    CloseAllPanels(true);
    KorvaneGameManager::Disconnect();
  }
}

// The common reset before another view is shown, so it has to run before the SetShown calls of
// that view. With includeLogo false the logo keeps its present state, and the disconnect button is
// not touched in either case.
void KorvaneSafeZoneEntrance::CloseAllPanels(bool includeLogo) {
  if (includeLogo)
    if (auto* logo = KorvaneSafeZoneLogo::instance()) logo->gameObject()->SetActive(false);
  SetShown(preConnectUI, false);
  SetShown(serverSelectorPanel, false);
  SetShown(accountManipulationPanel, false);
  SetShown(loginMethodPanel, false);
  SetShown(registrationPanel, false);
  SetShown(loginPanel, false);
  SetShown(veritfyEmailPanel, false);
  SetShown(chanagePasswordPanel, false);
  SetShown(tokenUsernameRegContent, false);
  SetShown(migrateServerPanel, false);
  SetShown(reportPanel, false);
  SetShown(tutorialButton, false);
  if (auto* characterScreen = SelectCharacterUI::instance()) characterScreen->Hide();
}

// Without a dialog in the scene the text goes to the log and onConfirm is dropped, so steps placed
// in that callback do not happen.
void KorvaneSafeZoneEntrance::ShowErrorDialog(const std::string& error, std::function<void(bool)> onConfirm) {
  if (auto* dialog = ErrorDialog::instance()) dialog->Show(error, std::move(onConfirm));
  else engine::Debug::LogError("No error dialog for: " + error);
}

void KorvaneSafeZoneEntrance::ShowNoticeDialog(const std::string& notice, std::function<void(bool)> onConfirm) {
  if (auto* dialog = NoticeDialog::instance()) dialog->Show(notice, std::move(onConfirm));
  else engine::Debug::LogError("No notice dialog for: " + notice);
}

void KorvaneSafeZoneEntrance::OpenDiscord() {
  // The headless platform has no browser: the request is what it records.
  engine::Debug::Log("Open URL: " + discordURL);
}

void KorvaneSafeZoneEntrance::OpenMasterServerSelector() {
  CloseAllPanels(true);
  // The panel may be the selector's own game object, so it is made active before the selector is
  // asked to open its list.
  SetShown(serverSelectorPanel, true);
  if (auto* selector = MasterServerSelector::instance()) selector->OpenServerList();
}

// Returns true only when the entrance had no step of its own to take back, which leaves the
// decision to the caller. The character screen is asked first, then the account forms, then the
// migration panel.
bool KorvaneSafeZoneEntrance::Back() {
  auto* characterScreen = SelectCharacterUI::instance();
  if (characterScreen && characterScreen->IsEnabled()) {
    DisconnectFromMasterServer();
    return false;
  }
  if (IsShown(accountManipulationPanel)) {
    OpenLoginMethodPanel();
    return false;
  }
  if (IsShown(migrateServerPanel)) {
    // The transfer panel takes its own back steps; once it closed itself (or has none) the
    // entrance goes back to the sign-in methods.
    auto* panel = migrateServerPanel.Get()->GetComponent<MigrateServer>();
    if (!panel || panel->Back()) OpenLoginMethodPanel();
    return false;
  }
  return true;
}

// Takes no callback, and a scene without the dialog just shows nothing: no later step depends on
// it.
void KorvaneSafeZoneEntrance::ShowWaiting(const std::string& text) {
  if (auto* dialog = WaitingDialog::instance()) dialog->Show(text, {});
}

void KorvaneSafeZoneEntrance::CloseWaiting() {
  if (auto* dialog = WaitingDialog::instance()) dialog->Close();
}

// The idle screen is put up before the error so that the text lies over it. If the connection has
// come back meanwhile, OpenPreConnectUI(false) goes on to sign-in instead.
void KorvaneSafeZoneEntrance::ConnectionNotEstablished(bool toPreConnect) {
  CloseWaiting();
  if (toPreConnect) OpenPreConnectUI(false);
  ShowErrorDialog(LMC::ConnectionNotEstablishedString());
}

void KorvaneSafeZoneEntrance::RegistrationNotAvailable() {
  ShowErrorDialog(LMC::AccountRegisterIsNotAvailableOnThisServer(),
                  Guarded([](KorvaneSafeZoneEntrance& e, bool) { e.OpenLoginMethodPanel(); }));
}

// ---------------------------------------------------------------- sign-in

void KorvaneSafeZoneEntrance::Connected() {
  // The flag belongs to one connection: without this reset a migration on the last server would
  // block registration on the next.
  serverMigrationEnabled = false;
  ServerMigrationNotification::Close();
  const auto& server = KorvaneGameManager::state().connectedMasterServerInfo;
  if (server && server->checkForServerMigration) {
    AccountTransferOperation::GetAccountTransferInfo(
        Guarded([](KorvaneSafeZoneEntrance& e, bool enabled, const OptionalText& source, const OptionalText& target,
                   std::int32_t, const OptionalText& error) {
          // A failed query counts as "no migration" here, so sign-in is not held up. EnterGame
          // asks again after sign-in, and there an error does end in a disconnect.
          if (!error && enabled) {
            ServerMigrationNotification::Show(source.value_or(""), target.value_or(""));
            // Has to be set before DoConnected, which reads it to choose between the method panel
            // and a new guest.
            e.serverMigrationEnabled = true;
          }
          e.DoConnected();
        }));
    return;
  }
  DoConnected();
}

// Replays the remembered identity, with at most one tried per connection, in the order Google,
// Game Center, Facebook, login and password, guest. The server's name is remembered here, after
// the connection stands, so a failed attempt does not become the preferred server.
void KorvaneSafeZoneEntrance::DoConnected() {
  if (connectingMasterServerInfo)
    KorvaneSafeZoneLoginSetting::RememberPreferredServerName(connectingMasterServerInfo->serverNameKey);
  if (KorvaneGameManager::IsLoggedIn()) {
    EnterGame(false);
  } else {
    CloseAllPanels(false);
    const auto& server = KorvaneGameManager::state().connectedMasterServerInfo;
    const std::string serverKey = server ? server->serverNameKey : std::string();
    std::optional<std::string> loginId, password, token;
    if (KorvaneSafeZoneLoginSetting::IsLoggedInToGoogle()) {
      SignInGoogleSilently();
    } else if (KorvaneSafeZoneLoginSetting::IsLoggedInToGameCenter()) {
      SignInGameCenter();
    } else if (KorvaneSafeZoneLoginSetting::IsLoggedInToFacebook()) {
      SignInFacebook();
    } else if (KorvaneSafeZoneLoginSetting::GetNormalLoginData(loginId, password)) {
      // Relies on GetNormalLoginData returning true only with both values filled; the guest branch
      // below relies on the same for its token. Guest tokens are kept per server key, which is why
      // that branch also needs the server.
      NormalLogin(*loginId, *password);
    } else if (KorvaneSafeZoneLoginSetting::IsLoggedInAsGuest() && server &&
               KorvaneSafeZoneLoginSetting::GetGuestLoginData(serverKey, token)) {
      // False here: a remembered token that finds no account leads to an error and the method
      // panel, not straight into registration.
      GuestLogin(*token, false);
    } else if (serverMigrationEnabled || (server && KorvaneSafeZoneLoginSetting::GetIsExperienced(serverKey))) {
      OpenLoginMethodPanel();
    } else {
      // First visit to this server: the player goes directly to making a guest. The mark set next
      // sends later visits without a remembered identity to the method panel, even if this guest
      // was never finished.
      GuestLogin();
      if (server) KorvaneSafeZoneLoginSetting::SetIsExperienced(serverKey, 1);
    }
    SetShown(disconnectButton, true);
  }
  // The attempt is over; leaving this set would make a later disconnect show the failed-connection
  // text.
  connectingMasterServerInfo.reset();
}

void KorvaneSafeZoneEntrance::OpenLoginMethodPanel() {
  CloseAllPanels(false);
  SetShown(loginMethodPanel, true);
  // The pre-connect view is switched on again around the method panel, with its tap and connecting
  // parts hidden.
  SetShown(preConnectUI, true);
  SetShown(tapToContinueObject, false);
  SetShown(connectingObject, false);
  const bool au = KorvaneGameManager::IsAUPlatform(), huawei = KorvaneGameManager::IsHuaweiPlatform(),
             ios = KorvaneGameManager::IsIOSPlatform();
  // Huawei devices get the Huawei button alone, iOS gets Google and Apple, an AU build on another
  // system gets Facebook without Google, and the remaining platforms get Google and Facebook.
  SetShown(googleSigninButton, !au && !huawei);
  SetShown(huaweiSigninButton, huawei);
  SetShown(appleSigninButton, ios);
  SetShown(facebookSigninButton, !huawei && !ios);
}

void KorvaneSafeZoneEntrance::OpenLoginPanel() {
  CloseAllPanels(true);
  SetShown(accountManipulationPanel, true);
  SetShown(loginPanel, true);
}

void KorvaneSafeZoneEntrance::LoginViaUI() { NormalLogin(InputText(loginLoginIDText), InputText(loginPasswordText)); }

// Without Google support nothing changes on screen. The silent variant goes to the method panel in
// that case, because it is started by the program and the player would otherwise be left without a
// choice.
void KorvaneSafeZoneEntrance::SignInGoogle(int retryableCount) {
  if (!Authentication::ServesGoogle()) return;
  ShowWaiting(LMC::SigningInToGoogleString());
  const bool started = Authentication::google().SignInGoogle(
      retryableCount, Guarded([](KorvaneSafeZoneEntrance& e, bool successful, const engine::GoogleSignInUser* user) {
        e.CloseWaiting();
        // True lets an identity the master does not know go on to registration.
        if (successful && user) return e.GoogleLogin(*user, true);
        KorvaneSafeZoneLoginSetting::ClearAccountData();
        e.ShowErrorDialog(LMC::FailedToSignInToGoogle());
        e.OpenLoginMethodPanel();
      }));
  // Nothing was started, so the waiting dialog is closed here instead of in the callback.
  if (!started) {
    CloseWaiting();
    OpenLoginMethodPanel();
  }
}

void KorvaneSafeZoneEntrance::SignInGoogleSilently() {
  if (!Authentication::ServesGoogle()) {
    // Off the phone platforms nothing can sign in silently: the player chooses.
    OpenLoginMethodPanel();
    return;
  }
  ShowWaiting(LMC::SigningInToGoogleString());
  const bool started = Authentication::google().SignInGoogleSilently(
      Guarded([](KorvaneSafeZoneEntrance& e, bool successful, const engine::GoogleSignInUser* user) {
        e.CloseWaiting();
        if (successful && user) return e.GoogleLogin(*user, true);
        // A failed silent try shows no error and keeps the remembered account data, unlike the try
        // the player started with the button.
        e.OpenLoginMethodPanel();
      }));
  if (!started) {
    CloseWaiting();
    OpenLoginMethodPanel();
  }
}

void KorvaneSafeZoneEntrance::SignInGameCenter() {
  ShowWaiting(LMC::SigningInToAppleString());
  const bool started = Authentication::gameCenter().SignInGameCenter(
      Guarded([](KorvaneSafeZoneEntrance& e, bool successful, const engine::GameServicePlayer* player,
                 const engine::GameServiceSignature* signature) {
        // Player and signature are both needed to log in; success without either counts as a
        // failure. The waiting dialog is left open, as GameCenterLogin goes on with its own
        // waiting text.
        if (successful && player && signature) return e.GameCenterLogin(*player, *signature, true);
        e.CloseWaiting();
        KorvaneSafeZoneLoginSetting::ClearAccountData();
        e.ShowErrorDialog(LMC::FailedToSignInToApple());
        e.OpenLoginMethodPanel();
      }));
  if (!started) {
    CloseWaiting();
    OpenLoginMethodPanel();
  }
}

void KorvaneSafeZoneEntrance::SignInFacebook() {
  ShowWaiting(LMC::SigningInToFacebookString());
  const bool started = Authentication::facebook().SignInFacebook(
      Guarded([](KorvaneSafeZoneEntrance& e, bool successful, const engine::FacebookLoginResult& result) {
        if (successful) return e.FacebookLogin(result.accessToken, true);
        e.CloseWaiting();
        KorvaneSafeZoneLoginSetting::ClearAccountData();
        // The service's error text is escaped because it is joined into a label that reads rich
        // text.
        e.ShowErrorDialog(LMC::FailedToSignInToFacebook() + " : " + EscapeRichText(result.error));
        e.OpenLoginMethodPanel();
      }));
  if (!started) {
    CloseWaiting();
    OpenLoginMethodPanel();
  }
}

// Chooses the guest path: a token stored for this server signs in, a running migration refuses new
// accounts, and otherwise the character screen opens and its confirmation registers. Without
// server data nothing happens, since the token is looked up by the server's key.
void KorvaneSafeZoneEntrance::GuestLogin() {
  const auto& server = KorvaneGameManager::state().connectedMasterServerInfo;
  if (!server) return;
  std::optional<std::string> token;
  if (KorvaneSafeZoneLoginSetting::GetGuestLoginData(server->serverNameKey, token)) {
    GuestLogin(*token, true);
  } else if (serverMigrationEnabled) {
    RegistrationNotAvailable();
  } else if (auto* screen = SelectCharacterUI::instance()) {
    screen->Show(Guarded([](KorvaneSafeZoneEntrance& e) { e.RegisterGuest(); }), false);
  }
}

namespace {

// The common end of the four identities that may register when the master knows none.
template <class Register>
void AfterIdentitySignIn(KorvaneSafeZoneEntrance& e, Vessik::Networking::ResponseStatus status,
                         const Vessik::MasterServer::AccountInfoPacket* account, const OptionalText& error,
                         bool tryRegisterIfFail, std::function<void()> remember, Register registerIdentity) {
  using Vessik::Networking::ResponseStatus;
  // The order matters: HandleLogin clears the remembered account data when the success came
  // without an account, so remembering afterwards would bring back an identity that had just been
  // dropped.
  if (status == ResponseStatus::Success) {
    remember();
    e.HandleLogin(account, error);
  } else if (status == ResponseStatus::NotHandled && tryRegisterIfFail) {
    if (e.serverMigrationEnabled) {
      e.ShowErrorDialog(LocalizationMessageCenter::AccountRegisterIsNotAvailableOnThisServer(),
                        [self = engine::Ref<KorvaneSafeZoneEntrance>(&e)](bool) {
                          // The dialog may be answered after the entrance is gone, so a Ref is
                          // captured and tested instead of the reference e.
                          if (auto* entrance = self.Get()) entrance->OpenLoginMethodPanel();
                        });
    } else if (auto* screen = SelectCharacterUI::instance()) {
      screen->Show(std::move(registerIdentity), false);
    }
  } else {
    // Takes the remaining failures, and also NotHandled when registering was not allowed, as after
    // a fresh registration or with a replayed guest token.
    e.ShowErrorDialog(TextOf(error));
    e.OpenLoginMethodPanel();
  }
}

// A guest token the master refuses as a wrong credential names no account it has. The
// refusal arrives in the player's language once the codes' translation is installed.
bool IsForgottenGuestToken(Vessik::Networking::ResponseStatus status, const OptionalText& error) {
  // Both parts are needed: Unauthorized with some other message is an ordinary failure and leaves
  // the stored token alone.
  return status == Vessik::Networking::ResponseStatus::Unauthorized && error &&
         Vessik::Networking::SystemTerms::Names(*error, SystemMsg::InvalidCredentials);
}

}  // namespace

void KorvaneSafeZoneEntrance::GuestLogin(const std::string& guestLoginToken, bool tryRegisterIfFail) {
  // All the login methods return here when a session exists, so a late callback or a second tap
  // does not send another login.
  if (KorvaneGameManager::IsLoggedIn()) return;
  ShowWaiting(LMC::LoggingInString());
  const bool sent = KorvaneGameManager::GuestLogin(
      guestLoginToken, Guarded([guestLoginToken, tryRegisterIfFail](KorvaneSafeZoneEntrance& e, ResponseStatus status,
                                                                     const AccountInfoPacket* account,
                                                                     const OptionalText& error) {
        e.CloseWaiting();
        const auto& server = KorvaneGameManager::state().connectedMasterServerInfo;
        if (IsForgottenGuestToken(status, error) && server) {
          // The master's accounts were reset (a new local back end): asking again with the
          // same token would be refused forever, so this phone starts a new guest instead.
          engine::Debug::Log("The master does not know the remembered guest token: making a new guest");
          // Must come before GuestLogin(): with the token still stored, that call would find it,
          // send it and be refused again in an endless circle. With it gone, the character screen
          // opens for a new guest.
          KorvaneSafeZoneLoginSetting::ForgetGuestLogin(server->serverNameKey);
          e.GuestLogin();
          return;
        }
        AfterIdentitySignIn(
            e, status, account, error, tryRegisterIfFail,
            [&] {
              const auto& server = KorvaneGameManager::state().connectedMasterServerInfo;
              // Stored under the key of the server connected now and only when an account came
              // with the answer. This lambda may capture by reference because AfterIdentitySignIn
              // runs it before returning; the registration callback outlives the call and carries
              // no such references.
              if (account && server) KorvaneSafeZoneLoginSetting::RememberGuestLogin(server->serverNameKey, guestLoginToken);
            },
            e.Guarded([](KorvaneSafeZoneEntrance& entrance) { entrance.RegisterGuest(); }));
      }));
  if (!sent && !KorvaneGameManager::IsConnected()) ConnectionNotEstablished(true);
}

// The account decides, not the status, and there is no registration fallback because this identity
// has its own form. The login data is remembered only after the master has accepted it.
void KorvaneSafeZoneEntrance::NormalLogin(const std::string& loginID, const std::string& password) {
  if (KorvaneGameManager::IsLoggedIn()) return;
  ShowWaiting(LMC::LoggingInString());
  const bool sent = KorvaneGameManager::NormalLogin(
      loginID, password,
      Guarded([loginID, password](KorvaneSafeZoneEntrance& e, ResponseStatus, const AccountInfoPacket* account,
                                  const OptionalText& error) {
        e.CloseWaiting();
        if (account) {
          KorvaneSafeZoneLoginSetting::RememberNormalLogin(loginID, password);
          e.HandleLogin(account, error);
        } else if (error && !error->empty()) {
          e.OpenLoginPanel();
          e.ShowErrorDialog(TextOf(error));
        } else {
          e.HandleLogin(nullptr, error);
        }
      }));
  if (!sent && !KorvaneGameManager::IsConnected()) ConnectionNotEstablished(true);
}

// The user is captured by value: registration starts only after the player has finished the
// character screen, long after this call and its argument.
void KorvaneSafeZoneEntrance::GoogleLogin(const engine::GoogleSignInUser& user, bool tryRegisterIfFail) {
  if (KorvaneGameManager::IsLoggedIn()) return;
  ShowWaiting(LMC::LoggingInString());
  const bool sent = KorvaneGameManager::GoogleLogin(
      user.idToken, Guarded([user, tryRegisterIfFail](KorvaneSafeZoneEntrance& e, ResponseStatus status,
                                                       const AccountInfoPacket* account, const OptionalText& error) {
        e.CloseWaiting();
        AfterIdentitySignIn(e, status, account, error, tryRegisterIfFail,
                            [] { KorvaneSafeZoneLoginSetting::RememberGoogleLogin(); },
                            e.Guarded([user](KorvaneSafeZoneEntrance& entrance) { entrance.GoogleRegister(user); }));
      }));
  if (!sent && !KorvaneGameManager::IsConnected()) ConnectionNotEstablished(true);
}

// The signature travels along with the player for the same reason: GameCenterRegister sends both
// again.
void KorvaneSafeZoneEntrance::GameCenterLogin(const engine::GameServicePlayer& user,
                                              const engine::GameServiceSignature& signature, bool tryRegisterIfFail) {
  if (KorvaneGameManager::IsLoggedIn()) return;
  ShowWaiting(LMC::LoggingInString());
  const bool sent = KorvaneGameManager::GameCenterLogin(
      user.playerId, signature.publicKeyUrl, signature.timestamp, signature.signature, signature.salt,
      Guarded([user, signature, tryRegisterIfFail](KorvaneSafeZoneEntrance& e, ResponseStatus status,
                                                   const AccountInfoPacket* account, const OptionalText& error) {
        e.CloseWaiting();
        AfterIdentitySignIn(
            e, status, account, error, tryRegisterIfFail, [] { KorvaneSafeZoneLoginSetting::RememberGameCenterLogin(); },
            e.Guarded([user, signature](KorvaneSafeZoneEntrance& entrance) { entrance.GameCenterRegister(user, signature); }));
      }));
  if (!sent && !KorvaneGameManager::IsConnected()) ConnectionNotEstablished(true);
}

void KorvaneSafeZoneEntrance::FacebookLogin(const std::string& inputToken, bool tryRegisterIfFail) {
  if (KorvaneGameManager::IsLoggedIn()) return;
  ShowWaiting(LMC::LoggingInString());
  const bool sent = KorvaneGameManager::FacebookLogin(
      inputToken, Guarded([inputToken, tryRegisterIfFail](KorvaneSafeZoneEntrance& e, ResponseStatus status,
                                                           const AccountInfoPacket* account, const OptionalText& error) {
        e.CloseWaiting();
        AfterIdentitySignIn(e, status, account, error, tryRegisterIfFail,
                            [] { KorvaneSafeZoneLoginSetting::RememberFacebookLogin(); },
                            e.Guarded([inputToken](KorvaneSafeZoneEntrance& entrance) { entrance.FacebookRegister(inputToken); }));
      }));
  if (!sent && !KorvaneGameManager::IsConnected()) ConnectionNotEstablished(true);
}

// The common end of all login answers. No account means failure: the remembered data is dropped,
// so the next connection does not repeat it, and the methods are offered with the error.
void KorvaneSafeZoneEntrance::HandleLogin(const AccountInfoPacket* accountInfo, const OptionalText& error) {
  if (!accountInfo) {
    KorvaneSafeZoneLoginSetting::ClearAccountData();
    ShowErrorDialog(TextOf(error));
    OpenLoginMethodPanel();
    return;
  }
  // Both values must be set to go in; a character type with the country still None leads to the
  // character screen like a new account.
  if (PlayerDataManager::GetCharacterType() != CharacterType::None && PlayerDataManager::GetCountry() != Country::None) {
    EnterGame(false);
    return;
  }
  // The typed login and registration data, passwords included, is wiped once the account is
  // accepted, before the character step starts.
  for (auto* field : {&loginLoginIDText, &loginPasswordText, &regLoginIDText, &regUsernameText, &regPasswordText,
                      &regEmailText})
    ClearInput(*field);
  auto* screen = SelectCharacterUI::instance();
  if (!screen) {
    engine::Debug::LogError("The entrance has no character screen");
    return;
  }
  // After a registration that used the character screen the choice has been made already, so it is
  // submitted at once instead of being asked for twice.
  if (screen->isCreated()) {
    OnSubmitCharacterInfo();
    return;
  }
  // Here the account exists and confirming submits the character, whereas in GuestLogin()
  // confirming the same screen registers the account.
  screen->Show(Guarded([](KorvaneSafeZoneEntrance& e) { e.OnSubmitCharacterInfo(); }), true);
  // Offered only at this point, where EnterTutorial finds a logged-in player; the next
  // CloseAllPanels hides it again.
  SetShown(tutorialButton, true);
}

}  // namespace Korvane::UI

KORVANE_DEFINE_TYPE(Korvane::UI::KorvaneSafeZoneLogo)
KORVANE_DEFINE_TYPE(Korvane::UI::KorvaneSafeZoneEntrance)
