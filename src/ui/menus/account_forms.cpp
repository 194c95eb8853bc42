/*
 * Carries what the player types in the redeem, report and forgotten-password forms to the master,
 * and turns each answer into a dialog or a label text. A button click checks the fields locally,
 * sends the request and leaves the rest to a callback. The form may be gone by the time that
 * callback runs, so it holds a Ref and looks the form up again before touching its fields.
 * Refusals arrive as codes and are translated before they are shown. The banned screen only
 * formats a ban's end, and the logout button runs the world's hook before it signs out.
 */
#include "ui/menus/account_forms.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <exception>
#include <cctype>
#include <cstdio>

#include "client/playerdata/operations/player_operations.h"
#include "client/playerdata/operations/transaction_operation.h"
#include "client/session/korvane_game_manager.h"
#include "client/session/safe_zone_login_setting.h"
#include "content/localization/localization_message_center.h"
#include "engine/core/world_local.h"
#include "ui/menus/entrance_text.h"
#include "engine/core/game_object.h"
#include "engine/core/debug.h"
#include "engine/core/time.h"
#include "masterserver/modules/hrx_auth_client.h"
#include "masterserver/net/hrx.h"
#include "masterserver/net/refusal_text.h"
#include "ui/menus/entrance_screen.h"
#include "ui/toolkit/common_messages.h"
#include "ui/menus/main_menu_panel_manager.h"
#include "ui/toolkit/dialogs.h"
#include "ui/toolkit/system_msg_terms.h"

