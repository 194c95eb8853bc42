/*
 * Drives timed text and boxes with routines that write to the UI, wait and write again. Each
 * public call stores a routine handle or the current box, and the matching stop or replacement
 * call uses it. The two loading classes share LoadingDots and differ in the length of their dots
 * and in the completion callback. References are read again after each wait, because the object
 * may be gone by then. The fading text works from Update instead, and the message list fills its
 * rows through a callback.
 */
#include "ui/toolkit/common_messages.h"

#include <string>

#include "engine/core/debug.h"
#include "engine/core/time.h"
#include "engine/routines/routine_waits.h"

namespace {

// Passes null through, so callers can hand in the result of Get() unchecked.
engine::RectTransform* RectOf(engine::Text* text) {
  return text ? text->gameObject()->GetComponent<engine::RectTransform>() : nullptr;
}

// The message followed by the first (counter modulo the dots' length) dots, every 0.3 s while
// open; closing shows the message alone for a second, then hides the box.
engine::Routine LoadingDots(engine::Ref<engine::GameObject> box, engine::Ref<engine::Text> text, std::string message,
                            bool open, std::string dots, std::function<void()> callback) {
  if (auto* b = box.Get(); b && !b->activeInHierarchy()) b->SetActive(true);
  int counter = 0;
  if (open) {
    // Never ends by itself: an open notice runs until its handle is stopped, and callback is not
    // reached on this path.
    for (;;) {
      ++counter;
      // With four dots the runs are 1, 2, 3 and 0 long and then repeat, so the full string is
      // never shown. dots must not be empty, as its size is the divisor.
      if (auto* t = text.Get()) t->text = message + dots.substr(0, counter % dots.size());
      co_await engine::WaitForSeconds{0.3f};
    }
  }
  if (auto* t = text.Get()) t->text = message;
  co_await engine::WaitForSeconds{1.0f};
  if (auto* b = box.Get()) b->SetActive(false);
  if (callback) callback();
}

}  // namespace

void CommonMessageManager::ResetShowMessage(engine::Text* targetText) {
  if (!targetText) return;
  targetText->gameObject()->SetActive(false);
  if (auto* rect = RectOf(targetText)) rect->anchoredPosition = {0, 0};
}

void CommonMessageManager::ShowVerticalMeassge(engine::Text* targetText, float startPos, float endPos, float messageTime,
                                               std::function<void()> doneCallback) {
  // The flag guards the very first call, when there is no slide to stop; it stays set afterwards,
  // so the handle may belong to a slide that has already ended. A slide stopped here does not run
  // its doneCallback.
  if (verticalMessageStarted_) {
    StopCoroutine(showVerticalMessageCor);
    ResetShowMessage(targetText);
  }
  verticalMessageStarted_ = true;
  showVerticalMessageCor = StartCoroutine(IEShowVerticalMessage(engine::Ref<engine::Text>(targetText), startPos, endPos,
                                                                messageTime, std::move(doneCallback)));
}

engine::Routine CommonMessageManager::IEShowVerticalMessage(engine::Ref<engine::Text> targetText, float startPos,
                                                            float endPos, float messageTime,
                                                            std::function<void()> doneCallback) {
  float elapsed = 0;
  if (auto* text = targetText.Get()) {
    text->gameObject()->SetActive(true);
    if (auto* rect = RectOf(text)) rect->anchoredPosition.y = startPos;
  }
  // Placed at once, then again at the end of every frame with that frame's time added.
  while (elapsed < messageTime) {
    // From 0 to 100 in 2 s, the text stands at 25 after 0.5 s. A messageTime of 0 or less skips
    // the loop, so there is no division by zero and the text is hidden at once.
    if (auto* rect = RectOf(targetText.Get())) rect->anchoredPosition.y = startPos + (endPos - startPos) * elapsed / messageTime;
    co_await engine::WaitForEndOfFrame{};
    elapsed += engine::Time::deltaTime();
  }
  // Resetting before the callback keeps this slide from hiding text that the callback shows again.
  ResetShowMessage(targetText.Get());
  if (doneCallback) doneCallback();
}

