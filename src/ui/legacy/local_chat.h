#pragma once
// The earlier chat prototype of the legacy panels: a chat box and single-mode views over a
// store on this device only. A submitted line is filed at once under its mode and shown again
// by the views; nothing goes to or comes from a network, whatever the operations' names say.
//
// - GameChatManager (scene singleton): the store, one list per mode. Lines are escaped of
//   markup, then wrapped in the mode's colour tag.
// - GameChatEventManager (scene singleton): the three events that join the filter buttons,
//   the store and the mode pop-up to the shown boxes and views. Raising with no manager or no
//   subscriber does nothing.
// - GameChatHandler: the chat box with its filter buttons (GameChatSelector) and input mode.
// - GameChatViewer: a view of one mode (ALL: every mode).
// - GameChatChannelSelector: the mode pop-up; its toggles carry a GameChatModeReference.
// A display shows at most messageTotalLimit lines; past that it drops the oldest line from
// the store, one per display. Main thread only.

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "content/localization/localize.h"
#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/ui/ui.h"
#include "foundation/singleton.h"
#include "ui/legacy/panel_framework.h"

enum class GameChatMode : std::int32_t { ALL = 0, World = 1, Team = 2, Clan = 3, Paivate = 4, Region = 5, System = 6 };

// The value name ("Team"), which is also the localization term of the mode's label.
std::string_view GameChatModeName(GameChatMode mode);

struct GameChatMessages {
  GameChatMode messageMode = GameChatMode::ALL;
  std::string message;
  std::chrono::system_clock::time_point messageTime;
  // Filing order: lines filed within one clock tick still sort as they came.
  std::uint64_t sequence = 0;
};

using GameChatDict = std::map<GameChatMode, std::vector<GameChatMessages>>;

class GameChatManager : public Korvane::Singleton<GameChatManager> {
  KORVANE_DECLARE_TYPE(GameChatManager, engine::Behaviour, "GameChatManager")

 public:
  GameChatDict gameChatMessageDict;
  bool inital = false;

  void ReceiveMessageFormServer(GameChatMode mode, const std::string& message);
  void SendMessageToServer(GameChatMode inputChannel, const std::string& message) {
    ReceiveMessageFormServer(inputChannel, message);
  }
  // Drops one filed line (the display's trim); false when it is no longer there.
  bool Forget(const GameChatMessages& line);

 protected:
  void Start() override;

 private:
  std::uint64_t nextSequence_ = 0;
};

class GameChatEventManager : public Korvane::Singleton<GameChatEventManager> {
  KORVANE_DECLARE_TYPE(GameChatEventManager, engine::Behaviour, "GameChatEventManager")

 public:
  engine::Event<GameChatMode, bool> OnFitterViewSelectAction;
  engine::Event<const std::vector<GameChatMessages>&> OnReceiveMessageAction;
  engine::Event<GameChatMode> OnSelectGamechatModeAction;

  static void FitterViewSelectReposene(GameChatMode mode, bool fitterRequest);
  static void ReceiveMessageReposene(const std::vector<GameChatMessages>& messagesList);
  static void SelectGamechatModeReposene(GameChatMode mode);
};

class GameChatModeReference : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(GameChatModeReference, engine::Behaviour, "GameChatModeReference")

 public:
  GameChatMode myGameChatMode = GameChatMode::ALL;

  static void DeclareFields(engine::Fields<GameChatModeReference>& f) {
    f.Field("myGameChatMode", &GameChatModeReference::myGameChatMode);
  }
};

class GameChatChannelSelector : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(GameChatChannelSelector, engine::Behaviour, "GameChatChannelSelector")

 public:
  engine::Ref<engine::ToggleGroup> inputToggleGroup;
  engine::Ref<engine::Button> ConfirmBtn, CancelBtn;

  // Shows the pop-up with the toggle of that mode on.
  void Setup(GameChatMode gameChatMode);
  void Confirm();
  void Cancel() { gameObject()->SetActive(false); }

  static void DeclareFields(engine::Fields<GameChatChannelSelector>& f) {
    f.Field("inputToggleGroup", &GameChatChannelSelector::inputToggleGroup)
        .Field("ConfirmBtn", &GameChatChannelSelector::ConfirmBtn)
        .Field("CancelBtn", &GameChatChannelSelector::CancelBtn);
  }

 protected:
  void Awake() override;

 private:
  bool bound_ = false;
  void Bind();
};

class GameChatSelector : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(GameChatSelector, engine::Behaviour, "GameChatSelector")

 public:
  GameChatMode gameChatMode = GameChatMode::ALL;
  engine::Ref<engine::Button> fitterBtn;
  engine::Ref<engine::GameObject> fitterTurnOn;
  bool fitterButtonStatus = false;

  void SetFitter() { GameChatEventManager::FitterViewSelectReposene(gameChatMode, fitterButtonStatus); }
  void SetTrunOnImage(bool active);

  static void DeclareFields(engine::Fields<GameChatSelector>& f) {
    f.Field("gameChatMode", &GameChatSelector::gameChatMode)
        .Field("fitterBtn", &GameChatSelector::fitterBtn)
        .Field("fitterTurnOn", &GameChatSelector::fitterTurnOn)
        .Field("fitterButtonStatus", &GameChatSelector::fitterButtonStatus);
  }

 protected:
  void Awake() override;
};

