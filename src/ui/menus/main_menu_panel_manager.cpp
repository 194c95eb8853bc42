/*
 * Keeps the list of open hub panels and opens, closes or swaps them on request, sliding through
 * the motion manager when there is one. The manager's methods differ in what they do to panels
 * already open and in whether they raise onMenuOpened, so they are not interchangeable. The first
 * manager stays registered and takes over the references of a later one. The menu bar controller
 * binds its buttons to the manager's open methods, and the button panel manager shows or hides its
 * bar through a static event that needs no manager instance.
 */
#include "ui/menus/main_menu_panel_manager.h"

#include <algorithm>

#include "content/localization/localization_message_center.h"
#include "engine/core/world_local.h"
#include "engine/services/services.h"
#include "ui/menus/rest_panel.h"
#include "ui/menus/team_invite_notice.h"
#include "ui/menus/ui_motion_manager.h"
#include "ui/toolkit/back_button_detector.h"
#include "ui/toolkit/multi_message_dialog.h"

namespace Korvane::UI {

namespace mainmenupanelmanager_detail {

engine::WorldLocal<engine::Event<bool>> openClosePanelAction;

// A slide through the motion manager; without one the panel switches at once.
void Slide(SafeZoneUIPanel* panel, PanelMode mode, int delayFrame) {
  // The frame delay counts only on this path; the direct calls below ignore it.
  if (auto* motion = UIMotionManager::instance()) {
    if (mode == PanelMode::OpenMode) motion->OpenPanel(panel, delayFrame);
    else motion->ClosePanel(panel, delayFrame);
    return;
  }
  if (mode == PanelMode::OpenMode) panel->OpenPanel();
  else panel->ClosePanel();
}

// The caller holds the returned scope for as long as its slides belong together, and its block
// ends the group. Without a motion manager the scope is null and Slide switches the panels
// directly.
UIMotionManager::Scope Group() {
  auto* motion = UIMotionManager::instance();
  return motion ? motion->CreateSimulatenousEvents() : nullptr;
}

bool Contains(const MainMenuPanelManager::Panels& panels, const SafeZoneUIPanel* panel) {
  return std::find(panels.begin(), panels.end(), panel) != panels.end();
}

}  // namespace mainmenupanelmanager_detail

using mainmenupanelmanager_detail::Contains;
using mainmenupanelmanager_detail::Group;
using mainmenupanelmanager_detail::Slide;

engine::Event<bool>& MainMenuPanelManager::OnOpenClosePanelAction() {
  return mainmenupanelmanager_detail::openClosePanelAction.Get();
}

// An unset or destroyed panel gives an empty list, not a list with a null in it.
MainMenuPanelManager::Panels MainMenuPanelManager::One(const engine::Ref<SafeZoneUIPanel>& panel) {
  if (auto* p = panel.Get()) return {p};
  return {};
}

bool MainMenuPanelManager::IsCurrent(const SafeZoneUIPanel* panel) const {
  // Null is rejected first, since a destroyed entry also yields null and would otherwise count as
  // a match.
  return panel && std::any_of(currentPanels_.begin(), currentPanels_.end(),
                              [panel](const engine::Ref<SafeZoneUIPanel>& p) { return p.Get() == panel; });
}

bool MainMenuPanelManager::isOpenTargetPanel(const SafeZoneUIPanel* panel) const { return IsCurrent(panel); }

void MainMenuPanelManager::RemoveCurrent(const SafeZoneUIPanel* panel) {
  std::erase_if(currentPanels_, [panel](const engine::Ref<SafeZoneUIPanel>& p) { return p.Get() == panel; });
}

// Closes every open panel, even a requested one, and opens only requested panels that were not
// open before. With A and B open, a request for B and C closes both, opens C and leaves C as the
// only current panel; asking for a single open panel therefore just closes it. currentPanels_ is
// replaced at the very end, so listeners called on the way still see the old list, and changes
// they make to it are overwritten.
void MainMenuPanelManager::CloseOthersAndOpenPanel(const Panels& panels) {
  // The panels open before this call; a destroyed one no longer counts.
  Panels old;
  for (const auto& ref : currentPanels_)
    if (auto* p = ref.Get()) old.push_back(p);
  if (!old.empty()) {
    // Panels without an animation close at once, ahead of the group that slides the others.
    for (auto* p : old)
      if (!p->hasAnim) p->ClosePanel();
    {
      auto group = Group();
      for (auto* p : old)
        if (p->hasAnim) Slide(p, PanelMode::CloseMode, 0);
    }
    CheckRestPanel(true);
    onMenuOpened.Invoke(false);
  }
  Panels opened;
  for (auto* p : panels) {
    // Animated panels wait for the grouped loop below. Those in the old list were just closed and
    // stay closed, and a panel listed twice opens once.
    if (!p || p->hasAnim || Contains(old, p) || Contains(opened, p)) continue;
    p->OpenPanel();
    opened.push_back(p);
    CheckRestPanel(false);
  }
  {
    auto group = Group();
    for (auto* p : panels) {
      if (!p || !p->hasAnim || Contains(old, p) || Contains(opened, p)) continue;
      // Opening slides are given a delay of 1 frame and closing ones 0, here and in the other
      // methods.
      Slide(p, PanelMode::OpenMode, 1);
      opened.push_back(p);
      CheckRestPanel(false);
    }
  }
  if (!opened.empty()) onMenuOpened.Invoke(true);
  currentPanels_.assign(opened.begin(), opened.end());
}

// Adds panels to those already open and closes none; onMenuOpened is not raised. Each panel is
// recorded as it opens, so a duplicate in the list is skipped.
void MainMenuPanelManager::OpenPanel(const Panels& panels) {
  auto group = Group();
  for (auto* p : panels) {
    if (!p || IsCurrent(p)) continue;
    Slide(p, PanelMode::OpenMode, 1);
    currentPanels_.emplace_back(p);
  }
}

void MainMenuPanelManager::ClosePanel(const Panels& panels) {
  if (currentPanels_.empty()) return;
  bool closed = false;
  {
    auto group = Group();
    for (auto* p : panels) {
      if (!p || !IsCurrent(p)) continue;
      // Taken off the list before the slide, so code run by the closing already sees the panel as
      // not current.
      RemoveCurrent(p);
      Slide(p, PanelMode::CloseMode, 0);
      closed = true;
    }
  }
  // Nothing closed, nothing to tell: the menu that is open stays open.
  if (closed) onMenuOpened.Invoke(false);
}

// Leaves exactly the requested panels open without touching those that already are: with A and B
// open, a request for B and C closes A, keeps B and opens C. CloseOthersAndOpenPanel would close B
// as well. onMenuOpened is not raised.
void MainMenuPanelManager::ShowPanel(const Panels& panels) {
  {
    auto group = Group();
    // Collected first because RemoveCurrent erases from currentPanels_, which would break a loop
    // running over it.
    Panels closing;
    for (const auto& ref : currentPanels_)
      if (auto* p = ref.Get(); p && !Contains(panels, p)) closing.push_back(p);
    for (auto* p : closing) {
      RemoveCurrent(p);
      Slide(p, PanelMode::CloseMode, 0);
    }
  }
  auto group = Group();
  for (auto* p : panels) {
    if (!p || IsCurrent(p)) continue;
    Slide(p, PanelMode::OpenMode, 1);
    currentPanels_.emplace_back(p);
  }
}

void MainMenuPanelManager::TogglePanel(SafeZoneUIPanel* panel) {
  if (!panel) return;
  if (IsCurrent(panel)) {
    RemoveCurrent(panel);
    Slide(panel, PanelMode::CloseMode, 0);
    return;
  }
  Slide(panel, PanelMode::OpenMode, 1);
  currentPanels_.emplace_back(panel);
}

// Answers the back key. An open piano panel swallows it, other open panels all close together, and
// with an empty list the player is asked whether to quit.
void MainMenuPanelManager::CloseCurrentPanel() {
  if (!currentPanels_.empty()) {
    if (IsCurrent(pianoUIPanel.Get())) return;
    {
      auto group = Group();
      for (const auto& ref : currentPanels_)
        if (auto* p = ref.Get()) Slide(p, PanelMode::CloseMode, 0);
    }
    currentPanels_.clear();
    onMenuOpened.Invoke(false);
    return;
  }
  auto* confirm = CommonConfirmDialog::instance();
  if (!confirm) return;
  confirm->Show({LocalizationMessageCenter::GetTermTranslation("LEAVING GAME"),
                 LocalizationMessageCenter::GetTermTranslation("Are you sure you want to Exit")},
                {[](CommonConfirmDialog&) { engine::Device::Quit(); }});
}

void MainMenuPanelManager::OpenClosePanelReposene(bool panelActive) {
  auto& action = OnOpenClosePanelAction();
  if (!action.empty()) action.Invoke(panelActive);
}

void MainMenuPanelManager::OpenTeamInviteNotice() {
  if (auto* notice = teamInviteNotice.Get()) notice->SetActive(true);
}

// The notice is activated first and filled afterwards; one without the component still shows, but
// without the inviter's data.
void MainMenuPanelManager::OpenTeamInviteNotice(const PlayerTeamMemberInfo& inviter) {
  OpenTeamInviteNotice();
  if (auto* notice = teamInviteNotice.Get())
    if (auto* setup = notice->GetComponent<::TeamInviteNotice>()) setup->Setup(inviter);
}

void MainMenuPanelManager::ToggleRestPanel() {
  // An empty request closes whatever is open and opens nothing, so the rest panel toggles on its
  // own; it is not entered in currentPanels_ here.
  CloseOthersAndOpenPanel({});
  if (auto* rest = dynamic_cast<RestPanel*>(restPanel.Get())) rest->ToggleOpen();
}

// Passes true when the other panels have closed and false when one opens. An inactive rest panel,
// or a restPanel of another type, is left alone.
void MainMenuPanelManager::CheckRestPanel(bool isClosing) {
  auto* rest = dynamic_cast<RestPanel*>(restPanel.Get());
  if (rest && rest->IsActive()) rest->SetMask(isClosing);
}

void MainMenuPanelManager::CloseTeamInviteNotice() {
  if (auto* notice = teamInviteNotice.Get()) notice->SetActive(false);
}

void MainMenuPanelManager::Awake() {
  Singleton::Awake();
  // Only the registered manager binds the buttons. A later one hands over its references and
  // stops, otherwise one click could be handled twice.
  if (instance() != this) {
    if (MainMenuPanelManager* registered = instance()) registered->TakeNamesOf(*this);
    return;
  }
  if (auto* ads = adsButton.Get()) ads->onClick.Add(this, &MainMenuPanelManager::OpenWatchAdsPopup);
  if (auto* rest = restButton.Get()) rest->onClick.Add(this, &MainMenuPanelManager::ToggleRestPanel);
}

void MainMenuPanelManager::TakeNamesOf(const MainMenuPanelManager& later) {
// Expanded for each name in KORVANE_MAIN_MENU_PANELS, so a panel added to that list is handed over
// too. A set reference of the later manager wins, and an unset one never clears an existing panel.
#define KORVANE_PANEL_TAKE(name) \
  if (later.name.Get()) name = later.name;
  KORVANE_MAIN_MENU_PANELS(KORVANE_PANEL_TAKE)
#undef KORVANE_PANEL_TAKE
  // Like a panel: the team template's real notice replaces the shell's stand-in.
  if (later.teamInviteNotice.Get()) teamInviteNotice = later.teamInviteNotice;
  if (!mainMenuButton.Get()) mainMenuButton = later.mainMenuButton;
  // Buttons go the other way: only an empty slot is filled. The click handler is added at that
  // moment, because Awake could not bind a button it did not have.
  if (!adsButton.Get() && later.adsButton.Get()) {
    adsButton = later.adsButton;
    adsButton.Get()->onClick.Add(this, &MainMenuPanelManager::OpenWatchAdsPopup);
  }
  if (!restButton.Get() && later.restButton.Get()) {
    restButton = later.restButton;
    restButton.Get()->onClick.Add(this, &MainMenuPanelManager::ToggleRestPanel);
  }
}

void MainMenuPanelManager::OnEnable() {
  // A second manager goes at the end of its first frame; it answers no back key meanwhile.
  if (backActionRegistered_ || instance() != this) return;
  AndriodBackButtonDetector::OnAndriodPanelBackAction().Add(this, &MainMenuPanelManager::CloseCurrentPanel);
  backActionRegistered_ = true;
}

// The flag keeps adding and removing in pairs, so a manager that never registered removes nothing
// and the call from OnDestroy after a normal disable has no effect.
void MainMenuPanelManager::OnDisable() {
  if (!backActionRegistered_) return;
  AndriodBackButtonDetector::OnAndriodPanelBackAction().Remove(this, &MainMenuPanelManager::CloseCurrentPanel);
  backActionRegistered_ = false;
}

void MainMenuPanelManager::OnDestroy() {
  OnDisable();
  if (auto* ads = adsButton.Get()) ads->onClick.Remove(this, &MainMenuPanelManager::OpenWatchAdsPopup);
  if (auto* rest = restButton.Get()) rest->onClick.Remove(this, &MainMenuPanelManager::ToggleRestPanel);
  Singleton::OnDestroy();
}

// ---- the main menu's bar ----

float MainMenuMotionController::openMainMenuPosX() {
  // The width of the first button found is added to the base position: base 100 and width 80 give
  // 180. Without a button or its rectangle the base alone is returned.
  float width = 0;
  std::vector<engine::Button*> found;
  gameObject()->GetComponentsInChildren(found, true);
  if (!found.empty())
    if (auto* rect = found.front()->gameObject()->GetComponent<engine::RectTransform>()) width = rect->rect().width;
  return baseOpenMainMenuPosX() + width;
}

void MainMenuMotionController::OnClickMotion() {
  const bool wasClosed = panelMode_ == PanelMode::CloseMode;
  // The mode flips even without a motion manager, in which case nothing moves.
  panelMode_ = wasClosed ? PanelMode::OpenMode : PanelMode::CloseMode;
  if (auto* motion = UIMotionManager::instance()) {
    if (wasClosed) motion->OpenPanel(this, 1);
    else motion->ClosePanel(this, 0);
  }
}

void MainMenuMotionController::CloseMainMenuNavigation() {
  if (panelMode_ != PanelMode::CloseMode) OnClickMotion();
}

void MainMenuMotionController::ButtonListener() {
  using Op = void (MainMenuPanelManager::*)();
  for (const MainMenuButton& entry : buttons) {
    auto* button = entry.button.Get();
    if (!button) continue;
    // A type without a case keeps the null pointer and its button gets no handler.
    Op op = nullptr;
    switch (entry.type) {
      case MainMenuButtonType::Market: op = &MainMenuPanelManager::OpenShoppingUIPanel; break;
      case MainMenuButtonType::Profile: op = &MainMenuPanelManager::OpenProfileUIPanel; break;
      case MainMenuButtonType::Rank: op = &MainMenuPanelManager::OpenRankingPanel; break;
      case MainMenuButtonType::Equpment: op = &MainMenuPanelManager::OpenEquipmentPanel; break;
      case MainMenuButtonType::News: op = &MainMenuPanelManager::OpenMailBoxPanel; break;
      case MainMenuButtonType::Team: op = &MainMenuPanelManager::OpenTeamUIPanel; break;
      case MainMenuButtonType::Emoji: op = &MainMenuPanelManager::OpenEmotesUIPanel; break;
      case MainMenuButtonType::Friend: op = &MainMenuPanelManager::OpenFriendPanel; break;
      case MainMenuButtonType::BattlePass: op = &MainMenuPanelManager::OpenBattlePassUI; break;
      case MainMenuButtonType::Setting: op = &MainMenuPanelManager::OpenSettingPanal; break;
    }
    if (!op) continue;
    // The manager is looked up at the click: the bar may wake before it.
    bound_.emplace_back(button, button->onClick.Subscribe([op] {
      if (auto* manager = MainMenuPanelManager::instance()) (manager->*op)();
    }));
  }
}

void MainMenuMotionController::EnableButton(MainMenuButtonType type, bool disableOther) {
  for (const MainMenuButton& entry : buttons) {
    auto* button = entry.button.Get();
    // The news button keeps its state whatever is asked. With Market and disableOther set, Market,
    // Profile and Setting stay clickable and the rest do not; with disableOther unset, all but
    // News become clickable.
    if (!button || entry.type == MainMenuButtonType::News) continue;
    button->interactable = entry.type == MainMenuButtonType::Profile || entry.type == MainMenuButtonType::Setting ||
                           entry.type == type || !disableOther;
  }
}

void MainMenuMotionController::Start() {
  // Set to closed so that the OnClickMotion call below flips it: the bar starts by opening.
  panelMode_ = PanelMode::CloseMode;
  if (auto* button = contentBtn.Get()) bound_.emplace_back(button, button->onClick.Subscribe([this] { OnClickMotion(); }));
  OnClickMotion();
  ButtonListener();
}

void MainMenuMotionController::OnDestroy() {
  // The content button's handler captures this controller, so it must be gone before the
  // controller is. A button destroyed earlier is skipped.
  for (auto& [button, token] : bound_)
    if (auto* b = button.Get()) b->onClick.Unsubscribe(token);
  bound_.clear();
}

}  // namespace Korvane::UI

