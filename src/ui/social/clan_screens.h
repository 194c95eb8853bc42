/*
 * Declares the components that turn clan pushes into pages, rows and notices, and turn button
 * presses into clan requests. SafeZoneClanPanel is the shared centre: pages hold a reference to it
 * and take from it the member capacity, the player's clan status and the other clan picked for
 * viewing. Data comes in through the IClientClanEventListener overrides, is stored as a copy on
 * the page and then drawn into reusable rows. Control goes the other way, from a row or form
 * button, often through a confirming notice found by its mode, to a request. Order matters in two
 * places: a page must be enabled to hear pushes where it registers in OnEnable, and the
 * modification form waits for its option strips before it takes a clan's details.
 */
#pragma once
// The hub's clan screens: the clan panel with its sub-pages (browser, creation, the clan's
// page, another clan's page, join requests, modification), the twelve clan notices, the
// emblem widget, and the small handlers that set the panel's clan status, tell a removal
// and let an applicant withdraw.
//
// Every screen is a view of the master's clans: it sends through KorvaneClanManager and
// redraws from the clan pushes it hears while shown; no screen changes a list by itself.
// Button actions of reused rows and pages are replaced, never added, each time they are set
// up. Names and descriptions a peer wrote are shown with their rich-text markup escaped.
// Main thread only.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "client/session/korvane_clan_manager.h"
#include "engine/core/behaviour.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/ui/ui.h"
#include "foundation/singleton.h"
#include "playerdata/clan_data.h"
#include "ui/menus/safe_zone_ui_panel.h"
#include "ui/toolkit/scroll_list_bases.h"
#include "ui/toolkit/tabs_and_selectors.h"

namespace Korvane::UI {

// ---- Emblem -------------------------------------------------------------------------------

// What four emblem ids draw: a custom icon id of 1 or more wins (frame 0 and that custom
// icon, in white); otherwise the frame, icon and colour options (an id past its list gives
// the first option).
struct ClanEmblem {
  // Sprites are carried as strings, so an emblem can be computed and copied without touching an
  // image resource.
  std::string frameSprite;
  std::string iconSprite;
  engine::Color color = engine::Color::white;
  // Needed beside the colour because white cannot identify a custom icon: it is also this struct's
  // default. Drawing code that treats custom icons differently has to test this flag.
  bool custom = false;
};
// The four ids share one type, so a swapped call still compiles. The order here is frame, icon,
// colour, custom, whereas ClanDatailElementInfo stores custom before colour. With (3, 5, 2, 0) the
// options 3, 5 and 2 are used; with (3, 5, 2, 7) custom icon 7 wins and the first three ids have
// no effect.
ClanEmblem EmblemOf(std::int32_t frameID, std::int32_t iconID, std::int32_t colorID, std::int32_t customIconID);
ClanEmblem EmblemOf(const PlayerClanInfo& clan);
// Draws a clan's emblem on a page's images; on the pages a custom icon leaves the images'
// colour as it was (whiteCustom false), on the browser rows it is white.
void DrawEmblem(const PlayerClanInfo& clan, engine::Image* frame, engine::Image* icon, bool whiteCustom);

// Works from bare ids instead of a PlayerClanInfo, so it can show a choice that does not belong to
// an existing clan yet, such as one being put together on a form.
class ClanIconPreview : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(ClanIconPreview, engine::Behaviour, "ClanIconPreview")

 public:
  engine::Ref<engine::Image> frameImage;
  engine::Ref<engine::Image> iconImage;

  // A negative frame, icon or colour without a custom icon draws no emblem; an image shows
  // only while it has a sprite.
  void SetClanIcon(std::int32_t frameIndex, std::int32_t iconIndex, std::int32_t colorIndex, std::int32_t customIconIndex);

  static void DeclareFields(engine::Fields<ClanIconPreview>& f) {
    // Pairs a name string with a member pointer. Renaming a member does not rename its string, and
    // data keyed by that string follows the string.
    f.Field("frameImage", &ClanIconPreview::frameImage).Field("iconImage", &ClanIconPreview::iconImage);
  }
};

// The position a promote or demote leads to, by an explicit table (the enumeration's values
// are not a rank order); none when the position cannot move that way.
std::optional<ClanPosition> ChangedClanPosition(ClanPosition from, bool isPromote);
const char* ClanPositionName(ClanPosition position);

// ---- Notices ------------------------------------------------------------------------------

enum class ClanNoticeMode : std::int32_t {
  // The values are written out because a notice carries its mode as a declared field. Inserting or
  // renumbering an entry would change which notice a stored number stands for.
  ResginNotice = 0,
  JoinRequestSentNotice = 1,
  CreateConfirmatrion = 2,
  KickWarning = 3,
  WaitingJoinClanApproval = 4,
  BeKickWarning = 5,
  ModifyClanDetail = 6,
  KickWarningLeader = 7,
  QuitClanWarning = 8,
  JoinFailedNotice = 9,
  ChangeClanPositionNotice = 10,
  ClanServerNotice = 11,
};

// One notice: its first child is its content, shown while it is open. Its cancel buttons
// close it; the actions of its custom buttons live from a flow's SetupNotice until it closes,
// and a second SetupNotice replaces them (an open notice confirms one thing).
class SafeZoneClanNotice : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(SafeZoneClanNotice, engine::Behaviour, "SafeZoneClanNotice")

 public:
  // A notice whose field is left unset counts as mode 0. The registry's map has room for one
  // notice per mode, so two notices with the same mode cannot both be found through it.
  ClanNoticeMode _clanNoticeType = ClanNoticeMode::ResginNotice;
  std::vector<engine::Ref<engine::Button>> customButton;
  std::vector<engine::Ref<engine::Button>> cancelButton;
  engine::Ref<engine::Text> messageText;
  engine::Ref<engine::Text> extraMessageText;
  engine::Ref<engine::Image> clanIcon;

  ClanNoticeMode clanNoticeType() const { return _clanNoticeType; }
  // The content is found by its place among the children, not through a declared field, so putting
  // another child before it would change what opens and closes.
  engine::GameObject* content();
  bool isOpen();
  void OpenContent();
  void CloseContent();
  void SetupMessageNotice(const std::string& message, bool hasAnim);
  void SetupExtraMessageNotice(const std::string& message, bool hasAnim);
  // The callbacks stay attached while the notice is open, well after this call has returned.
  // Whatever they capture by pointer or reference must live that long; names and details are
  // better captured by value.
  void SetupButton(const std::vector<std::function<void()>>& buttoncallback);
  void SetClanIcon(const std::string& sprite);

  static void DeclareFields(engine::Fields<SafeZoneClanNotice>& f) {
    f.Field("_clanNoticeType", &SafeZoneClanNotice::_clanNoticeType)
        .Field("customButton", &SafeZoneClanNotice::customButton)
        .Field("cancelButton", &SafeZoneClanNotice::cancelButton)
        .Field("messageText", &SafeZoneClanNotice::messageText)
        .Field("extraMessageText", &SafeZoneClanNotice::extraMessageText)
        .Field("clanIcon", &SafeZoneClanNotice::clanIcon);
  }

 protected:
  void Awake() override;

 private:
  void Begin();
  // Remembers that Begin has run, so that a further call can leave the set-up as it is.
  bool begun_ = false;
};

