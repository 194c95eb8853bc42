#pragma once
// The account page of the hub's settings and the password change.
//
// LinkAccountUI: a guest turns the guest account into a password, Google, game-service or
// Facebook account (the buttons shown follow the platform); any other player sees which
// account is linked, with its name and, when one is known, its e-mail. The guest's token
// is the account's only key, so it is never shown: the guest code line stays empty. A link that fails leaves the guest as it was; a platform sign-in
// that fails forgets only the saved sign-in. Every success shows "Register Successfully"
// and, once confirmed, the linked tab.
//
// Korvane::KorvaneSafeZoneChanagePassword: the code from the reset mail and the new
// password twice; an empty code or password ("Input field is empty") or two passwords that
// differ ("Inconsistent passwords.") send nothing. A success ("Success") empties the four
// fields once confirmed. Hidden with its parent it closes itself, so it stays closed until
// opened again.
// Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/ui/ui.h"

namespace Korvane::UI {

enum class LinkAccountTab : std::int32_t { LinkToAccount = 0, NickNameInput = 1, SignIn = 2, AccountLinked = 3 };
enum class AccountType : std::int32_t { Normal = 0, Google = 1, Huawei = 2, GameCenter = 3, Facebook = 4 };

class LinkAccountUI : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(LinkAccountUI, engine::Behaviour, "Korvane.UI.LinkAccountUI")

 public:
  engine::Ref<engine::GameObject> linkToAccountTab;
  engine::Ref<engine::Button> signWithGoogle, signWithHuawei, signWithApple, signInFacebook;
  std::vector<engine::Ref<engine::Button>> signWithAccount;
  engine::Ref<engine::Text> guestCode;
  engine::Ref<engine::GameObject> nickNameTab;
  engine::Ref<engine::InputField> nickNameInput;
  engine::Ref<engine::Button> okButton;
  engine::Ref<engine::GameObject> signInTab;
  engine::Ref<engine::InputField> signInUsernameInput, signInPasswordInput, signInEmailInput;
  engine::Ref<engine::Button> signinButton, signInBackButton;
  engine::Ref<engine::GameObject> accountLinkedTab, linkedEmailParent;
  engine::Ref<engine::Text> linkedEmail, linkedUsernameTitle, linkedUsername;

  LinkAccountTab shownTab() const { return shownTab_; }
  void UpdateUI();
  void SwitchTab(LinkAccountTab target);
  void NormalSignIn();
  void SignInGoogle();
  void SignHuawei() {}
  void SignInGameCenter();
  void SignInFacebook();
  void SignIn(AccountType accountType);

  static void DeclareFields(engine::Fields<LinkAccountUI>& f) {
    f.Field("linkToAccountTab", &LinkAccountUI::linkToAccountTab)
        .Field("signWithGoogle", &LinkAccountUI::signWithGoogle)
        .Field("signWithHuawei", &LinkAccountUI::signWithHuawei)
        .Field("signWithApple", &LinkAccountUI::signWithApple)
        .Field("signInFacebook", &LinkAccountUI::signInFacebook)
        .Field("signWithAccount", &LinkAccountUI::signWithAccount)
        .Field("guestCode", &LinkAccountUI::guestCode)
        .Field("nickNameTab", &LinkAccountUI::nickNameTab)
        .Field("nickNameInput", &LinkAccountUI::nickNameInput)
        .Field("okButton", &LinkAccountUI::okButton)
        .Field("signInTab", &LinkAccountUI::signInTab)
        .Field("signInUsernameInput", &LinkAccountUI::signInUsernameInput)
        .Field("signInPasswordInput", &LinkAccountUI::signInPasswordInput)
        .Field("signInEmailInput", &LinkAccountUI::signInEmailInput)
        .Field("signinButton", &LinkAccountUI::signinButton)
        .Field("signInBackButton", &LinkAccountUI::signInBackButton)
        .Field("accountLinkedTab", &LinkAccountUI::accountLinkedTab)
        .Field("linkedEmailParent", &LinkAccountUI::linkedEmailParent)
        .Field("linkedEmail", &LinkAccountUI::linkedEmail)
        .Field("linkedUsernameTitle", &LinkAccountUI::linkedUsernameTitle)
        .Field("linkedUsername", &LinkAccountUI::linkedUsername);
  }

 protected:
  void Start() override;
  void OnEnable() override;

 private:
  // The shared end of every link: "Register Successfully", then the linked tab.
  void Linked();
  bool bound_ = false;
  LinkAccountTab shownTab_ = LinkAccountTab::LinkToAccount;
};

}  // namespace Korvane::UI

namespace Korvane {

class KorvaneSafeZoneChanagePassword : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(KorvaneSafeZoneChanagePassword, engine::Behaviour, "Korvane.KorvaneSafeZoneChanagePassword")

 public:
  engine::Ref<engine::InputField> emailInput, verifyCodeInput, passwordInput, retypePasswordInput;
  engine::Ref<engine::Button> confirmBtn;

  bool VerifyChanagePassword();
  void ChanagePasswordProcess();

  static void DeclareFields(engine::Fields<KorvaneSafeZoneChanagePassword>& f) {
    f.Field("emailInput", &KorvaneSafeZoneChanagePassword::emailInput)
        .Field("verifyCodeInput", &KorvaneSafeZoneChanagePassword::verifyCodeInput)
        .Field("passwordInput", &KorvaneSafeZoneChanagePassword::passwordInput)
        .Field("retypePasswordInput", &KorvaneSafeZoneChanagePassword::retypePasswordInput)
        .Field("confirmBtn", &KorvaneSafeZoneChanagePassword::confirmBtn);
  }

 protected:
  void Start() override;
  void OnDisable() override;

 private:
  bool bound_ = false;
};

}  // namespace Korvane
