#pragma once
// MigrateServer: the entrance's account transfer panel of a retiring server.
//
// It shows the player (name, level, character icon), the source and target regions and the
// compensation, and moves the account by a new identity that the target will hold: a login
// identifier with password, user name and e-mail, or an external account (Google, Facebook,
// the game service) for which the target still wants a user name. The external transfer
// asks for that name again after each refusal of a name; its other failures disconnect. A
// finished transfer shows "Complete" and then the transfer record, whose confirmation signs
// out. The form's sign-in button waits for a login identifier and a user name of 3
// characters, a password of 6 and an e-mail. Every hiding of the panel closes its
// sub-views, so each opening starts at the overview. The typed password goes only into the
// encrypted request. Main thread.

#include <functional>
#include <string>
#include <vector>

#include "client/session/account_transfer_operation.h"
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/ui/ui.h"
#include "ui/menus/account_forms.h"
#include "ui/toolkit/game_ui_setting_center.h"

namespace Korvane::UI {

class KorvaneSafeZoneEntrance;

class MigrateServer : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(MigrateServer, engine::Behaviour, "Korvane.UI.MigrateServer")

 public:
  engine::Ref<engine::Text> playerName, playerLevel;
  engine::Ref<engine::Image> playerCharIcon;
  std::vector<CharacterIconSprite> charIcons;
  engine::Ref<engine::Text> oldServerText, newServerText, contentText;
  engine::Ref<engine::Button> linkAccountButton, reportButton;
  engine::Ref<ReportUI> reportUI;
  engine::Ref<engine::GameObject> signInOptionParent;
  engine::Ref<engine::Button> signInGoogleButton, signInFacebookButton, signInAppleButton, signInAccountButton;
  engine::Ref<engine::GameObject> signInAccountParent;
  engine::Ref<engine::InputField> usernameInput, nicknameInput, passwordInput, emailInput;
  engine::Ref<engine::Button> signInButton, signInAccountBackButton;
  engine::Ref<engine::GameObject> tokenAccountInputDialog;
  engine::Ref<engine::InputField> tokenAccountNicknameInput;
  engine::Ref<engine::Button> tokenAccountNicknameConfirmButton;
  // Where the requested user name goes; set by the transfer, not by the scene.
  std::function<void(const std::string&)> tokenAccountNicknameProvide;

  void UpdatePlayerData();
  void UpdateInfo(const std::string& sourceRegion, const std::string& targetRegion, int compensation);
  void ShowSignInOption(bool isShow);
  void ShowSignInAccount(bool isShow);
  void CheckSignInButton();
  void ResetTokenAccountNickname(const std::string& defaultNickname);
  void RequestTokenAccountNickname(std::function<void(const std::string&)> provide);
  void ProvideTokenAccountNickname();
  void SignInGoogle();
  void SignInFacebook();
  void SignInGameCenter();
  void SignInAccount();
  // The panel's back step; true when it closed the panel itself.
  bool Back();

  static void DeclareFields(engine::Fields<MigrateServer>& f) {
    f.Field("playerName", &MigrateServer::playerName)
        .Field("playerLevel", &MigrateServer::playerLevel)
        .Field("playerCharIcon", &MigrateServer::playerCharIcon)
        .Field("charIcons", &MigrateServer::charIcons)
        .Field("oldServerText", &MigrateServer::oldServerText)
        .Field("newServerText", &MigrateServer::newServerText)
        .Field("contentText", &MigrateServer::contentText)
        .Field("linkAccountButton", &MigrateServer::linkAccountButton)
        .Field("reportButton", &MigrateServer::reportButton)
        .Field("reportUI", &MigrateServer::reportUI)
        .Field("signInOptionParent", &MigrateServer::signInOptionParent)
        .Field("signInGoogleButton", &MigrateServer::signInGoogleButton)
        .Field("signInFacebookButton", &MigrateServer::signInFacebookButton)
        .Field("signInAppleButton", &MigrateServer::signInAppleButton)
        .Field("signInAccountButton", &MigrateServer::signInAccountButton)
        .Field("signInAccountParent", &MigrateServer::signInAccountParent)
        .Field("usernameInput", &MigrateServer::usernameInput)
        .Field("nicknameInput", &MigrateServer::nicknameInput)
        .Field("passwordInput", &MigrateServer::passwordInput)
        .Field("emailInput", &MigrateServer::emailInput)
        .Field("signInButton", &MigrateServer::signInButton)
        .Field("signInAccountBackButton", &MigrateServer::signInAccountBackButton)
        .Field("tokenAccountInputDialog", &MigrateServer::tokenAccountInputDialog)
        .Field("tokenAccountNicknameInput", &MigrateServer::tokenAccountNicknameInput)
        .Field("tokenAccountNicknameConfirmButton", &MigrateServer::tokenAccountNicknameConfirmButton);
  }

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  // The external transfers' one pattern; `start` is the entrance's wrapper.
  using ExternalTransfer = void (KorvaneSafeZoneEntrance::*)(
      std::function<void(std::function<void(const std::string&)>)> usernameProvider,
      std::function<void(const std::string&, std::function<void(bool)>)> errorHandler,
      AccountTransferCallback callback);
  void TransferExternal(ExternalTransfer start);
  void Finished(const AccountTransferredInfo& info, bool hideForm);
  // The four form inputs as last seen, to notice a change.
  std::vector<std::string> seenInputs_;
};

}  // namespace Korvane::UI
