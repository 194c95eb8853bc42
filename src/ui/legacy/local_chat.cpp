/*
 * Stores chat lines in one list per mode and builds the text of the chat displays from them. A
 * server message enters at GameChatManager, is tagged and stored, and is announced through
 * GameChatEventManager; the displays then collect their modes afresh and ignore the list they are
 * handed. Filter requests and the mode chosen in the pop-up travel through the same event object.
 * The store accepts lines only after its Start has run, so displays wait for its inital flag.
 * Collecting is not read-only, since it can remove the oldest line from the store.
 */
#include "ui/legacy/local_chat.h"

#include <algorithm>
#include <ctime>

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "ui/menus/entrance_text.h"

namespace {

// Used both to create the store's lists and to expand ALL in Collect. A mode missing here would
// have its messages refused and would not show under ALL.
constexpr GameChatMode kAllModes[] = {GameChatMode::ALL,     GameChatMode::World,  GameChatMode::Team,
                                      GameChatMode::Clan,    GameChatMode::Paivate, GameChatMode::Region,
                                      GameChatMode::System};

// Returns the opening colour tag and channel label; the caller adds the closing tag. ALL gives
// null because it is a way of viewing and not a channel that a message can belong to.
const char* ColourTag(GameChatMode mode) {
  switch (mode) {
    case GameChatMode::World: return "<color=orange>[世界]";
    case GameChatMode::Team: return "<color=cyan>[隊伍]";
    case GameChatMode::Clan: return "<color=fuchsia>[公會]";
    case GameChatMode::Paivate: return "<color=brown>[私人]";
    case GameChatMode::Region: return "<color=white>[地區]";
    case GameChatMode::System: return "<color=maroon>[系統]";
    default: return nullptr;
  }
}

std::string LocalTime(std::chrono::system_clock::time_point when) {
  const std::time_t t = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
  // localtime_r writes into the caller's struct and not into the static one that localtime shares.
  // With a four-digit year the text takes 19 characters and a terminator, which fits the 32 bytes.
  localtime_r(&t, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y/%m/%d %H:%M:%S", &local);
  return text;
}

bool ContainsMode(const std::vector<GameChatMode>& modes, GameChatMode mode) {
  return std::find(modes.begin(), modes.end(), mode) != modes.end();
}

}  // namespace

std::string_view GameChatModeName(GameChatMode mode) {
  switch (mode) {
    case GameChatMode::ALL: return "ALL";
    case GameChatMode::World: return "World";
    case GameChatMode::Team: return "Team";
    case GameChatMode::Clan: return "Clan";
    case GameChatMode::Paivate: return "Paivate";
    case GameChatMode::Region: return "Region";
    case GameChatMode::System: return "System";
  }
  return "";
}

// --- store -------------------------------------------------------------------------------

void GameChatManager::Start() {
  gameChatMessageDict.clear();
  // Indexing is enough to create an empty list. ReceiveMessageFormServer looks modes up without
  // creating them, so this is what makes a mode known.
  for (GameChatMode mode : kAllModes) gameChatMessageDict[mode];
  inital = true;
}

void GameChatManager::ReceiveMessageFormServer(GameChatMode mode, const std::string& message) {
  // A message that arrives before Start finds no list and is logged and dropped.
  auto list = gameChatMessageDict.find(mode);
  if (list == gameChatMessageDict.end()) {
    engine::Debug::LogError("targetList is null.may be find not register GameChat mode " +
                            std::string(GameChatModeName(mode)));
    return;
  }
  const char* tag = ColourTag(mode);
  if (!tag) {
    engine::Debug::LogError("exception error: is not target GameChatMode");
    return;
  }
  // Only the message is escaped, so the tag around it still works as markup. The sequence number
  // gives the line an identity and settles the order of lines with equal times.
  list->second.push_back(GameChatMessages{mode, tag + Korvane::UI::EscapeRichText(message) + "</color>",
                                          std::chrono::system_clock::now(), nextSequence_++});
  // Passes on the store's own list. A display that reacts by calling Collect may erase a line from
  // it through Forget, so a listener should not hold iterators into it across such a call.
  GameChatEventManager::ReceiveMessageReposene(list->second);
}

// Takes a line that is usually a copy, so the original is found by sequence within its mode's
// list. Returns false when the mode or the line is not there.
bool GameChatManager::Forget(const GameChatMessages& line) {
  auto list = gameChatMessageDict.find(line.messageMode);
  if (list == gameChatMessageDict.end()) return false;
  auto& lines = list->second;
  auto it = std::find_if(lines.begin(), lines.end(),
                         [&](const GameChatMessages& m) { return m.sequence == line.sequence; });
  if (it == lines.end()) return false;
  lines.erase(it);
  return true;
}

// --- events ------------------------------------------------------------------------------

void GameChatEventManager::FitterViewSelectReposene(GameChatMode mode, bool fitterRequest) {
  if (auto* events = instance()) events->OnFitterViewSelectAction(mode, fitterRequest);
}
void GameChatEventManager::ReceiveMessageReposene(const std::vector<GameChatMessages>& messagesList) {
  if (auto* events = instance()) events->OnReceiveMessageAction(messagesList);
}
void GameChatEventManager::SelectGamechatModeReposene(GameChatMode mode) {
  if (auto* events = instance()) events->OnSelectGamechatModeAction(mode);
}

// --- mode pop-up and filter buttons ---------------------------------------------------------

void GameChatChannelSelector::Awake() { Bind(); }

void GameChatChannelSelector::Bind() {
  // Awake and Setup both call this, and a second subscription would make one press run Confirm
  // twice.
  if (bound_) return;
  bound_ = true;
  if (auto* b = ConfirmBtn.Get()) b->onClick.Add(this, &GameChatChannelSelector::Confirm);
  if (auto* b = CancelBtn.Get()) b->onClick.Add(this, &GameChatChannelSelector::Cancel);
}

// Opens the pop-up with the given mode ticked. The first child that carries the mode and also has
// a Toggle is used; when there is none the pop-up stays open and an error is logged.
void GameChatChannelSelector::Setup(GameChatMode gameChatMode) {
  gameObject()->SetActive(true);
  Bind();
  std::vector<GameChatModeReference*> references;
  gameObject()->GetComponentsInChildren(references, true);
  for (GameChatModeReference* reference : references) {
    if (reference->myGameChatMode != gameChatMode) continue;
    if (auto* toggle = reference->GetComponent<engine::Toggle>()) {
      toggle->SetIsOn(true);
      return;
    }
  }
  engine::Debug::LogError("can't find target toggle");
}

// Announces the first active toggle that carries a mode and ignores any others. The pop-up closes
// even when nothing was chosen, and then no event is sent.
void GameChatChannelSelector::Confirm() {
  if (auto* group = inputToggleGroup.Get()) {
    for (engine::Toggle* toggle : group->ActiveToggles()) {
      if (auto* reference = toggle->GetComponent<GameChatModeReference>()) {
        GameChatEventManager::SelectGamechatModeReposene(reference->myGameChatMode);
        break;
      }
    }
  }
  gameObject()->SetActive(false);
}

void GameChatSelector::Awake() {
  // References left empty in the scene fall back to the button on this object and to its first
  // child as the marker. The child count is checked because there may be no child to take.
  if (!fitterBtn.Get()) fitterBtn = engine::Ref<engine::Button>(GetComponent<engine::Button>());
  if (!fitterTurnOn.Get() && transform()->childCount() > 0)
    fitterTurnOn = engine::Ref<engine::GameObject>(transform()->GetChild(0)->gameObject());
  if (auto* button = fitterBtn.Get()) button->onClick.Add(this, &GameChatSelector::SetFitter);
}

void GameChatSelector::SetTrunOnImage(bool active) {
  if (auto* marker = fitterTurnOn.Get()) marker->SetActive(active);
  // The status is recorded even when there is no marker to show it.
  fitterButtonStatus = active;
}

// --- displays ----------------------------------------------------------------------------

GameChatDict* GameChatDisplayBase::gameChatDict() {
  auto* manager = GameChatManager::instance();
  return manager ? &manager->gameChatMessageDict : nullptr;
}

// Merges the lists of the wanted modes in order of time and returns them as one text, one line per
// message. ALL anywhere in the request replaces it with the full set of modes. The result is empty
// when there is no store.
std::string GameChatDisplayBase::Collect(const std::vector<GameChatMode>& modes) const {
  GameChatDict* dict = gameChatDict();
  if (!dict) return {};
  std::vector<GameChatMessages> lines;
  const bool all = ContainsMode(modes, GameChatMode::ALL);
  for (GameChatMode mode : all ? std::vector<GameChatMode>(std::begin(kAllModes), std::end(kAllModes)) : modes) {
    auto list = dict->find(mode);
    if (list != dict->end()) lines.insert(lines.end(), list->second.begin(), list->second.end());
  }
  // Lists are appended mode by mode, so their lines must be interleaved by time. Two lines with
  // the same time fall back to their sequence, which is the order of arrival.
  std::stable_sort(lines.begin(), lines.end(), [](const GameChatMessages& a, const GameChatMessages& b) {
    return a.messageTime != b.messageTime ? a.messageTime < b.messageTime : a.sequence < b.sequence;
  });
  // The limit applies to the lines gathered for this request, not to the whole store, and one line
  // goes per call: with a limit of 50, 51 lines become 50. The line is forgotten in the store
  // first, while the local copy that identifies it still exists, so it disappears for the other
  // displays too.
  if (static_cast<int>(lines.size()) > messageTotalLimit && !lines.empty()) {
    GameChatManager::instance()->Forget(lines.front());
    lines.erase(lines.begin());
  }
  std::string text;
  for (const GameChatMessages& line : lines) {
    engine::Debug::Log("[" + LocalTime(line.messageTime) + "] ||" + line.message);
    text += line.message + "\n";
  }
  return text;
}

void GameChatDisplayBase::WhenStoreReady(std::function<void()> ready) {
  // A display enabled again while still waiting would otherwise have two waits and run its setup
  // twice.
  StopCoroutine(waiting_);
  // The lambda captures nothing and receives its data as parameters, which are kept in the
  // coroutine's frame. Captures would live in the temporary lambda object, which is gone before
  // the first wait ends.
  waiting_ = StartCoroutine([](GameChatDisplayBase* self, std::function<void()> then) -> engine::Routine {
    while (!GameChatManager::instance() || !GameChatManager::instance()->inital) co_await engine::NextFrame{};
    (void)self;
    then();
  }(this, std::move(ready)));
}

void GameChatDisplayBase::Unsubscribe() {
  if (auto* events = GameChatEventManager::instance()) {
    events->OnReceiveMessageAction.Unsubscribe(receive_);
    events->OnFitterViewSelectAction.Unsubscribe(fitter_);
    events->OnSelectGamechatModeAction.Unsubscribe(select_);
  }
  // The handles are reset even when the event object no longer exists, so an old handle is not
  // used against a later one.
  receive_ = fitter_ = select_ = {};
}

// --- chat box ----------------------------------------------------------------------------

void GameChatHandler::Awake() {
  if (auto* b = inputChannelBtn.Get())
    b->onClick.Subscribe([this] {
      if (auto* selector = gameChatInputChannelSelector.Get()) selector->Setup(currentInputChatmode);
    });
  if (auto* b = gameChatSubmitBtn.Get()) b->onClick.Add(this, &GameChatHandler::Submit);
  // Buttons are indexed by mode so a filter change can find its marker. If two share a mode the
  // later one wins, and empty references are skipped.
  selectorDict.clear();
  for (const auto& ref : selectorList)
    if (GameChatSelector* selector = ref.Get()) selectorDict[selector->gameChatMode] = ref;
  isInital = true;
}

void GameChatHandler::OnEnable() {
  // Drops earlier subscriptions first, so enabling again does not make one message redraw the box
  // several times.
  Unsubscribe();
  if (auto* events = GameChatEventManager::instance()) {
    fitter_ = events->OnFitterViewSelectAction.Subscribe(
        [this](GameChatMode mode, bool status) { SetFitterViewSelectAction(mode, status); });
    receive_ = events->OnReceiveMessageAction.Subscribe([this](const std::vector<GameChatMessages>&) { Display(); });
    select_ = events->OnSelectGamechatModeAction.Subscribe([this](GameChatMode mode) { SetInputChatMode(mode); });
  }
  Inital();
}

void GameChatHandler::Inital() {
  // The defaults are applied only once the store is ready, because selecting a filter redraws the
  // box from it.
  WhenStoreReady([this] {
    SetFitterViewSelectAction(defaultFitterMode, false);
    SetInputChatMode(defaultInputChatmode);
  });
}

void GameChatHandler::Submit() {
  auto* input = gameChatInput.Get();
  // An empty field sends nothing. The text is cleared only after it has been passed on.
  if (!input || input->text.empty()) return;
  SendMessageToServer(input->text);
  input->text.clear();
}

void GameChatHandler::SendMessageToServer(const std::string& message) {
  if (auto* manager = GameChatManager::instance()) manager->SendMessageToServer(currentInputChatmode, message);
}

void GameChatHandler::SetInputChatMode(GameChatMode mode) {
  if (auto* label = inputChannelText.Get()) label->SetTerm(std::string(GameChatModeName(mode)));
  currentInputChatmode = mode;
}

void GameChatHandler::TurnSelector(GameChatMode mode, bool on) {
  auto it = selectorDict.find(mode);
  if (it != selectorDict.end())
    if (GameChatSelector* selector = it->second.Get()) selector->SetTrunOnImage(on);
}

// Clears both the markers and the list of chosen modes; the two have to agree, and the caller must
// then choose a mode again.
void GameChatHandler::ResetAllSelectGameChatFitter() {
  for (auto& [mode, selector] : selectorDict)
    if (selector.Get()) selector.Get()->SetTrunOnImage(false);
  selectGameChatList.clear();
}

// True asks to remove the mode, false to add it. With seven buttons and five modes chosen, adding
// a sixth gives 7 == 5 + 2 and becomes ALL: one of the two is the mode being added, the other the
// ALL button. The count uses selectorList, so it relies on one entry per mode, ALL included.
void GameChatHandler::SetFitterViewSelectAction(GameChatMode mode, bool fitterStatus) {
  if (fitterStatus) {
    // Removing the last mode would leave the box with nothing to show, so the request is refused.
    if (selectGameChatList.size() <= 1) {
      engine::Debug::LogWarning("At least have one fitter.will ingore request");
      return;
    }
    selectGameChatList.erase(std::remove(selectGameChatList.begin(), selectGameChatList.end(), mode),
                             selectGameChatList.end());
    TurnSelector(mode, false);
    Display();
    return;
  }
  if (ContainsMode(selectGameChatList, mode)) {
    engine::Debug::LogWarning(std::string(GameChatModeName(mode)) + "mode has been selection");
    return;
  }
  // Choosing the last mode not yet chosen is choosing them all.
  if (selectorList.size() == selectGameChatList.size() + 2) mode = GameChatMode::ALL;
  // ALL stands alone in the list. Choosing it drops the single modes, and choosing a single mode
  // drops ALL.
  if (mode == GameChatMode::ALL) {
    ResetAllSelectGameChatFitter();
  } else if (ContainsMode(selectGameChatList, GameChatMode::ALL)) {
    selectGameChatList.erase(std::remove(selectGameChatList.begin(), selectGameChatList.end(), GameChatMode::ALL),
                             selectGameChatList.end());
    TurnSelector(GameChatMode::ALL, false);
  }
  selectGameChatList.push_back(mode);
  TurnSelector(mode, true);
  Display();
}

void GameChatHandler::Display() {
  auto* label = gameChatText.Get();
  if (label) label->text.clear();
  const std::string text = Collect(selectGameChatList);
  if (label) label->text = text;
}

// --- single-mode view --------------------------------------------------------------------

void GameChatViewer::OnEnable() {
  Unsubscribe();
  if (auto* events = GameChatEventManager::instance()) {
    receive_ = events->OnReceiveMessageAction.Subscribe([this](const std::vector<GameChatMessages>&) { Display(); });
    // The pop-up's choice goes out as a shared event, so an enabled viewer changes its view while
    // an enabled chat box changes its input mode.
    select_ = events->OnSelectGamechatModeAction.Subscribe([this](GameChatMode mode) { SetGameChatViewMode(mode); });
  }
  Inital();
}

void GameChatViewer::Inital() {
  WhenStoreReady([this] { Display(); });
}

void GameChatViewer::Start() {
  // This may run before the store exists; Collect then returns empty text, and the wait started in
  // OnEnable draws again once the store is ready.
  SetGameChatViewMode(defaultFitterMode);
  if (auto* b = channelButton.Get())
    b->onClick.Subscribe([this] {
      // The mode is read at the time of the click, so the pop-up opens with the current choice
      // ticked.
      if (auto* selector = gameChatChannelSelector.Get()) selector->Setup(selectGameChatMode);
    });
}

void GameChatViewer::SetGameChatViewMode(GameChatMode mode) {
  if (auto* label = gameChatOptionText.Get()) label->SetTerm(std::string(GameChatModeName(mode)));
  selectGameChatMode = mode;
  Display();
}

void GameChatViewer::Display() {
  auto* label = gameChatContentText.Get();
  if (label) label->text.clear();
  // Passes a list of one mode; if that mode is ALL, Collect widens it to every channel.
  const std::string text = Collect({selectGameChatMode});
  if (label) label->text = text;
}

KORVANE_DEFINE_TYPE(GameChatManager)
KORVANE_DEFINE_TYPE(GameChatEventManager)
KORVANE_DEFINE_TYPE(GameChatModeReference)
KORVANE_DEFINE_TYPE(GameChatChannelSelector)
KORVANE_DEFINE_TYPE(GameChatSelector)
KORVANE_DEFINE_TYPE(GameChatDisplayBase)
KORVANE_DEFINE_TYPE(GameChatHandler)
KORVANE_DEFINE_TYPE(GameChatViewer)
KORVANE_DEFINE_TYPE(GameChatPanel)
