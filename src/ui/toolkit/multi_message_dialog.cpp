/*
 * Runs the small popups: a confirm button that hides its object, a choice among notice panels, a
 * rising text and a titled notification. The notice panel and the rising text each keep the handle
 * of one coroutine, and a new request stops the earlier one before starting its own, so two never
 * compete for the same objects.
 */
#include "ui/toolkit/multi_message_dialog.h"

#include "engine/core/time.h"
#include "engine/routines/routine_waits.h"
#include "ui/toolkit/dialogs.h"

namespace Korvane::UI {

void CommonConfirmPopupBase::Start() {
  if (auto* button = confirmBtn.Get())
    token_ = button->onClick.Subscribe([this] { gameObject()->SetActive(false); });
}

void CommonConfirmPopupBase::OnDestroy() {
  // The listener captures this, so it must not outlive the component. Unsubscribing by token
  // leaves the button's other listeners in place.
  if (auto* button = confirmBtn.Get(); button && token_) button->onClick.Unsubscribe(token_);
}

namespace {
const char* PopupNoticeModeName(PopupNoticeMode mode) {
  switch (mode) {
    case PopupNoticeMode::None: return "None";
    case PopupNoticeMode::WifiConnectNotice: return "WifiConnectNotice";
    case PopupNoticeMode::FeedbackNotice: return "FeedbackNotice";
    case PopupNoticeMode::AlertNotice: return "AlertNotice";
  }
  return "";
}
}  // namespace

void PopupNoticePanel::Inital() {
  popupDict[PopupNoticeMode::AlertNotice] = AlertObj;
  popupDict[PopupNoticeMode::FeedbackNotice] = FeedbackObj;
  popupDict[PopupNoticeMode::WifiConnectNotice] = WifiConnectObj;
  isInital = true;
}

void PopupNoticePanel::SetPopupNoticeView(PopupNoticeMode mode) {
  // A request still waiting for the panel table is dropped here, so the latest one decides what
  // shows.
  if (popupNoticeCor_) StopCoroutine(popupNoticeCor_);
  popupNoticeCor_ = StartCoroutine(IESetPopupNoticeView(mode));
}

engine::Routine PopupNoticePanel::IESetPopupNoticeView(PopupNoticeMode mode) {
  while (!isInital) co_await engine::NextFrame{};
  // None has no entry in the table, so asking for it hides all the panels.
  for (auto& [entryMode, panel] : popupDict) {
    const bool shown = entryMode == mode;
    engine::Debug::Log(std::string(shown ? "done" : "out") + PopupNoticeModeName(entryMode));
    if (auto* object = panel.Get()) object->SetActive(shown);
  }
}

void PopupAnimMessenger::Start() {
  // A text assigned beforehand is kept; otherwise the one on this object is used.
  if (!targetText.Get()) targetText = engine::Ref<engine::Text>(GetComponent<engine::Text>());
}

engine::RectTransform* PopupAnimMessenger::rect() const {
  auto* text = targetText.Get();
  return text ? text->gameObject()->GetComponent<engine::RectTransform>() : nullptr;
}

void PopupAnimMessenger::Setup(float showMeassageTime, int meassageVertical) {
  // The stopped routine never gets to its own reset, so the text is hidden and put back here
  // before it rises again.
  if (showMessageCor_) {
    StopCoroutine(showMessageCor_);
    ResetShowMessage();
  }
  showMessageCor_ = StartCoroutine(IEShowMessage(showMeassageTime, meassageVertical));
}

void PopupAnimMessenger::ResetShowMessage() {
  auto* text = targetText.Get();
  if (!text) return;
  text->gameObject()->SetActive(false);
  if (auto* r = rect()) r->anchoredPosition = {0, 0};
}

engine::Routine PopupAnimMessenger::IEShowMessage(float showMeassageTime, int meassageVertical) {
  float elapsed = 0;
  if (auto* text = targetText.Get()) text->gameObject()->SetActive(true);
  while (elapsed < showMeassageTime) {
    // The rise is linear: with a height of 60 over 2 seconds, the text is at 15 after half a
    // second. A time of zero skips the loop, so nothing is divided by it and the text is hidden
    // again at once.
    if (auto* r = rect()) r->anchoredPosition = {0, static_cast<float>(meassageVertical) * elapsed / showMeassageTime};
    elapsed += engine::Time::deltaTime();
    co_await engine::WaitForEndOfFrame{};
  }
  ResetShowMessage();
}

// Hiding first means the title changes out of sight, and an object that is already showing gets
// activated afresh. When isShow is false the text argument is ignored and the old title stays.
void CommonNotification::Show(bool isShow, const std::string& text) {
  auto* object = parent.Get();
  if (object) object->SetActive(false);
  if (isShow)
    if (auto* title = titleText.Get()) title->text = text;
  if (object) object->SetActive(isShow);
}

}  // namespace Korvane::UI

KORVANE_DEFINE_TYPE(Korvane::UI::CommonConfirmDialog)
KORVANE_DEFINE_TYPE(Korvane::UI::CommonConfirmPopupBase)
KORVANE_DEFINE_TYPE(Korvane::UI::PopupNoticePanel)
KORVANE_DEFINE_TYPE(Korvane::UI::PopupAnimMessenger)
KORVANE_DEFINE_TYPE(Korvane::UI::CommonNotification)
