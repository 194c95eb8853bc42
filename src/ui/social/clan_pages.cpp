// The clan's page with its member rows and leader buttons, another clan's page, and both
// sides of a join request.

#include "client/session/korvane_clan_manager.h"
#include "content/localization/localization_message_center.h"
#include "content/localization/localize.h"
#include "engine/core/debug.h"
#include "ui/social/clan_screens.h"
#include "ui/social/clan_support.h"
#include "ui/toolkit/system_msg_terms.h"

namespace Korvane::UI {

namespace {

bool HasName(const std::vector<ClanMemberProfile>& members, const std::string& name) {
  // Usernames are compared exactly, including case.
  for (const auto& m : members)
    if (m.username == name) return true;
  return false;
}
bool IsPending(const PlayerClanInfo& clan, const std::string& name) {
  for (const auto& p : clan.pendingClanMembers)
    if (p.username == name) return true;
  return false;
}
// The first Leader entry carries the name; a list without a leader has none.
bool LeadsClan(const std::vector<ClanMemberProfile>& members, const std::string& name) {
  // The search ends at the first Leader, whether or not the name matches; a second Leader entry
  // would not count.
  for (const auto& m : members)
    if (m.clanPosition == ClanPosition::Leader) return m.username == name;
  return false;
}
bool ManagesClan(const std::vector<ClanMemberProfile>& members, const std::string& name) {
  // Several members may be managers, so the search goes on past one whose name differs.
  for (const auto& m : members)
    if (m.clanPosition == ClanPosition::Manager && m.username == name) return true;
  return false;
}

std::string Formatted(std::string format, const std::string& first, const std::string& second) {
  // "Move {0} to {1}" with "Player1" and "Manager" becomes "Move Player1 to Manager". Each mark is
  // three characters long, which is the 3 passed to replace. The search resumes behind the
  // inserted text, so a value that contains its own mark does not make the loop run forever.
  for (auto [mark, value] : {std::pair{"{0}", &first}, std::pair{"{1}", &second}})
    for (std::size_t at = format.find(mark); at != std::string::npos; at = format.find(mark, at + value->size()))
      format.replace(at, 3, *value);
  return format;
}

// Level 0 gives an empty label, while level 5 gives "Lv 5".
std::string LevelText(std::int64_t level) { return level < 1 ? std::string() : "Lv " + std::to_string(level); }

}  // namespace

// Draws the header shared by the clan pages. Each widget in the view may be null and is then
// skipped, so a page passes whatever it has. Callers without a panel pass 0 as capacity.
void DrawClanSummary(const ClanSummaryView& view, const PlayerClanInfo& clan, std::int32_t capacity) {
  if (view.name) view.name->text = EscapeRichText(clan.clanname);
  DrawEmblem(clan, view.frame, view.icon, false);
  // All is neither open nor private, so for it both marks stay as they are.
  if (clan.clanStatus != ClanStatus::All) {
    if (view.openType) view.openType->SetActive(clan.clanStatus == ClanStatus::Open);
    if (view.closedType) view.closedType->SetActive(clan.clanStatus == ClanStatus::Private);
  }
  // Twelve members with a capacity of 50 show as "12/50".
  if (view.members) view.members->text = std::to_string(clan.clanMembers.size()) + "/" + std::to_string(capacity);
  if (view.level) view.level->text = "LV  " + std::to_string(clan.clanLevel);
  if (view.description) view.description->text = EscapeRichText(clan.description);
}

// Asks for confirmation and then withdraws the player's join request. iconSprite has three cases:
// nullopt leaves the notice's icon alone, an empty string hides it, and a sprite shows it.
// withdrawn runs only after a successful withdrawal and may be empty.
void OpenWithdrawNotice(const std::string& clanname, const std::optional<std::string>& iconSprite,
                        std::function<void()> withdrawn) {
  static constexpr auto kMode = ClanNoticeMode::WaitingJoinClanApproval;
  // The notice opens at once and is filled when the pending data arrives.
  Notices([](SafeZoneClanNoticeManager& n) { n.OpenNotice(kMode); });
  // The name, icon and callback are copied into the reply handler, which may run after the caller
  // has returned. The pending data itself is not used; only the error decides what is shown.
  ClanDataOperations::GetClanPendingData(
      [clanname, iconSprite, withdrawn = std::move(withdrawn)](const std::optional<PlayerClanPendingData>&,
                                                               const OptionalText& error) {
        Notices([&](SafeZoneClanNoticeManager& n) {
          // When the data cannot be fetched, the error is shown, the icon is hidden if the caller
          // manages one, and no withdraw action is attached.
          if (error) {
            n.SetupExtraMessageNotice(kMode, *error, false);
            if (iconSprite) n.SetupIcon(kMode, "");
            return;
          }
          n.SetupMessage(kMode, EscapeRichText(clanname), false);
          // Clears an error line that an earlier attempt may have left.
          n.SetupExtraMessageNotice(kMode, "", false);
          n.SetupNotice(kMode, {[withdrawn] {
                          KorvaneClanManager::SendUserRemovePendingRequest([withdrawn](bool success, const OptionalText& e) {
                            // A refused withdrawal keeps the notice open with its action in place,
                            // so the player can press again.
                            if (!success) {
                              engine::Debug::LogError(e.value_or(""));
                              Notices([&](SafeZoneClanNoticeManager& m) { m.SetupExtraMessageNotice(kMode, e.value_or(""), false); });
                              return;
                            }
                            // The notice closes before the caller's callback runs, so the callback
                            // finds it already closed.
                            Notices([](SafeZoneClanNoticeManager& m) { m.CloseNotice(kMode); });
                            if (withdrawn) withdrawn();
                          });
                        }});
          if (iconSprite) n.SetupIcon(kMode, *iconSprite);
        });
      });
  PlaySound(UISoundType::StandardButton);
}

// ---- Member rows --------------------------------------------------------------------------

void SafeZonePlayerClanComponent::DrawName(const std::string& name, std::uint32_t level, bool isPlayer) {
  // The ladder badge shows once it is known; until then the image stays hidden.
  SetShown(playerIconImage.Get(), false);
  SetLabel(playerNameText, EscapeRichText(name));
  SetLabel(playerLevelText, LevelText(level));
  // The colour is set in both cases, because a reused row may still carry the highlight of the
  // player's own entry.
  for (engine::Text* label : {playerNameText.Get(), playerLevelText.Get()})
    if (label) label->color = isPlayer ? playerTextColor : otherplayerTextColor;
}

void SafeZonePlayerClanComponent::ClanLeaderSetup(const std::string& name, std::uint32_t level, bool isPlayer) {
  DrawName(name, level, isPlayer);
  // Draws the Leader position directly, through the same method that member rows use.
  RefreshClanPositionText(ClanPosition::Leader);
  SetShown(leaderIconImage.Get(), true);
  // A reused row that showed a member's buttons shows none for the leader.
  for (engine::Button* button : {kickClanMemberBtn.Get(), promoteBtn.Get(), demoteBtn.Get()}) SetShown(button, false);
}

void SafeZonePlayerClanComponent::ClanMemberSetup(const std::string& name, std::uint32_t level, ClanPosition position,
                                                  bool isPlayer, bool isLeader) {
  // Position and name are stored for the buttons, which read them when pressed rather than when
  // bound.
  clanPosition = position;
  playername = name;
  DrawName(name, level, isPlayer);
  RefreshClanPositionText(position);
  SetShown(leaderIconImage.Get(), false);
  // Only a leader sees the kick button. Promote and demote appear later, when
  // SwitchKickOrPromoteButton hides kick.
  SetShown(kickClanMemberBtn.Get(), isLeader);
  if (isLeader) {
    engine::Ref<SafeZonePlayerClanComponent> self(this);
    ReplaceAction(kickClanMemberBtn, [self] {
      if (auto* row = self.Get()) row->KickMember();
    });
  } else {
    // A reused row may still show these from a leader's view, so they are hidden for other
    // viewers.
    SetShown(promoteBtn.Get(), false);
    SetShown(demoteBtn.Get(), false);
  }
}

void SafeZonePlayerClanComponent::KickMember() {
  static constexpr auto kMode = ClanNoticeMode::KickWarning;
  // The name is copied now because the row may be given to another member while the notice is
  // open. The kick must go to the member named in the question.
  const std::string member = playername;
  Notices([&](SafeZoneClanNoticeManager& n) {
    n.OpenNotice(kMode);
    n.SetupMessage(kMode, EscapeRichText(member), false);
    // Removes the error of an earlier kick, since this notice is shared by all rows.
    n.SetupExtraMessageNotice(kMode, "", false);
    n.SetupNotice(kMode, {[member] {
                    KorvaneClanManager::SendKickMemberRequest(member, [](bool success, const OptionalText& error) {
                      // Success closes the notice but does not remove the row; the list changes
                      // when new members are handed to the page.
                      if (success) {
                        Notices([](SafeZoneClanNoticeManager& m) { m.CloseNotice(kMode); });
                        return engine::Debug::Log("Kick ClanMember success");
                      }
                      engine::Debug::LogError(error.value_or(""));
                      // On failure the notice stays open with the error below the name, and its
                      // button can be pressed again.
                      Notices([&](SafeZoneClanNoticeManager& m) { m.SetupExtraMessageNotice(kMode, error.value_or(""), false); });
                    });
                  }});
  });
}

void SafeZonePlayerClanComponent::SetChangeClanPositionEvent(const std::string& clanname) {
  engine::Ref<SafeZonePlayerClanComponent> self(this);
  // One loop binds both buttons and differs only in the promote flag. The clan name is copied into
  // each action, while the member's name and position are read from the row at the press.
  for (auto [button, promote] : {std::pair{&promoteBtn, true}, std::pair{&demoteBtn, false}})
    ReplaceAction(*button, [self, clanname, promote] {
      if (auto* row = self.Get()) row->SetClanPositionProcess(clanname, promote);
    });
}

void SafeZonePlayerClanComponent::SetClanPositionProcess(const std::string& clanname, bool isPromote) {
  static constexpr auto kMode = ClanNoticeMode::ChangeClanPositionNotice;
  // Checks the move before any notice opens. A demote on a row that holds a Member gives nullopt
  // and ends here with a log entry.
  const std::optional<ClanPosition> target = ChangedClanPosition(clanPosition, isPromote);
  if (!target) return engine::Debug::LogError("you can't change clan position.");
  const std::string question = isPromote ? LocalizationMessageCenter::DoYouReallyWantToPromoteClanPositionStr()
                                         : LocalizationMessageCenter::DoYouReallyWantToDemoteClanPositionStr();
  // {0} becomes the member's name and {1} the translated new position, so the question names the
  // result of the move.
  const std::string message = Formatted(question, EscapeRichText(playername),
                                        LocalizationMessageCenter::GetTermTranslation(ClanPositionName(*target)));
  engine::Ref<SafeZonePlayerClanComponent> self(this);
  // The member and target are fixed now, so the request matches the question even if the row
  // changes before the player confirms.
  const std::string member = playername;
  const ClanPosition to = *target;
  Notices([&](SafeZoneClanNoticeManager& n) {
    n.OpenNotice(kMode);
    n.SetupMessage(kMode, message, false);
    n.SetupExtraMessageNotice(kMode, "", false);
    n.SetupNotice(kMode, {[self, clanname, member, to] {
                    KorvaneClanManager::SendModifyClanPositionRequest(
                        clanname, member, to, [self, to](bool success, const OptionalText& error) {
                          if (!success) {
                            engine::Debug::LogError(error.value_or(""));
                            Notices([&](SafeZoneClanNoticeManager& m) { m.SetupExtraMessageNotice(kMode, error.value_or(""), false); });
                            return;
                          }
                          Notices([](SafeZoneClanNoticeManager& m) { m.CloseNotice(kMode); });
                          // The row may be gone when the reply arrives; the notice has been closed
                          // in either case.
                          if (auto* row = self.Get()) {
                            // The stored position must change first, because the button refresh
                            // reads it. After promoting a Member, the row then offers demote
                            // instead of promote.
                            row->clanPosition = to;
                            row->RefreshClanPositionText(to);
                            row->RefreshChangeClanPositionBtn();
                          }
                        });
                  }});
  });
}

void SafeZonePlayerClanComponent::SwitchKickOrPromoteButton(bool active) {
  // Kick has to be switched first: the refresh below reads its visibility to decide whether the
  // position buttons may show.
  SetShown(kickClanMemberBtn.Get(), !active);
  RefreshChangeClanPositionBtn();
}

void SafeZonePlayerClanComponent::RefreshChangeClanPositionBtn() {
  engine::Button* kick = kickClanMemberBtn.Get();
  // The visible kick button is what marks kick mode, so no separate flag is kept in the row.
  // activeSelf is used so that an inactive parent does not count as a hidden button. A row without
  // a kick button counts as hidden.
  const bool kickHidden = !kick || !kick->gameObject()->activeSelf();
  // At most one of the two shows: promote for a Member and demote for a Manager, and neither while
  // kick is visible.
  SetShown(promoteBtn.Get(), kickHidden && clanPosition == ClanPosition::Member);
  SetShown(demoteBtn.Get(), kickHidden && clanPosition == ClanPosition::Manager);
}

void SafeZonePlayerClanComponent::RefreshClanPositionText(ClanPosition position) {
  const std::string name = ClanPositionName(position);
  if (engine::Text* label = clanPositionText.Get()) {
    // A label with a Localize component gets the position as a term; any other label shows the
    // plain word.
    if (auto* localize = label->gameObject()->GetComponent<Localize>()) localize->SetTerm(name);
    else label->text = name;
  }
  // The three backgrounds exclude each other, so a reused row loses the one it had before.
  SetShown(leaderBg, position == ClanPosition::Leader);
  SetShown(managerBg, position == ClanPosition::Manager);
  SetShown(memberBg, position == ClanPosition::Member);
}

void SafeZonePlayerClanComponent::OnDisable() {
  // A row that is switched off returns with no action buttons, until a setup decides again who may
  // use them.
  for (engine::Button* button : {promoteBtn.Get(), demoteBtn.Get(), kickClanMemberBtn.Get()}) SetShown(button, false);
}

// Fills the rows for both the player's clan page and another clan's page. The row callback
// captures the arguments and the player's name by reference, so it must run before this method
// returns. Rows are appended to actionable, and the caller clears it beforehand.
void ClanMemberRows::Fill(ScrollRectBase& list, const std::vector<ClanMemberProfile>& members, const std::string& clanname,
                          bool leaderView, std::vector<engine::Ref<SafeZonePlayerClanComponent>>* actionable) {
  const std::string me = PlayerName();
  engine::Ref<ScrollRectBase> self(&list);
  list.Setup(static_cast<std::int32_t>(members.size()),
             [&](engine::GameObject* row, std::int32_t index) {
               const ClanMemberProfile& member = members[static_cast<std::size_t>(index)];
               const bool isPlayer = member.username == me;
               auto* component = row->GetComponent<SafeZonePlayerClanComponent>();
               // A row without the component is logged and left unbound, and the remaining rows
               // are still filled.
               if (!component)
                 return engine::Debug::LogError("Must have SafeZonePlayerClanComponent for setup UI component!!");
               switch (member.clanPosition) {
                 // The leader's row gets no position events and is not added to actionable, so the
                 // kick and promote switch does not touch it.
                 case ClanPosition::Leader: component->ClanLeaderSetup(member.username, member.level, isPlayer); break;
                 case ClanPosition::Member:
                 case ClanPosition::Manager:
                   component->ClanMemberSetup(member.username, member.level, member.clanPosition, isPlayer, leaderView);
                   if (leaderView) {
                     component->SetChangeClanPositionEvent(clanname);
                     // Collects the rows that SwitchLeaderFunction changes later. Pages that pass
                     // null, or that are not viewed by the leader, collect nothing.
                     if (actionable) actionable->emplace_back(component);
                   }
                   break;
                 default:
                   // A position outside the three known ones is logged, and the row skips
                   // SetupCallback.
                   engine::Debug::LogError("Unexpected Error!!" + std::to_string(static_cast<int>(member.clanPosition)));
                   return;
               }
               if (auto* l = self.Get()) l->SetupCallback(row, index);
             },
             true);
}

// ---- Leader buttons -----------------------------------------------------------------------

void SafeZoneLeaderButtonHandler::Start() {
  // The actions capture the panel's Ref rather than this handler, so they depend only on the panel
  // still existing.
  engine::Ref<SafeZoneClanPanel> owner = panel;
  for (const auto& button : showMembersButtons)
    ReplaceAction(button, [owner] {
      if (auto* p = owner.Get()) p->OpenPlayerClanPanel();
    });
  for (const auto& toggle : positionToggles)
    if (auto* t = toggle.Get()) t->onValueChanged.Subscribe([owner](bool on) {
        SafeZoneClanPanel* p = owner.Get();
        engine::GameObject* page = p ? p->playerClanPanel.Get() : nullptr;
        // The clan page is looked up at the moment of the change and must be active in the
        // hierarchy. Otherwise the switch is logged and dropped.
        auto* ui = page && page->activeInHierarchy() ? page->GetComponent<SafeZonePlayerClanUI>() : nullptr;
        if (!ui) return engine::Debug::LogError("Player Clan UI is not active");
        ui->SwitchLeaderFunction(on);
      });
}

void SafeZoneLeaderButtonHandler::SetupApplyClanUserButton(const PlayerClanInfo* info) {
  // Without info the buttons keep the state and action they had.
  if (!info) return;
  engine::Ref<SafeZoneClanPanel> owner = panel;
  // The clan is copied because the button actions live longer than the pointer passed in. They
  // work on this snapshot until the next refresh binds them again.
  const PlayerClanInfo clan = *info;
  // One waiting applicant is enough to enable the buttons and colour them as active.
  const bool waiting = !clan.pendingClanMembers.empty();
  for (const auto& button : applyClanUserButtons) {
    engine::Button* b = button.Get();
    if (!b) continue;
    // Usable, in its active colour, only while someone waits to be let in.
    b->interactable = waiting;
    if (auto* image = b->gameObject()->GetComponent<engine::Image>()) image->color = waiting ? activeColor : normalColor;
    ReplaceAction(button, [owner, clan] {
      SafeZoneClanPanel* p = owner.Get();
      // The action checks the list itself as well, so an empty request page is not opened even if
      // the click gets through.
      if (!p || clan.pendingClanMembers.empty()) return;
      // The page is opened first and then filled with the snapshot.
      p->OpenClanPendingMembersPanel();
      engine::GameObject* page = p->clanPendingMembersPanel.Get();
      if (auto* pending = page ? page->GetComponent<SafeZoneClanPendingMembersUI>() : nullptr)
        pending->SetupPlayerClanProgress(clan);
    });
  }
}

void SafeZoneLeaderButtonHandler::SetupSettingButton(const PlayerClanInfo* info) {
  if (!info) return;
  engine::Ref<SafeZoneClanPanel> owner = panel;
  // The form gets its own copy of the values, so it opens with the clan as it was at the last
  // refresh, whatever happens to info afterwards.
  ClanDatailElementInfo detail;
  detail.frameID = info->clanFrameID;
  detail.iconID = info->clanIconID;
  detail.customIconID = info->customClanIconID;
  detail.colorID = info->clanColorID;
  detail.clanname = info->clanname;
  detail.description = info->description;
  detail.clanStatus = info->clanStatus;
  for (const auto& button : settingButtons)
    ReplaceAction(button, [owner, detail] {
      if (auto* p = owner.Get()) p->OpenModifyClanDeatilPanel(detail);
    });
}

// ---- Clan page ----------------------------------------------------------------------------

void SafeZonePlayerClanUI::OnDisable() {
  ScrollRectBase::OnDisable();
  // The collected rows belong to the list just disabled, so they are forgotten; the next fill
  // collects them again.
  allowPromoteComponentList.clear();
  // Ends the listening that Join starts after a successful request.
  KorvaneClanManager::UnregisterEventListener(this);
}

void SafeZonePlayerClanUI::RefreshClanInfo(const PlayerClanInfo* info) {
  if (!info) return;
  // Stored before anything is drawn, because SetupClanDetail dereferences clanInfo without a
  // check.
  clanInfo = *info;
  if (auto* leader = safeZoneLeaderButtonHandler.Get()) {
    leader->SetupApplyClanUserButton(info);
    leader->SetupSettingButton(info);
  }
  SetupClanDetail();
  SetupClanMember(clanInfo->clanMembers);
}

void SafeZonePlayerClanUI::RefreshClanInfo() {
  // This overload redraws nothing itself; it asks the panel to request the clan info again.
  if (auto* p = panel.Get()) p->SendUserClanInfoRequest();
}

void SafeZonePlayerClanUI::SetupClanDetail() {
  // Requires clanInfo to be set, which RefreshClanInfo does just before calling.
  const PlayerClanInfo& clan = *clanInfo;
  engine::Debug::Log("Pending members: " + std::to_string(clan.pendingClanMembers.size()));
  DrawClanSummary({clannameText.Get(), clanMemberInfoText.Get(), clanLevelText.Get(), clanDescriptionText.Get(),
                   clanFrameImage.Get(), clanIconImage.Get(), openClanStatusText.Get(), closeClanStatusText.Get()},
                  clan, panel.Get() ? panel->memberTatol() : 0);
  const std::string me = PlayerName();
  // Membership is tested before pending requests, so a player found in both lists counts as
  // Joined.
  ToggleButton(HasName(clan.clanMembers, me) ? ClanJoinStatus::Joined
               : IsPending(clan, me)         ? ClanJoinStatus::WaitingForApproval
                                             : ClanJoinStatus::NotJoin);
  // Leader and manager have separate button panels, each decided from the member list. A player
  // who is neither sees none.
  SetShown(clanLeaderButtonPanel, LeadsClan(clan.clanMembers, me));
  SetShown(clanManagerButtonPanel, ManagesClan(clan.clanMembers, me));
  engine::Ref<SafeZonePlayerClanUI> self(this);
  ReplaceAction(joinButton, [self] {
    if (auto* page = self.Get()) page->Join();
  });
  ReplaceAction(cancelButton, [self] {
    SafeZonePlayerClanUI* page = self.Get();
    // The clan is read at the press, so the button acts on the info held then and not on the info
    // at binding.
    if (!page || !page->clanInfo) return;
    // The notice reuses the sprite shown on the page. Without an icon image the string is empty,
    // which hides the notice's icon.
    const std::string icon = page->clanIconImage.Get() ? page->clanIconImage->sprite : std::string();
    OpenWithdrawNotice(page->clanInfo->clanname, icon, [self] {
      if (auto* p = self.Get()) p->ToggleButton(ClanJoinStatus::NotJoin);
    });
  });
  ReplaceAction(resignBtn, [self] {
    if (auto* page = self.Get()) page->Resign();
  });
}

void SafeZonePlayerClanUI::ToggleButton(ClanJoinStatus joinStatus) {
  // A page without a panel is treated as if the player had no clan.
  const bool notInClan = !panel.Get() || panel->userStatus() == ClanUserStatus::NotInClan;
  SetShown(cancelButton.Get(), joinStatus == ClanJoinStatus::WaitingForApproval);
  // A player who belongs to one clan and views another has NotJoin but is not free to join, so
  // none of the three buttons shows.
  SetShown(joinButton.Get(), joinStatus == ClanJoinStatus::NotJoin && notInClan);
  SetShown(resignBtn.Get(), joinStatus == ClanJoinStatus::Joined);
}

void SafeZonePlayerClanUI::SetupClanMember(const std::vector<ClanMemberProfile>& members) {
  // The page keeps its own copy, and the rows are built from that.
  list = members;
  // Fill appends, so the rows of the previous layout must be removed first or they would be
  // switched along with the new ones.
  allowPromoteComponentList.clear();
  const bool leads = LeadsClan(list, PlayerName());
  ClanMemberRows::Fill(*this, list, clanInfo ? clanInfo->clanname : std::string(), leads, &allowPromoteComponentList);
  // Rows laid out again keep the leader tab's choice between kicking and promoting.
  if (promoteMode_) SwitchLeaderFunction(true);
}

void SafeZonePlayerClanUI::SwitchLeaderFunction(bool isActivePromoteButton) {
  // The choice is remembered so that SetupClanMember can apply it again after the rows are
  // rebuilt.
  promoteMode_ = isActivePromoteButton;
  for (const auto& row : allowPromoteComponentList)
    if (auto* r = row.Get()) r->SwitchKickOrPromoteButton(isActivePromoteButton);
}

void SafeZonePlayerClanUI::OnRefreshClanMembers(const std::vector<ClanMemberProfile>& members) {
  engine::Debug::Log("memberProfileList" + std::to_string(members.size()));
  // The members pushed are the player's own clan's: another clan's page keeps its rows.
  const std::string me = PlayerName();
  // Both lists are tested. A player who was just accepted is only in the pushed list, and one who
  // was just removed is only in the list held; either case updates the page.
  if (!clanInfo || (!HasName(clanInfo->clanMembers, me) && !HasName(members, me))) return;
  // The stored info is updated before drawing, so the next push is compared with the current
  // members.
  clanInfo->clanMembers = members;
  SetLabel(clanMemberInfoText,
           std::to_string(members.size()) + "/" + std::to_string(panel.Get() ? panel->memberTatol() : 0));
  SetupClanMember(members);
}

void SafeZonePlayerClanUI::Join() {
  if (!clanInfo) return;
  PlaySound(UISoundType::StandardButton);
  engine::Ref<SafeZonePlayerClanUI> self(this);
  // A refused request leaves the page unchanged, with no notice opened and no listener registered
  // here.
  KorvaneClanManager::SendJoinClanRequest(clanInfo->clanname, [self](bool success, const OptionalText&) {
    SafeZonePlayerClanUI* page = self.Get();
    if (!success || !page) return;
    // The page starts listening once a request is pending, so that it hears about changes;
    // OnDisable ends this.
    KorvaneClanManager::RegisterEventListener(page);
    // The panel is taken out of the page, so the notice's button still works if the page has gone
    // by then.
    engine::Ref<SafeZoneClanPanel> owner = page->panel;
    Notices([owner](SafeZoneClanNoticeManager& n) {
      n.OpenNotice(ClanNoticeMode::JoinRequestSentNotice);
      n.SetupNotice(ClanNoticeMode::JoinRequestSentNotice, {[owner] {
                      if (auto* p = owner.Get()) p->SendUserClanInfoRequest();
                      Notices([](SafeZoneClanNoticeManager& m) { m.CloseNotice(ClanNoticeMode::JoinRequestSentNotice); });
                    }});
    });
    // The cancel button replaces the join button at once, without waiting for new clan info.
    page->ToggleButton(ClanJoinStatus::WaitingForApproval);
  });
}

void SafeZonePlayerClanUI::Resign() {
  if (!clanInfo) return;
  static constexpr auto kMode = ClanNoticeMode::ResginNotice;
  engine::Ref<SafeZonePlayerClanUI> self(this);
  // The name is copied so that the request names the clan that was shown when the notice opened.
  const std::string clanname = clanInfo->clanname;
  Notices([&](SafeZoneClanNoticeManager& n) {
    n.OpenNotice(kMode);
    n.SetupNotice(kMode, {[self, clanname] {
                    KorvaneClanManager::SendResignClanRequest(clanname, [self](bool success, const OptionalText& error) {
                      // The error takes the place of the notice's main message, and the notice
                      // stays open for another attempt.
                      if (!success)
                        return Notices([&](SafeZoneClanNoticeManager& m) { m.SetupMessage(kMode, error.value_or(""), true); });
                      Notices([](SafeZoneClanNoticeManager& m) { m.CloseNotice(kMode); });
                      SafeZonePlayerClanUI* page = self.Get();
                      // The notice closes even without the page, but moving to the join list and
                      // resetting the status need both the page and its panel.
                      if (auto* p = page ? page->panel.Get() : nullptr) {
                        p->OpenJoinClanListPanel();
                        p->SetClanUserStatus(ClanUserStatus::NotInClan);
                      }
                    });
                  }});
  });
}

// ---- Another clan's page ------------------------------------------------------------------

void SafeZoneOtherPlayerClanUI::SetPlayerClanInfo() {
  SafeZoneClanPanel* owner = panel.Get();
  if (!owner || owner->otherPlayerClanInfoList.empty()) return;
  // The page shows the first entry of the panel's list, so the panel must put the clan there
  // before calling. An empty list leaves the page as it was.
  clanInfo = owner->otherPlayerClanInfoList.front();
  engine::Debug::Log("clanInfo || " + clanInfo->clanname);
  DrawClanSummary({clannameText.Get(), clanMemberInfoText.Get(), clanLevelText.Get(), clanDescriptionText.Get(),
                   clanFrameImage.Get(), clanIconImage.Get(), openClanStatusText.Get(), closeClanStatusText.Get()},
                  *clanInfo, owner->memberTatol());
  list = clanInfo->clanMembers;
  // Passing false for the leader view keeps kick, promote and demote off another clan's rows, even
  // if the viewer leads a clan.
  ClanMemberRows::Fill(*this, list, clanInfo->clanname, false, nullptr);
  engine::Ref<SafeZoneOtherPlayerClanUI> self(this);
  ReplaceAction(joinBtn, [self] {
    SafeZoneOtherPlayerClanUI* page = self.Get();
    if (!page || !page->clanInfo) return;
    PlaySound(UISoundType::StandardButton);
    KorvaneClanManager::SendJoinClanRequest(page->clanInfo->clanname, [self](bool success, const OptionalText&) {
      SafeZoneOtherPlayerClanUI* p = self.Get();
      if (!success || !p) return;
      KorvaneClanManager::RegisterEventListener(p);
      engine::Ref<SafeZoneClanPanel> owner = p->panel;
      Notices([owner](SafeZoneClanNoticeManager& n) {
        n.OpenNotice(ClanNoticeMode::JoinRequestSentNotice);
        // This button only requests fresh info; the notice is closed when the answer reaches
        // OnRefreshClanInfo.
        n.SetupNotice(ClanNoticeMode::JoinRequestSentNotice, {[owner] {
                        if (auto* o = owner.Get()) o->SendUserClanInfoRequest();
                      }});
      });
      // Shows the pending state directly from the successful reply.
      p->ToggleCancelButton(true);
    });
  });
  ReplaceAction(cancelButton, [self] {
    SafeZoneOtherPlayerClanUI* page = self.Get();
    if (!page || !page->clanInfo) return;
    const std::string icon = page->clanIconImage.Get() ? page->clanIconImage->sprite : std::string();
    // The callback restores the join button only after the withdrawal has succeeded.
    OpenWithdrawNotice(page->clanInfo->clanname, icon, [self] {
      if (auto* p = self.Get()) p->ToggleCancelButton(false);
    });
  });
  // The first button state comes from the clan's pending list, so a request sent on an earlier
  // visit shows the cancel button again.
  ToggleCancelButton(IsPending(*clanInfo, PlayerName()));
}

void SafeZoneOtherPlayerClanUI::ToggleCancelButton(bool isWaitingApproval) {
  const bool notInClan = !panel.Get() || panel->userStatus() == ClanUserStatus::NotInClan;
  SetShown(cancelButton.Get(), isWaitingApproval);
  // Joining is offered only to a player without a clan who has no request waiting here.
  SetShown(joinBtn.Get(), !isWaitingApproval && notInClan);
}

void SafeZoneOtherPlayerClanUI::OnRefreshClanInfo(ClanUserStatus status, const PlayerClanInfo* info) {
  // Closes the notice opened after joining, whatever the new status is.
  Notices([](SafeZoneClanNoticeManager& n) { n.CloseNotice(ClanNoticeMode::JoinRequestSentNotice); });
  if (status != ClanUserStatus::NotInClan)
    if (auto* p = panel.Get()) p->OpenPlayerClanPanel(info, false);
  // The page listens for one refresh after each successful join request; a further request
  // registers it again.
  KorvaneClanManager::UnregisterEventListener(this);
}

// ---- Join requests ------------------------------------------------------------------------

void SafeZoneClanPendingMemberComponent::ClanPendingMemberSetup(const std::string& name, std::int64_t level,
                                                                std::function<void()> acceptCallback,
                                                                std::function<void()> rejectCallback) {
  SetLabel(playerNameText, EscapeRichText(name));
  SetLabel(playerLevelText, LevelText(level));
  // The actions are replaced and not added, so a reused row answers only for the applicant it
  // shows now.
  ReplaceAction(playerAcceptBtn, std::move(acceptCallback));
  ReplaceAction(playerRejectBtn, std::move(rejectCallback));
}

void SafeZoneClanPendingMembersUI::OnDisable() {
  ScrollRectBase::OnDisable();
  // While the page is hidden it takes no pushes; otherwise an empty list could open the clan page
  // from behind another screen.
  KorvaneClanManager::UnregisterEventListener(this);
}

void SafeZoneClanPendingMembersUI::SetupPlayerClanProgress(const PlayerClanInfo& info) {
  // Kept for its clan name, which the accept and reject requests need. The applicants are held in
  // a separate list, because pushes replace only those.
  clanInfo = info;
  inviteeProfileList = info.pendingClanMembers;
  // Every page shows the panel's capacity, this one too.
  DrawClanSummary({clannameText.Get(), clanMemberInfoText.Get(), clanLevelText.Get(), clanDescriptionText.Get(),
                   clanFrameImage.Get(), clanIconImage.Get(), openClanStatusText.Get(), closeClanStatusText.Get()},
                  info, panel.Get() ? panel->memberTatol() : 0);
  // With no applicants left this also leaves the page, so it comes after the header has been
  // drawn.
  RefreshPendingClanMember();
}

void SafeZoneClanPendingMembersUI::OnRefreshPendingMembers(const std::vector<ClanInviteeProfile>& pushed) {
  // The push replaces the whole list, so an applicant missing from it loses their row.
  inviteeProfileList = pushed;
  RefreshPendingClanMember();
  engine::Debug::Log("refreshing invitee...");
}

void SafeZoneClanPendingMembersUI::RefreshPendingClanMember() {
  const std::string clanname = clanInfo ? clanInfo->clanname : std::string();
  engine::Ref<SafeZoneClanPendingMembersUI> self(this);
  // Lays out all rows again from the current list, both for the first showing and for each push.
  Setup(static_cast<std::int32_t>(inviteeProfileList.size()),
        [&](engine::GameObject* row, std::int32_t index) {
          const ClanInviteeProfile& applicant = inviteeProfileList[static_cast<std::size_t>(index)];
          auto* component = row->GetComponent<SafeZoneClanPendingMemberComponent>();
          if (!component)
            return engine::Debug::LogError("Must have SafeZoneClanPendingMemberComponent for setup UI component!!");
          // Copied because a later push replaces the list, and a reference into it would then
          // dangle in the button actions.
          const std::string name = applicant.username;
          component->ClanPendingMemberSetup(
              name, applicant.level,
              [clanname, name] {
                // The reply is only logged. The row stays until a new list arrives through
                // OnRefreshPendingMembers.
                KorvaneClanManager::SendAcceptJoinClanRequest(clanname, name, [](bool success, const OptionalText& e) {
                  if (success) engine::Debug::Log("Accept Join Clan success");
                  else engine::Debug::Log("Accept Join Clan failure" + e.value_or(""));
                });
              },
              [clanname, name] {
                KorvaneClanManager::SendRejectJoinClanRequest(clanname, name, [](bool success, const OptionalText& e) {
                  if (success) engine::Debug::Log("Reject Join Clan success");
                  else engine::Debug::Log("Reject Join Clan failure" + e.value_or(""));
                });
              });
          SetupCallback(row, index);
        },
        true);
  // When the last request has been dealt with there is nothing to show, so the panel returns to
  // the clan page.
  if (inviteeProfileList.empty())
    if (auto* p = panel.Get()) p->OpenPlayerClanPanel();
}

void SafeZoneClanPendingHandler::RefreshPandingButton() {
  engine::Ref<SafeZoneClanPendingHandler> self(this);
  ClanDataOperations::GetClanPendingData([self](const std::optional<PlayerClanPendingData>& pending, const OptionalText& error) {
    // Without a pending request, or after an error, the button keeps the action it had.
    if (error || !pending) return;
    if (auto* handler = self.Get()) handler->RegisterPendingButton(pending->clanname);
  });
}

// Binds the button to the withdraw notice for the given clan, with the name copied into the
// action.
void SafeZoneClanPendingHandler::RegisterPendingButton(const std::string& clanname) {
  engine::Ref<SafeZoneClanPendingHandler> self(this);
  ReplaceAction(pendingStatusBtn, [self, clanname] {
    // nullopt leaves the notice's icon untouched, since this handler has no emblem to show.
    OpenWithdrawNotice(clanname, std::nullopt, [self] {
      if (auto* handler = self.Get()) handler->ClosePendingNotice();
    });
  });
}

void SafeZoneClanPendingHandler::CancelPandingRequestCallback() {
  engine::Ref<SafeZoneClanPendingHandler> self(this);
  // Withdraws directly, without a confirmation. A failure is logged and leaves the buttons as they
  // are.
  KorvaneClanManager::SendUserRemovePendingRequest([self](bool success, const OptionalText& error) {
    if (!success) return engine::Debug::LogError(error.value_or(""));
    if (auto* handler = self.Get()) handler->ClosePendingNotice();
  });
}

void SafeZoneClanPendingHandler::ClosePendingNotice() {
  // OpenWithdrawNotice has already closed the notice when it calls back, and closing it again has
  // no further effect. The direct withdrawal above relies on this close.
  Notices([](SafeZoneClanNoticeManager& n) { n.CloseNotice(ClanNoticeMode::WaitingJoinClanApproval); });
  // With the request gone, the two buttons trade places and the player can join a clan again.
  SetShown(pendingStatusBtn.Get(), false);
  SetShown(joinBtn.Get(), true);
}

}  // namespace Korvane::UI