void CommonMessageManager::ShowMessageBox(engine::GameObject* messageBox, float showTime) {
  currentMessageBox = engine::Ref<engine::GameObject>(messageBox);
  messageBoxStarted_ = true;
  ShowMessageBoxCor = StartCoroutine(IEShowMessageBox(engine::Ref<engine::GameObject>(messageBox), showTime));
}

engine::Routine CommonMessageManager::IEShowMessageBox(engine::Ref<engine::GameObject> messageBox, float showTime) {
  if (auto* box = messageBox.Get()) box->SetActive(true);
  co_await engine::WaitForSeconds{showTime};
  if (auto* box = messageBox.Get()) box->SetActive(false);
  // Once the time is up, StopMessageBox finds no current box and only logs.
  currentMessageBox = nullptr;
}

void CommonMessageManager::StopMessageBox() {
  // The routine has to stop too, or its delayed hide could still close the same box after it was
  // shown again.
  if (messageBoxStarted_) StopCoroutine(ShowMessageBoxCor);
  auto* box = currentMessageBox.Get();
  if (!box) {
    engine::Debug::Log("Is not currentMessageBox");
    return;
  }
  box->SetActive(false);
  currentMessageBox = nullptr;
}

void CommonMessageManager::ShowLoadingMessage(engine::GameObject* loadingbox, const std::string&, float) {
  if (!loadingbox) return;
  loadingbox->SetActive(true);
  currentLoadingbox = engine::Ref<engine::GameObject>(loadingbox);
  // A box without a text is only logged and stays open; the search includes inactive children.
  if (!loadingbox->GetComponentInChildren<engine::Text>(true)) engine::Debug::LogError("loadingText is null");
}

void CommonMessageManager::StopLoadingMessage() {
  auto* box = currentLoadingbox.Get();
  if (!box) {
    engine::Debug::Log("Is not currentLoadingbox");
    return;
  }
  box->SetActive(false);
  currentLoadingbox = nullptr;
}

// None acts like Open. completeAction is used only for Close and is dropped otherwise.
void LoadingNoticeHandler::SetLoadingStatus(const std::string& message, LoadingMenuMode loadingMenu,
                                            std::function<void()> completeAction) {
  switch (loadingMenu) {
    case LoadingMenuMode::None:
    case LoadingMenuMode::Open: SetLoadingMeassage(message); break;
    case LoadingMenuMode::Close: CloseLoadingMeassage(message, std::move(completeAction)); break;
  }
}

void LoadingNoticeHandler::SetLoadingMeassage(const std::string& message) {
  // The previous notice may be looping without end; left running, both routines would write to the
  // same text.
  StopCoroutine(setLoadingCor);
  setLoadingCor = StartCoroutine(IESetLoadingMeassage(message, true, nullptr));
}

// callback runs only if the closing second passes undisturbed: a new message, another close or
// OnDisable in that time stops the routine and the callback with it.
void LoadingNoticeHandler::CloseLoadingMeassage(const std::string& message, std::function<void()> callback) {
  StopCoroutine(setLoadingCor);
  setLoadingCor = StartCoroutine(IESetLoadingMeassage(message, false, std::move(callback)));
}

// Not a coroutine itself, it hands back the one made by LoadingDots. The parameters there are
// taken by value, so the routine keeps its own copies over its waits and the caller's string may
// go away.
engine::Routine LoadingNoticeHandler::IESetLoadingMeassage(std::string message, bool flag, std::function<void()> callback) {
  return LoadingDots(loadingBox, loadingText, std::move(message), flag, "....", std::move(callback));
}

void LoadingNoticeHandler::AddAbortListener(std::function<void()> callback) {
  auto* button = abortBtn.Get();
  if (!button) return;
  // Only one abort action is kept: a new one replaces the last, and an empty one leaves the button
  // without an action.
  button->onClick.Clear();
  if (callback) button->onClick.Subscribe(std::move(callback));
}

