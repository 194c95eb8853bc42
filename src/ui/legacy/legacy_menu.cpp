/*
 * Moves the player through the early menu by switching game objects on and off and asking
 * PanelManager for the next screen. StartPanel leads to the intro movie, or straight to the logo
 * for a signed-in player; a click on the logo, once connected, leads to the main UI or the account
 * screen. The account and multiplayer panels have pages of their own and rewire one shared back
 * button as the page changes. Scene references are looked up at the moment of use and passed over
 * when empty.
 */
#include "ui/legacy/legacy_menu.h"

#include <cmath>

#include "client/session/korvane_game_manager.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/services/services.h"

namespace {

void WithManager(void (PanelManager::*open)()) {
  if (auto* manager = PanelManager::instance()) (manager->*open)();
}

// Callers need no check of their own: a reference whose Get gives null is passed over.
void SetActive(const engine::Ref<engine::GameObject>& ref, bool active) {
  if (auto* object = ref.Get()) object->SetActive(active);
}

}  // namespace

// --- intro movie -------------------------------------------------------------------------------

void PlayMovieGUI::Start() {
  auto* player = gameObject()->AddComponent<engine::VideoPlayer>();
  videoPlayer = engine::Ref<engine::VideoPlayer>(player);
  player->clip = engine::BuiltInVideoClips::Load(videoToPlay);
  // Without a clip no player event would come to end the movie, so the flow moves on at once.
  // playing_ is still false here, which keeps Update idle.
  if (!player->clip) {
    Finish("The intro video is missing");
    return;
  }
  // Both handlers are attached before Play, so an error or end raised as soon as playback begins
  // still reaches Finish.
  player->errorReceived.Subscribe([this](engine::VideoPlayer*, const std::string&) { Finish("The intro video failed"); });
  player->loopPointReached.Subscribe([this](engine::VideoPlayer*) { Finish("Done Playing Video"); });
  player->Play();
  playing_ = true;
}

void PlayMovieGUI::Update() {
  if (!playing_) return;
  if (engine::Input::anyKeyDown()) {
    Finish("The intro video was skipped");
    return;
  }
  elapsed_ += engine::Time::deltaTime();
  // Once a second, not every frame.
  if (const int second = static_cast<int>(elapsed_); second != loggedSecond_) {
    loggedSecond_ = second;
    engine::Debug::Log("Video Time: " + std::to_string(second));
  }
}

void PlayMovieGUI::Finish(const char* line) {
  // The end of the clip, an error and a key press can each lead here, and only the first may log
  // and open the logo. done_ is set before Stop, so a player event raised by stopping would return
  // at this check.
  if (done_) return;
  done_ = true;
  playing_ = false;
  if (auto* player = videoPlayer.Get()) player->Stop();
  engine::Debug::Log(line);
  if (auto* manager = PanelManager::instance()) manager->OpenStartLogoPanel();
}

// --- logo screen -------------------------------------------------------------------------------

void StartLogoPanel::OnEnable() {
  // The label starts from the present connection state; OnConnected changes it if the connection
  // comes while the panel is showing.
  SetStatus(Korvane::KorvaneGameManager::IsConnected() ? kTapToContinue : kConnecting);
  Korvane::KorvaneGameManager::RegisterEventListener(this);
  if (auto* music = AudioSourceChangeController::instance(); music && audioClip) music->ChangeAudioCilp(audioClip, true);
}

// Pairs with the registration in OnEnable, which hands over a raw pointer to this panel. A hidden
// panel must not stay on the listener list.
void StartLogoPanel::OnDisable() { Korvane::KorvaneGameManager::UnregisterEventListener(this); }

void StartLogoPanel::SetStatus(const char* term) {
  if (auto* label = statusText.Get()) label->SetTerm(term);
}

void StartLogoPanel::OnConnected() {
  engine::Debug::Log("OnConnected");
  SetStatus(kTapToContinue);
}

void StartLogoPanel::OnClick() {
  // Clicks made before the connection is up are ignored, so IsLoggedIn decides the next screen
  // only when connected.
  if (!Korvane::KorvaneGameManager::IsConnected()) return;
  WithManager(Korvane::KorvaneGameManager::IsLoggedIn() ? &PanelManager::OpenMainUIPanel
                                                       : &PanelManager::OpenAccountOperationPanel);
}

// --- account screen ----------------------------------------------------------------------------

void AccountOperationPanel::Awake() {
  // These two handlers stay the same for the panel's life, so they are added once here. The back
  // button's handler depends on the page and is set in SetState instead.
  if (auto* b = registerBtn.Get()) b->onClick.Subscribe([this] { SetState(InitalAccountState::registerPanel); });
  if (auto* b = loginBtn.Get()) b->onClick.Subscribe([this] { SetState(InitalAccountState::logInPanel); });
}