// The registry of the notices by mode. While it lives it is also where the clan client
// shows a refused join, accept or reject (notice 11).
class SafeZoneClanNoticeManager : public Korvane::Singleton<SafeZoneClanNoticeManager> {
  // The registered name carries the namespace here, while SafeZoneClanNotice is registered without
  // it. The strings do not follow one pattern, so they cannot be derived from the class names and
  // should be kept exactly as written.
  KORVANE_DECLARE_TYPE(SafeZoneClanNoticeManager, engine::Behaviour, "Korvane.UI.SafeZoneClanNoticeManager")

 public:
  // The declared list is where the notices are wired in; clanNoticeDict_ is the lookup built over
  // them, keyed by the mode that a notice states about itself and not by its place in this list.
  std::vector<engine::Ref<SafeZoneClanNotice>> safeZoneClanNotice;

  void OpenNotice(ClanNoticeMode mode);
  void CloseNotice(ClanNoticeMode mode);
  void SetupMessage(ClanNoticeMode mode, const std::string& message, bool hasAnim);
  void SetupExtraMessageNotice(ClanNoticeMode mode, const std::string& message, bool hasAnim);
  void SetupNotice(ClanNoticeMode mode, const std::vector<std::function<void()>>& buttoncallback);
  void SetupIcon(ClanNoticeMode mode, const std::string& sprite);
  // Gives out a plain pointer to a component that belongs to its game object. Look it up again
  // when needed instead of storing it; lasting links in these classes use engine::Ref.
  SafeZoneClanNotice* GetClanNotice(ClanNoticeMode mode) const;
  engine::GameObject* GetClanNoticeObj(ClanNoticeMode mode) const;
  // The refused request's text in notice 11.
  void ShowServerNotice(const std::string& text);

  static void DeclareFields(engine::Fields<SafeZoneClanNoticeManager>& f) {
    f.Field("safeZoneClanNotice", &SafeZoneClanNoticeManager::safeZoneClanNotice);
  }

 protected:
  void Awake() override;
  // The clan client's route to notice 11 must end with this object, or a refusal that arrives
  // later would be shown through a destroyed manager.
  void OnDestroy() override;

 private:
  SafeZoneClanNotice* Registered(ClanNoticeMode mode) const;
  std::map<ClanNoticeMode, engine::Ref<SafeZoneClanNotice>> clanNoticeDict_;
};

// ---- Panel --------------------------------------------------------------------------------

struct ClanDatailElementInfo {
  // Carries a clan's current details from its page to the modification form. Fill it by member
  // name: customIconID comes before colorID here, the reverse of the parameter order of EmblemOf
  // and SetClanIcon, and a mix-up compiles.
  std::int32_t frameID = 0;
  std::int32_t iconID = 0;
  std::int32_t customIconID = 0;
  std::int32_t colorID = 0;
  std::string clanname;
  std::string description;
  // Starts as All, the value the browser's filter starts from, while the forms start from Open.
  // Whoever fills this struct should set the clan's own status so the form can mark the right type
  // tab.
  ClanStatus clanStatus = ClanStatus::All;
};

class SafeZonePlayerClanUI;
class ClanDetailModifyUI;

// Owns the switch between the clan pages and the state they have in common. There is one
// currentClanPanel_ reference, so one page at a time counts as open, and pages ask the panel to
// move on instead of enabling one another.
class SafeZoneClanPanel : public SafeZoneUIPanel {
  KORVANE_DECLARE_TYPE(SafeZoneClanPanel, SafeZoneUIPanel, "SafeZoneClanPanel")

 public:
  // The member capacity every clan page and browser row shows; the shipped template sets the
  // master's cap (30).
  std::int32_t _memberTatol = 40;
  engine::Ref<ToggleMenuHandler> selectionToggles;
  engine::Ref<engine::GameObject> joinClanListPanel;
  engine::Ref<engine::GameObject> clanListPanel;
  engine::Ref<engine::GameObject> createClanPanel;
  engine::Ref<engine::GameObject> playerClanPanel;
  engine::Ref<engine::GameObject> clanPendingMembersPanel;
  engine::Ref<engine::GameObject> modifyClanDeatilPanel;
  engine::Ref<engine::GameObject> otherPlayerClanPanel;
  engine::Ref<engine::Button> backToBrowser;
  // Run-time state, which is why DeclareFields leaves it out. The other clan's page gets no clan
  // as an argument and draws from its OnEnable, so the clan to show has to be stored before that
  // page is enabled.
  std::vector<PlayerClanInfo> otherPlayerClanInfoList;

  // Gives 30 with the shipped template and 40 where nothing sets the field, so a change of the
  // master's cap has to be made in the template too. The number is for display and is not read
  // from a clan push.
  std::int32_t memberTatol() const { return _memberTatol; }
  ClanUserStatus userStatus() const { return userStatus_; }
  // Stores the value and nothing else: no page is opened and no tab is redrawn. SetClanUserStatus
  // is the separate entry for a change of status that the panel acts on.
  void set_userStatus(ClanUserStatus status) { userStatus_ = status; }
  // Can be null, as no page has been recorded when the panel is first created.
  engine::GameObject* currentClanPanel() const { return currentClanPanel_.Get(); }
  bool sendingClanInfoRequest() const { return sendingClanInfoRequest_; }

  void OpenClanPanel(engine::GameObject* clanpanel);
  void OpenCreateClanPanel();
  void OpenJoinClanListPanel();
  void OpenClanListPanel();
  // For callers without clan data at hand, such as a tab: null says that no details come with the
  // call, and true asks for the page itself. The longer overload therefore has to accept a null
  // info.
  void OpenPlayerClanPanel() { OpenPlayerClanPanel(nullptr, true); }
  void OpenPlayerClanPanel(const PlayerClanInfo* info, bool openPanel);
  void OpenClanPendingMembersPanel();
  // The details go on to ClanDetailModifyUI::Setup, which takes the same type. The form holds them
  // by value while it waits for its strips, so the caller may pass a temporary.
  void OpenModifyClanDeatilPanel(const ClanDatailElementInfo& info);
  void OpenOtherPlayerClanPanel();
  void BackToBrowser();
  void SendUserClanInfoRequest();
  void SetClanUserStatus(ClanUserStatus status);
  // The flag separates marking a tab from running it. When the matching page is already open, pass
  // false: running the tab's action would open the page a second time.
  void SetCurrentOpenedToggle(std::int32_t idx, bool invokeToggleAction);
  void RefreshSelectionToggle();

