#pragma once
// The two one-request forms of the account screens.
//
// RedeemCodeUI: the hub panel where a gift code is typed and sent to the master (5405). A
// code that is empty or only spaces is refused here and never sent; the master's refusal
// ("ICP" for a code that does not work) shows in the error dialog and keeps the text for
// another try; a success shows the notice and empties the input.
//
// ReportUI: the bug and player report form (5028), one successful report per 30 s of game
// time. The cool-down runs from game time 0, so the first report of a run waits too. The
// submit button follows the three fields only when the title or the content changes or the
// form is shown (an e-mail typed last counts at the next of those). The texts are sent as
// typed, each cut at a character boundary to the master's cap, so that a long report is
// shortened rather than refused. A refused report keeps the inputs.
//
// KorvaneUI::KorvaneSafeZoneVeritfyEmail: the entrance's first step of a forgotten password:
// the account's address is checked here (empty: "Input field is empty"; not an address:
// "Email Format is worng"; neither is sent) and the master mails a code to it (32026); the
// address then waits in the password-change panel's input.
//
// KorvaneSafeZoneLogoutButton: signs out and forgets the saved sign-in, after the optional
// onLogout hook of the world.
//
// BannedUI: the screen of a banned account: the user name and "Banned until {0}" with the
// ban's end when the refusal carries one; without one the placeholder is dropped rather than
// left as an empty "until".
// Main thread only.

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/ui/ui.h"
#include "foundation/singleton.h"
#include "ui/menus/safe_zone_ui_panel.h"

namespace Korvane::UI {

// `text` cut to at most `maxBytes` bytes without splitting a UTF-8 character.
std::string CutAtCharacter(std::string_view text, std::size_t maxBytes);

class RedeemCodeUI : public SafeZoneUIPanel {
  KORVANE_DECLARE_TYPE(RedeemCodeUI, SafeZoneUIPanel, "Korvane.UI.RedeemCodeUI")

 public:
  engine::Ref<engine::InputField> input;
  engine::Ref<engine::Button> confirmButton, cancelButton;

  void Confirm();
  void Cancel();

  static void DeclareFields(engine::Fields<RedeemCodeUI>& f) {
    f.Field("input", &RedeemCodeUI::input)
        .Field("confirmButton", &RedeemCodeUI::confirmButton)
        .Field("cancelButton", &RedeemCodeUI::cancelButton);
  }

 protected:
  void Awake() override;
};

enum class ReportType : std::int32_t { ReportBug = 0, ReportPlayer = 1, InAppPurchaseIssue = 2, Other = 3 };
// The member's name: both the drop-down entry's term and the type text sent.
const char* ReportTypeName(ReportType type);

// The report form's list of types: the entries shown, the chosen one and its caption.
class ReportTypeDropdown : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(ReportTypeDropdown, engine::Behaviour, "Korvane.UI.ReportTypeDropdown")

 public:
  std::vector<std::string> options;
  std::int32_t value = 0;
  engine::Ref<engine::Text> captionText;

  // Clamps the choice into the entries and shows it in the caption.
  void RefreshShownValue();
  void Select(std::int32_t index) {
    value = index;
    RefreshShownValue();
  }

  static void DeclareFields(engine::Fields<ReportTypeDropdown>& f) {
    f.Field("options", &ReportTypeDropdown::options)
        .Field("value", &ReportTypeDropdown::value)
        .Field("captionText", &ReportTypeDropdown::captionText);
  }
};

class ReportUI : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(ReportUI, engine::Behaviour, "Korvane.UI.ReportUI")

 public:
  static constexpr float minSubmitInterval = 30;

  engine::Ref<engine::InputField> emailInput, titleInput, contentInput;
  engine::Ref<engine::Text> cooldownText;
  engine::Ref<ReportTypeDropdown> reportTypeDropdown;
  engine::Ref<engine::Button> submitButton, closeButton;

  float lastTimeSubmit() const { return lastTimeSubmit_; }
  void Show(bool isShow);
  void CheckContent();
  void UpdateDropdownText();
  void SubmitReport();

  static void DeclareFields(engine::Fields<ReportUI>& f) {
    f.Field("emailInput", &ReportUI::emailInput)
        .Field("titleInput", &ReportUI::titleInput)
        .Field("contentInput", &ReportUI::contentInput)
        .Field("cooldownText", &ReportUI::cooldownText)
        .Field("reportTypeDropdown", &ReportUI::reportTypeDropdown)
        .Field("submitButton", &ReportUI::submitButton)
        .Field("closeButton", &ReportUI::closeButton);
  }

 protected:
  void Start() override;
  void OnEnable() override;
  void Update() override;

 private:
  // Whether the title or the content changed since the last look.
  bool InputsChanged();

  float lastTimeSubmit_ = 0;
  std::string seenTitle_, seenContent_;
  bool bound_ = false;
};

class BannedUI : public Korvane::Singleton<BannedUI> {
  KORVANE_DECLARE_TYPE(BannedUI, engine::Behaviour, "Korvane.UI.BannedUI")

 public:
  engine::Ref<engine::Text> usernameText, bannedDurationText, descriptionText;

  void Setup(std::optional<std::chrono::system_clock::time_point> bannedUntil = std::nullopt);

  static void DeclareFields(engine::Fields<BannedUI>& f) {
    f.Field("usernameText", &BannedUI::usernameText)
        .Field("bannedDurationText", &BannedUI::bannedDurationText)
        .Field("descriptionText", &BannedUI::descriptionText);
  }
};

}  // namespace Korvane::UI

namespace KorvaneUI {

class KorvaneSafeZoneVeritfyEmail : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(KorvaneSafeZoneVeritfyEmail, engine::Behaviour, "KorvaneUI.KorvaneSafeZoneVeritfyEmail")

 public:
  engine::Ref<engine::InputField> verifyEmailInput, emailInput;
  engine::Ref<engine::Text> verifyMessageText;
  engine::Ref<engine::Button> requestCodeBtn, enterCodeBtn;

  void RequestVerifyCodeProcess();
  bool VerifyEmailInputField();
  void DisplayMessage(const std::string& message);
  // An addr-spec of dot-atoms: local part "@" domain, each of atoms joined by single dots.
  static bool IsEmailFormatValid(std::string_view emailaddress);

  static void DeclareFields(engine::Fields<KorvaneSafeZoneVeritfyEmail>& f) {
    f.Field("verifyEmailInput", &KorvaneSafeZoneVeritfyEmail::verifyEmailInput)
        .Field("emailInput", &KorvaneSafeZoneVeritfyEmail::emailInput)
        .Field("verifyMessageText", &KorvaneSafeZoneVeritfyEmail::verifyMessageText)
        .Field("requestCodeBtn", &KorvaneSafeZoneVeritfyEmail::requestCodeBtn)
        .Field("enterCodeBtn", &KorvaneSafeZoneVeritfyEmail::enterCodeBtn);
  }

 protected:
  void Start() override;
  void OnEnable() override;
};

}  // namespace KorvaneUI

class KorvaneSafeZoneLogoutButton : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(KorvaneSafeZoneLogoutButton, engine::Behaviour, "KorvaneSafeZoneLogoutButton")

 public:
  // Called before signing out; none unless a scene's owner sets one.
  static std::function<void()>& onLogout();
  void Logout();

 protected:
  void Awake() override;
  void Start() override;

 private:
  engine::Ref<engine::Button> button_;
};