void AccountOperationPanel::Start() {
  if (engine::AudioSource* source = audioSource.Get()) ChangeMusicCilp::ChangeBackgourdMusic(source, otherClip);
}

void AccountOperationPanel::OnEnable() {
  if (auto* label = newPlayerNameText.Get()) label->text.clear();
  if (auto* label = newPlayerPasswordText.Get()) label->text.clear();
}

void AccountOperationPanel::OpenPanel() {
  PanelBase::OpenPanel();
  // Whatever page was left open earlier, opening the panel returns to the select page and resets
  // the back button with it.
  SetState(InitalAccountState::selectPanel);
}

void AccountOperationPanel::SetState(InitalAccountState state) {
  // The enum has a fixed integer type, so a cast can produce a value such as 3. That would match
  // no page and hide all three, so it is refused before anything changes.
  if (state != InitalAccountState::selectPanel && state != InitalAccountState::registerPanel &&
      state != InitalAccountState::logInPanel)
    return;
  currentState = state;
  if (auto* back = backBtn.Get()) {
    // Handlers add up, so the old one must go first. Otherwise going from select to register would
    // leave a back button that both opens the logo and returns to select.
    back->onClick.Clear();
    if (state == InitalAccountState::selectPanel) back->onClick.Subscribe([] { WithManager(&PanelManager::OpenStartLogoPanel); });
    else back->onClick.Subscribe([this] { SetState(InitalAccountState::selectPanel); });
  }
  SetActive(selectPanel, state == InitalAccountState::selectPanel);
  SetActive(registerPanel, state == InitalAccountState::registerPanel);
  SetActive(logInPanel, state == InitalAccountState::logInPanel);
}

void AccountOperationPanel::Create() {
  auto* name = newPlayerNameText.Get();
  if (!name || name->text.empty())
    if (auto* error = errorText.Get()) error->text = "Please Insert Player Name";
}

// --- main menu ---------------------------------------------------------------------------------

void MainPanel::Show(bool chat) {
  SetActive(messagePanel, chat);
  SetActive(ChatButton, !chat);
}

// --- multiplayer panel -------------------------------------------------------------------------

void MultiplayerPanel::OnEnable() { SetActive(loadingBox, false); }

void MultiplayerPanel::ShowPage(const engine::Ref<engine::GameObject>& page) {
  // The old page is hidden before the new one is shown. In the reverse order, asking for the page
  // already on display would end with it hidden.
  SetActive(current, false);
  current = page;
  SetActive(current, true);
}

void MultiplayerPanel::SearchGame() {
  ShowPage(searchGame);
  SetBackMode(MultipPlayerMode::QuickGame);
}

void MultiplayerPanel::JoinGame() {
  ShowPage(RoomList);
  SetBackMode(MultipPlayerMode::GameList);
}

void MultiplayerPanel::SetBackMode(MultipPlayerMode mode) {
  auto* back = backButton.Get();
  // Cleared before the switch, so the button holds at most the one handler of the chosen mode:
  // main UI from the search page, search page from the room list.
  if (back) back->onClick.Clear();
  switch (mode) {
    case MultipPlayerMode::QuickGame:
      if (auto* quick = quickMatchBtn.Get()) quick->gameObject()->SetActive(true);
      if (back) back->onClick.Subscribe([] { WithManager(&PanelManager::OpenMainUIPanel); });
      break;
    case MultipPlayerMode::GameList:
      if (auto* quick = quickMatchBtn.Get()) quick->gameObject()->SetActive(false);
      if (back) back->onClick.Subscribe([this] { SearchGame(); });
      break;
    default: engine::Debug::Log("not setup MultipPlayerMode"); break;
  }
}

void MultiplayerPanel::SetLoadingStatus(const std::string& message, LoadingMenuMode mode) {
  // Both loading routines write to the same box and label. Left running, an earlier CloseAfter
  // would hide the box in the middle of a newer message.
  StopCoroutine(setLoadingCor_);
  setLoadingCor_ = {};
  // No routine is started while the panel is hidden, and the message is dropped. OnEnable hides
  // the box when the panel comes back.
  if (!gameObject()->activeInHierarchy()) return;
  setLoadingCor_ = StartCoroutine(mode == LoadingMenuMode::Close ? CloseAfter(message) : Animate(message));
}