  static void DeclareFields(engine::Fields<SafeZoneClanPanel>& f) {
    f.Field("_memberTatol", &SafeZoneClanPanel::_memberTatol)
        .Field("selectionToggles", &SafeZoneClanPanel::selectionToggles)
        .Field("joinClanListPanel", &SafeZoneClanPanel::joinClanListPanel)
        .Field("clanListPanel", &SafeZoneClanPanel::clanListPanel)
        .Field("createClanPanel", &SafeZoneClanPanel::createClanPanel)
        .Field("playerClanPanel", &SafeZoneClanPanel::playerClanPanel)
        .Field("clanPendingMembersPanel", &SafeZoneClanPanel::clanPendingMembersPanel)
        .Field("modifyClanDeatilPanel", &SafeZoneClanPanel::modifyClanDeatilPanel)
        .Field("otherPlayerClanPanel", &SafeZoneClanPanel::otherPlayerClanPanel)
        .Field("backToBrowser", &SafeZoneClanPanel::backToBrowser);
  }

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void ShowBack(bool shown);
  void MarkTab(std::int32_t idx);
  engine::Ref<engine::GameObject> currentClanPanel_;
  // NotInClan is an assumption until the first answer arrives, so before then it does not prove
  // that the player has no clan.
  ClanUserStatus userStatus_ = ClanUserStatus::NotInClan;
  // Marks a clan request that is still unanswered. It has a getter but no setter, so other
  // components can read it, while raising and clearing it stays with the panel.
  bool sendingClanInfoRequest_ = false;
};

// The lobby's two entries into the panel.
class SafeZoneClanLobbyUI : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(SafeZoneClanLobbyUI, engine::Behaviour, "SafeZoneClanLobbyUI")

 public:
  engine::Ref<SafeZoneClanPanel> panel;
  engine::Ref<engine::Button> _createBtn;
  engine::Ref<engine::Button> _joinBtn;

  static void DeclareFields(engine::Fields<SafeZoneClanLobbyUI>& f) {
    f.Field("panel", &SafeZoneClanLobbyUI::panel)
        .Field("_createBtn", &SafeZoneClanLobbyUI::_createBtn)
        .Field("_joinBtn", &SafeZoneClanLobbyUI::_joinBtn);
  }

 protected:
  void Start() override;
};

// Asks for the player's clan when the panel opens and sets the panel's status from the
// first answer; it listens until that answer, also while hidden.
class SafeZoneClanStatusHandler : public engine::Behaviour, public IClientClanEventListener {
  KORVANE_DECLARE_TYPE(SafeZoneClanStatusHandler, engine::Behaviour, "SafeZoneClanStatusHandler")

 public:
  // The wait ends with the first answer, so the registration is given up during the manager's own
  // round of notifications. The manager must tolerate a listener leaving in the middle of a push.
  void OnRefreshClanInfo(ClanUserStatus status, const PlayerClanInfo* info) override;

 protected:
  // No OnDisable override goes with this one. If hiding the panel ended the registration, an
  // answer that came back a moment later would be lost and the panel's status would stay at its
  // default.
  void OnEnable() override;
};

// Tells the player, while the panel is shown, that the master removed them from the clan.
class SafeZoneClanBeKickHandler : public engine::Behaviour, public IClientClanEventListener {
  KORVANE_DECLARE_TYPE(SafeZoneClanBeKickHandler, engine::Behaviour, "SafeZoneClanBeKickHandler")

 public:
  void OnRefreshBeKickClan() override;

 protected:
  // Registration follows visibility, so a removal pushed while this object is disabled does not
  // reach this handler and is not announced by it later.
  void OnEnable() override { KorvaneClanManager::RegisterEventListener(this); }
  void OnDisable() override { KorvaneClanManager::UnregisterEventListener(this); }
};

// ---- Browser ------------------------------------------------------------------------------

enum class ClanListRequest : std::int32_t { SearchRequest = 0, ClanListItemRequest = 1 };

// What one browser row draws, already resolved: sprite names and a colour in place of emblem ids,
// and the capacity next to the current count. A row needs no access to the clan record or the
// panel.
struct SafeZoneClanListUIInfo {
  std::string clannname;
  std::string clanFrameSpr;
  std::string clanIconSpr;
  engine::Color clanColor = engine::Color::white;
  std::int32_t clanLevel = 0;
  std::int32_t currentMember = 0;
  std::int32_t maxMember = 0;
  bool isWaitingApproval = false;
  ClanStatus clanStatus = ClanStatus::All;
};

class SafeZoneClanListComponent : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(SafeZoneClanListComponent, engine::Behaviour, "SafeZoneClanListComponent")

 public:
  engine::Ref<engine::Text> clannameText;
  engine::Ref<engine::Text> clanmemberText;
  engine::Ref<engine::Text> clanLevelText;
  engine::Ref<engine::Image> clanFrameImage;
  engine::Ref<engine::Image> clanIconImage;
  engine::Ref<engine::Button> clanBtn;
  engine::Ref<engine::GameObject> openClanText;
  engine::Ref<engine::GameObject> closeClanText;
  engine::Ref<engine::GameObject> waitingText;
  // Kept apart from the label because the two can differ: the label is escaped for display, while
  // a request has to carry the name as the master knows it. Reading the name back from
  // clannameText would break names that contain markup.
  std::string clannname;

  // The callback receives a clan name, the same argument SendTargetClanInfoRequest takes. Rows are
  // reused, so the click action must be replaced here; one left from an earlier page would open
  // the clan that used to be in this row.
  void Setup(const SafeZoneClanListUIInfo& data, std::function<void(const std::string&)> btnCallback);

  static void DeclareFields(engine::Fields<SafeZoneClanListComponent>& f) {
    f.Field("clannameText", &SafeZoneClanListComponent::clannameText)
        .Field("clanmemberText", &SafeZoneClanListComponent::clanmemberText)
        .Field("clanLevelText", &SafeZoneClanListComponent::clanLevelText)
        .Field("clanFrameImage", &SafeZoneClanListComponent::clanFrameImage)
        .Field("clanIconImage", &SafeZoneClanListComponent::clanIconImage)
        .Field("clanBtn", &SafeZoneClanListComponent::clanBtn)
        .Field("openClanText", &SafeZoneClanListComponent::openClanText)
        .Field("closeClanText", &SafeZoneClanListComponent::closeClanText)
        .Field("waitingText", &SafeZoneClanListComponent::waitingText);
  }

 protected:
  void OnDestroy() override;
};

// Hears three different pushes: a page of the clan list, the player's own clan, and the clans
// asked for by name. The last kind answers both a search and a press on a row, and requestQueue is
// what tells the two apart.
class SafeZoneClanListUI : public ScrollRectBase, public IClientClanEventListener {
  KORVANE_DECLARE_TYPE(SafeZoneClanListUI, ScrollRectBase, "Korvane.UI.SafeZoneClanListUI")

