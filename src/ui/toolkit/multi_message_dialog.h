#pragma once
// Dialogs of several texts and buttons, and small popups.
//
// MultiMessageDialog<T>: one per world (a Singleton of T). Show(messages, actions) opens the
// panel and registers CloseDialog as a back-key dialog action; when the number of messages
// differs from the number of text elements it logs "Text and message not match Length" and
// keeps the earlier texts and actions (the dialog stays open). Button i closes the dialog
// and then runs action i with the dialog; the back key closes it without running any action;
// an unset action or an index outside the actions only closes. Actions stay stored after
// closing, until the next Show.
//
// CommonConfirmDialog: the general confirmation (a title, a question, one action on button
// 0); it claims the ScreenBlocker on opening and gives the claim back on every way of
// closing.
//
// CommonConfirmPopupBase hides its object when its confirm button is clicked;
// PopupNoticePanel shows one of three notice panels; PopupAnimMessenger lets a text rise and
// disappear; CommonNotification shows or hides a titled notification. Main thread only.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/routines/routine.h"
#include "engine/ui/ui.h"
#include "foundation/singleton.h"
#include "ui/toolkit/back_button_detector.h"
#include "ui/toolkit/dialogs.h"

namespace Korvane::UI {

template <class T>
class MultiMessageDialog : public Korvane::Singleton<T> {
 public:
  using Action = std::function<void(T&)>;

  std::vector<engine::Ref<engine::Image>> imageList;
  engine::Ref<engine::GameObject> content;
  std::vector<engine::Ref<engine::Text>> dialogText;
  std::vector<engine::Ref<engine::Button>> confirmButton;
  std::vector<Action> confirmAction;  // runtime only

  bool opened() const { return content.Get() && content.Get()->activeSelf(); }

  virtual void Show(const std::vector<std::string>& message, std::vector<Action> onConfirm) {
    if (auto* c = content.Get(); c && !c->activeSelf()) {
      AndriodBackButtonDetector::OnAndriodDialogBackAction().Add(this, &MultiMessageDialog::CloseDialog);
      c->SetActive(true);
    }
    if (message.size() != dialogText.size()) {
      engine::Debug::LogError("Text and message not match Length");
      return;
    }
    for (std::size_t i = 0; i < message.size(); ++i)
      if (auto* text = dialogText[i].Get()) text->text = message[i];
    confirmAction = std::move(onConfirm);
  }

  virtual void Close(int btnIndex) {
    HideImages();
    auto* c = content.Get();
    if (!c || !c->activeSelf()) return;
    AndriodBackButtonDetector::OnAndriodDialogBackAction().Remove(this, &MultiMessageDialog::CloseDialog);
    c->SetActive(false);
    if (btnIndex >= 0 && btnIndex < static_cast<int>(confirmAction.size())) {
      // A copy runs: the action may show the dialog again and replace the stored ones.
      if (Action action = confirmAction[static_cast<std::size_t>(btnIndex)]) action(*static_cast<T*>(this));
    }
  }

  void CloseDialog() { Close(-1); }

  virtual void RefreshImage(const std::vector<std::string>& spriteList) {
    if (imageList.size() != spriteList.size()) {
      engine::Debug::LogError("Image and Sprite List not match");
      return;
    }
    for (std::size_t i = 0; i < imageList.size(); ++i) {
      auto* image = imageList[i].Get();
      if (!image) continue;
      image->gameObject()->SetActive(!spriteList[i].empty());
      if (!spriteList[i].empty()) image->sprite = spriteList[i];
    }
  }

  static void DeclareFields(engine::Fields<T>& f) {
    f.Field("imageList", &MultiMessageDialog::imageList)
        .Field("content", &MultiMessageDialog::content)
        .Field("dialogText", &MultiMessageDialog::dialogText)
        .Field("confirmButton", &MultiMessageDialog::confirmButton);
  }

 protected:
  void Awake() override {
    Korvane::Singleton<T>::Awake();
    HideImages();
    for (std::size_t i = 0; i < confirmButton.size(); ++i) {
      auto* button = confirmButton[i].Get();
      if (!button) continue;
      button->onClick.Clear();
      const int index = static_cast<int>(i);
      button->onClick.Subscribe([this, index] { Close(index); });
    }
  }
  void OnDestroy() override {
    AndriodBackButtonDetector::OnAndriodDialogBackAction().Remove(this, &MultiMessageDialog::CloseDialog);
    for (auto& ref : confirmButton)
      if (auto* button = ref.Get()) button->onClick.Clear();
    Korvane::Singleton<T>::OnDestroy();
  }

