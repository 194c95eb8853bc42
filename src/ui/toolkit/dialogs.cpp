/*
 * Opens and closes modal UI and ties it to the back key. A dialog enters the world's map under its
 * identifier in Awake, opens through Show and ends through Confirm or Close, which both go to
 * Answer. While it is open its Close is registered as a dialog back action, so the back key counts
 * as a refusal. ScreenBlocker is separate: it counts claims and shows its content while the count
 * is above zero.
 */
#include "ui/toolkit/dialogs.h"

#include <algorithm>

#include "ui/toolkit/back_button_detector.h"
#include "ui/toolkit/system_msg_terms.h"

namespace Korvane::UI {

void ScreenBlocker::Awake() {
  Singleton::Awake();
  claimCount = 0;
}

void ScreenBlocker::Claim() {
  ++claimCount;
  if (auto* c = content.Get(); claimCount > 0 && c && !c->activeSelf()) c->SetActive(true);
}

void ScreenBlocker::Unclaim() {
  // Stopping at 0 matters for surplus calls: at -1 the next Claim would only reach 0 and the
  // content would stay hidden.
  claimCount = std::max(0, claimCount - 1);
  if (auto* c = content.Get(); claimCount == 0 && c && c->activeSelf()) c->SetActive(false);
}

namespace {
engine::WorldLocal<std::map<std::string, engine::Ref<Dialog>>> registeredDialogs;
}  // namespace

std::map<std::string, engine::Ref<Dialog>>& Dialog::dialogs() { return registeredDialogs.Get(); }

void Dialog::Awake() {
  if (auto* b = confirmButton.Get()) {
    b->onClick.Clear();
    b->onClick.Add(this, &Dialog::Confirm);
  }
  if (auto* b = closeButton.Get()) {
    b->onClick.Clear();
    b->onClick.Add(this, &Dialog::Close);
  }
  if (!dialogIdentifier.empty()) dialogs()[dialogIdentifier] = engine::Ref<Dialog>(this);
}

void Dialog::OnDestroy() {
  if (!dialogIdentifier.empty()) dialogs().erase(dialogIdentifier);
  // The event belongs to the world and outlives the dialog, so an action left behind would point
  // to a destroyed object and keep the back key from the panels.
  if (backActionRegistered_) AndriodBackButtonDetector::OnAndriodDialogBackAction().Remove(this, &Dialog::Close);
  backActionRegistered_ = false;
  if (auto* b = confirmButton.Get()) b->onClick.Remove(this, &Dialog::Confirm);
  if (auto* b = closeButton.Get()) b->onClick.Remove(this, &Dialog::Close);
}

bool Dialog::opened() const { return content.Get() && content.Get()->activeSelf(); }

// On an open dialog only the text and the callback change; the earlier callback is dropped without
// an answer.
void Dialog::Show(const std::string& message, std::function<void(bool)> onConfirm) {
  if (!opened()) ActivateDialog();
  if (auto* text = dialogText.Get()) text->text = message;
  confirmAction = std::move(onConfirm);
}

void Dialog::Confirm() { Answer(true); }
void Dialog::Close() { Answer(false); }

void Dialog::Answer(bool confirmed) {
  // Ignores answers to a closed dialog, so a late click cannot run a callback.
  if (!opened()) return;
  // A copy runs: the callback may show this dialog again and so replace the stored one.
  if (auto callback = confirmAction) callback(confirmed);
  confirmAction = nullptr;
  DeactivateDialog();
}

void Dialog::ActivateDialog() {
  // Without a panel the dialog cannot open, and a back action it could never answer would
  // keep the back key from the panels.
  if (!content.Get()) return;
  // The flag keeps Close registered at most once for this dialog, so a single Remove is enough.
  if (!backActionRegistered_) {
    AndriodBackButtonDetector::OnAndriodDialogBackAction().Add(this, &Dialog::Close);
    backActionRegistered_ = true;
  }
  if (auto* c = content.Get()) c->SetActive(true);
}

void Dialog::DeactivateDialog() {
  // Has to go with the closing: the panels get the back key only when no dialog action is left.
  if (backActionRegistered_) AndriodBackButtonDetector::OnAndriodDialogBackAction().Remove(this, &Dialog::Close);
  backActionRegistered_ = false;
  if (auto* c = content.Get()) c->SetActive(false);
}

// Takes a term rather than finished text and looks up its translation on each call.
void LoadingDialog::Show(const std::string& term, std::function<void(bool)> onConfirm) {
  Dialog::Show(SystemMsg::GetTranslateSystemTerm(term), std::move(onConfirm));
}

}  // namespace Korvane::UI

KORVANE_DEFINE_TYPE(Korvane::UI::ScreenBlocker)
KORVANE_DEFINE_TYPE(Korvane::UI::Dialog)
KORVANE_DEFINE_TYPE(Korvane::UI::ErrorDialog)
KORVANE_DEFINE_TYPE(Korvane::UI::WaitingDialog)
KORVANE_DEFINE_TYPE(Korvane::UI::NoticeDialog)
KORVANE_DEFINE_TYPE(Korvane::UI::WarningDialog)
KORVANE_DEFINE_TYPE(Korvane::UI::ConfirmOrTerminateDialog)
KORVANE_DEFINE_TYPE(Korvane::UI::LoadingDialog)