 public:
  using ClanHandler = std::function<void(const std::vector<PlayerClanInfo>&)>;

  engine::Ref<SafeZoneClanPanel> panel;
  engine::Ref<engine::InputField> searchClanInputField;
  engine::Ref<engine::Toggle> openTypeToggle;
  engine::Ref<engine::Toggle> privateTypeToggle;
  engine::Ref<engine::Button> searchBtn;
  engine::Ref<engine::Button> testRefreshButton;
  engine::Ref<engine::Button> nextPageButton;
  engine::Ref<engine::Button> prevPageButton;
  engine::Ref<engine::Text> pageNumber;
  engine::Ref<engine::Text> messageText;
  engine::Ref<engine::Text> notSearchResultText;

  std::vector<SafeZoneClanListUIInfo> clanDataList;
  // The filter for the list, taken from the two type toggles. All is the unfiltered start.
  ClanStatus status = ClanStatus::All;
  // Handlers wait here in the order their requests were sent, because the answer does not say
  // which request it belongs to. If a search is sent and then a row is pressed, the queue holds
  // search, row; the first answer goes to the search handler and the second to the row's. Each
  // request needs exactly one handler, or later answers go to the wrong one.
  std::deque<ClanHandler> requestQueue;
  std::int32_t currentPage = 0;
  std::int32_t maxPage = 0;
  // Empty while no clan of the player's is known. safeZonePlayeClanInfo is the same clan in row
  // form, so the two must be set and cleared together.
  std::optional<PlayerClanInfo> playerClanInfo;
  std::optional<SafeZoneClanListUIInfo> safeZonePlayeClanInfo;
  // Marks an unanswered list request, so that quick presses on the page buttons need not send a
  // request apiece.
  bool requestingClanListFromServer = false;

  // The step is signed, as is currentPage. From page 0 a step of -1 gives -1, which a range check
  // can catch; in unsigned arithmetic it would wrap to 4294967295 and look like a very high page.
  void ChangePage(std::int32_t step);
  void SearchClan();
  void SendTargetClanInfoRequest(const std::string& clanname);
  // Queues the handler that fits the kind of request. It belongs with the sending of that request,
  // one call for one request, because answers are matched by order alone.
  void SetTargetClanCallback(ClanListRequest kind);
  void RefreshTypeStatus();
  void UpdatePageNumber();

  // The vector is one page of clans, not the whole list; pageTotal describes the whole. It arrives
  // unsigned while maxPage is signed, so it is converted on the way in.
  void OnRefreshClanList(const std::vector<PlayerClanInfo>& clans, std::uint32_t pageTotal) override;
  void OnRefreshClanInfo(ClanUserStatus status, const PlayerClanInfo* info) override;
  // The answer to a request for a clan by name. The vector belongs to the caller, so what the next
  // page needs has to be copied out before this returns. A search can bring back an empty vector,
  // which is a result to show and not an error.
  void OnRefreshOtherClanInfo(const std::vector<PlayerClanInfo>& clans) override;

  static void DeclareFields(engine::Fields<SafeZoneClanListUI>& f) {
    f.Field("panel", &SafeZoneClanListUI::panel)
        .Field("searchClanInputField", &SafeZoneClanListUI::searchClanInputField)
        .Field("openTypeToggle", &SafeZoneClanListUI::openTypeToggle)
        .Field("privateTypeToggle", &SafeZoneClanListUI::privateTypeToggle)
        .Field("searchBtn", &SafeZoneClanListUI::searchBtn)
        .Field("testRefreshButton", &SafeZoneClanListUI::testRefreshButton)
        .Field("nextPageButton", &SafeZoneClanListUI::nextPageButton)
        .Field("prevPageButton", &SafeZoneClanListUI::prevPageButton)
        .Field("pageNumber", &SafeZoneClanListUI::pageNumber)
        .Field("messageText", &SafeZoneClanListUI::messageText)
        .Field("notSearchResultText", &SafeZoneClanListUI::notSearchResultText);
  }

 protected:
  void Start() override;
  void OnEnable() override;
  // Answers that arrive while the browser is hidden go unheard. A handler left in requestQueue
  // across a hide would then take the answer to a later request, so the queue must not outlive one
  // showing.
  void OnDisable() override;

 private:
  void RequestClanListFromServer();
  void BuildRows(const std::vector<PlayerClanInfo>& clans);
  // Const, so turning a clan into row data cannot alter the page, and rows can be rebuilt as often
  // as pushes arrive.
  SafeZoneClanListUIInfo SetClanUIInfo(const PlayerClanInfo& clan) const;
};

// ---- Creation and modification -------------------------------------------------------------

struct ClanTypeOption {
  std::string clanTypeName;
  ClanStatus status = ClanStatus::Open;
  // The option type describes its own fields because ClanFormBase declares a whole vector of them.
  static void DeclareFields(engine::Fields<ClanTypeOption>& f) {
    f.Field("clanTypeName", &ClanTypeOption::clanTypeName).Field("status", &ClanTypeOption::status);
  }
};

class SafeZoneCreateClanComponent : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(SafeZoneCreateClanComponent, engine::Behaviour, "SafeZoneCreateClanComponent")

 public:
  // Looks the text up on the row's own object at each call and caches nothing, so the component
  // has to sit on the same object as the text, not on a parent.
  engine::Text* optionText() const { return gameObject()->GetComponent<engine::Text>(); }
};

// One snapping option strip of the emblem form: one row per option, one option per page.
class SafeZoneCreateClanScrollRect : public ScrollRectBase {
  KORVANE_DECLARE_TYPE(SafeZoneCreateClanScrollRect, ScrollRectBase, "Korvane.UI.SafeZoneCreateClanScrollRect")

 public:
  std::vector<std::string> optionList;
  // Doubles as the page number, since one page holds one option: option 3 is page 3, counted from
  // 0.
  std::int32_t currentOptionIndex = 0;
  std::function<void(std::int32_t)> pageRefreshCallback;

  engine::ScrollSnap* scrollSnap() const { return gameObject()->GetComponent<engine::ScrollSnap>(); }
  // Options and callback arrive together here. The two overloads below take one without the other,
  // so labels can be replaced without naming the callback again.
  void SetupOption(std::vector<std::string> options, std::function<void(std::int32_t)> optionCallBack);
  void SetupOption(std::vector<std::string> options);
  void SetupOption(std::function<void(std::int32_t)> optionCallBack, bool defaultSetup);
  // The index is the row's place in optionList, so it must be below the list's size. If the list
  // shrinks, rows laid out for the longer list must not be filled from it.
  void OptionCallback(engine::GameObject* row, std::int32_t index);
  void PageChange(std::int32_t page);
  // Moves the strip from code, for example to a clan's current frame. The row for that page must
  // exist first, which is why the modification form checks initialized before it applies anything.
  void CustomPage(std::int32_t page);
  // Every option has its row.
  bool initialized() const;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  // Starts at -1 because 0 is a real value for a row count or an index, and an empty strip must
  // differ from one that was not laid out yet.
  std::int32_t laidOut_ = -1;
};