// These lines stand outside the namespace, so each type is written with its full name.
KORVANE_DEFINE_TYPE(Korvane::UI::ClanIconPreview)
KORVANE_DEFINE_TYPE(Korvane::UI::SafeZoneClanNotice)
KORVANE_DEFINE_TYPE(Korvane::UI::SafeZoneClanNoticeManager)
KORVANE_DEFINE_TYPE(Korvane::UI::SafeZoneClanPanel)
KORVANE_DEFINE_TYPE(Korvane::UI::SafeZoneClanLobbyUI)
KORVANE_DEFINE_TYPE(Korvane::UI::SafeZoneClanStatusHandler)
KORVANE_DEFINE_TYPE(Korvane::UI::SafeZoneClanBeKickHandler)
KORVANE_DEFINE_TYPE(Korvane::UI::SafeZoneClanListComponent)
KORVANE_DEFINE_TYPE(Korvane::UI::SafeZoneClanListUI)
KORVANE_DEFINE_TYPE(Korvane::UI::SafeZoneCreateClanComponent)
KORVANE_DEFINE_TYPE(Korvane::UI::SafeZoneCreateClanScrollRect)
KORVANE_DEFINE_TYPE(Korvane::UI::ClanFormBase)
KORVANE_DEFINE_TYPE(Korvane::UI::SafeZoneCreateClanUI)
KORVANE_DEFINE_TYPE(Korvane::UI::ClanDetailModifyUI)
KORVANE_DEFINE_TYPE(Korvane::UI::SafeZonePlayerClanComponent)
KORVANE_DEFINE_TYPE(Korvane::UI::SafeZoneLeaderButtonHandler)
KORVANE_DEFINE_TYPE(Korvane::UI::SafeZonePlayerClanUI)
KORVANE_DEFINE_TYPE(Korvane::UI::SafeZoneOtherPlayerClanUI)
KORVANE_DEFINE_TYPE(Korvane::UI::SafeZoneClanPendingMemberComponent)
KORVANE_DEFINE_TYPE(Korvane::UI::SafeZoneClanPendingMembersUI)
KORVANE_DEFINE_TYPE(Korvane::UI::SafeZoneClanPendingHandler)
KORVANE_DEFINE_TYPE(Korvane::UI::SafeZoneClanIconInvenary)
KORVANE_DEFINE_TYPE(Korvane::UI::SafeZoneClanLeaderComponent)
