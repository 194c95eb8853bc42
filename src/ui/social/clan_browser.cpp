// The clan panel, its lobby entries and the clan browser.

#include "engine/core/debug.h"
#include "ui/social/clan_screens.h"
#include "ui/social/clan_support.h"

namespace Korvane::UI {

// ---- Panel --------------------------------------------------------------------------------

void SafeZoneClanPanel::Awake() {
  // The callbacks capture a Ref and not `this`, and test it on every click, so a click that
  // arrives after the panel is gone does nothing.
  engine::Ref<SafeZoneClanPanel> self(this);
  ReplaceAction(backToBrowser, [self] {
    if (auto* panel = self.Get()) panel->BackToBrowser();
  });
  // The order of this list fixes the tab numbers: 0 creates a clan, 1 browses. MarkTab, OnEnable
  // and RefreshSelectionToggle rely on the same numbers, so reordering the tabs means changing
  // them all.
  if (auto* tabs = selectionToggles.Get())
    tabs->SetupToggleAction({[self] {
                               if (auto* panel = self.Get()) panel->OpenCreateClanPanel();
                             },
                             [self] {
                               if (auto* panel = self.Get()) panel->OpenJoinClanListPanel();
                             }});
}

// Each time the panel is shown it starts on the browse tab, with its action run so that the page
// opens too.
void SafeZoneClanPanel::OnEnable() {
  SetCurrentOpenedToggle(1, true);
  RefreshSelectionToggle();
}

// Forgetting the page matters as much as hiding it: OpenClanPanel returns early when asked for the
// page it remembers, so the same page would stay hidden the next time.
void SafeZoneClanPanel::OnDisable() {
  if (auto* shown = currentClanPanel_.Get()) shown->SetActive(false);
  currentClanPanel_ = nullptr;
}

// The one place that switches pages, which keeps at most one of them shown. Asking for the current
// page changes nothing, so it is not switched off and on again. Passing null hides the current
// page and leaves none open.
void SafeZoneClanPanel::OpenClanPanel(engine::GameObject* clanpanel) {
  if (engine::GameObject* shown = currentClanPanel_.Get()) {
    if (shown == clanpanel) return;
    shown->SetActive(false);
  }
  currentClanPanel_ = clanpanel;
  if (clanpanel) clanpanel->SetActive(true);
}

void SafeZoneClanPanel::ShowBack(bool shown) {
  if (auto* back = backToBrowser.Get()) back->gameObject()->SetActive(shown);
}

// The tab follows the page shown without running its action: the browse tab's action would
// take the player from the clan page back to the browser.
void SafeZoneClanPanel::MarkTab(std::int32_t idx) {
  // Only the tab at idx ends up on. With idx 1 and two tabs, tab 0 is set off and tab 1 on; an idx
  // outside the list turns them all off.
  if (ToggleMenuHandler* tabs = selectionToggles.Get())
    for (std::size_t i = 0; i < tabs->toggles.size(); ++i)
      if (auto* t = tabs->toggles[i].Get()) t->SetIsOnWithoutNotify(static_cast<std::int32_t>(i) == idx);
  RefreshSelectionToggle();
}

// Reached from the tab's own action as well as from the lobby. MarkTab sets the tabs silently, so
// it cannot call back into this method. The sound plays even if the page was already open.
void SafeZoneClanPanel::OpenCreateClanPanel() {
  OpenClanPanel(createClanPanel.Get());
  MarkTab(0);
  PlaySound(UISoundType::StandardButton);
  ShowBack(false);
}

void SafeZoneClanPanel::OpenJoinClanListPanel() {
  OpenClanPanel(joinClanListPanel.Get());
  MarkTab(1);
  PlaySound(UISoundType::StandardButton);
  ShowBack(false);
}

// Changes the page only; the marked tab and the back button stay as they were.
void SafeZoneClanPanel::OpenClanListPanel() { OpenClanPanel(clanListPanel.Get()); }

// Serves two uses: with openPanel it brings the clan page up, without it the page's data is
// refreshed and whatever page is shown stays. With no info at hand it asks the server instead of
// filling the page.
void SafeZoneClanPanel::OpenPlayerClanPanel(const PlayerClanInfo* info, bool openPanel) {
  if (openPanel) {
    OpenClanPanel(playerClanPanel.Get());
    MarkTab(1);
    ShowBack(true);
  }
  engine::GameObject* page = playerClanPanel.Get();
  SafeZonePlayerClanUI* ui = page ? page->GetComponent<SafeZonePlayerClanUI>() : nullptr;
  if (!ui) return engine::Debug::LogError("not setup SafeZonePlayerClanUI in gameobject");
  if (info) ui->RefreshClanInfo(info);
  else SendUserClanInfoRequest();
}

void SafeZoneClanPanel::OpenClanPendingMembersPanel() {
  OpenClanPanel(clanPendingMembersPanel.Get());
  ShowBack(true);
}

// The page is activated before Setup, so the values from info are written after the page's own
// enabling code and are not overwritten by it. The back button is left as the previous page had
// it.
void SafeZoneClanPanel::OpenModifyClanDeatilPanel(const ClanDatailElementInfo& info) {
  OpenClanPanel(modifyClanDeatilPanel.Get());
  engine::GameObject* page = modifyClanDeatilPanel.Get();
  ClanDetailModifyUI* ui = page ? page->GetComponent<ClanDetailModifyUI>() : nullptr;
  if (!ui) return engine::Debug::LogError("not setup ClanDetailModifyUI in gameobject");
  ui->Setup(info);
}

void SafeZoneClanPanel::OpenOtherPlayerClanPanel() {
  OpenClanPanel(otherPlayerClanPanel.Get());
  ShowBack(true);
}

// The pending members page lies one level below the clan page, so Back from there returns to the
// clan page. From any other page it goes to the browser.
void SafeZoneClanPanel::BackToBrowser() {
  engine::GameObject* pending = clanPendingMembersPanel.Get();
  if (pending && pending->activeInHierarchy()) OpenPlayerClanPanel();
  else OpenJoinClanListPanel();
}

void SafeZoneClanPanel::SendUserClanInfoRequest() {
  // Allows one request at a time; further calls are dropped, not queued. The callback clears the
  // flag before it looks at success, so a failed request does not block later ones.
  if (sendingClanInfoRequest_) return;
  sendingClanInfoRequest_ = true;
  engine::Ref<SafeZoneClanPanel> self(this);
  KorvaneClanManager::SendUserClanInfoRequest([self](bool success, const OptionalText& error) {
    if (auto* panel = self.Get()) panel->sendingClanInfoRequest_ = false;
    if (!success) engine::Debug::LogError("Send User Clan Info Request Failed || Reason: " + error.value_or(""));
  });
}

// The status decides whether the create tab can be used, so the tabs are refreshed at once.
void SafeZoneClanPanel::SetClanUserStatus(ClanUserStatus status) {
  userStatus_ = status;
  RefreshSelectionToggle();
}

void SafeZoneClanPanel::SetCurrentOpenedToggle(std::int32_t idx, bool invokeToggleAction) {
  if (auto* tabs = selectionToggles.Get()) tabs->SetToggleOn(idx, invokeToggleAction);
  RefreshSelectionToggle();
}

void SafeZoneClanPanel::RefreshSelectionToggle() {
  ToggleMenuHandler* tabs = selectionToggles.Get();
  if (!tabs || tabs->toggles.empty()) return;
  // A player who is in a clan, or in any state other than NotInClan, cannot press the create tab.
  // This only blocks the tab; OpenCreateClanPanel itself makes no such check.
  if (auto* create = tabs->toggles[0].Get()) create->interactable = userStatus_ == ClanUserStatus::NotInClan;
}

void SafeZoneClanLobbyUI::Start() {
  if (!panel.Get()) return;
  // The buttons capture the panel's Ref alone, so their actions do not depend on this lobby object
  // still being there.
  engine::Ref<SafeZoneClanPanel> target = panel;
  ReplaceAction(_createBtn, [target] {
    if (auto* p = target.Get()) p->OpenCreateClanPanel();
  });
  ReplaceAction(_joinBtn, [target] {
    if (auto* p = target.Get()) p->OpenJoinClanListPanel();
  });
}

// ---- Browser rows -------------------------------------------------------------------------

void SafeZoneClanListComponent::Setup(const SafeZoneClanListUIInfo& data,
                                      std::function<void(const std::string&)> btnCallback) {
  // The raw name is kept for the callback, which sends it back to the server, while only the label
  // gets the escaped text. Using the escaped form for the request could miss a clan whose name
  // holds markup characters.
  clannname = data.clannname;
  SetLabel(clannameText, EscapeRichText(data.clannname));
  // Gives for example "12/50" for 12 members out of 50.
  SetLabel(clanmemberText, std::to_string(data.currentMember) + "/" + std::to_string(data.maxMember));
  SetLabel(clanLevelText, "LV " + std::to_string(data.clanLevel));
  for (engine::Image* image : {clanFrameImage.Get(), clanIconImage.Get()})
    if (image) image->color = data.clanColor;
  if (auto* frame = clanFrameImage.Get()) frame->sprite = data.clanFrameSpr;
  if (auto* icon = clanIconImage.Get()) icon->sprite = data.clanIconSpr;
  // Exactly one of the two labels shows: any status other than Open counts as closed.
  SetShown(openClanText, data.clanStatus == ClanStatus::Open);
  SetShown(closeClanText, data.clanStatus != ClanStatus::Open);
  SetShown(waitingText, data.isWaitingApproval);
  engine::Ref<SafeZoneClanListComponent> self(this);
  // The click reads the name from the row when it happens, so it names the clan the row shows
  // then. Replacing the action keeps repeated Setup calls on one row from piling up callbacks.
  ReplaceAction(clanBtn, [self, btnCallback = std::move(btnCallback)] {
    if (auto* row = self.Get(); row && btnCallback) btnCallback(row->clannname);
  });
}

void SafeZoneClanListComponent::OnDestroy() {
  if (auto* frame = clanFrameImage.Get()) frame->sprite.clear();
  if (auto* icon = clanIconImage.Get()) icon->sprite.clear();
}

// ---- Browser ------------------------------------------------------------------------------

void SafeZoneClanListUI::Start() {
  engine::Ref<SafeZoneClanListUI> self(this);
  // Turns a member function into a click action that first checks that the list still exists.
  const auto with = [self](void (SafeZoneClanListUI::*step)()) {
    return [self, step] {
      if (auto* list = self.Get()) (list->*step)();
    };
  };
  ReplaceAction(searchBtn, with(&SafeZoneClanListUI::SearchClan));
  ReplaceAction(testRefreshButton, [] { KorvaneClanManager::SendClanListRequest(0, {}); });
  ReplaceAction(nextPageButton, [self] {
    if (auto* list = self.Get()) list->ChangePage(1);
  });
  ReplaceAction(prevPageButton, [self] {
    if (auto* list = self.Get()) list->ChangePage(-1);
  });
  // Both toggles lead to the same method, which reads the two together, so it does not matter
  // which of them changed.
  for (const auto& toggle : {openTypeToggle, privateTypeToggle})
    if (auto* t = toggle.Get()) t->onValueChanged.Subscribe([self](bool) {
        if (auto* list = self.Get()) list->RefreshTypeStatus();
      });
}

void SafeZoneClanListUI::OnEnable() {
  SetLabel(messageText, "");
  // Registered before any request goes out, so that no reply can arrive while nobody is listening.
  KorvaneClanManager::RegisterEventListener(this);
  status = ClanStatus::All;
  currentPage = 0;
  // Going through the panel uses its guard against a second request in flight; without a panel the
  // request is sent directly. It goes out before the list request because BuildRows puts the
  // player's own clan first.
  if (auto* p = panel.Get()) p->SendUserClanInfoRequest();
  else KorvaneClanManager::SendUserClanInfoRequest({});
  RequestClanListFromServer();
}

void SafeZoneClanListUI::OnDisable() {
  // This override replaces the base version, so the scroll view's own cleanup has to be called
  // here.
  ScrollRectBase::OnDisable();
  playerClanInfo.reset();
  KorvaneClanManager::UnregisterEventListener(this);
  SetShown(notSearchResultText.Get(), false);
}

void SafeZoneClanListUI::RequestClanListFromServer() {
  // While this is set, ChangePage turns clicks away, so two page requests cannot overlap. The
  // callback ignores its success argument and clears the flag either way, so paging works again
  // after a failure.
  requestingClanListFromServer = true;
  for (const auto& button : {nextPageButton, prevPageButton})
    if (auto* b = button.Get()) b->interactable = false;
  engine::Ref<SafeZoneClanListUI> self(this);
  // The master counts its pages from 0, as the browser does.
  KorvaneClanManager::SendClanListRequest(currentPage, [self](bool, const OptionalText&) {
    SafeZoneClanListUI* list = self.Get();
    if (!list) return;
    for (const auto& button : {list->nextPageButton, list->prevPageButton})
      if (auto* b = button.Get()) b->interactable = true;
    list->requestingClanListFromServer = false;
  });
}

void SafeZoneClanListUI::ChangePage(std::int32_t step) {
  if (requestingClanListFromServer) return;
  // Moves one page whatever the size of step; zero and below go back. On page 0 a step of -1 gives
  // -1, which is raised to 0, and page 0 is requested again.
  currentPage += step < 1 ? -1 : 1;
  if (currentPage < 0) currentPage = 0;
  RequestClanListFromServer();
  UpdatePageNumber();
}

// Pages count from 0 but are shown from 1. With maxPage 3 and currentPage 2, Next is off because 2
// < 2 fails, and the label reads "3". With maxPage 0, Next is off as well.
void SafeZoneClanListUI::UpdatePageNumber() {
  if (auto* prev = prevPageButton.Get()) prev->interactable = currentPage > 0;
  if (auto* next = nextPageButton.Get()) next->interactable = currentPage < maxPage - 1;
  SetLabel(pageNumber, std::to_string(currentPage + 1));
}

// Both toggles on or both off means no restriction; otherwise the one that is on decides. Only the
// stored status changes here, and the next SearchClan sends it.
void SafeZoneClanListUI::RefreshTypeStatus() {
  const bool open = openTypeToggle.Get() && openTypeToggle->isOn();
  const bool closed = privateTypeToggle.Get() && privateTypeToggle->isOn();
  status = open == closed ? ClanStatus::All : (open ? ClanStatus::Open : ClanStatus::Private);
}

SafeZoneClanListUIInfo SafeZoneClanListUI::SetClanUIInfo(const PlayerClanInfo& clan) const {
  SafeZoneClanListUIInfo row;
  row.clannname = clan.clanname;
  const ClanEmblem emblem = EmblemOf(clan);
  row.clanFrameSpr = emblem.frameSprite;
  row.clanIconSpr = emblem.iconSprite;
  row.clanColor = emblem.color;
  row.clanLevel = clan.clanLevel;
  row.currentMember = static_cast<std::int32_t>(clan.clanMembers.size());
  row.maxMember = panel.Get() ? panel->memberTatol() : 0;
  // The row is marked as waiting when the player's own name is among the clan's pending members.
  const std::string me = PlayerName();
  for (const auto& pending : clan.pendingClanMembers)
    if (pending.username == me) row.isWaitingApproval = true;
  row.clanStatus = clan.clanStatus;
  return row;
}

void SafeZoneClanListUI::BuildRows(const std::vector<PlayerClanInfo>& clans) {
  std::vector<SafeZoneClanListUIInfo> rows;
  // The player's own clan leads the list and is skipped where it comes up again. With own clan
  // "Owls" and a reply of "Foxes", "Owls", the rows are "Owls", "Foxes". Clans are matched by
  // name.
  if (safeZonePlayeClanInfo) rows.push_back(*safeZonePlayeClanInfo);
  for (const auto& clan : clans) {
    if (safeZonePlayeClanInfo && safeZonePlayeClanInfo->clannname == clan.clanname) continue;
    rows.push_back(SetClanUIInfo(clan));
  }
  // The new data is stored before Setup because the row callback reads clanDataList by index, not
  // the local vector. The bounds check there covers a call with an index from a longer, earlier
  // list.
  clanDataList = std::move(rows);
  engine::Ref<SafeZoneClanListUI> self(this);
  Setup(static_cast<std::int32_t>(clanDataList.size()),
        [self](engine::GameObject* row, std::int32_t index) {
          SafeZoneClanListUI* list = self.Get();
          if (!list || index >= static_cast<std::int32_t>(list->clanDataList.size())) return;
          if (auto* component = row->GetComponent<SafeZoneClanListComponent>())
            component->Setup(list->clanDataList[static_cast<std::size_t>(index)], [self](const std::string& name) {
              if (auto* l = self.Get()) l->SendTargetClanInfoRequest(name);
            });
          list->SetupCallback(row, index);
        },
        true);
}

void SafeZoneClanListUI::OnRefreshClanList(const std::vector<PlayerClanInfo>& clans, std::uint32_t pageTotal) {
  // Capped before the cast because a larger unsigned value would not fit: a total of 3000000000
  // becomes 2147483647 and not a negative count.
  maxPage = static_cast<std::int32_t>(std::min<std::uint32_t>(pageTotal, INT32_MAX));
  BuildRows(clans);
  UpdatePageNumber();
}

// Copies what it needs, so the pointer is not kept after the call. The row form is stored for
// BuildRows to use the next time it runs.
void SafeZoneClanListUI::OnRefreshClanInfo(ClanUserStatus, const PlayerClanInfo* info) {
  if (info) {
    playerClanInfo = *info;
    safeZonePlayeClanInfo = SetClanUIInfo(*info);
  } else {
    playerClanInfo.reset();
    safeZonePlayeClanInfo.reset();
  }
}

void SafeZoneClanListUI::OnRefreshOtherClanInfo(const std::vector<PlayerClanInfo>& clans) {
  // Replies carry nothing that says who asked, so they go to the waiting handler. With none
  // waiting, the reply belongs to some other request and is ignored.
  if (requestQueue.empty()) return;
  // The handler is moved out and its entry removed before it runs, so it can safely lead to code
  // that changes requestQueue without destroying itself.
  ClanHandler handler = std::move(requestQueue.front());
  requestQueue.pop_front();
  if (handler) handler(clans);
}

void SafeZoneClanListUI::SearchClan() {
  std::string text;
  if (auto* input = searchClanInputField.Get()) {
    text = input->text;
    // The field is emptied as soon as the text is taken, so a failed search has to be typed again.
    input->text.clear();
  }
  engine::Ref<SafeZoneClanListUI> self(this);
  KorvaneClanManager::SendTargetClanInfoRequest(
      text, false,
      [self](bool success, const OptionalText& error) {
        SafeZoneClanListUI* list = self.Get();
        if (!list) return;
        // The handler is queued only here, so this callback has to run before
        // OnRefreshOtherClanInfo delivers the clans. A failed request queues nothing and shows its
        // error instead.
        if (success) {
          list->SetTargetClanCallback(ClanListRequest::SearchRequest);
          FloatLabel(list->messageText.Get(), "Search sent out", 0, 1, 0.7f);
        } else {
          SetLabel(list->messageText, error.value_or("") + "!!!!!");
          SetShown(list->messageText.Get(), true);
        }
      },
      status);
}

// A click on a row asks with ClanStatus::All, so the open and private toggles cannot filter out
// the very clan that was clicked.
void SafeZoneClanListUI::SendTargetClanInfoRequest(const std::string& clanname) {
  engine::Ref<SafeZoneClanListUI> self(this);
  KorvaneClanManager::SendTargetClanInfoRequest(
      clanname, true,
      [self](bool success, const OptionalText& error) {
        SafeZoneClanListUI* list = self.Get();
        if (!list) return;
        if (success) list->SetTargetClanCallback(ClanListRequest::ClanListItemRequest);
        else engine::Debug::LogError(error.value_or(""));
      },
      ClanStatus::All);
}

void SafeZoneClanListUI::SetTargetClanCallback(ClanListRequest kind) {
  // Keeps at most one handler waiting, and the latest request wins: opening a clan after a search
  // drops the search's handler if its reply has not come yet.
  requestQueue.clear();
  engine::Ref<SafeZoneClanListUI> self(this);
  switch (kind) {
    case ClanListRequest::SearchRequest:
      requestQueue.push_back([self](const std::vector<PlayerClanInfo>& clans) {
        SafeZoneClanListUI* list = self.Get();
        if (!list) return;
        list->BuildRows(clans);
        // The reply itself decides between the two messages, not the rows, since BuildRows may add
        // the player's own clan to an empty result.
        if (!clans.empty()) {
          SetShown(list->notSearchResultText.Get(), false);
          FloatLabel(list->messageText.Get(), "Search Done", 0, 1, 3);
        } else {
          SetShown(list->notSearchResultText.Get(), true);
        }
      });
      break;
    case ClanListRequest::ClanListItemRequest:
      requestQueue.push_back([self](const std::vector<PlayerClanInfo>& clans) {
        SafeZoneClanListUI* list = self.Get();
        // An empty reply means the clan was not found, and the current page stays. Otherwise the
        // pointer handed on refers into the reply and is valid only during this call.
        if (!list || clans.empty()) return;
        if (auto* p = list->panel.Get()) p->OpenPlayerClanPanel(&clans.front(), true);
      });
      break;
  }
}

}  // namespace Korvane::UI