// What the creation and modification forms share: the emblem strips with their preview, the
// type tabs, the two inputs.
class ClanFormBase : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(ClanFormBase, engine::Behaviour, "Korvane.UI.ClanFormBase")

 public:
  engine::Ref<SafeZoneClanPanel> panel;
  // The index passed to RefreshClanTypeOption selects from this list, so its order has to agree
  // with the order of the tabs in clanTypeToggles.
  std::vector<ClanTypeOption> clanTypeList;
  engine::Ref<SafeZoneCreateClanScrollRect> frameSpriteScrollRect;
  engine::Ref<SafeZoneCreateClanScrollRect> iconSpriteScrollRect;
  engine::Ref<SafeZoneCreateClanScrollRect> colorScrollRect;
  engine::Ref<ToggleMenuHandler> clanTypeToggles;
  engine::Ref<engine::Image> frameImage;
  engine::Ref<engine::Image> iconImage;
  engine::Ref<engine::InputField> clanNameInput;
  engine::Ref<engine::InputField> clanDescriptionInput;
  engine::Ref<engine::Text> messageText;
  // The three ids start at -1, meaning nothing chosen. 0 would not do, as it is the first option.
  // ClanIconPreview reads negative ids the same way and draws no emblem for them.
  std::int32_t frameID = -1;
  std::int32_t iconID = -1;
  std::int32_t colorID = -1;
  ClanStatus status = ClanStatus::Open;

  // The three refresh methods take an option index, the same signature as a strip's
  // pageRefreshCallback. Snapping a strip can therefore update the stored id and the preview in
  // one step, and the two must stay equal, since it is the ids that get sent.
  void RefreshFrameSprite(std::int32_t index);
  void RefreshIconSprite(std::int32_t index);
  void RefreshColorImage(std::int32_t index);
  // Virtual because the creation form replaces it; the modification form uses this version
  // unchanged.
  virtual void RefreshClanTypeOption(std::int32_t index);

  static void DeclareFields(engine::Fields<ClanFormBase>& f) {
    // The chosen ids and the status are left out on purpose: they are the player's choices for one
    // use of the form, not data wired into it.
    f.Field("panel", &ClanFormBase::panel)
        .Field("clanTypeList", &ClanFormBase::clanTypeList)
        .Field("frameSpriteScrollRect", &ClanFormBase::frameSpriteScrollRect)
        .Field("iconSpriteScrollRect", &ClanFormBase::iconSpriteScrollRect)
        .Field("colorScrollRect", &ClanFormBase::colorScrollRect)
        .Field("clanTypeToggles", &ClanFormBase::clanTypeToggles)
        .Field("frameImage", &ClanFormBase::frameImage)
        .Field("iconImage", &ClanFormBase::iconImage)
        .Field("clanNameInput", &ClanFormBase::clanNameInput)
        .Field("clanDescriptionInput", &ClanFormBase::clanDescriptionInput)
        .Field("messageText", &ClanFormBase::messageText);
  }

 protected:
  std::string NameText() const;
  std::string DescriptionText() const;
  void BindOptions(bool translated);
  void BindTypeTabs();
};

// Creating a clan takes two steps. CreateClanAction answers the button and leads to the confirming
// notice; ConfirmCreate is what the notice runs, and it is private so that no other class can skip
// the question. The result then comes back as a push to OnRefreshClanInfo.
class SafeZoneCreateClanUI : public ClanFormBase, public IClientClanEventListener {
  KORVANE_DECLARE_TYPE(SafeZoneCreateClanUI, ClanFormBase, "Korvane.UI.SafeZoneCreateClanUI")

 public:
  engine::Ref<engine::Button> createClanBtn;
  // Set while a creation is unanswered. Clan pushes also arrive for other reasons, so without this
  // flag an unrelated one could be taken for the answer.
  bool sendingCreateClan = false;

  void CreateClanAction();
  void UpdateClanIconList();
  void RefreshClanTypeOption(std::int32_t index) override;
  void OnRefreshClanInfo(ClanUserStatus status, const PlayerClanInfo* info) override;

  static void DeclareFields(engine::Fields<SafeZoneCreateClanUI>& f) {
    // This static hides ClanFormBase::DeclareFields and does not call it. The shared form fields
    // are listed there alone, and repeating them here would declare them twice.
    f.Field("createClanBtn", &SafeZoneCreateClanUI::createClanBtn);
  }

 protected:
  void Start() override;
  void OnEnable() override;
  // An answer that arrives while the form is hidden does not reach OnRefreshClanInfo. The next
  // OnEnable therefore cannot count on that answer having cleared sendingCreateClan.
  void OnDisable() override { KorvaneClanManager::UnregisterEventListener(this); }

 private:
  void ConfirmCreate();
  // Lets OnEnable tell whether Start has already bound the strips and buttons, as the first
  // showing comes before that work is done.
  bool started_ = false;
};

// Edits an existing clan on the shared form. Unlike the creation form it is not a clan event
// listener, so pushes do not reach it directly. Details given to Setup are parked in
// setupClanDatail_, and Update retries ApplySetup until the strips can take them.
class ClanDetailModifyUI : public ClanFormBase {
  KORVANE_DECLARE_TYPE(ClanDetailModifyUI, ClanFormBase, "Korvane.UI.ClanDetailModifyUI")

 public:
  engine::Ref<engine::Button> comfirmModifyBtn;
  engine::Ref<engine::Button> previousBtn;
  bool sendingModifyClan = false;

  // Puts the clan's details on the form once the strips have their rows.
  void Setup(const ClanDatailElementInfo& info);
  // Answers the button; the change itself is sent by ConfirmModify once the player has agreed.
  // Like the creation form, it keeps the sending step private.
  void modifyClanAction();
  // True from Setup until the details are on the form. During that time the ids on the form are
  // not yet the clan's, so they must not be sent as a change.
  bool settingUp() const { return setupClanDatail_.has_value(); }

  static void DeclareFields(engine::Fields<ClanDetailModifyUI>& f) {
    f.Field("comfirmModifyBtn", &ClanDetailModifyUI::comfirmModifyBtn).Field("previousBtn", &ClanDetailModifyUI::previousBtn);
  }

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  // Drops details that were still waiting. Otherwise the next showing could put an earlier clan's
  // values on the form, so Setup has to be called again for a new showing.
  void OnDisable() override { setupClanDatail_.reset(); }

 private:
  // Returns whether the details could be applied. If one strip has rows for 3 of its 5 options,
  // the form is not ready, the details stay parked and a later frame tries again; when the strips
  // are complete they are applied once and cleared, so they do not overwrite the player's own
  // choices.
  bool ApplySetup();
  void ConfirmModify();
  std::optional<ClanDatailElementInfo> setupClanDatail_;
};

