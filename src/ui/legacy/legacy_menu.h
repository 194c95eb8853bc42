/*
 * Declares the menu components as engine types with three common parts: references filled from
 * named fields, lifecycle hooks that wire them up, and small public methods for buttons and other
 * panels to call. DeclareFields lists the members that are bound by name, while members left out
 * of it are run-time state. Where a panel has pages, one method makes the switch and updates the
 * related buttons, so callers should go through it and not toggle the objects themselves.
 * References may be empty, and the code behind them checks before use.
 */
#pragma once
// The older menu flow's panels that PanelManager switches between: the start logo screen
// that waits for the master connection and starts the menu music, the account screen's
// states and music, the main menu's chat and multiplayer toggles, the multiplayer panel with
// its animated loading message, the ready toggle, and the placeholders without behaviour.
// Every call to PanelManager goes through the scene's instance and is skipped when the scene
// has none. Main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "client/session/client_event_listener.h"
#include "content/localization/localize.h"
#include "engine/anim/asset_reference.h"
#include "engine/core/ref.h"
#include "engine/render/video_player.h"
#include "engine/routines/routine.h"
#include "engine/ui/event_system.h"
#include "engine/ui/ui.h"
#include "ui/legacy/panel_framework.h"
#include "ui/legacy/scene_helpers.h"

// This class and the eight after it add only a type declaration to PanelBase, so opening them runs
// the base OpenPanel unchanged.
class AccountLoginPanel : public PanelBase {
  KORVANE_DECLARE_TYPE(AccountLoginPanel, PanelBase, "AccountLoginPanel")
};
class CharacterSelectPanel : public PanelBase {
  KORVANE_DECLARE_TYPE(CharacterSelectPanel, PanelBase, "CharacterSelectPanel")
};
class DailyMissionsPanel : public PanelBase {
  KORVANE_DECLARE_TYPE(DailyMissionsPanel, PanelBase, "DailyMissionsPanel")
};
class MenuPanel : public PanelBase {
  KORVANE_DECLARE_TYPE(MenuPanel, PanelBase, "MenuPanel")
};
class PlayerProfilePanel : public PanelBase {
  KORVANE_DECLARE_TYPE(PlayerProfilePanel, PanelBase, "PlayerProfilePanel")
};
class SpecialEventPanel : public PanelBase {
  KORVANE_DECLARE_TYPE(SpecialEventPanel, PanelBase, "SpecialEventPanel")
};
class SpecialMissionsPanel : public PanelBase {
  KORVANE_DECLARE_TYPE(SpecialMissionsPanel, PanelBase, "SpecialMissionsPanel")
};
class StatisticPanel : public PanelBase {
  KORVANE_DECLARE_TYPE(StatisticPanel, PanelBase, "StatisticPanel")
};
class TopPanel : public PanelBase {
  KORVANE_DECLARE_TYPE(TopPanel, PanelBase, "TopPanel")
};

// The intro movie: plays `videoToPlay` (a built-in clip's path) and shows the logo panel
// when it ends, fails or cannot be found, or as soon as a key or the pointer goes down.
class PlayMovieGUI : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(PlayMovieGUI, engine::Behaviour, "PlayMovieGUI")

 public:
  std::string videoToPlay;
  // Filled by Start, which adds the player component itself. It is therefore not among the
  // declared fields and is empty until then.
  engine::Ref<engine::VideoPlayer> videoPlayer;

  // True from the start of playback until the first Finish; it stays false when the clip is
  // missing.
  bool playing() const { return playing_; }

  static void DeclareFields(engine::Fields<PlayMovieGUI>& f) { f.Field("videoToPlay", &PlayMovieGUI::videoToPlay); }

 protected:
  void Start() override;
  void Update() override;

 private:
  void Finish(const char* line);
  bool playing_ = false;
  // Kept apart from playing_ because a missing clip finishes without ever having played. playing_
  // alone could not tell "not started" from "over".
  bool done_ = false;
  double elapsed_ = 0;
  // Starts at -1 so that second 0 counts as new. A first frame at 0.02 seconds logs 0, and the
  // next entry comes when elapsed_ reaches 1.
  int loggedSecond_ = -1;
};

// Waits for two things in turn: the connection, reported through the listener interface, and then
// a click. The label tells the player which of the two is pending.
class StartLogoPanel : public PanelBase, public engine::IPointerEventHandler, public Korvane::IClientEventListener {
  KORVANE_DECLARE_TYPE(StartLogoPanel, PanelBase, "StartLogoPanel")

 public:
  // Both strings are passed to Localize::SetTerm as terms, so they serve as lookup keys and not
  // just as display text.
  static constexpr const char* kConnecting = "Connect Server";
  static constexpr const char* kTapToContinue = "TAP TO CONTINUE";

  engine::Ref<Korvane::Localize> statusText;
  // Played through the scene's AudioSourceChangeController when the logo shows.
  std::shared_ptr<engine::AudioClip> audioClip;