 private:
  void HideImages() {
    for (auto& ref : imageList)
      if (auto* image = ref.Get()) image->gameObject()->SetActive(false);
  }
};

// A dialog that holds one claim on the ScreenBlocker (when there is one) while it is open.
template <class T>
class BlockingMultiMessageDialog : public MultiMessageDialog<T> {
 public:
  using Action = typename MultiMessageDialog<T>::Action;
  void Show(const std::vector<std::string>& message, std::vector<Action> onConfirm) override {
    if (!this->opened() && !claimed_ && this->content.Get()) {  // without a panel it never opens, nor closes
      if (auto* blocker = ScreenBlocker::instance()) {
        blocker->Claim();
        claimed_ = true;
      }
    }
    MultiMessageDialog<T>::Show(message, std::move(onConfirm));
  }
  void Close(int btnIndex) override {
    if (this->opened() && claimed_) Unclaim();
    MultiMessageDialog<T>::Close(btnIndex);
  }

 protected:
  void OnDestroy() override {
    if (claimed_) Unclaim();
    MultiMessageDialog<T>::OnDestroy();
  }

 private:
  void Unclaim() {
    if (auto* blocker = ScreenBlocker::instance()) blocker->Unclaim();
    claimed_ = false;
  }
  bool claimed_ = false;
};

class CommonConfirmDialog : public BlockingMultiMessageDialog<CommonConfirmDialog> {
  KORVANE_DECLARE_TYPE(CommonConfirmDialog, engine::Behaviour, "Korvane.UI.CommonConfirmDialog")
};

class CommonConfirmPopupBase : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(CommonConfirmPopupBase, engine::Behaviour, "Korvane.UI.CommonConfirmPopupBase")

 public:
  engine::Ref<engine::Button> confirmBtn;
  static void DeclareFields(engine::Fields<CommonConfirmPopupBase>& f) {
    f.Field("confirmBtn", &CommonConfirmPopupBase::confirmBtn);
  }

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  engine::EventToken token_;
};

enum class PopupNoticeMode : int32_t { None = 0, WifiConnectNotice = 1, FeedbackNotice = 2, AlertNotice = 3 };

class PopupNoticePanel : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(PopupNoticePanel, engine::Behaviour, "Korvane.UI.PopupNoticePanel")

 public:
  engine::Ref<engine::GameObject> WifiConnectObj;
  engine::Ref<engine::GameObject> FeedbackObj;
  engine::Ref<engine::GameObject> AlertObj;
  std::map<PopupNoticeMode, engine::Ref<engine::GameObject>> popupDict;
  bool isInital = false;

  void Inital();
  void SetPopupNoticeView(PopupNoticeMode mode);

  static void DeclareFields(engine::Fields<PopupNoticePanel>& f) {
    f.Field("WifiConnectObj", &PopupNoticePanel::WifiConnectObj)
        .Field("FeedbackObj", &PopupNoticePanel::FeedbackObj)
        .Field("AlertObj", &PopupNoticePanel::AlertObj);
  }

 protected:
  void Start() override { Inital(); }

 private:
  engine::Routine IESetPopupNoticeView(PopupNoticeMode mode);
  engine::RoutineHandle popupNoticeCor_;
};

class PopupAnimMessenger : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(PopupAnimMessenger, engine::Behaviour, "Korvane.UI.PopupAnimMessenger")

 public:
  engine::Ref<engine::Text> targetText;

  void Setup(float showMeassageTime, int meassageVertical);
  void ResetShowMessage();

  static void DeclareFields(engine::Fields<PopupAnimMessenger>& f) {
    f.Field("targetText", &PopupAnimMessenger::targetText);
  }

 protected:
  void Start() override;

 private:
  engine::Routine IEShowMessage(float showMeassageTime, int meassageVertical);
  engine::RectTransform* rect() const;
  engine::RoutineHandle showMessageCor_;
};

class CommonNotification : public Korvane::Singleton<CommonNotification> {
  KORVANE_DECLARE_TYPE(CommonNotification, engine::Behaviour, "Korvane.UI.CommonNotification")

 public:
  engine::Ref<engine::GameObject> parent;
  engine::Ref<engine::Text> titleText;

  void Show(bool isShow, const std::string& text = {});

  static void DeclareFields(engine::Fields<CommonNotification>& f) {
    f.Field("parent", &CommonNotification::parent).Field("titleText", &CommonNotification::titleText);
  }
};

}  // namespace Korvane::UI