// ---- Clan page ----------------------------------------------------------------------------

class SafeZonePlayerClanComponent : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(SafeZonePlayerClanComponent, engine::Behaviour, "SafeZonePlayerClanComponent")

 public:
  engine::Ref<engine::Image> playerIconImage;
  engine::Ref<engine::Text> playerNameText;
  engine::Ref<engine::Text> playerLevelText;
  // Two text colours, so that the viewer's own row stands out; the isPlayer argument of the setup
  // methods picks between them.
  engine::Color playerTextColor = engine::Color::white;
  engine::Color otherplayerTextColor = engine::Color::white;
  engine::Ref<engine::Text> clanPositionText;
  engine::Ref<engine::Image> leaderIconImage;
  engine::Ref<engine::GameObject> leaderBg;
  engine::Ref<engine::GameObject> managerBg;
  engine::Ref<engine::GameObject> memberBg;
  engine::Ref<engine::Button> kickClanMemberBtn;
  engine::Ref<engine::Button> promoteBtn;
  engine::Ref<engine::Button> demoteBtn;
  engine::Ref<engine::Image> onlineImage;
  // The position the row was last set up with. It is the starting point for ChangedClanPosition,
  // so a stale value here would ask for the wrong promotion or demotion.
  ClanPosition clanPosition = ClanPosition::Member;
  // The name used in requests, stored separately because the label next to it shows an escaped
  // form together with other styling.
  std::string playername;

  // Takes no position, as the leader's is fixed, and no isLeader flag, as a leader's row has
  // nothing to kick, promote or demote.
  void ClanLeaderSetup(const std::string& name, std::uint32_t level, bool isPlayer);
  // The two flags at the end are both bool and adjacent, so a swapped call compiles. The first is
  // about whose row it is, the second about leadership.
  void ClanMemberSetup(const std::string& name, std::uint32_t level, ClanPosition position, bool isPlayer, bool isLeader);
  void SetChangeClanPositionEvent(const std::string& clanname);
  // One flag drives two groups of buttons, so a press meant for changing a position cannot land on
  // a kick button shown at the same time.
  void SwitchKickOrPromoteButton(bool active);
  // Depends on clanPosition, so it must run after that field changes. A direction for which
  // ChangedClanPosition gives none has no button to offer.
  void RefreshChangeClanPositionBtn();
  void RefreshClanPositionText(ClanPosition position);

  static void DeclareFields(engine::Fields<SafeZonePlayerClanComponent>& f) {
    f.Field("playerIconImage", &SafeZonePlayerClanComponent::playerIconImage)
        .Field("playerNameText", &SafeZonePlayerClanComponent::playerNameText)
        .Field("playerLevelText", &SafeZonePlayerClanComponent::playerLevelText)
        .Field("playerTextColor", &SafeZonePlayerClanComponent::playerTextColor)
        .Field("otherplayerTextColor", &SafeZonePlayerClanComponent::otherplayerTextColor)
        .Field("clanPositionText", &SafeZonePlayerClanComponent::clanPositionText)
        .Field("leaderIconImage", &SafeZonePlayerClanComponent::leaderIconImage)
        .Field("leaderBg", &SafeZonePlayerClanComponent::leaderBg)
        .Field("managerBg", &SafeZonePlayerClanComponent::managerBg)
        .Field("memberBg", &SafeZonePlayerClanComponent::memberBg)
        .Field("kickClanMemberBtn", &SafeZonePlayerClanComponent::kickClanMemberBtn)
        .Field("promoteBtn", &SafeZonePlayerClanComponent::promoteBtn)
        .Field("demoteBtn", &SafeZonePlayerClanComponent::demoteBtn)
        .Field("onlineImage", &SafeZonePlayerClanComponent::onlineImage);
  }

 protected:
  void OnDisable() override;

 private:
  void DrawName(const std::string& name, std::uint32_t level, bool isPlayer);
  // Serves both directions, so promote and demote share the same confirmation path and differ in
  // the flag alone. A position with no step in that direction yields an empty optional, which must
  // be tested before use.
  void SetClanPositionProcess(const std::string& clanname, bool isPromote);
  void KickMember();
};

// Fills member rows the same way on both clan pages; with `leaderView` the rows the viewer
// may act on are handed back.
struct ClanMemberRows {
  // Takes the list as ScrollRectBase, the base both clan pages share. The last argument is an
  // output pointer, needed by the page that later switches its rows between kicking and promoting;
  // a page without leader functions has no use for the rows.
  static void Fill(ScrollRectBase& list, const std::vector<ClanMemberProfile>& members, const std::string& clanname,
                   bool leaderView, std::vector<engine::Ref<SafeZonePlayerClanComponent>>* actionable);
};

// The leader's buttons on the clan page: the applicants, the clan's settings, back to the
// members, and the tab that switches the rows between kicking and promoting.
class SafeZoneLeaderButtonHandler : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(SafeZoneLeaderButtonHandler, engine::Behaviour, "SafeZoneLeaderButtonHandler")

 public:
  engine::Ref<SafeZoneClanPanel> panel;
  // Lists instead of single buttons, so the same action can be wired to several copies, such as
  // those in the separate leader and manager button panels.
  std::vector<engine::Ref<engine::Button>> applyClanUserButtons;
  std::vector<engine::Ref<engine::Button>> settingButtons;
  std::vector<engine::Ref<engine::Button>> showMembersButtons;
  std::vector<engine::Ref<engine::Toggle>> positionToggles;
  engine::Color activeColor = engine::Color::white;
  engine::Color normalColor = engine::Color::white;

  // The pointer comes from a push and may be null or gone after the call. A button action runs
  // much later, so it needs its own copy of the clan details, not the pointer.
  void SetupApplyClanUserButton(const PlayerClanInfo* info);
  // Prepares the way to OpenModifyClanDeatilPanel. It must be repeated after a clan push, or the
  // form would open with the settings from before the change.
  void SetupSettingButton(const PlayerClanInfo* info);

  static void DeclareFields(engine::Fields<SafeZoneLeaderButtonHandler>& f) {
    f.Field("panel", &SafeZoneLeaderButtonHandler::panel)
        .Field("applyClanUserButtons", &SafeZoneLeaderButtonHandler::applyClanUserButtons)
        .Field("settingButtons", &SafeZoneLeaderButtonHandler::settingButtons)
        .Field("showMembersButtons", &SafeZoneLeaderButtonHandler::showMembersButtons)
        .Field("positionToggles", &SafeZoneLeaderButtonHandler::positionToggles)
        .Field("activeColor", &SafeZoneLeaderButtonHandler::activeColor)
        .Field("normalColor", &SafeZoneLeaderButtonHandler::normalColor);
  }

 protected:
  void Start() override;
};