  void OnConnected() override;
  void OnClick();
  // Accepts clicks alone, which is why OnPointerEvent can call OnClick without looking at the
  // event type.
  bool HandlesPointerEvent(engine::PointerEventType type) const override {
    return type == engine::PointerEventType::Click;
  }
  void OnPointerEvent(engine::PointerEventType, engine::PointerEventData&) override { OnClick(); }

  static void DeclareFields(engine::Fields<StartLogoPanel>& f) {
    f.Field("statusText", &StartLogoPanel::statusText).Field("audioClip", &StartLogoPanel::audioClip);
  }

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void SetStatus(const char* term);
};

// SetState accepts exactly these three values; a new state has to be added to its check and given
// a page there.
enum class InitalAccountState : std::int32_t { selectPanel = 0, registerPanel = 1, logInPanel = 2 };

// An account screen with three pages, of which SetState leaves one active. The back button leads
// from the select page to the logo and from the other two to the select page.
class AccountOperationPanel : public PanelBase {
  KORVANE_DECLARE_TYPE(AccountOperationPanel, PanelBase, "AccountOperationPanel")

 public:
  // Change it through SetState. Writing it directly would leave the old page visible and the back
  // button tied to the old state.
  InitalAccountState currentState = InitalAccountState::selectPanel;
  engine::Ref<engine::Button> registerBtn, loginBtn, backBtn;
  engine::Ref<engine::Text> newPlayerNameText, newPlayerPasswordText, errorText;
  engine::Ref<engine::GameObject> selectPanel, logInPanel, registerPanel;
  // The menu music becomes otherClip when the panel starts (not restarted when already set).
  engine::Ref<engine::AudioSource> audioSource;
  std::shared_ptr<engine::AudioClip> otherClip;

  void OpenPanel() override;
  void SetState(InitalAccountState state);
  void OpenSelectPanel() { SetState(InitalAccountState::selectPanel); }
  void OpenCreatNewAccount() { SetState(InitalAccountState::registerPanel); }
  void OpenLogInPanel() { SetState(InitalAccountState::logInPanel); }
  void Create();

  // currentState is left out because it is run-time state: it begins as selectPanel and is set
  // again when the panel opens.
  static void DeclareFields(engine::Fields<AccountOperationPanel>& f) {
    f.Field("registerBtn", &AccountOperationPanel::registerBtn)
        .Field("loginBtn", &AccountOperationPanel::loginBtn)
        .Field("backBtn", &AccountOperationPanel::backBtn)
        .Field("newPlayerNameText", &AccountOperationPanel::newPlayerNameText)
        .Field("newPlayerPasswordText", &AccountOperationPanel::newPlayerPasswordText)
        .Field("errorText", &AccountOperationPanel::errorText)
        .Field("selectPanel", &AccountOperationPanel::selectPanel)
        .Field("logInPanel", &AccountOperationPanel::logInPanel)
        .Field("registerPanel", &AccountOperationPanel::registerPanel)
        .Field("audioSource", &AccountOperationPanel::audioSource)
        .Field("otherClip", &AccountOperationPanel::otherClip);
  }

 protected:
  void Awake() override;
  void Start() override;
  void OnEnable() override;
};

class MainPanel : public PanelBase {
  KORVANE_DECLARE_TYPE(MainPanel, PanelBase, "MainPanel")

 public:
  engine::Ref<engine::GameObject> messagePanel, ChatButton;
  void OpenChat() { Show(true); }
  void CloseChat() { Show(false); }

  static void DeclareFields(engine::Fields<MainPanel>& f) {
    f.Field("messagePanel", &MainPanel::messagePanel).Field("ChatButton", &MainPanel::ChatButton);
  }

 private:
  // Keeps the chat and the button that opens it opposite: with chat true the messages show and the
  // button hides, with false the reverse.
  void Show(bool chat);
};

enum class MultipPlayerMode : std::int32_t { QuickGame = 0, GameList = 1 };
// Only Close is treated differently by SetLoadingStatus: it shows a message for one second and
// hides the box. None and Open both start the endless dots.
enum class LoadingMenuMode : std::int32_t { None = 0, Open = 1, Close = 2 };

// Shows one page at a time, tracked in current, with a loading box controlled separately. The page
// switch and the loading message do not affect each other.
class MultiplayerPanel : public PanelBase {
  KORVANE_DECLARE_TYPE(MultiplayerPanel, PanelBase, "MultiplayerPanel")

 public:
  // current holds the page ShowPage last showed and is not a declared field. It is empty until
  // Start opens the search page, so the first switch has nothing to hide.
  engine::Ref<engine::GameObject> CreateRoom, RoomList, searchGame, current;
  engine::Ref<engine::Button> quickMatchBtn, backButton, abortBtn;
  engine::Ref<engine::GameObject> loadingBox;
  engine::Ref<engine::Text> loadingText;

  void SearchGame();
  void CreateGame() { ShowPage(CreateRoom); }
  void JoinGame();
  // Replaces any message in progress. To end the animated dots, call it again with Close; the
  // routine has no end of its own.
  void SetLoadingStatus(const std::string& message, LoadingMenuMode mode);
  void AddAbortListener(std::function<void()> callback);