engine::Routine MultiplayerPanel::Animate(std::string message) {
  SetActive(loadingBox, true);
  for (int step = 1;; ++step) {
    // The dots run from 1 to 7, then step 8 gives 8 % 8 = 0 and the bare message. One round takes
    // eight waits of 0.3 seconds, about 2.4 seconds.
    if (auto* label = loadingText.Get()) label->text = message + std::string(static_cast<std::size_t>(step % 8), '.');
    co_await engine::WaitForSeconds{0.3f};
  }
}

engine::Routine MultiplayerPanel::CloseAfter(std::string message) {
  SetActive(loadingBox, true);
  if (auto* label = loadingText.Get()) label->text = message;
  co_await engine::WaitForSeconds{1.0f};
  SetActive(loadingBox, false);
}

void MultiplayerPanel::AddAbortListener(std::function<void()> callback) {
  if (auto* abort = abortBtn.Get()) {
    // A new callback replaces the earlier one, so one press does not run the abort of a previous
    // search too.
    abort->onClick.Clear();
    abort->onClick.Subscribe(std::move(callback));
  }
}

void MainUIDisplayer::Start() {
  // The full width has to be read before the first SetCurrentCharge, which overwrites the same
  // sizeDelta.x.
  if (auto* bar = chargelevelRect.Get()) maxChargeWidth = bar->sizeDelta.x;
}

void MainUIDisplayer::Update() {
  float level = engine::Device::batteryLevel();
  // NaN fails both range comparisons and would slip through them, so it is caught by isfinite. A
  // reading of -1 becomes 0 and 1.2 becomes 1.
  if (!std::isfinite(level) || level < 0) level = 0;
  if (level > 1) level = 1;
  if (level != currentCharge_) SetCurrentCharge(level);
}

void MainUIDisplayer::SetCurrentCharge(float level) {
  currentCharge_ = level;
  if (auto* bar = chargelevelRect.Get()) bar->sizeDelta.x = maxChargeWidth * level;
}

void StartPanel::Start() {
  const bool signedIn = Korvane::KorvaneGameManager::IsLoggedIn();
  SetActive(playMovieGUI, !signedIn);
  if (signedIn) WithManager(&PanelManager::OpenStartLogoPanel);
}

void StartPanel::OnPointerEvent(engine::PointerEventType, engine::PointerEventData&) {
  WithManager(&PanelManager::OpenStartLogoPanel);
}

void Main_multiOpen::OpenMultiplayerPanel() {
  SetActive(Multiplayer, true);
  gameObject()->SetActive(false);
}

void Main_multiOpen::OpenShopPanel() {
  SetActive(Multiplayer, false);
  gameObject()->SetActive(true);
}

void multiplayer_close::CloseOnClick() {
  gameObject()->SetActive(false);
  SetActive(PanelMain, true);
  SetActive(msgPanel, true);
}

void multiplayer_close::CreateGame() {
  SetActive(CreateRoom, true);
  SetActive(RoomList, false);
}

void multiplayer_close::JoinGame() {
  SetActive(CreateRoom, false);
  SetActive(RoomList, true);
}

void Ready_Cancel::Ready() {
  auto* image = GetComponent<engine::Image>();
  // Flipped first, so colour and label describe the new state: the first press gives red and
  // "Cancel", the second green and "Ready".
  clicked = !clicked;
  if (image) image->color = clicked ? engine::Color::red : engine::Color::green;
  if (auto* label = ReadyCancel.Get()) label->text = clicked ? "Cancel" : "Ready";
}

// Each class that uses KORVANE_DECLARE_TYPE in the header has its matching line here; a new panel
// needs both.
KORVANE_DEFINE_TYPE(AccountLoginPanel)
KORVANE_DEFINE_TYPE(CharacterSelectPanel)
KORVANE_DEFINE_TYPE(DailyMissionsPanel)
KORVANE_DEFINE_TYPE(MenuPanel)
KORVANE_DEFINE_TYPE(PlayerProfilePanel)
KORVANE_DEFINE_TYPE(SpecialEventPanel)
KORVANE_DEFINE_TYPE(SpecialMissionsPanel)
KORVANE_DEFINE_TYPE(StatisticPanel)
KORVANE_DEFINE_TYPE(TopPanel)
KORVANE_DEFINE_TYPE(StartLogoPanel)
KORVANE_DEFINE_TYPE(AccountOperationPanel)
KORVANE_DEFINE_TYPE(MainPanel)
KORVANE_DEFINE_TYPE(MultiplayerPanel)
KORVANE_DEFINE_TYPE(Ready_Cancel)
KORVANE_DEFINE_TYPE(MainUIDisplayer)
KORVANE_DEFINE_TYPE(PlayMovieGUI)
KORVANE_DEFINE_TYPE(StartPanel)
KORVANE_DEFINE_TYPE(Main_multiOpen)
KORVANE_DEFINE_TYPE(multiplayer_close)