// Draws the clan from two separate pushes: one for its details and one for its members. Member
// rows go through ClanMemberRows::Fill, which hands back those the viewer may act on, and
// SwitchLeaderFunction then works on that set. The two pushes may come in either order, so neither
// drawing step should assume the other has run.
class SafeZonePlayerClanUI : public ScrollRectBase, public IClientClanEventListener {
  KORVANE_DECLARE_TYPE(SafeZonePlayerClanUI, ScrollRectBase, "SafeZonePlayerClanUI")

 public:
  // One value for the viewer's relation to the clan, so that contradictory combinations, such as
  // joined and still waiting, cannot be expressed. ToggleButton uses it to choose among the join,
  // cancel and resign buttons.
  enum class ClanJoinStatus : std::int32_t { Joined = 0, NotJoin = 1, WaitingForApproval = 2 };

  engine::Ref<SafeZoneClanPanel> panel;
  // A copy, because the pointer in a push is good for the length of the call. Empty means there is
  // no clan to draw.
  std::optional<PlayerClanInfo> clanInfo;
  std::vector<ClanMemberProfile> list;
  engine::Ref<engine::Text> clannameText;
  engine::Ref<engine::Text> clanMemberInfoText;
  engine::Ref<engine::Text> clanLevelText;
  engine::Ref<engine::Text> clanDescriptionText;
  engine::Ref<engine::Image> clanFrameImage;
  engine::Ref<engine::Image> clanIconImage;
  engine::Ref<engine::GameObject> openClanStatusText;
  engine::Ref<engine::GameObject> closeClanStatusText;
  engine::Ref<engine::GameObject> clanLeaderButtonPanel;
  engine::Ref<engine::GameObject> clanManagerButtonPanel;
  engine::Ref<engine::Button> joinButton;
  engine::Ref<engine::Button> cancelButton;
  engine::Ref<engine::Button> resignBtn;
  engine::Ref<SafeZoneLeaderButtonHandler> safeZoneLeaderButtonHandler;
  // Points at rows the scroll list reuses. It must be rebuilt whenever the rows are refilled, or a
  // mode switch would put buttons on a row that now shows somebody else.
  std::vector<engine::Ref<SafeZonePlayerClanComponent>> allowPromoteComponentList;

  void RefreshClanInfo(const PlayerClanInfo* info);
  // Redraws from the stored clanInfo, for callers that have no new push to hand over.
  void RefreshClanInfo();
  void SwitchLeaderFunction(bool isActivePromoteButton);
  void ToggleButton(ClanJoinStatus joinStatus);

  // The status is left unnamed and dropped: this page goes by the clan record alone. A null info
  // is passed straight on, so RefreshClanInfo has to handle it.
  void OnRefreshClanInfo(ClanUserStatus, const PlayerClanInfo* info) override { RefreshClanInfo(info); }
  void OnRefreshClanMembers(const std::vector<ClanMemberProfile>& members) override;

  static void DeclareFields(engine::Fields<SafeZonePlayerClanUI>& f) {
    f.Field("panel", &SafeZonePlayerClanUI::panel)
        .Field("clannameText", &SafeZonePlayerClanUI::clannameText)
        .Field("clanMemberInfoText", &SafeZonePlayerClanUI::clanMemberInfoText)
        .Field("clanLevelText", &SafeZonePlayerClanUI::clanLevelText)
        .Field("clanDescriptionText", &SafeZonePlayerClanUI::clanDescriptionText)
        .Field("clanFrameImage", &SafeZonePlayerClanUI::clanFrameImage)
        .Field("clanIconImage", &SafeZonePlayerClanUI::clanIconImage)
        .Field("openClanStatusText", &SafeZonePlayerClanUI::openClanStatusText)
        .Field("closeClanStatusText", &SafeZonePlayerClanUI::closeClanStatusText)
        .Field("clanLeaderButtonPanel", &SafeZonePlayerClanUI::clanLeaderButtonPanel)
        .Field("clanManagerButtonPanel", &SafeZonePlayerClanUI::clanManagerButtonPanel)
        .Field("joinButton", &SafeZonePlayerClanUI::joinButton)
        .Field("cancelButton", &SafeZonePlayerClanUI::cancelButton)
        .Field("resignBtn", &SafeZonePlayerClanUI::resignBtn)
        .Field("safeZoneLeaderButtonHandler", &SafeZonePlayerClanUI::safeZoneLeaderButtonHandler);
  }

 protected:
  void OnEnable() override { KorvaneClanManager::RegisterEventListener(this); }
  void OnDisable() override;

 private:
  void SetupClanDetail();
  void SetupClanMember(const std::vector<ClanMemberProfile>& members);
  void Join();
  void Resign();
  // Keeps the leader's choice between kicking and promoting across member pushes. The rows are
  // filled again after a change, and without this they would fall back to the other set of
  // buttons.
  bool promoteMode_ = false;
};

// ---- Another clan's page ------------------------------------------------------------------

class SafeZoneOtherPlayerClanUI : public ScrollRectBase, public IClientClanEventListener {
  KORVANE_DECLARE_TYPE(SafeZoneOtherPlayerClanUI, ScrollRectBase, "SafeZoneOtherPlayerClanUI")

 public:
  engine::Ref<SafeZoneClanPanel> panel;
  // Describes the clan being looked at, not the player's own, so it must not be used to decide
  // what the player may manage.
  std::optional<PlayerClanInfo> clanInfo;
  std::vector<ClanMemberProfile> list;
  engine::Ref<engine::Text> clannameText;
  engine::Ref<engine::Text> clanMemberInfoText;
  engine::Ref<engine::Text> clanLevelText;
  engine::Ref<engine::Text> clanDescriptionText;
  engine::Ref<engine::GameObject> openClanStatusText;
  engine::Ref<engine::GameObject> closeClanStatusText;
  engine::Ref<engine::Text> joinMessageText;
  engine::Ref<engine::Image> clanFrameImage;
  engine::Ref<engine::Image> clanIconImage;
  engine::Ref<engine::Button> joinBtn;
  engine::Ref<engine::Button> cancelButton;

  void SetPlayerClanInfo();
  // Swaps the join and cancel buttons according to whether a request is pending, so a second
  // request cannot be started from here while one is waiting.
  void ToggleCancelButton(bool isWaitingApproval);
  void OnRefreshClanInfo(ClanUserStatus status, const PlayerClanInfo* info) override;