// What the box and the views share: the trimmed, time-ordered lines of a set of lists.
class GameChatDisplayBase : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(GameChatDisplayBase, engine::Behaviour, "GameChatDisplayBase")

 public:
  int messageTotalLimit = 20;
  GameChatMode defaultFitterMode = GameChatMode::ALL;

  // The manager's store, or none.
  static GameChatDict* gameChatDict();

 protected:
  // The lines of the given modes (every list when ALL is among them), oldest first, after
  // the one-line trim; each is logged as the display shows it.
  std::string Collect(const std::vector<GameChatMode>& modes) const;
  // Resumed once a frame until the store is ready, then runs `ready`.
  void WhenStoreReady(std::function<void()> ready);
  void Unsubscribe();

  engine::EventToken receive_, fitter_, select_;
  engine::RoutineHandle waiting_;
};

class GameChatHandler : public GameChatDisplayBase {
  KORVANE_DECLARE_TYPE(GameChatHandler, GameChatDisplayBase, "GameChatHandler")

 public:
  engine::Ref<engine::InputField> gameChatInput;
  engine::Ref<engine::Text> gameChatText;
  engine::Ref<engine::Button> gameChatSubmitBtn, inputChannelBtn;
  engine::Ref<Korvane::Localize> inputChannelText;
  engine::Ref<GameChatChannelSelector> gameChatInputChannelSelector;
  GameChatMode currentInputChatmode = GameChatMode::Region;
  std::vector<engine::Ref<GameChatSelector>> selectorList;
  std::map<GameChatMode, engine::Ref<GameChatSelector>> selectorDict;
  std::vector<GameChatMode> selectGameChatList;
  GameChatMode defaultInputChatmode = GameChatMode::Region;
  bool isInital = false;

  void SendMessageToServer(const std::string& message);
  void SetInputChatMode(GameChatMode mode);
  void SetFitterViewSelectAction(GameChatMode mode, bool fitterStatus);
  void ResetAllSelectGameChatFitter();
  void Display();
  void Inital();

  static void DeclareFields(engine::Fields<GameChatHandler>& f) {
    f.Field("gameChatInput", &GameChatHandler::gameChatInput)
        .Field("gameChatText", &GameChatHandler::gameChatText)
        .Field("gameChatSubmitBtn", &GameChatHandler::gameChatSubmitBtn)
        .Field("inputChannelBtn", &GameChatHandler::inputChannelBtn)
        .Field("inputChannelText", &GameChatHandler::inputChannelText)
        .Field("gameChatInputChannelSelector", &GameChatHandler::gameChatInputChannelSelector)
        .Field("currentInputChatmode", &GameChatHandler::currentInputChatmode)
        .Field("selectorList", &GameChatHandler::selectorList)
        .Field("messageTotalLimit", &GameChatHandler::messageTotalLimit)
        .Field("defaultFitterMode", &GameChatHandler::defaultFitterMode)
        .Field("defaultInputChatmode", &GameChatHandler::defaultInputChatmode);
  }

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override { Unsubscribe(); }

 private:
  void Submit();
  void TurnSelector(GameChatMode mode, bool on);
};

class GameChatViewer : public GameChatDisplayBase {
  KORVANE_DECLARE_TYPE(GameChatViewer, GameChatDisplayBase, "GameChatViewer")

 public:
  engine::Ref<engine::Button> channelButton;
  engine::Ref<engine::Text> gameChatContentText;
  engine::Ref<Korvane::Localize> gameChatOptionText;
  engine::Ref<GameChatChannelSelector> gameChatChannelSelector;
  GameChatMode selectGameChatMode = GameChatMode::ALL;

  void SetGameChatViewMode(GameChatMode mode);
  void Display();
  void Inital();

  static void DeclareFields(engine::Fields<GameChatViewer>& f) {
    f.Field("channelButton", &GameChatViewer::channelButton)
        .Field("gameChatContentText", &GameChatViewer::gameChatContentText)
        .Field("gameChatOptionText", &GameChatViewer::gameChatOptionText)
        .Field("gameChatChannelSelector", &GameChatViewer::gameChatChannelSelector)
        .Field("messageTotalLimit", &GameChatViewer::messageTotalLimit)
        .Field("defaultFitterMode", &GameChatViewer::defaultFitterMode);
  }

 protected:
  void OnEnable() override;
  void Start() override;
  void OnDisable() override { Unsubscribe(); }
};

class GameChatPanel : public PanelBase {
  KORVANE_DECLARE_TYPE(GameChatPanel, PanelBase, "GameChatPanel")
};
