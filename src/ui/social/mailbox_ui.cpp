/*
 * Shows the mails as rows and the selected one's content beside them. mails_ holds the data; each
 * refresh sorts it and hands it to ListPanel, which has OnAddListElement fill a row per mail. A
 * click on a row leads to SetSelectedMail, and the get button removes the selected mail from
 * mails_ and refreshes. lastSelectedMail_ keeps a raw pointer to a row, so it has to be emptied
 * before the rows are rebuilt.
 */
#include "ui/social/mailbox_ui.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/game_object.h"
#include "ui/menus/main_menu_panel_manager.h"
#include "ui/social/row_helpers.h"

namespace Korvane::UI {

namespace {

const char* TypeName(MailType type) {
  switch (type) {
    case MailType::Mail: return "MAIL";
    case MailType::News: return "NEWS";
    case MailType::Reward: return "REWARD";
    case MailType::Event: return "EVENT";
  }
  // Reached only by a value outside the four enumerators; the row then shows no type text, and
  // Setup turns all four icons off.
  return "";
}

// The time is floored to a whole day because year_month_day is built from days. The day is counted
// in UTC: 23:30 on 9 November 2018 gives "09-11-2018".
std::string DayMonthYear(std::chrono::sys_seconds when) {
  const std::chrono::year_month_day day{std::chrono::floor<std::chrono::days>(when)};
  char text[16];
  std::snprintf(text, sizeof text, "%02u-%02u-%04d", static_cast<unsigned>(day.day()),
                static_cast<unsigned>(day.month()), static_cast<int>(day.year()));
  return text;
}

}  // namespace

// ---- the row ----

void MailboxComponent::Setup(const MailElement& element, std::function<void()> onMailSelected) {
  // Every text, icon and binding is set again, on or off, so a reused row keeps none of these from
  // the mail it showed before.
  if (auto* t = title.Get()) t->text = element.title;
  if (auto* t = type.Get()) t->text = TypeName(element.type);
  if (auto* t = date.Get()) t->text = DayMonthYear(element.date);
  SetActive(mailIcon, element.type == MailType::Mail);
  SetActive(newsIcon, element.type == MailType::News);
  SetActive(rewardIcon, element.type == MailType::Reward);
  SetActive(eventIcon, element.type == MailType::Event);
  RebindButton(slotButton.Get(), std::move(onMailSelected));
  ToggleRead(element.isRead);
  gameObject()->SetActive(true);
}

void MailboxComponent::ToggleRead(bool isRead) { SetActive(unreadSign, !isRead); }

void MailboxComponent::ToggleSelected(bool isSelected) { SetActive(selectedMark, isSelected); }

// ---- the mailbox ----

void MailboxUI::Awake() {
  RebindButton(getButton.Get(), [this] { RemoveMail(); });
  // Through the hub's manager when it holds the mailbox open, so that it stops counting it.
  RebindButton(hideButton.Get(), [this] {
    auto* menus = MainMenuPanelManager::instance();
    if (menus && menus->isOpenTargetPanel(menus->mailBoxPanel.Get())) menus->CloseMailBoxPanel();
    else Show(false);
  });
}

void MailboxUI::Refresh() {
  // Sorts mails_ itself, not a copy. Mails that compare equal keep their order, so they don't swap
  // places between refreshes.
  std::stable_sort(mails_.begin(), mails_.end());
  ListPanel::Refresh(mails_);
}

MailElementInfo MailboxUI::OnAddListElement(const MailElement& element, engine::GameObject* row) {
  MailElementInfo info;
  info.component = row->GetComponent<MailboxComponent>();
  // A row without the component gives a record with a null component, which SetSelectedMail treats
  // as no selection.
  if (!info.component) return info;
  info.element = element;
  // The record is still being built here, so the click looks it up later among the panel's
  // records, with the component as key. If no record has that component, the click does nothing.
  info.component->Setup(element, [this, rowRef = engine::Ref<MailboxComponent>(info.component)] {
    for (const auto& record : GetElementInfos())
      if (record.component == rowRef.Get()) return SetSelectedMail(record);
  });
  return info;
}

void MailboxUI::SetSelectedMail(const MailElementInfo& target) {
  // The old mark goes before the new one is set, so clicking the selected row again leaves it
  // marked.
  if (auto* previous = lastSelectedMail_.component) previous->ToggleSelected(false);
  if (!target.component) return ClearSelection();
  lastSelectedMail_ = target;
  target.component->ToggleSelected(true);
  if (auto* text = mailContent.Get()) text->text = target.element.content;
  if (!target.element.isRead) OnMailRead(target);
  if (auto* text = mailContent.Get()) text->gameObject()->SetActive(true);
  SetActive(mailImageHeader, true);
}

void MailboxUI::ClearSelection() {
  if (auto* previous = lastSelectedMail_.component) previous->ToggleSelected(false);
  lastSelectedMail_ = {};
  if (auto* text = mailContent.Get()) text->gameObject()->SetActive(false);
  SetActive(mailImageHeader, false);
}

void MailboxUI::OnMailRead(const MailElementInfo& target) {
  if (target.component) target.component->ToggleRead(true);
}

void MailboxUI::RemoveMail() {
  if (!lastSelectedMail_.component) return;
  // Searches by value, since the selection holds a copy of the mail; of several equal mails only
  // the first is erased. If none is found, the list is still refreshed and the selection cleared.
  const auto found = std::find(mails_.begin(), mails_.end(), lastSelectedMail_.element);
  if (found != mails_.end()) mails_.erase(found);
  OnMailRemoved();
}

void MailboxUI::OnMailRemoved() {
  // The rows go with the refresh: the selection must not point at one of them.
  lastSelectedMail_ = {};
  Refresh();
  // The selection is already empty here, so this only hides the content text and the header image.
  ClearSelection();
}

void MailboxUI::Show(bool flag) { gameObject()->SetActive(flag); }

// Appends eight sample mails to whatever mails_ holds, so a second call doubles them. Only number
// 5 starts as read.
void MailboxUI::TestMail() {
  using namespace std::chrono;
  // Midnight UTC of that day in November 2018: 9 is shown as "09-11-2018".
  const auto on = [](int dayOfNovember) { return sys_seconds{sys_days{year{2018} / November / dayOfNovember}}; };
  const struct {
    int number, day;
    MailType type;
    bool read;
  } fill[] = {{1, 10, MailType::Mail, false},  {2, 14, MailType::News, false},  {3, 9, MailType::Mail, false},
              {4, 10, MailType::Event, false}, {5, 11, MailType::Reward, true}, {6, 10, MailType::Event, false},
              {7, 10, MailType::News, false},  {8, 10, MailType::Mail, false}};
  for (const auto& m : fill) {
    const std::string name = "mail " + std::to_string(m.number);
    mails_.push_back({name, name + " content", on(m.day), m.type, m.read});
  }
  Refresh();
}

}  // namespace Korvane::UI

KORVANE_DEFINE_TYPE(Korvane::UI::MailboxComponent)
KORVANE_DEFINE_TYPE(Korvane::UI::MailboxUI)
KORVANE_DEFINE_TYPE(Korvane::UI::MailBoxPanel)
