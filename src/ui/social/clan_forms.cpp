// The clan creation and modification forms and their emblem option strips.

#include <cctype>

#include "content/localization/localization_message_center.h"
#include "content/localization/localization_table.h"
#include "content/settings/settings_documents.h"
#include "engine/core/debug.h"
#include "ui/social/clan_screens.h"
#include "ui/social/clan_support.h"
#include "ui/toolkit/dialogs.h"
#include "ui/toolkit/system_msg_terms.h"

namespace Korvane::UI {

namespace {

// "Frame12" shows as the current language's text of the term "Frame" followed by 12; an
// entry whose word translates to nothing keeps its name.
std::vector<std::string> TranslatedList(std::vector<std::string> names) {
  // Letters and digits are collected wherever they stand and other characters are ignored, so
  // "Frame 12" also yields the word "Frame" and the digits "12". The digits go after the
  // translated text in their original order.
  for (std::string& name : names) {
    std::string digits, word;
    for (const char c : name) {
      // isdigit and isalpha are defined only for EOF and unsigned char values, so a negative char
      // from a non-ASCII name has to be cast first.
      const auto u = static_cast<unsigned char>(c);
      if (std::isdigit(u)) digits += c;
      else if (std::isalpha(u)) word += c;
    }
    const std::string text = LocalizationTable::instance().GetTranslation(word);
    if (!text.empty()) name = text + digits;
  }
  return names;
}

// Works for any option type with an optionName, so the frame, icon and colour lists share one
// path. The order is kept, because a name's position in the strip becomes the ID that the form
// stores.
template <class Option>
std::vector<std::string> NamesOf(const std::vector<Option>& options) {
  std::vector<std::string> names;
  for (const auto& option : options) names.push_back(option.optionName);
  return names;
}

}  // namespace

// ---- Option strips ------------------------------------------------------------------------

void SafeZoneCreateClanScrollRect::SetupOption(std::vector<std::string> options,
                                               std::function<void(std::int32_t)> optionCallBack) {
  // The callback is stored before the rows are laid out, so a page report raised during layout
  // would already go to the new one.
  pageRefreshCallback = std::move(optionCallBack);
  SetupOption(std::move(options));
}

// Replaces the options and lays out one row for each. The page callback is left as it was, which
// lets the two-argument overload set it first and then call this one.
void SafeZoneCreateClanScrollRect::SetupOption(std::vector<std::string> options) {
  optionList = std::move(options);
  // The row callback can outlive this call, so it goes through a Ref and does nothing once the
  // strip is gone.
  engine::Ref<SafeZoneCreateClanScrollRect> self(this);
  const auto count = static_cast<std::int32_t>(optionList.size());
  Setup(count,
        [self](engine::GameObject* row, std::int32_t index) {
          if (auto* strip = self.Get()) strip->OptionCallback(row, index);
        },
        true);
  // Records how many options the rows were built for. initialized() compares this with optionList,
  // and the modification form waits for that before it selects stored pages.
  laidOut_ = count;
  // The rows have just changed, so the snap has to take their sizes again before it is asked to go
  // to a page.
  if (auto* snap = scrollSnap()) snap->RefreshItemSizes();
}

// Swaps only the callback and keeps the options and rows. With defaultSetup the new callback is
// given page 0 at once, without waiting for the player to move the strip.
void SafeZoneCreateClanScrollRect::SetupOption(std::function<void(std::int32_t)> optionCallBack, bool defaultSetup) {
  pageRefreshCallback = std::move(optionCallBack);
  if (defaultSetup) PageChange(0);
}

void SafeZoneCreateClanScrollRect::OptionCallback(engine::GameObject* row, std::int32_t index) {
  // A row without the component or its text keeps its label, and so does an index outside
  // optionList. SetupCallback still runs for the row in those cases.
  auto* option = row->GetComponent<SafeZoneCreateClanComponent>();
  engine::Text* label = option ? option->optionText() : nullptr;
  if (label && index >= 0 && index < static_cast<std::int32_t>(optionList.size()))
    label->text = optionList[static_cast<std::size_t>(index)];
  SetupCallback(row, index);
}

void SafeZoneCreateClanScrollRect::PageChange(std::int32_t page) {
  // The index is stored before the callback runs, so code called from it already reads the new
  // choice in currentOptionIndex.
  currentOptionIndex = page;
  if (pageRefreshCallback) pageRefreshCallback(page);
}

// Selects a stored option. A strip with 4 options accepts pages 0 to 3; both 4 and -1 become 0.
void SafeZoneCreateClanScrollRect::CustomPage(std::int32_t page) {
  // A stored id past the strip shows its first option.
  if (page < 0 || page >= static_cast<std::int32_t>(optionList.size())) page = 0;
  engine::ScrollSnap* snap = scrollSnap();
  // With no snap there is nothing to scroll and nothing that would report the page, so the choice
  // is recorded and reported directly.
  if (!snap) return PageChange(page);
  // The snap already stands on the page, so no move is requested. If the snap is on 2 while
  // currentOptionIndex is still 0, CustomPage(2) reports 2 itself; if both are 2, nothing is
  // reported.
  if (snap->currentPage() == page) {
    if (currentOptionIndex != page) PageChange(page);
    return;
  }
  // The choice is not recorded here: currentOptionIndex follows when the snap reports the page to
  // the handler that OnEnable installs.
  snap->GoToPage(page);
}

bool SafeZoneCreateClanScrollRect::initialized() const {
  // A negative laidOut_ means no layout has been done. An empty list that went through SetupOption
  // counts as laid out, because 0 equals 0.
  return laidOut_ >= 0 && laidOut_ == static_cast<std::int32_t>(optionList.size());
}

void SafeZoneCreateClanScrollRect::OnEnable() {
  // Each activation puts the strip back on its first option: the scroll position, the snap's page
  // state and the recorded index are all reset, so that they agree.
  if (auto* view = gameObject()->GetComponent<engine::ScrollRect>()) view->SetHorizontalNormalizedPosition(0);
  engine::ScrollSnap* snap = scrollSnap();
  if (snap) snap->ResetPageState();
  PageChange(0);
  engine::Ref<SafeZoneCreateClanScrollRect> self(this);
  // The handler is installed after the reset, so page 0 is reported by the explicit PageChange
  // above and later moves are reported by the snap.
  if (snap) snap->SetPageChangeHandler([self](int page) {
      if (auto* strip = self.Get()) strip->PageChange(page);
    });
}

void SafeZoneCreateClanScrollRect::OnDisable() {
  // The options stay laid out: only the page reports stop.
  if (auto* snap = scrollSnap()) snap->SetPageChangeHandler({});
}

// ---- What both forms share ----------------------------------------------------------------

void ClanFormBase::RefreshFrameSprite(std::int32_t index) {
  // Only a changed index reassigns the sprite. frameID is more than preview state: it is the value
  // both forms send with their request.
  if (index == frameID) return;
  frameID = index;
  const ClanSettings* settings = ClanSettings::instance();
  if (auto* image = frameImage.Get(); image && settings) image->sprite = settings->GetFrameSpr(index).sprite.assetName;
}

void ClanFormBase::RefreshIconSprite(std::int32_t index) {
  // Works like RefreshFrameSprite, with iconID as the value that is kept and sent.
  if (index == iconID) return;
  iconID = index;
  const ClanSettings* settings = ClanSettings::instance();
  if (auto* image = iconImage.Get(); image && settings) image->sprite = settings->GetIconSpr(index).sprite.assetName;
}

void ClanFormBase::RefreshColorImage(std::int32_t index) {
  // One colour choice tints both the frame and the icon, so the preview needs a single colorID for
  // the two images.
  if (index == colorID) return;
  colorID = index;
  const ClanSettings* settings = ClanSettings::instance();
  if (!settings) return;
  for (engine::Image* image : {frameImage.Get(), iconImage.Get()})
    if (image) image->color = settings->GetIconColor(index).color;
}

void ClanFormBase::RefreshClanTypeOption(std::int32_t index) {
  // An index without an entry in clanTypeList leaves status as it was, so a tab beyond the list
  // changes nothing.
  if (index >= 0 && index < static_cast<std::int32_t>(clanTypeList.size()))
    status = clanTypeList[static_cast<std::size_t>(index)].status;
}

// A missing input field reads as empty text, which the submit actions treat the same as a field
// left blank.
std::string ClanFormBase::NameText() const { return clanNameInput.Get() ? clanNameInput->text : std::string(); }
std::string ClanFormBase::DescriptionText() const {
  return clanDescriptionInput.Get() ? clanDescriptionInput->text : std::string();
}

// Fills the three strips from ClanSettings and ties each to the method that stores its choice. The
// creation form asks for translated names and the modification form for the names as they are.
// Without settings the strips are left untouched.
void ClanFormBase::BindOptions(bool translated) {
  const ClanSettings* settings = ClanSettings::instance();
  if (!settings) return;
  engine::Ref<ClanFormBase> self(this);
  // The refresh method is passed as a member pointer, so one lambda serves all three strips. The
  // strip's callback holds the form by Ref and skips the call when the form is gone.
  const auto bind = [&](const engine::Ref<SafeZoneCreateClanScrollRect>& strip, std::vector<std::string> names,
                        void (ClanFormBase::*refresh)(std::int32_t)) {
    if (auto* s = strip.Get())
      s->SetupOption(translated ? TranslatedList(std::move(names)) : std::move(names), [self, refresh](std::int32_t i) {
        if (auto* form = self.Get()) (form->*refresh)(i);
      });
  };
  // Each strip must be paired with the refresh method of its own list: the page number is stored
  // as that list's ID, and a swapped pair would still compile.
  bind(frameSpriteScrollRect, NamesOf(settings->frameSprList()), &ClanFormBase::RefreshFrameSprite);
  bind(iconSpriteScrollRect, NamesOf(settings->iconSprList()), &ClanFormBase::RefreshIconSprite);
  bind(colorScrollRect, NamesOf(settings->iconColorList()), &ClanFormBase::RefreshColorImage);
}

// Tab i selects clanTypeList[i], so the toggles and the list must be kept in the same order.
void ClanFormBase::BindTypeTabs() {
  ToggleMenuHandler* tabs = clanTypeToggles.Get();
  if (!tabs) return;
  engine::Ref<ClanFormBase> self(this);
  std::vector<std::function<void()>> actions;
  // Each action captures its own copy of i, so the third tab still passes 2 after the loop has
  // ended.
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(tabs->toggles.size()); ++i)
    actions.push_back([self, i] {
      if (auto* form = self.Get()) form->RefreshClanTypeOption(i);
    });
  tabs->SetupToggleAction(std::move(actions));
}