  static void DeclareFields(engine::Fields<SafeZoneOtherPlayerClanUI>& f) {
    f.Field("panel", &SafeZoneOtherPlayerClanUI::panel)
        .Field("clannameText", &SafeZoneOtherPlayerClanUI::clannameText)
        .Field("clanMemberInfoText", &SafeZoneOtherPlayerClanUI::clanMemberInfoText)
        .Field("clanLevelText", &SafeZoneOtherPlayerClanUI::clanLevelText)
        .Field("clanDescriptionText", &SafeZoneOtherPlayerClanUI::clanDescriptionText)
        .Field("openClanStatusText", &SafeZoneOtherPlayerClanUI::openClanStatusText)
        .Field("closeClanStatusText", &SafeZoneOtherPlayerClanUI::closeClanStatusText)
        .Field("joinMessageText", &SafeZoneOtherPlayerClanUI::joinMessageText)
        .Field("clanFrameImage", &SafeZoneOtherPlayerClanUI::clanFrameImage)
        .Field("clanIconImage", &SafeZoneOtherPlayerClanUI::clanIconImage)
        .Field("joinBtn", &SafeZoneOtherPlayerClanUI::joinBtn)
        .Field("cancelButton", &SafeZoneOtherPlayerClanUI::cancelButton);
  }

 protected:
  // Draws again at each enabling, so a second clan opened from the browser replaces the first.
  // Storing a new clan while the page is already showing does not redraw it by itself.
  void OnEnable() override { SetPlayerClanInfo(); }
};

// ---- Join requests ------------------------------------------------------------------------

class SafeZoneClanPendingMemberComponent : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(SafeZoneClanPendingMemberComponent, engine::Behaviour, "SafeZoneClanPendingMemberComponent")

 public:
  engine::Ref<engine::Text> playerNameText;
  engine::Ref<engine::Text> playerLevelText;
  engine::Ref<engine::Button> playerAcceptBtn;
  engine::Ref<engine::Button> playerRejectBtn;

  // The callbacks take no argument, so each must capture its own applicant. Both button actions
  // have to be replaced when a row is reused: if a row that showed one applicant now shows
  // another, an action left behind would accept or reject the first one.
  void ClanPendingMemberSetup(const std::string& name, std::int64_t level, std::function<void()> acceptCallback,
                              std::function<void()> rejectCallback);

  static void DeclareFields(engine::Fields<SafeZoneClanPendingMemberComponent>& f) {
    f.Field("playerNameText", &SafeZoneClanPendingMemberComponent::playerNameText)
        .Field("playerLevelText", &SafeZoneClanPendingMemberComponent::playerLevelText)
        .Field("playerAcceptBtn", &SafeZoneClanPendingMemberComponent::playerAcceptBtn)
        .Field("playerRejectBtn", &SafeZoneClanPendingMemberComponent::playerRejectBtn);
  }
};

// Fed from two sides: the clan's header comes from SetupPlayerClanProgress, called from outside,
// while the applicants arrive as pushes. It has no override for clan details, so a change to those
// does not update the header until that method is called again.
class SafeZoneClanPendingMembersUI : public ScrollRectBase, public IClientClanEventListener {
  KORVANE_DECLARE_TYPE(SafeZoneClanPendingMembersUI, ScrollRectBase, "SafeZoneClanPendingMembersUI")

 public:
  engine::Ref<SafeZoneClanPanel> panel;
  std::optional<PlayerClanInfo> clanInfo;
  engine::Ref<engine::Text> clannameText;
  engine::Ref<engine::Text> clanMemberInfoText;
  engine::Ref<engine::Text> clanLevelText;
  engine::Ref<engine::Text> clanDescriptionText;
  engine::Ref<engine::GameObject> openClanStatusText;
  engine::Ref<engine::GameObject> closeClanStatusText;
  engine::Ref<engine::Image> clanFrameImage;
  engine::Ref<engine::Image> clanIconImage;
  std::vector<ClanInviteeProfile> inviteeProfileList;

  void SetupPlayerClanProgress(const PlayerClanInfo& info);
  // The list replaces the one before it. An accepted or rejected applicant leaves the screen when
  // the next push omits them, not at the press of the button.
  void OnRefreshPendingMembers(const std::vector<ClanInviteeProfile>& list) override;

  static void DeclareFields(engine::Fields<SafeZoneClanPendingMembersUI>& f) {
    f.Field("panel", &SafeZoneClanPendingMembersUI::panel)
        .Field("clannameText", &SafeZoneClanPendingMembersUI::clannameText)
        .Field("clanMemberInfoText", &SafeZoneClanPendingMembersUI::clanMemberInfoText)
        .Field("clanLevelText", &SafeZoneClanPendingMembersUI::clanLevelText)
        .Field("clanDescriptionText", &SafeZoneClanPendingMembersUI::clanDescriptionText)
        .Field("openClanStatusText", &SafeZoneClanPendingMembersUI::openClanStatusText)
        .Field("closeClanStatusText", &SafeZoneClanPendingMembersUI::closeClanStatusText)
        .Field("clanFrameImage", &SafeZoneClanPendingMembersUI::clanFrameImage)
        .Field("clanIconImage", &SafeZoneClanPendingMembersUI::clanIconImage);
  }

 protected:
  void OnEnable() override { KorvaneClanManager::RegisterEventListener(this); }
  void OnDisable() override;

 private:
  void RefreshPendingClanMember();
};

// The applicant's side: a status button that opens the waiting notice, from which the
// pending request can be withdrawn.
class SafeZoneClanPendingHandler : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(SafeZoneClanPendingHandler, engine::Behaviour, "SafeZoneClanPendingHandler")

 public:
  engine::Ref<engine::Button> pendingStatusBtn;
  engine::Ref<engine::Button> joinBtn;

  // This class hears no clan events and refreshes itself on enabling alone. Code that changes the
  // pending request while the button is visible has to call this as well.
  void RefreshPandingButton();
  // The name must be captured by value in the button's action, since the action runs after this
  // call has returned. Registering for another clan replaces it, so the withdrawal goes to the
  // clan named last.
  void RegisterPendingButton(const std::string& clanname);
  void CancelPandingRequestCallback();
  void ClosePendingNotice();

  static void DeclareFields(engine::Fields<SafeZoneClanPendingHandler>& f) {
    f.Field("pendingStatusBtn", &SafeZoneClanPendingHandler::pendingStatusBtn).Field("joinBtn", &SafeZoneClanPendingHandler::joinBtn);
  }

 protected:
  void OnEnable() override { RefreshPandingButton(); }
};

// Marks in the panel's content: the emblem preview of the forms and the leader's button group.
class SafeZoneClanIconInvenary : public engine::Behaviour {
  // Has no members: its presence on an object is its whole purpose, as code can find that object
  // by component type. Removing it because it looks empty would break such a lookup.
  KORVANE_DECLARE_TYPE(SafeZoneClanIconInvenary, engine::Behaviour, "SafeZoneClanIconInvenary")
};
class SafeZoneClanLeaderComponent : public engine::Behaviour {
  // A separate type rather than a shared marker with a flag, so that a search by type cannot
  // return the emblem preview in place of the button group.
  KORVANE_DECLARE_TYPE(SafeZoneClanLeaderComponent, engine::Behaviour, "SafeZoneClanLeaderComponent")
};


}  // namespace Korvane::UI