namespace Korvane::UI {

namespace {

// The master's caps on a report's texts, in bytes; a longer text would be refused whole.
constexpr std::size_t kEmailMaxBytes = 254;
constexpr std::size_t kTitleMaxBytes = 100;
constexpr std::size_t kContentMaxBytes = 2000;

// The position in this array is the drop-down index: UpdateDropdownText fills the entries from it
// and SubmitReport maps the chosen index back through it. Reordering it moves both together, while
// a second list would let them drift apart.
constexpr ReportType kReportTypes[] = {ReportType::ReportBug, ReportType::ReportPlayer, ReportType::InAppPurchaseIssue,
                                       ReportType::Other};

// The operations hand some refusals on as the master's code: shown in the player's language.
std::string FailureText(const OptionalText& error) {
  return error ? SystemMsg::GetTranslateSystemTerm(*error) : ::LocalizationMessageCenter::GetTermTranslation(Vessik::Networking::UnknownErrorText);
}

// An empty text counts as only spaces. Only the four ASCII blanks are known here, so a
// non-breaking space makes the text count as content.
bool OnlySpaces(std::string_view text) {
  for (char c : text)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
  return true;
}

}  // namespace

std::string CutAtCharacter(std::string_view text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return std::string(text);
  // The text is longer than maxBytes here, so text[end] can be read. With "aé" (bytes 61 C3 A9)
  // and a cap of 2, text[2] is a continuation byte, end steps back to 1, where C3 starts the
  // character, and "a" remains.
  std::size_t end = maxBytes;
  // Back over continuation bytes to the start of the character that does not fit.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return std::string(text.substr(0, end));
}

// ---- redeem code ----

void RedeemCodeUI::Awake() {
  if (auto* b = confirmButton.Get()) b->onClick.Subscribe([this] { Confirm(); });
  if (auto* b = cancelButton.Get()) b->onClick.Subscribe([this] { Cancel(); });
}

// A missing input field reads as an empty code and ends in the same refusal. The check only looks
// for blanks: the code is sent as typed, with any spaces around it.
void RedeemCodeUI::Confirm() {
  auto* field = input.Get();
  const std::string code = field ? field->text : std::string();
  if (OnlySpaces(code)) {
    if (auto* dialog = ErrorDialog::instance()) dialog->Show(::LocalizationMessageCenter::InputFieldIsEmptyString(), nullptr);
    return;
  }
  TransactionOperation::SubmitRedeemCode(code, [self = engine::Ref<RedeemCodeUI>(this)](bool ok, const OptionalText& error) {
    if (!ok) {
      if (auto* dialog = ErrorDialog::instance()) dialog->Show(FailureText(error), nullptr);
      return;
    }
    // The notice does not depend on the panel, so the player learns of the success even when the
    // panel is gone; only emptying the input needs it.
    if (auto* dialog = NoticeDialog::instance())
      dialog->Show(SystemMsg::GetTranslateSystemTerm("Code has been submited!"), nullptr);
    if (auto* panel = self.Get())
      if (auto* f = panel->input.Get()) f->text.clear();
  });
}

void RedeemCodeUI::Cancel() {
  // The redeem panel is the open one, so the manager's toggle closes it.
  if (auto* menus = MainMenuPanelManager::instance()) menus->OpenRedeemPanel();
}

// ---- report ----

const char* ReportTypeName(ReportType type) {
  switch (type) {
    case ReportType::ReportBug: return "ReportBug";
    case ReportType::ReportPlayer: return "ReportPlayer";
    case ReportType::InAppPurchaseIssue: return "InAppPurchaseIssue";
    case ReportType::Other: return "Other";
  }
  // Reached only by a value outside the enum, such as 7 cast to ReportType.
  return "Other";
}

void ReportTypeDropdown::RefreshShownValue() {
  const auto count = static_cast<std::int32_t>(options.size());
  // With 4 entries, a value of 9 becomes 3 and -1 becomes 0. The empty list is handled apart
  // because std::clamp is undefined when the upper bound, here -1, lies below the lower one.
  value = count == 0 ? 0 : std::clamp(value, 0, count - 1);
  if (auto* caption = captionText.Get()) caption->text = count == 0 ? std::string() : options[value];
}

void ReportUI::Start() {
  // A second run would subscribe the handlers again, and one click would then call SubmitReport
  // twice.
  if (bound_) return;
  bound_ = true;
  if (auto* b = submitButton.Get()) b->onClick.Subscribe([this] { SubmitReport(); });
  if (auto* b = closeButton.Get()) b->onClick.Subscribe([this] { Show(false); });
}

// InputsChanged is called for its side effect: it records the current texts, so the next Update
// does not take them for a fresh edit. CheckContent then runs whatever the result, which is how an
// e-mail typed earlier gets counted.
void ReportUI::OnEnable() {
  UpdateDropdownText();
  InputsChanged();
  CheckContent();
}

void ReportUI::Show(bool isShow) { gameObject()->SetActive(isShow); }

// A missing field counts as unfilled and keeps the button disabled, while a field of spaces counts
// as filled. The cool-down plays no part here; SubmitReport tests it by itself.
void ReportUI::CheckContent() {
  const auto filled = [](const engine::Ref<engine::InputField>& field) { return field.Get() && !field.Get()->text.empty(); };
  if (auto* b = submitButton.Get()) b->interactable = filled(emailInput) && filled(titleInput) && filled(contentInput);
}

// The entries are rebuilt from the terms at each showing, so they follow the current language. The
// chosen index is kept, apart from the clamp in RefreshShownValue.
void ReportUI::UpdateDropdownText() {
  auto* dropdown = reportTypeDropdown.Get();
  if (!dropdown) return;
  dropdown->options.clear();
  for (ReportType type : kReportTypes) dropdown->options.push_back(SystemMsg::GetTranslateSystemTerm(ReportTypeName(type)));
  dropdown->RefreshShownValue();
}

// Reports each change once, because the new texts are stored before it returns true. On a new form
// both stored texts are empty, so empty fields are no change.
bool ReportUI::InputsChanged() {
  const std::string title = titleInput.Get() ? titleInput.Get()->text : std::string();
  const std::string content = contentInput.Get() ? contentInput.Get()->text : std::string();
  if (title == seenTitle_ && content == seenContent_) return false;
  seenTitle_ = title;
  seenContent_ = content;
  return true;
}

void ReportUI::Update() {
  if (InputsChanged()) CheckContent();
  const float elapsed = engine::Time::time() - lastTimeSubmit_;
  if (auto* label = cooldownText.Get()) {
    const bool waiting = elapsed < minSubmitInterval;
    // The remaining time is rounded to the nearest second: 12.4 s after the last success, 17.6 s
    // remain and the label reads "(18)".
    if (waiting) label->text = "(" + std::to_string(static_cast<int>(std::lround(minSubmitInterval - elapsed))) + ")";
    label->gameObject()->SetActive(waiting);
  }
}

void ReportUI::SubmitReport() {
  // Ends silently during the cool-down, since the button may be enabled then. With a last success
  // at 100 s, a click at 129 s does nothing and one at 130 s goes through.
  if (engine::Time::time() < lastTimeSubmit_ + minSubmitInterval) return;
  // Disabled while the report is under way; CheckContent in the callback sets the button from the
  // fields again.
  if (auto* b = submitButton.Get()) b->interactable = false;
  const auto* dropdown = reportTypeDropdown.Get();
  const std::int32_t index = dropdown ? dropdown->value : 0;
  // An index outside the array is sent as Other instead of reading past its end.
  const ReportType type = index >= 0 && index < static_cast<std::int32_t>(std::size(kReportTypes)) ? kReportTypes[index]
                                                                                                   : ReportType::Other;
  const auto textOf = [](const engine::Ref<engine::InputField>& field, std::size_t cap) {
    return field.Get() ? CutAtCharacter(field.Get()->text, cap) : std::string();
  };
  // The fallback text stands for a form without an e-mail field. A field that exists sends its own
  // text, cut to the cap.
  std::string email = emailInput.Get() ? textOf(emailInput, kEmailMaxBytes) : std::string("Not provided");
  if (auto* waiting = LoadingDialog::instance()) waiting->Show("Processing", nullptr);
  PlayerDataOperations::SendReport(
      ReportTypeName(type), email, textOf(titleInput, kTitleMaxBytes), textOf(contentInput, kContentMaxBytes),
      [self = engine::Ref<ReportUI>(this)](bool ok, const OptionalText& error) {
        // Closed before the form is looked up, so the dialog goes away even if the form no longer
        // exists.
        if (auto* waiting = LoadingDialog::instance()) waiting->Close();
        auto* form = self.Get();
        if (!form) return;
        try {
          if (auto* notice = NoticeDialog::instance()) {
            if (ok) {
              for (auto* field : {form->emailInput.Get(), form->titleInput.Get(), form->contentInput.Get()})
                if (field) field->text.clear();
              // The cool-down starts when the success arrives, not at the click, and a refusal
              // leaves it untouched, so a refused report can be tried again at once.
              form->lastTimeSubmit_ = engine::Time::time();
              // The form closes through its own close button once the notice is answered, so it
              // takes the same path as a player's click.
              notice->Show(SystemMsg::GetTranslateSystemTerm("Complete"), [self](bool) {
                if (auto* f = self.Get())
                  if (auto* close = f->closeButton.Get()) close->Click();
              });
            } else {
              notice->Show(FailureText(error), [](bool) {});
            }
          }
          // Takes note of the emptied fields before the button is set. After a success
          // CheckContent finds them empty and keeps the button disabled; after a refusal the kept
          // texts enable it again.
          form->InputsChanged();
          form->CheckContent();
        } catch (const std::exception& e) {
          engine::Debug::LogError(std::string("Report: ") + e.what());
        }
      });
}

// ---- banned screen ----

void BannedUI::Setup(std::optional<std::chrono::system_clock::time_point> bannedUntil) {
  if (auto* t = usernameText.Get()) t->text = EscapeRichText(KorvaneGameManager::state().username.value_or(""));
  auto* t = bannedDurationText.Get();
  if (!t) return;
  std::string text = SystemMsg::GetTranslateSystemTerm("Banned until {0}");
  // A translation without the placeholder is shown as it is, and the ban's end is then left out.
  const auto at = text.find("{0}");
  std::string until;
  if (bannedUntil) {
    using namespace std::chrono;
    // system_clock counts in UTC, hence the suffix. Splitting at the day leaves the time of day,
    // whose seconds are dropped: 07:05:59 is shown as 07:05.
    const auto day = floor<days>(*bannedUntil);
    const year_month_day date{day};
    const hh_mm_ss clock{floor<minutes>(*bannedUntil - day)};
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d UTC", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()));
    until = text;
  }
  if (at != std::string::npos) {
    if (until.empty()) {
      // Drop the placeholder and the space before it.
      std::size_t from = at;
      while (from > 0 && text[from - 1] == ' ') --from;
      // In "Banned until {0}" the placeholder starts at 13 and from moves back to 12, so 4
      // characters go and "Banned until" is left.
      text.erase(from, at + 3 - from);
    } else {
      text.replace(at, 3, until);
    }
  }
  t->text = text;
}

}  // namespace Korvane::UI

