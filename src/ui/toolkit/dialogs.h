#pragma once
// Modal dialogs and the screen blocker.
//
// Dialog: a panel (`content`) that is open exactly while it is active. Show(message,
// onConfirm) opens it, writes the message into `dialogText` (when set) and keeps onConfirm,
// replacing a pending one without calling it. Confirm() and Close() act only on an open
// dialog: the pending callback runs with true or false while the dialog is still open, is
// dropped, and the dialog closes. An open dialog has its Close registered as a back-key
// dialog action, so one back-key press closes every open dialog with false.
//
// The single-instance kinds (ErrorDialog, WaitingDialog, NoticeDialog, WarningDialog,
// LoadingDialog, ConfirmOrTerminateDialog) are one per world, reached through instance(); a
// second one that wakes while the first lives removes itself and does nothing else. Each
// open one holds one claim on the ScreenBlocker (when there is one), so the blocker stays
// up until the last of them closes. LoadingDialog shows the translation of its message.
//
// A dialog destroyed while open takes its back-key action out and gives its claim back, so
// neither a dangling action nor a blocker that never lowers remains; a dialog without a
// panel never opens, so it registers no back action and claims nothing. Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/core/world_local.h"
#include "engine/ui/ui.h"
#include "foundation/singleton.h"

namespace Korvane::UI {

// The full-screen object that swallows touches while at least one claim is held.
class ScreenBlocker : public Korvane::Singleton<ScreenBlocker> {
  KORVANE_DECLARE_TYPE(ScreenBlocker, engine::Behaviour, "Korvane.UI.ScreenBlocker")

 public:
  engine::Ref<engine::GameObject> content;
  int32_t claimCount = 0;

  void Claim();
  void Unclaim();

  static void DeclareFields(engine::Fields<ScreenBlocker>& f) { f.Field("content", &ScreenBlocker::content); }

 protected:
  void Awake() override;
};

class Dialog : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(Dialog, engine::Behaviour, "Korvane.UI.Dialog")

 public:
  std::string dialogIdentifier;
  engine::Ref<engine::GameObject> content;
  engine::Ref<engine::Text> dialogText;
  engine::Ref<engine::Button> confirmButton;
  engine::Ref<engine::Button> closeButton;
  std::function<void(bool)> confirmAction;  // runtime only

  // The dialogs entered under their identifiers, in this world.
  static std::map<std::string, engine::Ref<Dialog>>& dialogs();

  virtual void Show(const std::string& message, std::function<void(bool)> onConfirm);
  virtual void Confirm();
  virtual void Close();
  virtual void ActivateDialog();
  virtual void DeactivateDialog();
  bool opened() const;

  static void DeclareFields(engine::Fields<Dialog>& f) {
    f.Field("dialogIdentifier", &Dialog::dialogIdentifier)
        .Field("content", &Dialog::content)
        .Field("dialogText", &Dialog::dialogText)
        .Field("confirmButton", &Dialog::confirmButton)
        .Field("closeButton", &Dialog::closeButton);
  }

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  void Answer(bool confirmed);
  bool backActionRegistered_ = false;
};

// The shared behaviour of the single-instance kinds.
template <class T>
class SingleInstanceDialog : public Dialog {
 public:
  static T* instance() { return slot_.Get().Get(); }

  void ActivateDialog() override {
    if (!opened()) Claim();
    Dialog::ActivateDialog();
  }
  void DeactivateDialog() override {
    if (opened()) Unclaim();
    Dialog::DeactivateDialog();
  }

 protected:
  void Awake() override {
    auto& slot = slot_.Get();
    if (slot != nullptr && slot.Get() != this) {
      duplicate_ = true;
      engine::Object::Destroy(this);
      return;
    }
    slot = engine::Ref<T>(static_cast<T*>(this));
    Dialog::Awake();
  }
  void OnDestroy() override {
    if (duplicate_) return;
    auto& slot = slot_.Get();
    if (slot.Get() == this) slot = nullptr;
    Dialog::OnDestroy();
    if (claimed_) Unclaim();
  }

 private:
  // Only a dialog with a panel can open, and so close again: one without never claims.
  void Claim() {
    if (claimed_ || !content.Get()) return;
    if (auto* blocker = ScreenBlocker::instance()) {
      blocker->Claim();
      claimed_ = true;
    }
  }
  void Unclaim() {
    if (auto* blocker = ScreenBlocker::instance(); blocker && claimed_) blocker->Unclaim();
    claimed_ = false;
  }

  bool duplicate_ = false;
  bool claimed_ = false;
  static inline engine::WorldLocal<engine::Ref<T>> slot_;
};

class ErrorDialog : public SingleInstanceDialog<ErrorDialog> {
  KORVANE_DECLARE_TYPE(ErrorDialog, Dialog, "Korvane.UI.ErrorDialog")
};
class WaitingDialog : public SingleInstanceDialog<WaitingDialog> {
  KORVANE_DECLARE_TYPE(WaitingDialog, Dialog, "Korvane.UI.WaitingDialog")
};
class NoticeDialog : public SingleInstanceDialog<NoticeDialog> {
  KORVANE_DECLARE_TYPE(NoticeDialog, Dialog, "Korvane.UI.NoticeDialog")
};
class WarningDialog : public SingleInstanceDialog<WarningDialog> {
  KORVANE_DECLARE_TYPE(WarningDialog, Dialog, "Korvane.UI.WarningDialog")
};
class ConfirmOrTerminateDialog : public SingleInstanceDialog<ConfirmOrTerminateDialog> {
  KORVANE_DECLARE_TYPE(ConfirmOrTerminateDialog, Dialog, "Korvane.UI.ConfirmOrTerminateDialog")
};
// Its message is a localization term; the dialog shows the term's translation.
class LoadingDialog : public SingleInstanceDialog<LoadingDialog> {
  KORVANE_DECLARE_TYPE(LoadingDialog, Dialog, "Korvane.UI.LoadingDialog")

 public:
  void Show(const std::string& term, std::function<void(bool)> onConfirm) override;
};

}  // namespace Korvane::UI