void SafeZoneButtonPanelManager::SetOpenClosePanelAction(bool panelActive) {
  // Inverted on purpose: an open panel hides the bar. DisplaySafeZoneButtonPanel takes the bar's
  // own state instead.
  if (auto* bar = activeObject.Get()) bar->SetActive(!panelActive);
}

void SafeZoneButtonPanelManager::DisplaySafeZoneButtonPanel(bool active) {
  if (auto* bar = activeObject.Get()) bar->SetActive(active);
}

void SafeZoneButtonPanelManager::OnEnable() {
  // The event does not belong to this component, so OnDisable has to take the handler off again.
  // Changes announced while the component is disabled are not caught up on here.
  Korvane::UI::MainMenuPanelManager::OnOpenClosePanelAction().Add(this, &SafeZoneButtonPanelManager::SetOpenClosePanelAction);
}

void SafeZoneButtonPanelManager::OnDisable() {
  Korvane::UI::MainMenuPanelManager::OnOpenClosePanelAction().Remove(this,
                                                                     &SafeZoneButtonPanelManager::SetOpenClosePanelAction);
}

KORVANE_DEFINE_TYPE(Korvane::UI::MainMenuPanelManager)
KORVANE_DEFINE_TYPE(Korvane::UI::MainMenuMotionController)
KORVANE_DEFINE_TYPE(SafeZoneButtonPanelManager)
