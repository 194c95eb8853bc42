#pragma once
// Feedback that does not block the screen.
//
// - CommonMessageManager: a line of text that slides from one height to another and goes
//   (one slide at a time: a new one stops the last and resets the text it is given), a message
//   box shown for a time, and a loading box shown until stopped.
// - LoadingNoticeHandler and LoadingMessageUI: a loading box whose message is followed by a
//   growing run of dots every 0.3 s ("...." and "........"), closed by showing the plain
//   message for a second, then hiding the box (and, for the handler, running its completion).
// - MassageTextAnim: a text whose opacity fades between two bounds and back.
// - MessageScrollRectHandler: a scroll list of message lines on their backgrounds.
// Routines run on their components, on the frame time. Main thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/routines/routine.h"
#include "engine/ui/ui.h"
#include "foundation/singleton.h"
#include "ui/toolkit/scroll_list_bases.h"

class CommonMessageManager : public Korvane::Singleton<CommonMessageManager> {
  KORVANE_DECLARE_TYPE(CommonMessageManager, engine::Behaviour, "CommonMessageManager")

 public:
  engine::Ref<engine::GameObject> currentMessageBox;
  engine::Ref<engine::GameObject> currentLoadingbox;

  void ShowVerticalMeassge(engine::Text* targetText, float startPos, float endPos, float messageTime,
                           std::function<void()> doneCallback = nullptr);
  void ResetShowMessage(engine::Text* targetText);
  void ShowMessageBox(engine::GameObject* messageBox, float showTime);
  void StopMessageBox();
  // Shows the box with its own text until StopLoadingMessage; message and showTime are kept
  // for the callers' sake and change nothing.
  void ShowLoadingMessage(engine::GameObject* loadingbox, const std::string& message, float showTime);
  void StopLoadingMessage();

 private:
  engine::Routine IEShowVerticalMessage(engine::Ref<engine::Text> targetText, float startPos, float endPos,
                                        float messageTime, std::function<void()> doneCallback);
  engine::Routine IEShowMessageBox(engine::Ref<engine::GameObject> messageBox, float showTime);

  engine::RoutineHandle showVerticalMessageCor;
  bool verticalMessageStarted_ = false;
  engine::RoutineHandle ShowMessageBoxCor;
  bool messageBoxStarted_ = false;
};

class LoadingNoticeHandler : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(LoadingNoticeHandler, engine::Behaviour, "LoadingNoticeHandler")

 public:
  enum class LoadingMenuMode : int32_t { None = 0, Open = 1, Close = 2 };

  engine::Ref<engine::GameObject> loadingBox;
  engine::Ref<engine::Text> loadingText;
  engine::Ref<engine::Button> abortBtn;

  void SetLoadingStatus(const std::string& message = {}, LoadingMenuMode loadingMenu = LoadingMenuMode::None,
                        std::function<void()> completeAction = nullptr);
  void SetLoadingMeassage(const std::string& message);
  void CloseLoadingMeassage(const std::string& message, std::function<void()> callback = nullptr);
  void AddAbortListener(std::function<void()> callback);

  static void DeclareFields(engine::Fields<LoadingNoticeHandler>& f) {
    f.Field("loadingBox", &LoadingNoticeHandler::loadingBox)
        .Field("loadingText", &LoadingNoticeHandler::loadingText)
        .Field("abortBtn", &LoadingNoticeHandler::abortBtn);
  }

 protected:
  void OnDisable() override { StopCoroutine(setLoadingCor); }

 private:
  engine::Routine IESetLoadingMeassage(std::string message, bool flag, std::function<void()> callback);
  engine::RoutineHandle setLoadingCor;
};

namespace Korvane::UI {

enum class LoadingMenuMode : int32_t { None = 0, Open = 1, Close = 2 };

class LoadingMessageUI : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(LoadingMessageUI, engine::Behaviour, "Korvane.UI.LoadingMessageUI")

 public:
  engine::Ref<engine::GameObject> loadingBox;
  engine::Ref<engine::Text> loadingText;
  engine::Ref<engine::Button> abortBtn;

  void SetLoadingStatus(const std::string& message = "None", LoadingMenuMode loadingMenu = LoadingMenuMode::None);
  void SetLoadingMeassage(const std::string& message);
  void CloseLoadingMeassage(const std::string& message);
  void AddAbortListener(std::function<void()> callback);

  static void DeclareFields(engine::Fields<LoadingMessageUI>& f) {
    f.Field("loadingBox", &LoadingMessageUI::loadingBox)
        .Field("loadingText", &LoadingMessageUI::loadingText)
        .Field("abortBtn", &LoadingMessageUI::abortBtn);
  }

 private:
  engine::Routine IESetLoadingMeassage(std::string message, bool flag);
  engine::RoutineHandle setLoadingCor;
};

}  // namespace Korvane::UI

class MassageTextAnim : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(MassageTextAnim, engine::Behaviour, "MassageTextAnim")

 public:
  engine::Ref<engine::Text> massageText;
  float maxAlpha = 255;
  float minAlpha = 0;
  float time = 20;
  float elapsedTime = 0;
  bool isSwitch = false;
  float targetAlpha = 0;

  static void DeclareFields(engine::Fields<MassageTextAnim>& f) {
    f.Field("massageText", &MassageTextAnim::massageText)
        .Field("maxAlpha", &MassageTextAnim::maxAlpha)
        .Field("minAlpha", &MassageTextAnim::minAlpha)
        .Field("time", &MassageTextAnim::time);
  }

 protected:
  void Start() override;
  void Update() override;
};

class MessageScrollRectHandler : public ScrollRectBase {
  KORVANE_DECLARE_TYPE(MessageScrollRectHandler, ScrollRectBase, "MessageScrollRectHandler")

 public:
  std::string firstBackgourdSpr;  // empty: none
  std::string backgourdSpr;
  bool autoDisplayMessageBox = false;
  engine::Ref<engine::GameObject> messageBox;
  std::vector<std::string> messageList;

  void DisplayMessageContent(bool active);
  void SetupMessage(std::vector<std::string> messages);
  // Fills one line; never raises the setup-done event.
  void SetupCallback(engine::GameObject* itemObj, int32_t index) override;

  static void DeclareFields(engine::Fields<MessageScrollRectHandler>& f) {
    f.Field("firstBackgourdSpr", &MessageScrollRectHandler::firstBackgourdSpr)
        .Field("backgourdSpr", &MessageScrollRectHandler::backgourdSpr)
        .Field("autoDisplayMessageBox", &MessageScrollRectHandler::autoDisplayMessageBox)
        .Field("messageBox", &MessageScrollRectHandler::messageBox);
  }

 protected:
  void Start() override { DisplayMessageContent(autoDisplayMessageBox); }
};

class PlayerInputErrorDisplayer : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(PlayerInputErrorDisplayer, engine::Behaviour, "PlayerInputErrorDisplayer")

 public:
  engine::Ref<engine::Text> targetText;
  void DisplayMeassge() {}
  static void DeclareFields(engine::Fields<PlayerInputErrorDisplayer>& f) {
    f.Field("targetText", &PlayerInputErrorDisplayer::targetText);
  }

 protected:
  void Start() override {
    if (!targetText.Get()) targetText = engine::Ref<engine::Text>(gameObject()->GetComponent<engine::Text>());
  }
};