namespace Korvane::UI {

void LoadingMessageUI::SetLoadingStatus(const std::string& message, LoadingMenuMode loadingMenu) {
  switch (loadingMenu) {
    case LoadingMenuMode::None:
    case LoadingMenuMode::Open: SetLoadingMeassage(message); break;
    case LoadingMenuMode::Close: CloseLoadingMeassage(message); break;
  }
}

void LoadingMessageUI::SetLoadingMeassage(const std::string& message) {
  StopCoroutine(setLoadingCor);
  setLoadingCor = StartCoroutine(IESetLoadingMeassage(message, true));
}

void LoadingMessageUI::CloseLoadingMeassage(const std::string& message) {
  StopCoroutine(setLoadingCor);
  setLoadingCor = StartCoroutine(IESetLoadingMeassage(message, false));
}

// Eight dots give runs of 1 to 7 and then 0, so one cycle takes 2.4 s against 1.2 s with four.
engine::Routine LoadingMessageUI::IESetLoadingMeassage(std::string message, bool flag) {
  return LoadingDots(loadingBox, loadingText, std::move(message), flag, "........", nullptr);
}

void LoadingMessageUI::AddAbortListener(std::function<void()> callback) {
  auto* button = abortBtn.Get();
  if (!button) return;
  button->onClick.Clear();
  if (callback) button->onClick.Subscribe(std::move(callback));
}

}  // namespace Korvane::UI

void MassageTextAnim::Start() {
  if (!massageText.Get()) massageText = engine::Ref<engine::Text>(gameObject()->GetComponent<engine::Text>());
}

// Fades one way for time seconds, then flips isSwitch and fades back, starting from maxAlpha. With
// the defaults, 5 s in, share is 0.25 and targetAlpha 191.25, written as 0.75. The excess over
// time is dropped at each flip.
void MassageTextAnim::Update() {
  elapsedTime += engine::Time::deltaTime();
  if (elapsedTime > time) {
    elapsedTime = 0;
    isSwitch = !isSwitch;
  }
  // A time of 0 or less would otherwise be a divisor.
  const float share = time > 0 ? elapsedTime / time : 0;
  targetAlpha = isSwitch ? minAlpha + (maxAlpha - minAlpha) * share : maxAlpha + (minAlpha - maxAlpha) * share;
  // The bounds are on a scale of 0 to 255, the colour takes 0 to 1.
  if (auto* text = massageText.Get()) text->color.a = targetAlpha / 255;
}

void MessageScrollRectHandler::DisplayMessageContent(bool active) {
  if (auto* box = messageBox.Get()) box->SetActive(active);
}

void MessageScrollRectHandler::SetupMessage(std::vector<std::string> messages) {
  // Must be stored before Setup, since the row callback reads its line and its bounds from
  // messageList.
  messageList = std::move(messages);
  Setup(static_cast<int32_t>(messageList.size()),
        [this](engine::GameObject* row, int32_t index) { SetupCallback(row, index); }, true);
}

// An index outside the list leaves the row as it is. Row 0 gets the first background unless that
// is empty; the other rows get the common one.
void MessageScrollRectHandler::SetupCallback(engine::GameObject* itemObj, int32_t index) {
  if (!itemObj || index < 0 || index >= static_cast<int32_t>(messageList.size())) return;
  if (auto* text = itemObj->GetComponentInChildren<engine::Text>(true)) text->text = messageList[index];
  if (auto* image = itemObj->GetComponentInChildren<engine::Image>(true))
    image->sprite = index == 0 && !firstBackgourdSpr.empty() ? firstBackgourdSpr : backgourdSpr;
}

KORVANE_DEFINE_TYPE(CommonMessageManager)
KORVANE_DEFINE_TYPE(LoadingNoticeHandler)
KORVANE_DEFINE_TYPE(Korvane::UI::LoadingMessageUI)
KORVANE_DEFINE_TYPE(MassageTextAnim)
KORVANE_DEFINE_TYPE(MessageScrollRectHandler)
KORVANE_DEFINE_TYPE(PlayerInputErrorDisplayer)