// ---- Creation -----------------------------------------------------------------------------

void SafeZoneCreateClanUI::Start() {
  // From here on OnEnable rebuilds the option lists itself. Before this point it leaves them to
  // Start, so they are not built twice on the first showing.
  started_ = true;
  engine::Ref<SafeZoneCreateClanUI> self(this);
  ReplaceAction(createClanBtn, [self] {
    if (auto* form = self.Get()) form->CreateClanAction();
  });
  UpdateClanIconList();
  BindTypeTabs();
}

void SafeZoneCreateClanUI::OnEnable() {
  // Each activation starts with blank fields, so text typed on an earlier visit does not come
  // back.
  if (auto* input = clanNameInput.Get()) input->text.clear();
  if (auto* input = clanDescriptionInput.Get()) input->text.clear();
  // As a listener the form receives OnRefreshClanInfo, which moves the player on when clan
  // membership arrives from outside the form's own request.
  KorvaneClanManager::RegisterEventListener(this);
  // Rebuilding on later activations looks the option names up again, so they follow a language
  // changed in between.
  if (started_) UpdateClanIconList();
}

void SafeZoneCreateClanUI::UpdateClanIconList() {
  BindOptions(true);
  // SetupOption stores the callbacks without calling PageChange, so the current index of each
  // strip is applied here. An index the form already holds returns early in the refresh method.
  for (auto [strip, refresh] : {std::pair{frameSpriteScrollRect.Get(), &ClanFormBase::RefreshFrameSprite},
                                std::pair{iconSpriteScrollRect.Get(), &ClanFormBase::RefreshIconSprite},
                                std::pair{colorScrollRect.Get(), &ClanFormBase::RefreshColorImage}})
    if (strip) (this->*refresh)(strip->currentOptionIndex);
}

