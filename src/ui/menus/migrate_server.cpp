/*
 * Runs the screen that transfers the signed-in account to another server, from the region and
 * compensation text through the sign-in forms to the result. The transfers themselves belong to
 * KorvaneSafeZoneEntrance: the account form calls it directly, and the external providers share
 * TransferExternal, which can stop halfway to ask for a nickname. Replies arrive later, so they
 * hold a Ref to the panel and do nothing to it once it is gone. Success on either path ends in
 * Finished, while failures differ: the account form stays open for another try, an external
 * failure disconnects.
 */
#include "ui/menus/migrate_server.h"

#include <stdexcept>

#include "client/playerdata/player_data_manager.h"
#include "client/session/korvane_game_manager.h"
#include "content/localization/composite_format.h"
#include "content/localization/localization_message_center.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "ui/menus/entrance_screen.h"
#include "ui/menus/entrance_text.h"
#include "ui/toolkit/dialogs.h"
#include "ui/toolkit/system_msg_terms.h"
#include "ui/toolkit/ui_helpers.h"

namespace Korvane::UI {

using LMC = LocalizationMessageCenter;

namespace {

void SetButtonShown(const engine::Ref<engine::Button>& button, bool shown) {
  if (auto* b = button.Get()) b->gameObject()->SetActive(shown);
}

std::string SignedInName() { return KorvaneGameManager::state().username.value_or(""); }

// Counted in characters, as the master counts them.
std::size_t Characters(const std::string& text) {
  // Counts the bytes that start a UTF-8 character and skips continuation bytes, whose top bits are
  // 10. A two-byte letter such as C3 A9 counts once: C3 is counted, A9 is not.
  std::size_t count = 0;
  for (const char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  return count;
}

// With no entrance nothing is shown and onConfirm does not run, so whatever a caller puts there
// depends on the dialog.
void ShowNotice(const std::string& text, std::function<void(bool)> onConfirm) {
  if (auto* entrance = KorvaneSafeZoneEntrance::instance()) entrance->ShowNoticeDialog(text, std::move(onConfirm));
}

void ShowError(const std::string& text, std::function<void(bool)> onConfirm) {
  if (auto* entrance = KorvaneSafeZoneEntrance::instance()) entrance->ShowErrorDialog(text, std::move(onConfirm));
}

}  // namespace

void MigrateServer::Awake() {
  // Wraps member functions that take no argument; the buttons that pass a flag or open the report
  // form are subscribed by hand. The action is captured by value because the listener outlives
  // this call.
  const auto bind = [this](const engine::Ref<engine::Button>& button, auto action) {
    if (auto* b = button.Get()) b->onClick.Subscribe([this, action] { (this->*action)(); });
  };
  if (auto* b = linkAccountButton.Get()) b->onClick.Subscribe([this] { ShowSignInOption(true); });
  if (auto* b = signInAccountButton.Get()) b->onClick.Subscribe([this] { ShowSignInAccount(true); });
  if (auto* b = signInAccountBackButton.Get()) b->onClick.Subscribe([this] { ShowSignInAccount(false); });
  if (auto* b = reportButton.Get())
    b->onClick.Subscribe([this] {
      if (auto* form = reportUI.Get()) form->Show(true);
    });
  bind(signInGoogleButton, &MigrateServer::SignInGoogle);
  bind(signInFacebookButton, &MigrateServer::SignInFacebook);
  bind(signInAppleButton, &MigrateServer::SignInGameCenter);
  bind(signInButton, &MigrateServer::SignInAccount);
  bind(tokenAccountNicknameConfirmButton, &MigrateServer::ProvideTokenAccountNickname);
}

// The regions and the compensation are read from the entrance each time the panel is switched on,
// so they have to be set there before that.
void MigrateServer::OnEnable() {
  UpdatePlayerData();
  if (auto* entrance = KorvaneSafeZoneEntrance::instance())
    UpdateInfo(entrance->sourceRegion.value_or(""), entrance->targetRegion.value_or(""), entrance->diamondCompensation);
}

// Closes the forms with the panel, so that the next opening starts from its first page.
void MigrateServer::OnDisable() {
  SetShown(signInOptionParent, false);
  SetShown(signInAccountParent, false);
  SetShown(tokenAccountInputDialog, false);
}

void MigrateServer::Update() {
  // The inputs have no change event: a change is noticed in the frame after it.
  std::vector<std::string> now;
  for (const auto* field : {&usernameInput, &nicknameInput, &passwordInput, &emailInput})
    now.push_back(InputText(*field));
  if (now == seenInputs_) return;
  seenInputs_ = std::move(now);
  CheckSignInButton();
}

void MigrateServer::UpdatePlayerData() {
  if (auto* t = playerName.Get()) t->text = EscapeRichText(SignedInName());
  if (auto* t = playerLevel.Get())
    t->text = LMC::GetTermTranslation("LV") + " " + std::to_string(PlayerDataManager::GetLevelingData().level);
  if (auto* icon = playerCharIcon.Get()) {
    // Cleared first, so a character type without an entry shows no sprite instead of the previous
    // one.
    icon->sprite.clear();
    const CharacterType type = PlayerDataManager::GetCharacterType();
    for (const auto& entry : charIcons) {
      if (entry.type == type) {
        icon->sprite = entry.sprite;
        break;
      }
    }
  }
}

void MigrateServer::UpdateInfo(const std::string& sourceRegion, const std::string& targetRegion, int compensation) {
  const std::string target = TranslatedOutsideTerm(targetRegion);
  if (auto* t = oldServerText.Get()) t->text = TranslatedOutsideTerm(sourceRegion);
  if (auto* t = newServerText.Get()) t->text = target;
  if (auto* t = contentText.Get()) {
    const std::string format = LMC::GetTermTranslation("MigrateServerDesc");
    // The translation is data and may hold a malformed placeholder. The text is then shown
    // unformatted and logged, so the panel still opens. The target region is the first argument,
    // the compensation the second.
    try {
      t->text = FormatComposite(format, {target, std::to_string(compensation)});
    } catch (const std::invalid_argument&) {
      engine::Debug::LogError("MigrateServerDesc cannot be formatted: " + format);
      t->text = format;
    }
  }
}

// Either way the account form closes, so the options are seen alone. The Apple button shows on iOS
// and the Facebook button elsewhere; the Google button is left as it is.
void MigrateServer::ShowSignInOption(bool isShow) {
  SetShown(signInOptionParent, isShow);
  SetShown(signInAccountParent, false);
  if (!isShow) return;
  const bool ios = KorvaneGameManager::IsIOSPlatform();
  SetButtonShown(signInAppleButton, ios);
  SetButtonShown(signInFacebookButton, !ios);
}

void MigrateServer::ShowSignInAccount(bool isShow) {
  SetShown(signInAccountParent, isShow);
  if (!isShow) return;
  // Each opening puts the signed-in name back over whatever was typed here; the other inputs keep
  // their text.
  if (auto* field = nicknameInput.Get()) field->text = SignedInName();
  CheckSignInButton();
}

void MigrateServer::CheckSignInButton() {
  auto* button = signInButton.Get();
  if (!button) return;
  const std::string login = InputText(usernameInput), name = InputText(nicknameInput),
                    password = InputText(passwordInput), email = InputText(emailInput);
  // The email only has to be present; its form is not checked here. A login and a name of 3
  // characters with a password of 6 enable the button, and a password of 5 keeps it off.
  button->interactable = !email.empty() && Characters(login) >= 3 && Characters(name) >= 3 && Characters(password) >= 6;
}

void MigrateServer::ResetTokenAccountNickname(const std::string& defaultNickname) {
  if (auto* field = tokenAccountNicknameInput.Get()) field->text = defaultNickname;
}

// Called in the middle of an external transfer. The waiting display closes so that the player can
// type, and the transfer goes on only when ProvideTokenAccountNickname calls the stored function.
// A newer request replaces an unanswered one.
void MigrateServer::RequestTokenAccountNickname(std::function<void(const std::string&)> provide) {
  if (auto* entrance = KorvaneSafeZoneEntrance::instance()) entrance->CloseWaiting();
  tokenAccountNicknameProvide = std::move(provide);
  SetShown(tokenAccountInputDialog, true);
}

void MigrateServer::ProvideTokenAccountNickname() {
  if (auto* entrance = KorvaneSafeZoneEntrance::instance()) entrance->ShowWaiting("Migrating");
  // One answer per request: a second press before the next request sends nothing.
  if (auto provide = std::move(tokenAccountNicknameProvide)) {
    // A moved-from std::function may still hold a target, so it is emptied explicitly; otherwise
    // the next press could answer again.
    tokenAccountNicknameProvide = nullptr;
    provide(InputText(tokenAccountNicknameInput));
  }
  SetShown(tokenAccountInputDialog, false);
}

void MigrateServer::Finished(const AccountTransferredInfo& info, bool hideForm) {
  // A record that does not say where the account went proves nothing: nobody is signed out.
  if (!RecordIsComplete(info)) return ShowError(kIncompleteTransferRecord, {});
  // The forms stay up until the notice is answered, and either answer leads on to the transfer
  // record. The info is captured by value because the dialog outlives this call.
  ShowNotice(LMC::GetTermTranslation("Complete"), [self = engine::Ref<MigrateServer>(this), info, hideForm](bool) {
    auto* panel = self.Get();
    if (!panel) return;
    SetShown(panel->signInOptionParent, false);
    if (hideForm) SetShown(panel->signInAccountParent, false);
    if (auto* entrance = KorvaneSafeZoneEntrance::instance()) entrance->ShowAccountTransferRecord(info);
  });
}

void MigrateServer::SignInAccount() {
  auto* entrance = KorvaneSafeZoneEntrance::instance();
  if (!entrance) return;
  entrance->TransferAsNormalAccount(
      InputText(usernameInput), InputText(passwordInput), InputText(nicknameInput), InputText(emailInput),
      [self = engine::Ref<MigrateServer>(this)](bool successful, const AccountTransferredInfo& info,
                                                const OptionalText& error) {
        auto* panel = self.Get();
        if (!panel) return;
        if (successful) return panel->Finished(info, true);
        ShowError(TextOf(error), {});
      });
}

// The member pointer picks the provider; the three callbacks ask for a nickname, report a message
// the transfer waits on, and take the result.
void MigrateServer::TransferExternal(ExternalTransfer start) {
  auto* entrance = KorvaneSafeZoneEntrance::instance();
  if (!entrance) return;
  // Prefilled before the start, because RequestTokenAccountNickname opens the dialog without
  // touching its input.
  ResetTokenAccountNickname(SignedInName());
  const auto self = engine::Ref<MigrateServer>(this);
  (entrance->*start)(
      [self](std::function<void(const std::string&)> provide) {
        if (auto* panel = self.Get()) panel->RequestTokenAccountNickname(std::move(provide));
      },
      [](const std::string& error, std::function<void(bool)> handled) {
        if (auto* entrance = KorvaneSafeZoneEntrance::instance()) entrance->CloseWaiting();
        // The transfer is told to go on only once the notice is answered, and gets true whichever
        // answer was given. This callback needs no panel, so it works even after the panel is
        // gone.
        ShowNotice(SystemMsg::GetTranslateSystemTerm(error), [handled](bool) { handled(true); });
      },
      [self](bool successful, const AccountTransferredInfo& info, const OptionalText& error) {
        auto* panel = self.Get();
        if (!panel) return;
        if (successful) return panel->Finished(info, false);
        ShowError(TextOf(error), [](bool) { KorvaneGameManager::Disconnect(); });
      });
}

void MigrateServer::SignInGoogle() { TransferExternal(&KorvaneSafeZoneEntrance::TransferAsGoogleAccount); }
void MigrateServer::SignInFacebook() { TransferExternal(&KorvaneSafeZoneEntrance::TransferAsFacebookAccount); }
void MigrateServer::SignInGameCenter() { TransferExternal(&KorvaneSafeZoneEntrance::TransferAsGameCenterAccount); }

// Closes one layer per call and returns true only when the panel itself was hidden. With the
// account form open over the options, the first call hides both and returns false; the second
// hides the panel and returns true. An open report form goes before either.
bool MigrateServer::Back() {
  if (auto* form = reportUI.Get(); form && form->gameObject()->activeSelf()) {
    form->Show(false);
    return false;
  }
  if (!IsShown(signInOptionParent) && !IsShown(signInAccountParent)) {
    gameObject()->SetActive(false);
    return true;
  }
  SetShown(signInOptionParent, false);
  SetShown(signInAccountParent, false);
  return false;
}

}  // namespace Korvane::UI

KORVANE_DEFINE_TYPE(Korvane::UI::MigrateServer)