  static void DeclareFields(engine::Fields<MultiplayerPanel>& f) {
    f.Field("CreateRoom", &MultiplayerPanel::CreateRoom)
        .Field("RoomList", &MultiplayerPanel::RoomList)
        .Field("searchGame", &MultiplayerPanel::searchGame)
        .Field("quickMatchBtn", &MultiplayerPanel::quickMatchBtn)
        .Field("backButton", &MultiplayerPanel::backButton)
        .Field("abortBtn", &MultiplayerPanel::abortBtn)
        .Field("loadingBox", &MultiplayerPanel::loadingBox)
        .Field("loadingText", &MultiplayerPanel::loadingText);
  }

 protected:
  void Start() override { SearchGame(); }
  // Hides the loading box, so a message that was showing when the panel closed does not reappear
  // with it.
  void OnEnable() override;

 private:
  void ShowPage(const engine::Ref<engine::GameObject>& page);
  void SetBackMode(MultipPlayerMode mode);
  // Both routines take the text by value because they outlive the call that starts them. A
  // reference to the caller's string could dangle after the first wait.
  engine::Routine Animate(std::string message);
  engine::Routine CloseAfter(std::string message);
  // One handle for both routines, so starting either can stop the other.
  engine::RoutineHandle setLoadingCor_;
};

// The main menu's battery gauge: the bar's width is its width at start times the charge. A
// missing or unreadable charge shows an empty bar.
class MainUIDisplayer : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(MainUIDisplayer, engine::Behaviour, "MainUIDisplayer")

 public:
  engine::Ref<engine::RectTransform> chargelevelRect;
  float maxChargeWidth = 0;

  float currentCharge() const { return currentCharge_; }
  // Expects a share from 0 to 1 and does not clamp it; Update does that for the device's reading.
  // With a full width of 200, a level of 0.25 gives 50. A value set from elsewhere lasts until the
  // next Update finds that it differs from the battery.
  void SetCurrentCharge(float level);

  static void DeclareFields(engine::Fields<MainUIDisplayer>& f) {
    f.Field("chargelevelRect", &MainUIDisplayer::chargelevelRect);
  }

 protected:
  void Start() override;
  void Update() override;

 private:
  // No clamped reading can equal -1, so the first Update is certain to draw the bar, even for an
  // empty battery.
  float currentCharge_ = -1;
};

// The first panel: straight to the logo when signed in, else the intro movie first.
class StartPanel : public PanelBase, public engine::IPointerEventHandler {
  KORVANE_DECLARE_TYPE(StartPanel, PanelBase, "StartPanel")

 public:
  engine::Ref<engine::GameObject> playMovieGUI;

  bool HandlesPointerEvent(engine::PointerEventType type) const override {
    return type == engine::PointerEventType::Click;
  }
  // A click opens the logo without waiting for the movie to end.
  void OnPointerEvent(engine::PointerEventType, engine::PointerEventData&) override;

  static void DeclareFields(engine::Fields<StartPanel>& f) { f.Field("playMovieGUI", &StartPanel::playMovieGUI); }

 protected:
  void Start() override;
};

// Swaps this object with Multiplayer: opening one hides the other. OpenShopPanel brings back the
// object that carries this component, so it can be called while that object is inactive.
class Main_multiOpen : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(Main_multiOpen, engine::Behaviour, "Main_multiOpen")

 public:
  engine::Ref<engine::GameObject> Multiplayer;
  void OpenMultiplayerPanel();
  void OpenShopPanel();

  static void DeclareFields(engine::Fields<Main_multiOpen>& f) { f.Field("Multiplayer", &Main_multiOpen::Multiplayer); }
};

// Closing hides the object this component sits on and restores the main panel and its messages.
// CreateGame and JoinGame show one of the two room pages and hide the other.
class multiplayer_close : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(multiplayer_close, engine::Behaviour, "multiplayer_close")

 public:
  engine::Ref<engine::GameObject> msgPanel, CreateRoom, RoomList, PanelMain;
  void CloseOnClick();
  void CreateGame();
  void JoinGame();

  static void DeclareFields(engine::Fields<multiplayer_close>& f) {
    f.Field("msgPanel", &multiplayer_close::msgPanel)
        .Field("CreateRoom", &multiplayer_close::CreateRoom)
        .Field("RoomList", &multiplayer_close::RoomList)
        .Field("PanelMain", &multiplayer_close::PanelMain);
  }
};

class Ready_Cancel : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(Ready_Cancel, engine::Behaviour, "Ready_Cancel")

 public:
  // True after an odd number of presses. The label names what the next press will do, so it reads
  // "Cancel" while this is true.
  bool clicked = false;
  engine::Ref<engine::Text> ReadyCancel;
  void Ready();

  static void DeclareFields(engine::Fields<Ready_Cancel>& f) { f.Field("ReadyCancel", &Ready_Cancel::ReadyCancel); }
};