void SafeZoneCreateClanUI::RefreshClanTypeOption(std::int32_t index) {
  ClanFormBase::RefreshClanTypeOption(index);
  // The log shows the status after the base method has run; for an index outside the list that is
  // the earlier status.
  engine::Debug::Log("status||" + std::to_string(static_cast<int>(status)));
}

void SafeZoneCreateClanUI::CreateClanAction() {
  // Both texts are required; if either is empty, control falls to the refusal below and no notice
  // opens.
  if (!NameText().empty() && !DescriptionText().empty()) {
    engine::Ref<SafeZoneCreateClanUI> self(this);
    Notices([&](SafeZoneClanNoticeManager& notices) {
      // The notice is opened before it is filled, because its first opening can run Begin, which
      // clears the custom buttons. An action attached earlier would be lost.
      notices.OpenNotice(ClanNoticeMode::CreateConfirmatrion);
      notices.SetupMessage(ClanNoticeMode::CreateConfirmatrion, "100 G", false);
      // SetupButton accepts the list only if its length equals the number of custom buttons, so
      // this notice must have exactly one.
      notices.SetupNotice(ClanNoticeMode::CreateConfirmatrion, {[self] {
                            if (auto* form = self.Get()) form->ConfirmCreate();
                          }});
    });
    PlaySound(UISoundType::StandardButton);
    return;
  }
  const std::string refusal = LocalizationMessageCenter::YouDidnTInputClannameOrDescription();
  // The refusal appears twice, in the form's own label and in a dialog when one exists.
  SetLabel(messageText, refusal);
  if (auto* dialog = NoticeDialog::instance()) dialog->Show(refusal, {});
  PlaySound(UISoundType::Error);
}

