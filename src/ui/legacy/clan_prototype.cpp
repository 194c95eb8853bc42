/*
 * Drives the clan screens from button clicks and carousel binds to a mock clan. ClanPanel swaps
 * sub-panels; the join side marks one row as selected and searches the mock store by name. On the
 * creation side, the pickers bind symbols and colours to rows, the row selectors raise events
 * through ClanEventManager, and the form keeps the current pick of each kind. The form has to
 * subscribe before the pickers toggle their default rows, or it would miss those picks. Comfirm
 * builds the clan, stores it in ClanInventory and the mock store, and then switches panel.
 */
#include "ui/legacy/clan_prototype.h"

#include <algorithm>

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "ui/menus/entrance_text.h"
#include "ui/toolkit/common_messages.h"
#include "ui/toolkit/item_strip.h"

using Korvane::UI::ClanInventory;
using Korvane::UI::FakeUserInventory;

namespace {


// Does nothing without a message manager or a label. The search result passes -50 as the end
// position and the creation form passes 50.
void MoveMessage(engine::Text* label, float endPos) {
  if (auto* messages = CommonMessageManager::instance(); messages && label)
    messages->ShowVerticalMeassge(label, 0, endPos, 0.7f);
}

// Hands the row the carousel's midpoint as it stands at bind time. A row without ScrollItemScale,
// or a carousel without a midpoint, is left as it is.
void StartScaling(engine::GameObject* row, InfinityScrollRectBase& carousel) {
  if (!row) return;
  if (auto* scale = row->GetComponent<ScrollItemScale>())
    if (auto* mid = carousel.m_refMidPoint.Get()) scale->Setup(mid->position());
}

// Exact comparison with no tolerance. It suits colours copied around unchanged; one that had been
// rounded or recomputed would not match.
bool SameColour(engine::Color a, engine::Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

}  // namespace

// --- panel ---------------------------------------------------------------------------------

void ClanPanel::OpenPanel() {
  PanelBase::OpenPanel();
  // Opening leaves no sub-panel showing, so a SwitchClanPanel call has to follow to bring one up.
  ResetPanel();
}

void ClanPanel::ResetPanel() {
  // Goes through all three objects instead of just currentPanel, which also hides one that was
  // active without having been opened by SwitchClanPanel.
  for (engine::GameObject* object : {JoinManagerObj.Get(), clanManagerObj.Get(), CreateOrModifyObj.Get()})
    if (object) object->SetActive(false);
  currentPanel = nullptr;
}

void ClanPanel::SwitchClanPanel(ClanPnaelMode mode) {
  // The old sub-panel is hidden before the mode is examined, so None or an unknown mode ends with
  // nothing shown and currentPanel null.
  if (auto* shown = currentPanel.Get()) shown->SetActive(false);
  currentPanel = nullptr;
  // Points at the member reference itself, so the same choice serves both to activate the object
  // and to copy the reference into currentPanel.
  engine::Ref<engine::GameObject>* next = nullptr;
  switch (mode) {
    case ClanPnaelMode::None: engine::Debug::Log("ClanPnaelMode is None.Please setup Panel"); return;
    case ClanPnaelMode::JoinPanel: next = &JoinManagerObj; break;
    case ClanPnaelMode::ClanPanel: next = &clanManagerObj; break;
    case ClanPnaelMode::CreateOrModifyPanel: next = &CreateOrModifyObj; break;
    default: engine::Debug::Log("exception Error: SwitchClanPanel"); return;
  }
  // An unset reference leaves currentPanel null, which keeps it from naming a panel that is not
  // shown.
  if (auto* object = next->Get()) {
    object->SetActive(true);
    currentPanel = *next;
  }
}

// --- scene state and events ----------------------------------------------------------------

namespace Korvane::UI {

void ClanInventory::DeclareFields(engine::Fields<ClanInventory>& f) {
  f.Field("joinClanController", &ClanInventory::joinClanController)
      .Field("clanSymbolSprList", &ClanInventory::clanSymbolSprList)
      .Field("clanColorList", &ClanInventory::clanColorList);
}

// Answers null while the controller is inactive in the hierarchy, so a row clicked then changes no
// selection.
JoinClanController* ClanInventory::GetJoinClanController() const {
  JoinClanController* controller = joinClanController.Get();
  return controller && controller->gameObject()->activeInHierarchy() ? controller : nullptr;
}

}  // namespace Korvane::UI

void ClanEventManager::MemberSelectReposene(std::int32_t memberID) {
  if (auto* e = instance()) e->OnMemberSelectAction(memberID);
}
void ClanEventManager::MemberRemoveReposene(std::int32_t memberID) {
  if (auto* e = instance()) e->OnMemberRemoveAction(memberID);
}
void ClanEventManager::ClanSymbolItemReposene(ClanSymbolItemSelector* selector) {
  if (auto* e = instance()) e->OnClanSymbolItemAction(selector);
}
void ClanEventManager::ClanSymbolItemRemoveReposene() {
  if (auto* e = instance()) e->OnClanSymbolItemRemoveAction();
}
void ClanEventManager::ClanSymbolColorReposene(ClanSymbolColorSelector* colorSelector) {
  if (auto* e = instance()) e->OnClanSymbolColorAction(colorSelector);
}
void ClanEventManager::ClanSymbolColorRemoveReposene() {
  if (auto* e = instance()) e->OnClanSymbolColorRemoveAction();
}

// --- join carousel rows ----------------------------------------------------------------------

void JoinClanItemReference::Awake() {
  // References that are already set are kept; the search through the children fills in just the
  // missing ones.
  if (!selectBtn.Get()) selectBtn = engine::Ref<engine::Button>(GetComponentInChildren<engine::Button>(true));
  // Depends on the button having been resolved above, because the mark is looked for beneath it.
  if (!activeImage.Get())
    if (auto* button = selectBtn.Get())
      if (auto* image = button->GetComponentInChildren<engine::Image>(true))
        activeImage = engine::Ref<engine::GameObject>(image->gameObject());
  ActiveSelectBtnImage(false);
}

void JoinClanItemReference::SetClanItemDisplay(const std::string& icon, const std::string& clanName,
                                                int clanMemberTotal) {
  if (auto* image = clanIconIamge.Get()) image->sprite = icon;
  // The name is free text, so it is escaped before it reaches a label that may interpret rich text
  // tags.
  if (auto* label = clanNameText.Get()) label->text = Korvane::UI::EscapeRichText(clanName);
  if (auto* label = clanMemberValueText.Get()) label->text = std::to_string(clanMemberTotal);
}

void JoinClanItemReference::SetSelectBtnEvent(std::function<void()> callback) {
  if (auto* button = selectBtn.Get()) {
    // Clearing first makes this a replacement: calling it twice leaves one handler, so a click
    // does not toggle the selection twice.
    button->onClick.Clear();
    button->onClick.Subscribe(std::move(callback));
  }
}

// The mark's visibility is the selected state; no separate flag exists. A marked row under a
// hidden parent therefore reads as not selected.
bool JoinClanItemReference::IsActiveInHierarchy() const {
  return activeImage.Get() && activeImage.Get()->activeInHierarchy();
}

void JoinClanItemReference::ActiveSelectBtnImage(bool active) {
  if (auto* mark = activeImage.Get()) mark->SetActive(active);
}

void JoinClanSelector::Awake() { reference = engine::Ref<JoinClanItemReference>(GetComponent<JoinClanItemReference>()); }

void JoinClanSelector::Start() {
  // The button may be found as late as JoinClanItemReference::Awake, so this has to run after it;
  // with no button yet, nothing would be subscribed.
  if (auto* row = reference.Get()) row->SetSelectBtnEvent([this] { Select(); });
}

void JoinClanSelector::Select() {
  auto* inventory = ClanInventory::instance();
  JoinClanController* controller = inventory ? inventory->GetJoinClanController() : nullptr;
  JoinClanItemReference* row = reference.Get();
  if (!controller || !row) return;
  // Clicking the row that is already marked passes null, which clears the selection; clicking
  // another row selects that one.
  controller->SetSelectClan(row->IsActiveInHierarchy() ? nullptr : row);
}

void JoinClanScrollController::SetupItem(const std::vector<Korvane::PlayerClanInfo>& clans) {
  // Stored before Setup because the bind callback looks clans up in clansList by index.
  clansList = clans;
  engine::Debug::Log("SetupItem" + std::to_string(clansList.size()));
  Setup(static_cast<int32_t>(clansList.size()), [this](engine::GameObject* row, int32_t index) { SetupCallback(row, index); });
}

void JoinClanScrollController::SetupCallback(engine::GameObject* itemObj, int32_t index) {
  engine::Debug::Log("index" + std::to_string(index));
  // Guards the lookup below: with three clans, indexes 0 to 2 are bound and 3 or -1 is ignored.
  if (index < 0 || index >= static_cast<int32_t>(clansList.size()) || !itemObj) return;
  // The clan stored on the row is what currentSelectClan returns once that row is selected.
  if (auto* row = itemObj->GetComponent<JoinClanItemReference>())
    row->SetClanItem(clansList[static_cast<std::size_t>(index)]);
  StartScaling(itemObj, *this);
}

// --- join sub-panel --------------------------------------------------------------------------

void JoinClanController::Start() {
  if (auto* label = joinMessageText.Get()) label->gameObject()->SetActive(false);
  if (auto* b = createClanBtn.Get())
    b->onClick.Subscribe([this] {
      // The panel is looked up at click time, so a click with no panel has no effect.
      if (auto* panel = clanPanel.Get()) panel->SwitchClanPanel(ClanPnaelMode::CreateOrModifyPanel);
    });
  if (auto* b = searchClanBtn.Get()) b->onClick.Add(this, &JoinClanController::SearchClanSubmit);
}

void JoinClanController::OnEnable() {
  if (auto* field = searchClanInputField.Get()) field->text.clear();
}

std::optional<Korvane::PlayerClanInfo> JoinClanController::currentSelectClan() const {
  // Reads the row at the time of the call, so the answer follows whatever clan the row is bound to
  // by then.
  if (auto* row = currentSelectRef.Get()) return row->clanData;
  return std::nullopt;
}

void JoinClanController::SetSelectClan(JoinClanItemReference* row) {
  // The old mark goes off before the new one goes on. If both are the same row it ends up marked,
  // and null leaves no row marked.
  if (auto* previous = currentSelectRef.Get()) previous->ActiveSelectBtnImage(false);
  if (row) row->ActiveSelectBtnImage(true);
  currentSelectRef = engine::Ref<JoinClanItemReference>(row);
}

void JoinClanController::SearchClanSubmit() {
  auto* field = searchClanInputField.Get();
  // Taken as a copy, because the field is cleared at the end. The comparison below is exact: case
  // and spaces count.
  const std::string wanted = field ? field->text : std::string();
  if (wanted.empty()) {
    ShowSearchMessage(JoinState::JoinEmpty);
    return;
  }
  auto* store = FakeUserInventory::instance();
  // -1 means not found, and it also covers a missing store, so both end in the failure message.
  int found = -1;
  if (store)
    for (std::size_t i = 0; i < store->fakeClanList.size(); ++i)
      if (store->fakeClanList[i]->clanName() == wanted) {
        found = static_cast<int>(i);
        // The first match wins. With names A, B, A, a search for A gives index 0.
        break;
      }
  if (found >= 0) {
    engine::Debug::Log("Search Clan Index || " + std::to_string(found));
    if (auto* carousel = joinClanScrollCtrl.Get()) carousel->Custom(found);
    ShowSearchMessage(JoinState::JoinSuccess);
  } else {
    ShowSearchMessage(JoinState::JoinFailure);
  }
  // Runs after a hit and after a miss alike; the early return above needs no clearing, as the text
  // was already empty.
  if (field) field->text.clear();
}

void JoinClanController::ShowSearchMessage(JoinState state) {
  auto* label = findClanMessageText.Get();
  if (!label) return;
  // Text and colour are set before the label starts moving. Success is blue; an empty query and a
  // miss are both red.
  switch (state) {
    case JoinState::JoinEmpty: label->text = "you not input search clan"; label->color = engine::Color::red; break;
    case JoinState::JoinSuccess: label->text = "find clan success"; label->color = engine::Color::blue; break;
    case JoinState::JoinFailure: label->text = "can't find clan"; label->color = engine::Color::red; break;
  }
  MoveMessage(label, -50);
}

// --- emblem selectors ------------------------------------------------------------------------

void ClanSymbolItemSelector::ToggleOnChanged() {
  CommonItemSelector::ToggleOnChanged();
  engine::Debug::Log("ClanSymbolItemSelector");
}
// The selector passes itself along, so the form can later read its sprite and colour. Going
// through the event manager keeps the row free of any reference to the form.
void ClanSymbolItemSelector::TurnOnAction() { ClanEventManager::ClanSymbolItemReposene(this); }
// Carries no selector, so the listener acts on whichever symbol it holds as current.
void ClanSymbolItemSelector::TurnOffAction() { ClanEventManager::ClanSymbolItemRemoveReposene(); }
void ClanSymbolItemSelector::OnDisable() {
  CommonItemSelector::OnDisable();
  // Drops the tint the form may have put on this symbol, so it does not come back in an old
  // colour.
  SetImageColorDisplay(engine::Color::white);
}

void ClanSymbolColorSelector::ToggleOnChanged() {
  CommonItemSelector::ToggleOnChanged();
  engine::Debug::Log("ClanSymbolColorSelector");
}
void ClanSymbolColorSelector::TurnOnAction() {
  engine::Debug::Log("TurnOnAction();");
  ClanEventManager::ClanSymbolColorReposene(this);
}
void ClanSymbolColorSelector::TurnOffAction() { ClanEventManager::ClanSymbolColorRemoveReposene(); }

// --- emblem pickers ----------------------------------------------------------------------------

namespace {

// The selector of the carousel's middle row.
template <class Selector>
Selector* MiddleSelector(const InfinityScrollRectBase& carousel) {
  // A negative number turns into a huge unsigned value and fails the range check below, as does 0
  // for an empty list.
  const auto mid = static_cast<std::size_t>(carousel.midItemNo());
  if (mid >= carousel.templateItemList.size()) return nullptr;
  engine::GameObject* row = carousel.templateItemList[mid].Get();
  return row ? row->GetComponent<Selector>() : nullptr;
}

}  // namespace

void ClanSymbolScrollController::OnEnable() {
  auto* inventory = ClanInventory::instance();
  // A missing inventory counts as an empty list, so the carousel is still set up, with zero items.
  const auto count = inventory ? static_cast<int32_t>(inventory->clanSymbolSprList.size()) : 0;
  Setup(count, [this](engine::GameObject* row, int32_t index) { SetupCallback(row, index); });
}

void ClanSymbolScrollController::SetupCallback(engine::GameObject* itemObj, int32_t index) {
  auto* inventory = ClanInventory::instance();
  auto* selector = itemObj ? itemObj->GetComponent<ClanSymbolItemSelector>() : nullptr;
  if (!inventory || !selector || index < 0 || index >= static_cast<int32_t>(inventory->clanSymbolSprList.size())) return;
  const std::string& symbol = inventory->clanSymbolSprList[static_cast<std::size_t>(index)];
  // Selectors are compared by address, so one that is bound again gets no second entry and stays
  // registered under the symbol of its first bind.
  const bool known = std::any_of(registered_.begin(), registered_.end(),
                                 [&](const auto& entry) { return entry.second.Get() == selector; });
  if (!known) registered_.emplace_back(symbol, engine::Ref<ClanSymbolItemSelector>(selector));
  StartScaling(itemObj, *this);
  selector->SetImageDisplay(symbol);
  // White shows the sprite untinted, removing a colour the form may have applied to this row
  // earlier.
  selector->SetImageColorDisplay(engine::Color::white);
}

ClanSymbolItemSelector* ClanSymbolScrollController::GetDefaultSymbolItem() const {
  return MiddleSelector<ClanSymbolItemSelector>(*this);
}

ClanSymbolItemSelector* ClanSymbolScrollController::GetTatgetSymbolItem(const std::string& icon) const {
  // Searches in registration order and returns the first match. A symbol that was never registered
  // gives null, and the caller then toggles nothing.
  for (const auto& [symbol, selector] : registered_)
    if (symbol == icon) return selector.Get();
  return nullptr;
}

void ClanSymbolScrollController::SetupDefaultButton(bool isEmptyClan, engine::Behaviour* host) {
  // The routine is stopped on the host that started it, so this must come before host_ is
  // replaced. Without it, two quick calls could leave two routines that both toggle a row.
  if (auto* previous = host_.Get()) previous->StopCoroutine(defaultRoutine_);
  host_ = engine::Ref<engine::Behaviour>(host ? host : this);
  defaultRoutine_ = host_.Get()->StartCoroutine(DefaultButton(isEmptyClan));
}

engine::Routine ClanSymbolScrollController::DefaultButton(bool isEmptyClan) {
  while (!initialized()) co_await engine::NextFrame{};
  // Once the carousel is initialised, waits for the end of that frame as well, so the target is
  // looked up after that frame's updates.
  co_await engine::WaitForEndOfFrame{};
  auto* inventory = ClanInventory::instance();
  ClanSymbolItemSelector* target = nullptr;
  // Without a clan the middle row becomes the default; with one, the row registered for the clan's
  // icon. If neither yields a row, no toggle happens.
  if (isEmptyClan) target = GetDefaultSymbolItem();
  else if (inventory && inventory->currentClan) target = GetTatgetSymbolItem(inventory->currentClan->icon());
  if (!target) co_return;
  target->ToggleOnChanged();
  engine::Debug::LogWarning("GetTatgetSymbolItem" + target->gameObject()->name());
}

void ClanSymbolColorScrollController::OnEnable() {
  auto* inventory = ClanInventory::instance();
  // Counts colours separately from symbols, so the two lists may differ in length.
  const auto count = inventory ? static_cast<int32_t>(inventory->clanColorList.size()) : 0;
  Setup(count, [this](engine::GameObject* row, int32_t index) { SetupCallback(row, index); });
}

void ClanSymbolColorScrollController::SetupCallback(engine::GameObject* itemObj, int32_t index) {
  auto* inventory = ClanInventory::instance();
  auto* selector = itemObj ? itemObj->GetComponent<ClanSymbolColorSelector>() : nullptr;
  if (!inventory || !selector || index < 0 || index >= static_cast<int32_t>(inventory->clanColorList.size())) return;
  const engine::Color colour = inventory->clanColorList[static_cast<std::size_t>(index)];
  // Same rule as for symbols: one entry per selector, under the colour of its first bind.
  const bool known = std::any_of(registered_.begin(), registered_.end(),
                                 [&](const auto& entry) { return entry.second.Get() == selector; });
  if (!known) registered_.emplace_back(colour, engine::Ref<ClanSymbolColorSelector>(selector));
  StartScaling(itemObj, *this);
  // Here the tint is the value on offer: the form reads it back through iconColor() to colour the
  // symbol and to build the clan.
  selector->SetImageColorDisplay(colour);
}

ClanSymbolColorSelector* ClanSymbolColorScrollController::GetDefaultSymbolColor() const {
  return MiddleSelector<ClanSymbolColorSelector>(*this);
}

ClanSymbolColorSelector* ClanSymbolColorScrollController::GetTatgetSymbolColor(engine::Color color) const {
  // The first registered colour whose four components are all equal wins; null means that no
  // registered row has it.
  for (const auto& [colour, selector] : registered_)
    if (SameColour(colour, color)) return selector.Get();
  return nullptr;
}

void ClanSymbolColorScrollController::SetupDefaultButton(bool isEmptyClan, engine::Behaviour* host) {
  // As in the symbol picker, the old routine is stopped on its old host before host_ changes.
  if (auto* previous = host_.Get()) previous->StopCoroutine(defaultRoutine_);
  host_ = engine::Ref<engine::Behaviour>(host ? host : this);
  defaultRoutine_ = host_.Get()->StartCoroutine(DefaultButton(isEmptyClan));
}

engine::Routine ClanSymbolColorScrollController::DefaultButton(bool isEmptyClan) {
  while (!initialized()) co_await engine::NextFrame{};
  co_await engine::WaitForEndOfFrame{};
  auto* inventory = ClanInventory::instance();
  ClanSymbolColorSelector* target = nullptr;
  // Follows the symbol picker's choice: the middle row for a new clan, otherwise the row
  // registered for the clan's colour.
  if (isEmptyClan) target = GetDefaultSymbolColor();
  else if (inventory && inventory->currentClan) target = GetTatgetSymbolColor(inventory->currentClan->color());
  if (!target) co_return;
  target->ToggleOnChanged();
  engine::Debug::LogWarning("GetTatgetSymbolColor" + target->gameObject()->name());
}

// --- creation form -----------------------------------------------------------------------------

void CreateOrModifyClanController::Start() {
  // Subscribed in Start and not in OnEnable, which runs on each showing and would otherwise add a
  // further handler every time.
  if (auto* b = confirmBtn.Get()) b->onClick.Add(this, &CreateOrModifyClanController::Comfirm);
}

void CreateOrModifyClanController::OnEnable() {
  if (auto* events = ClanEventManager::instance()) {
    // The tokens are kept so that OnDisable can remove exactly these handlers. Subscribing comes
    // before SetupCreateClan below, whose default toggles are meant to reach this form.
    symbolOn_ = events->OnClanSymbolItemAction.Subscribe([this](ClanSymbolItemSelector* s) { SetClanSymbolItem(s); });
    symbolOff_ = events->OnClanSymbolItemRemoveAction.Subscribe([this] { RemoveClanSymbolItem(); });
    colourOn_ = events->OnClanSymbolColorAction.Subscribe([this](ClanSymbolColorSelector* s) { SetClanSymbolColor(s); });
    colourOff_ = events->OnClanSymbolColorRemoveAction.Subscribe([this] { SetClanSymbolRemoveColor(); });
  }
  if (auto* field = clanNameInputField.Get()) field->text.clear();
  if (auto* label = messageText.Get()) {
    // Hides and resets the message, so a warning from an earlier showing does not linger.
    label->gameObject()->SetActive(false);
    if (auto* messages = CommonMessageManager::instance()) messages->ResetShowMessage(label);
  }
  SetupCreateClan();
}

void CreateOrModifyClanController::OnDisable() {
  // The manager may already be gone here; the tokens and selections below are cleared either way.
  if (auto* events = ClanEventManager::instance()) {
    events->OnClanSymbolItemAction.Unsubscribe(symbolOn_);
    events->OnClanSymbolItemRemoveAction.Unsubscribe(symbolOff_);
    events->OnClanSymbolColorAction.Unsubscribe(colourOn_);
    events->OnClanSymbolColorRemoveAction.Unsubscribe(colourOff_);
  }
  symbolOn_ = symbolOff_ = colourOn_ = colourOff_ = {};
  if (auto* field = clanNameInputField.Get()) field->text.clear();
  if (auto* field = clanDescriptionInput.Get()) field->text.clear();
  // Dropped after unsubscribing, so a selector switching off later can no longer call back into
  // this form.
  currentSymbolSelect = nullptr;
  currentSymbolColorSelect = nullptr;
}

void CreateOrModifyClanController::SetupCreateClan() {
  auto* inventory = ClanInventory::instance();
  // A missing inventory counts as having no clan. This also guards the else branch, which
  // dereferences both the inventory and currentClan.
  const bool empty = !inventory || inventory->isNotClanJoin();
  if (empty) {
    // The prompt goes into calnName while the input field stays empty. Comfirm reads the field, so
    // the prompt cannot end up as a clan's name.
    calnName = "Please input Clan Name";
    if (auto* field = clanNameInputField.Get()) field->text.clear();
    if (auto* field = clanDescriptionInput.Get()) field->text.clear();
  } else {
    calnName = inventory->currentClan->clanName();
    if (auto* field = clanNameInputField.Get()) field->text = calnName;
    if (auto* field = clanDescriptionInput.Get()) field->text = inventory->currentClan->clanDescription();
  }
  // Both pickers get the same empty flag, and the form hosts their routines.
  if (auto* picker = clanSymbolScrollController.Get()) picker->SetupDefaultButton(empty, this);
  if (auto* picker = clanSymbolColorScrollController.Get()) picker->SetupDefaultButton(empty, this);
}

void CreateOrModifyClanController::SetClanSymbolItem(ClanSymbolItemSelector* item) {
  engine::Debug::Log("SetClanSymbolItem");
  // The old symbol is switched off before the new one is stored. If that raises the remove event,
  // RemoveClanSymbolItem whitens and forgets the old symbol; in the opposite order it would do so
  // to the new one.
  if (auto* previous = currentSymbolSelect.Get(); previous && previous != item) previous->ToggleOnChanged(false);
  currentSymbolSelect = engine::Ref<ClanSymbolItemSelector>(item);
  // A symbol picked after a colour takes that colour at once. SetClanSymbolColor covers the other
  // order, so the result is the same either way.
  if (auto* colour = currentSymbolColorSelect.Get(); colour && item) item->SetImageColorDisplay(colour->iconColor());
}

void CreateOrModifyClanController::RemoveClanSymbolItem() {
  // The tint is removed while the reference still names the symbol; the selected colour is kept
  // for the next pick.
  if (auto* symbol = currentSymbolSelect.Get()) symbol->SetImageColorDisplay(engine::Color::white);
  currentSymbolSelect = nullptr;
}

void CreateOrModifyClanController::SetClanSymbolColor(ClanSymbolColorSelector* item) {
  engine::Debug::Log("SetClanSymbolColor");
  // Same order as for symbols: a remove event from the old colour may whiten the symbol, and the
  // lines below then store the new colour and tint the symbol again.
  if (auto* previous = currentSymbolColorSelect.Get(); previous && previous != item) previous->ToggleOnChanged(false);
  currentSymbolColorSelect = engine::Ref<ClanSymbolColorSelector>(item);
  if (auto* symbol = currentSymbolSelect.Get(); symbol && item) symbol->SetImageColorDisplay(item->iconColor());
}

void CreateOrModifyClanController::SetClanSymbolRemoveColor() {
  // Gives up just the colour; the symbol stays selected and goes back to white.
  currentSymbolColorSelect = nullptr;
  if (auto* symbol = currentSymbolSelect.Get()) symbol->SetImageColorDisplay(engine::Color::white);
}

void CreateOrModifyClanController::Comfirm() {
  auto* symbol = currentSymbolSelect.Get();
  auto* colour = currentSymbolColorSelect.Get();
  // Checks come first and nothing is changed until all have passed: both emblem parts here, then
  // both texts, then the store and inventory.
  if (!symbol || !colour) {
    engine::Debug::LogError("symbol null");
    return;
  }
  const std::string name = clanNameInputField.Get() ? clanNameInputField.Get()->text : std::string();
  const std::string description = clanDescriptionInput.Get() ? clanDescriptionInput.Get()->text : std::string();
  if (name.empty() || description.empty()) {
    engine::Debug::LogError("You not input Clan Name or Clan Description");
    if (auto* label = messageText.Get()) {
      // OnEnable hid this label, so it has to be activated before the message can be seen moving.
      label->gameObject()->SetActive(true);
      MoveMessage(label, 50);
    }
    return;
  }
  auto* store = FakeUserInventory::instance();
  auto* inventory = ClanInventory::instance();
  if (!store || !inventory) return;
  // The id is the store's clan count plus one: with three clans, the new one gets 4. Ids stay
  // distinct as long as clans are added and not removed.
  auto clan = std::make_shared<Korvane::UI::FakeClan>(static_cast<std::int32_t>(store->fakeClanList.size()) + 1,
                                                      colour->iconColor(), symbol->iconSpr(), name, description);
  // Passes a copy of the shared pointer, so the member added below also appears in the inventory's
  // current clan.
  inventory->SetCurrentClan(clan);
  store->SetFakeClan(clan);
  // If the store has no user under myID, the clan is kept without this member.
  if (auto me = store->GetUserByID(store->myID)) clan->SetMember(me);
  // Comes last, so the clan panel opens with currentClan already set, and hiding the form cannot
  // clear picks or texts still being read.
  if (auto* panel = clanPanel.Get()) panel->SwitchClanPanel(ClanPnaelMode::ClanPanel);
}

// One definition for each KORVANE_DECLARE_TYPE in the header; a new component needs both halves.
KORVANE_DEFINE_TYPE(ClanPanel)
KORVANE_DEFINE_TYPE(CreateClanPanel)
KORVANE_DEFINE_TYPE(ClanEventManager)
KORVANE_DEFINE_TYPE(JoinClanItemReference)
KORVANE_DEFINE_TYPE(JoinClanSelector)
KORVANE_DEFINE_TYPE(JoinClanScrollController)
KORVANE_DEFINE_TYPE(JoinClanController)
KORVANE_DEFINE_TYPE(ClanSymbolItemSelector)
KORVANE_DEFINE_TYPE(ClanSymbolColorSelector)
KORVANE_DEFINE_TYPE(ClanSymbolScrollController)
KORVANE_DEFINE_TYPE(ClanSymbolColorScrollController)
KORVANE_DEFINE_TYPE(CreateOrModifyClanController)

namespace Korvane::UI {
// Defined inside Korvane::UI because the macro takes the unqualified class name.
KORVANE_DEFINE_TYPE(ClanInventory)
KORVANE_DEFINE_TYPE(CreateOrModifyClanInventory)
}  // namespace Korvane::UI