// ---- the e-mail step of a forgotten password ----

namespace KorvaneUI {

namespace {

bool IsAtext(char c) {
  // std::isalnum is undefined for negative values, which a byte above 127 gives where char is
  // signed.
  const auto u = static_cast<unsigned char>(c);
  if (std::isalnum(u)) return true;
  return std::string_view("!#$%&'*+-/=?^_`{|}~").find(c) != std::string_view::npos;
}

bool IsDotAtom(std::string_view text) {
  if (text.empty() || text.front() == '.' || text.back() == '.') return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '.') {
      // Reading i + 1 stays in range because the text is known not to end in a dot. "a..b" fails
      // here.
      if (text[i + 1] == '.') return false;
    } else if (!IsAtext(text[i])) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool KorvaneSafeZoneVeritfyEmail::IsEmailFormatValid(std::string_view emailaddress) {
  // Splitting at the last '@' leaves an earlier one in the local part, where IsAtext refuses it,
  // so "a@b@c" fails. The domain needs no dot: "a@b" passes.
  const auto at = emailaddress.rfind('@');
  if (at == std::string_view::npos) return false;
  return IsDotAtom(emailaddress.substr(0, at)) && IsDotAtom(emailaddress.substr(at + 1));
}

void KorvaneSafeZoneVeritfyEmail::Start() {
  if (auto* b = requestCodeBtn.Get()) b->onClick.Subscribe([this] { RequestVerifyCodeProcess(); });
  if (auto* b = enterCodeBtn.Get())
    b->onClick.Subscribe([] {
      if (auto* entrance = Korvane::UI::KorvaneSafeZoneEntrance::instance()) entrance->OpenChanagePasswordPanel();
    });
}

void KorvaneSafeZoneVeritfyEmail::OnEnable() {
  if (auto* f = verifyEmailInput.Get()) f->text.clear();
  if (auto* t = verifyMessageText.Get()) t->text.clear();
}

void KorvaneSafeZoneVeritfyEmail::DisplayMessage(const std::string& message) {
  auto* label = verifyMessageText.Get();
  if (!label) return;
  label->text = message;
  if (auto* messages = ::CommonMessageManager::instance()) messages->ShowVerticalMeassge(label, 0, 0.1f, 1);
}

bool KorvaneSafeZoneVeritfyEmail::VerifyEmailInputField() {
  const std::string address = verifyEmailInput.Get() ? verifyEmailInput.Get()->text : std::string();
  if (address.empty()) {
    DisplayMessage(::LocalizationMessageCenter::InputFieldIsEmptyString());
    return false;
  }
  if (!IsEmailFormatValid(address)) {
    DisplayMessage(::LocalizationMessageCenter::EmailFormatIsWorngString());
    return false;
  }
  return true;
}

void KorvaneSafeZoneVeritfyEmail::RequestVerifyCodeProcess() {
  if (!VerifyEmailInputField()) return;
  // Read without a null check: VerifyEmailInputField returns true only for a non-empty address,
  // which needs an existing field.
  const std::string address = verifyEmailInput.Get()->text;
  // Serves both the master's answer and the refusal made here without a connection, so both show
  // their text the same way. The address is captured, so the one handed on is the one the code was
  // requested for, even if the field was edited since.
  auto done = [self = engine::Ref<KorvaneSafeZoneVeritfyEmail>(this), address](bool ok,
                                                                                const std::optional<std::string>& error) {
    auto* step = self.Get();
    if (!step) return;
    if (!ok) {
      step->DisplayMessage(SystemMsg::GetTranslateSystemTerm(error.value_or(Vessik::Networking::UnknownErrorText)));
      return;
    }
    if (auto* f = step->emailInput.Get()) f->text = address;
    step->DisplayMessage("The verification code is sent to your email.");
  };
  // The client is asked for its auth module only while connected; otherwise the null pointer leads
  // to the "MSG_NCS" refusal below.
  auto* auth = Korvane::KorvaneGameManager::IsConnected()
                   ? Vessik::MasterServer::Hrx::Client().Get<Vessik::MasterServer::HrxAuthClient>().get()
                   : nullptr;
  if (!auth) {
    done(false, std::string("MSG_NCS"));
    return;
  }
  auth->RequestPasswordReset(address, std::move(done));
}

}  // namespace KorvaneUI

// ---- logout ----

namespace {
// Kept per world, so a hook set in one world is not seen in another.
engine::WorldLocal<std::function<void()>> logoutHook;
}

std::function<void()>& KorvaneSafeZoneLogoutButton::onLogout() { return logoutHook.Get(); }

void KorvaneSafeZoneLogoutButton::Awake() { button_ = engine::Ref<engine::Button>(gameObject()->GetComponent<engine::Button>()); }

void KorvaneSafeZoneLogoutButton::Start() {
  if (auto* b = button_.Get()) b->onClick.Subscribe([this] { Logout(); });
}

void KorvaneSafeZoneLogoutButton::Logout() {
  // The hook is called through a copy, so it may replace or clear onLogout while it runs. It comes
  // first, while the account is still signed in.
  if (const auto hook = onLogout()) hook();
  Korvane::KorvaneGameManager::Logout();
  Korvane::KorvaneSafeZoneLoginSetting::ClearAccountData();
}

KORVANE_DEFINE_TYPE(Korvane::UI::BannedUI)
KORVANE_DEFINE_TYPE(KorvaneUI::KorvaneSafeZoneVeritfyEmail)
KORVANE_DEFINE_TYPE(KorvaneSafeZoneLogoutButton)
KORVANE_DEFINE_TYPE(Korvane::UI::RedeemCodeUI)
KORVANE_DEFINE_TYPE(Korvane::UI::ReportTypeDropdown)
KORVANE_DEFINE_TYPE(Korvane::UI::ReportUI)