void SafeZoneCreateClanUI::ConfirmCreate() {
  // Blocks a second request while one is under way. The reply clears the flag on success and on
  // failure, so a refused creation can be tried again.
  if (sendingCreateClan) return;
  sendingCreateClan = true;
  engine::Ref<SafeZoneCreateClanUI> self(this);
  // The texts, IDs and status are read at confirmation, not when the notice was opened.
  KorvaneClanManager::SendCreateClanRequest(
      NameText(), DescriptionText(), frameID, iconID, colorID, status, [self](bool success, const OptionalText& error) {
        SafeZoneCreateClanUI* form = self.Get();
        if (!form) return;
        form->sendingCreateClan = false;
        // The confirmation closes whatever the result. After a failure the player sees the error
        // dialog and starts again from the form, unlike in ConfirmModify, where the notice stays
        // open.
        Notices([](SafeZoneClanNoticeManager& n) { n.CloseNotice(ClanNoticeMode::CreateConfirmatrion); });
        if (!success) {
          if (auto* dialog = ErrorDialog::instance()) dialog->Show(SystemMsg::GetTranslateSystemTerm(error.value_or("")), {});
          return;
        }
        FloatLabel(form->messageText.Get(), LocalizationMessageCenter::CreateClanSuccessString(), 0, 0.5f, 2);
        PlaySound(UISoundType::ClaimReward);
        // The panel is moved to the clan page and its status set straight from the reply, without
        // waiting for a clan refresh event.
        if (auto* panel = form->panel.Get()) {
          panel->OpenPlayerClanPanel();
          panel->SetClanUserStatus(ClanUserStatus::InClan);
        }
      });
}

void SafeZoneCreateClanUI::OnRefreshClanInfo(ClanUserStatus status, const PlayerClanInfo* info) {
  // A refresh can arrive while the confirmation is open, so the notice is closed first, whatever
  // the status. Only InClan then leads to the clan page.
  Notices([](SafeZoneClanNoticeManager& n) { n.CloseNotice(ClanNoticeMode::CreateConfirmatrion); });
  if (status == ClanUserStatus::InClan)
    if (auto* p = panel.Get()) p->OpenPlayerClanPanel(info, false);
}

// ---- Modification -------------------------------------------------------------------------

void ClanDetailModifyUI::Awake() {
  // The strips are filled here so that a later Setup finds rows to select. The IDs are not applied
  // yet; that is the work of ApplySetup.
  BindOptions(false);
  BindTypeTabs();
}

void ClanDetailModifyUI::Start() {
  engine::Ref<ClanDetailModifyUI> self(this);
  ReplaceAction(previousBtn, [self] {
    if (auto* form = self.Get(); form && form->panel.Get()) form->panel->OpenPlayerClanPanel();
  });
}

void ClanDetailModifyUI::Setup(const ClanDatailElementInfo& info) {
  // The data is stored first because ApplySetup reads it from the member and may have to wait for
  // the strips. It is dropped once applied, which also stops the retries in Update.
  setupClanDatail_ = info;
  if (ApplySetup()) setupClanDatail_.reset();
}

void ClanDetailModifyUI::Update() {
  // Retries while a setup is pending. After it succeeds the optional is empty, so the player's
  // edits are not overwritten by later updates.
  if (setupClanDatail_ && ApplySetup()) setupClanDatail_.reset();
}

bool ClanDetailModifyUI::ApplySetup() {
  // No field is touched until each strip that is present has been laid out. CustomPage turns an ID
  // beyond the list into 0, so applying a stored 5 to a strip that is still empty would select the
  // first option.
  for (const auto& strip : {frameSpriteScrollRect, iconSpriteScrollRect, colorScrollRect})
    if (strip.Get() && !strip->initialized()) return false;
  const ClanDatailElementInfo& info = *setupClanDatail_;
  // The form edits the frame, icon and colour choices: a custom icon is neither shown nor sent.
  if (auto* s = frameSpriteScrollRect.Get()) s->CustomPage(info.frameID);
  if (auto* s = iconSpriteScrollRect.Get()) s->CustomPage(info.iconID);
  if (auto* s = colorScrollRect.Get()) s->CustomPage(info.colorID);
  if (auto* input = clanNameInput.Get()) input->text = info.clanname;
  if (auto* input = clanDescriptionInput.Get()) input->text = info.description;
  // -1 means that no tab stands for the clan's status. The loop condition stops at the first
  // match.
  std::int32_t match = -1;
  for (std::size_t i = 0; i < clanTypeList.size() && match < 0; ++i)
    if (clanTypeList[i].status == info.clanStatus) match = static_cast<std::int32_t>(i);
  if (ToggleMenuHandler* tabs = clanTypeToggles.Get()) {
    // With no match, each tab is switched off without notification, so the change does not call
    // RefreshClanTypeOption.
    if (match >= 0) tabs->SetToggleOn(match, true);
    else
      for (engine::Toggle* toggle : tabs->GetAllToggles()) toggle->SetIsOnWithoutNotify(false);
  }
  engine::Ref<ClanDetailModifyUI> self(this);
  // The confirm button gets its action after the fields are filled, as the last step of a setup
  // that succeeded.
  ReplaceAction(comfirmModifyBtn, [self] {
    if (auto* form = self.Get()) form->modifyClanAction();
  });
  return true;
}

void ClanDetailModifyUI::modifyClanAction() {
  // The same rule as for creation: both texts must be present before the confirmation opens.
  if (!NameText().empty() && !DescriptionText().empty()) {
    engine::Ref<ClanDetailModifyUI> self(this);
    Notices([&](SafeZoneClanNoticeManager& notices) {
      notices.OpenNotice(ClanNoticeMode::ModifyClanDetail);
      notices.SetupNotice(ClanNoticeMode::ModifyClanDetail, {[self] {
                            if (auto* form = self.Get()) form->ConfirmModify();
                          }});
    });
    return;
  }
  FloatLabel(messageText.Get(), LocalizationMessageCenter::GetTermTranslation("please input clan name or description"), 0, 1, 2);
}

void ClanDetailModifyUI::ConfirmModify() {
  // Works like the flag in ConfirmCreate: one request at a time, with both outcomes of the reply
  // clearing it.
  if (sendingModifyClan) return;
  sendingModifyClan = true;
  engine::Ref<ClanDetailModifyUI> self(this);
  KorvaneClanManager::SendModifyClanDetailRequest(
      NameText(), DescriptionText(), frameID, iconID, colorID, status, [self](bool success, const OptionalText& error) {
        ClanDetailModifyUI* form = self.Get();
        if (!form) return;
        if (!success) {
          form->sendingModifyClan = false;
          // The confirmation stays open, so the leader can confirm again.
          FloatLabel(form->messageText.Get(), error.value_or(""), 0, 1, 1);
          return;
        }
        Notices([](SafeZoneClanNoticeManager& n) { n.CloseNotice(ClanNoticeMode::ModifyClanDetail); });
        form->sendingModifyClan = false;
        // The return to the clan page is handed to FloatLabel as a callback instead of being run
        // here, and it checks the form and its panel again when called.
        FloatLabel(form->messageText.Get(), LocalizationMessageCenter::GetTermTranslation("Modify Clan success"), 0, 1, 0.4f,
                   [self] {
                     if (auto* f = self.Get(); f && f->panel.Get()) f->panel->OpenPlayerClanPanel();
                   });
      });
}

}  // namespace Korvane::UI
