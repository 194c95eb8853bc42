/*
 * Joins the installed notice database with one account's saved read state and shows the result as
 * rows with a detail area. A document is parsed and installed first; the panel's Start then copies
 * its notices into a vector of entries, and everything after that works by index into this vector.
 * Rows hold just such an index and find the panel through a per-world reference set in Awake. A
 * click goes from the row to the panel, which moves the selection, back to the row, which marks
 * the shared entry read, and from there to the preferences.
 */
#include "ui/menus/notification_panel.h"

#include <algorithm>
#include <tuple>

#include "client/session/korvane_game_manager.h"
#include "content/items/databases.h"
#include "content/localization/localization_table.h"
#include "engine/core/debug.h"
#include "engine/core/fields.h"
#include "engine/core/game_object.h"
#include "engine/core/world_local.h"
#include "engine/prefs/player_prefs.h"
#include "ui/menus/main_menu_panel_manager.h"

namespace Korvane::UI {

namespace notificationpanel_detail {

// Set in Awake and cleared in OnDestroy; rows resolve their notice and report clicks through it,
// so without a panel they do nothing.
engine::WorldLocal<engine::Ref<NotificationUI>> currentPanel;
// The owner behind the bare pointer that SetInstance receives; dropping it would leave that
// pointer without its database.
engine::WorldLocal<std::shared_ptr<const NotificationDatabase>> installed;

// The table is asked again on each call and nothing is cached, so a text fetched after a language
// change is already in the new language.
std::string TranslatedOrTerm(const std::string& term) {
  const LocalizationTable& table = LocalizationTable::instance();
  return table.HasTranslation(term) ? table.GetTranslation(term) : term;
}

// A tuple of references, compared year first, then month, then day: 2024-03-01 is later than
// 2024-02-28. It copies nothing, so it must not outlive the item.
auto DateOf(const NotificationItem& item) {
  return std::tie(item.createdDate.year, item.createdDate.month, item.createdDate.day);
}

// Name key, identifier and version side by side: a notice's identity across versions.
bool SameNotice(const NotificationSavedRecord& record, const NotificationItem& item) {
  return record.key == item.itemNameKey && record.id == item.id && record.version == item.version;
}

}  // namespace notificationpanel_detail

using notificationpanel_detail::DateOf;

// ---- notices ---------------------------------------------------------------------------------

std::string NotificationItem::title() const { return notificationpanel_detail::TranslatedOrTerm(titleKey); }
std::string NotificationItem::content() const { return notificationpanel_detail::TranslatedOrTerm(contentKey); }

void NotificationItem::ReadFields(ObjectReader& r) {
  Item::ReadFields(r);
  r("type", type)("titleKey", titleKey)("contentKey", contentKey)("createdDate", createdDate)("version", version);
}

// The first difference decides, so a new notice of January precedes a known unread one of March,
// and the date counts only between notices of equal state. The title compared last is the
// translated one, so the order of otherwise equal notices can vary with the language.
bool NotificationEntry::operator<(const NotificationEntry& other) const {
  if (isNew != other.isNew) return isNew;
  if (isRead != other.isRead) return !isRead;
  if (DateOf(*item) != DateOf(*other.item)) return DateOf(*item) > DateOf(*other.item);
  if (item->version != other.item->version) return item->version > other.item->version;
  return item->title() < other.item->title();
}

// Built from the user identifier at the moment of the call: user 42 reads and writes
// "Notification_42". Loading and saving therefore both follow whoever is signed in at that time.
std::string NotificationDatabase::PreferenceKey() {
  return std::string(playerPrefKey) + std::to_string(KorvaneGameManager::state().userId);
}

std::vector<NotificationSavedRecord> NotificationDatabase::GetAllSavedData() {
  const std::string text = engine::PlayerPrefs::GetString(PreferenceKey());
  NotificationSavedData saved;
  // Empty text is the normal state of an account without records, so it returns before the parser
  // and logs no warning.
  if (text.empty()) return {};
  if (!engine::FromJson(text, saved)) {
    engine::Debug::LogWarning("Unreadable notice read state under " + PreferenceKey() + ": every notice counts as new");
    return {};
  }
  // A member of a local is not moved implicitly on return; without std::move the whole vector
  // would be copied.
  return std::move(saved.allData);
}

// Entries start as unread and new, and a matching saved record changes both. With a record for
// version 1 and a notice now at version 2 nothing matches, so the defaults stay.
std::vector<NotificationEntry> NotificationDatabase::GetAllNotification() const {
  std::vector<NotificationEntry> entries;
  for (const NotificationItem* item : GetItemsOfType<NotificationItem>()) entries.push_back({item, false, true});
  // The positions fixed here become the indexes that rows hold, so the vector must not be
  // reordered while a panel uses it; the display order is made on a separate list of indexes.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const NotificationEntry& a, const NotificationEntry& b) { return DateOf(*a.item) < DateOf(*b.item); });
  const std::vector<NotificationSavedRecord> saved = GetAllSavedData();
  for (NotificationEntry& entry : entries) {
    const auto record = std::find_if(saved.begin(), saved.end(), [&](const NotificationSavedRecord& r) {
      return notificationpanel_detail::SameNotice(r, *entry.item);
    });
    if (record == saved.end()) continue;
    entry.isRead = record->isRead;
    // Having a record at all ends newness, even when the record says unread.
    entry.isNew = false;
  }
  return entries;
}

// Replaces the whole stored state, so a record whose notice is not among the entries is dropped.
// Unread notices are written too, which is why they no longer count as new at the next load.
void NotificationDatabase::SaveNotification(const std::vector<NotificationEntry>& entries) {
  NotificationSavedData data;
  for (const NotificationEntry& entry : entries)
    data.allData.push_back({entry.item->itemNameKey, entry.item->id, entry.item->version, entry.isRead});
  // The empty string is what GetAllSavedData takes as "no records".
  engine::PlayerPrefs::SetString(PreferenceKey(), data.allData.empty() ? std::string() : engine::ToJson(data));
}

std::string NotificationDatabaseLoadResult::ErrorText() const {
  std::string text;
  for (const LoadError& error : errors) text += (text.empty() ? "" : "\n") + error.ToString();
  return text;
}

// All or nothing: one error in any record leaves the database null, and the caller gets the
// collected errors instead of a partial notice list.
NotificationDatabaseLoadResult ReadNotificationDatabase(const std::string& text, const std::string& file) {
  NotificationDatabaseLoadResult result;
  LoadContext ctx;
  ctx.file = file;
  // With exceptions turned off, malformed text yields a discarded value, which becomes an ordinary
  // load error below.
  const Json json = Json::parse(text, nullptr, false);
  if (json.is_discarded()) {
    ctx.Error("(document)", "not JSON");
  } else {
    auto database = std::make_shared<NotificationDatabase>();
    static constexpr ItemKind kinds[] = {ItemKindOf<NotificationItem>()};
    ReadItemRecords(ctx, json, NotificationDatabase::kName, kinds, database->latestItemID, database->items);
    if (ctx.errors.empty()) {
      // Runs after the records are in place, since the dictionary is built for the items just
      // read.
      database->InitializeItemDictionary();
      result.database = std::move(database);
    }
  }
  result.errors = std::move(ctx.errors);
  return result;
}

NotificationDatabaseLoadResult LoadNotificationDatabase(const DocumentSource& source) {
  std::string text, error;
  const std::string file = DocumentSource::FileName(NotificationDatabase::kBundle, NotificationDatabase::kName);
  // A source that cannot deliver the text gives the same result form as a parse failure: no
  // database and one error naming the file.
  if (!source.Load(NotificationDatabase::kBundle, NotificationDatabase::kName, text, error)) {
    NotificationDatabaseLoadResult result;
    result.errors.push_back({file, "", error});
    return result;
  }
  return ReadNotificationDatabase(text, file);
}

void InstallNotificationDatabase(std::shared_ptr<const NotificationDatabase> database) {
  // The bare pointer is taken before the move empties the argument, and the instance is switched
  // before the assignment releases the previous database. Entries hold bare item pointers and keep
  // nothing alive, so a panel should not outlast the database it was filled from.
  NotificationDatabase::SetInstance(database.get());
  notificationpanel_detail::installed.Get() = std::move(database);
}

// ---- one row ---------------------------------------------------------------------------------

NotificationEntry* NotificationItemComponent::entry() const {
  NotificationUI* panel = NotificationUI::instance();
  if (!panel || index_ < 0 || index_ >= static_cast<int>(panel->allNotification().size())) return nullptr;
  return &panel->allNotification()[static_cast<std::size_t>(index_)];
}

// Called again on the same row for each new list, so it must overwrite whatever the previous
// notice left behind. The index is stored first because entry() depends on it.
void NotificationItemComponent::Setup(int index) {
  index_ = index;
  const NotificationEntry* notice = entry();
  if (!notice) return;
  if (engine::Text* text = titleText.Get()) text->text = notice->item->title();
  const NotificationType type = notice->item->type;
  if (engine::GameObject* sign = eventSign.Get()) sign->SetActive(type == NotificationType::EVENT);
  if (engine::GameObject* sign = systemSign.Get()) sign->SetActive(type == NotificationType::SYSTEM);
  if (engine::GameObject* sign = updateSign.Get()) sign->SetActive(type == NotificationType::UPDATE);
  SetSelected(false);
  // Needed for a reused row whose notice is already read: the SetSelected(false) above leaves the
  // unread mark untouched in that case, and this call hides it.
  SetRead(notice->isRead);
  // Without this, a row set up three times would handle one click three times.
  if (engine::Button* old = bound_.Get()) old->onClick.Unsubscribe(token_);
  // Remembers which button the token belongs to, as the public `button` field could later refer to
  // another one.
  bound_ = button;
  if (engine::Button* b = button.Get()) {
    engine::Ref<NotificationItemComponent> self(this);
    token_ = b->onClick.Subscribe([self] {
      NotificationUI* panel = NotificationUI::instance();
      if (NotificationItemComponent* row = self.Get(); row && panel) panel->SetSelectedItem(row);
    });
  }
}

// Deselecting passes false to SetRead, which ignores it for a notice already read, so moving the
// selection away does not bring the unread mark back.
void NotificationItemComponent::SetSelected(bool isSelected, bool markRead) {
  if (engine::GameObject* mark = selectedMark.Get()) mark->SetActive(isSelected);
  SetRead(isSelected && markRead);
}

// The first true hides the mark, sets the entry and saves the whole board; a repeated true just
// hides the mark again, without another write.
void NotificationItemComponent::SetRead(bool isRead) {
  NotificationEntry* notice = entry();
  if (!notice) return;
  // A notice once read is never shown unread again.
  if (notice->isRead && !isRead) return;
  if (engine::GameObject* mark = unreadMark.Get()) mark->SetActive(!isRead);
  if (isRead && !notice->isRead) {
    notice->isRead = true;
    if (NotificationUI* panel = NotificationUI::instance()) panel->Save();
  }
}

void NotificationItemComponent::OnDestroy() {
  if (engine::Button* b = bound_.Get()) b->onClick.Unsubscribe(token_);
}

// ---- the panel -------------------------------------------------------------------------------

NotificationUI* NotificationUI::instance() { return notificationpanel_detail::currentPanel.Get().Get(); }

void NotificationUI::Awake() { notificationpanel_detail::currentPanel.Get() = engine::Ref<NotificationUI>(this); }

// The entries are loaded before any list is shown, because rows and filters work on indexes into
// them.
void NotificationUI::Start() {
  if (const NotificationDatabase* database = NotificationDatabase::instance())
    allNotification_ = database->GetAllNotification();
  else  // the start-up does not go on without one; a phone put together by hand may have none
    engine::Debug::Log("No notice database: the notice board stays empty");
  engine::Ref<NotificationUI> self(this);
  auto bind = [&](const engine::Ref<engine::Button>& ref, void (NotificationUI::*action)()) {
    if (engine::Button* b = ref.Get())
      buttons_.emplace_back(ref, b->onClick.Subscribe([self, action] {
        if (NotificationUI* me = self.Get()) (me->*action)();
      }));
  };
  bind(backButton, &NotificationUI::ToggleThroughMenus);
  bind(openButton, &NotificationUI::ToggleThroughMenus);
  const std::pair<engine::Ref<engine::Toggle>, NotificationType> filters[] = {
      {allToggle, NotificationType::ALL},
      {eventToggle, NotificationType::EVENT},
      {updateToggle, NotificationType::UPDATE},
      {systemToggle, NotificationType::SYSTEM}};
  for (const auto& [ref, type] : filters)
    if (engine::Toggle* t = ref.Get())
      toggles_.emplace_back(ref, t->onValueChanged.Subscribe([self, type](bool on) {
        // A toggle also reports being switched off; ignoring that keeps the filter being left from
        // rebuilding the list as well.
        if (NotificationUI* me = self.Get(); me && on) me->ShowNotificationList(type);
      }));
  const bool anyNew = std::any_of(allNotification_.begin(), allNotification_.end(),
                                  [](const NotificationEntry& e) { return e.isNew; });
  // Opening comes before the list is filled, so that with the detail area visible the first notice
  // counts as read on selection. In the other branch the list is made first and OpenPanel marks
  // the selected notice later.
  if (autoShowNewNotification && anyNew) {
    // Through the manager, so that the back button (which toggles through it) closes it again.
    if (MainMenuPanelManager* menus = MainMenuPanelManager::instance()) menus->OpenNotificationUI();
    else OpenPanel();
    ShowNotificationList(NotificationType::ALL);
  } else {
    ShowNotificationList(currentNotificationType);
  }
  languageToken_ = LocalizationTable::instance().languageChanged().Subscribe([self] {
    if (NotificationUI* me = self.Get()) me->RefreshDescription();
  });
}

// The reset touches the run-time entries and is not followed by a save, so the stored read state
// survives the panel.
void NotificationUI::OnDestroy() {
  ResetNotification();
  LocalizationTable::instance().languageChanged().Unsubscribe(languageToken_);
  for (auto& [ref, token] : buttons_)
    if (engine::Button* b = ref.Get()) b->onClick.Unsubscribe(token);
  for (auto& [ref, token] : toggles_)
    if (engine::Toggle* t = ref.Get()) t->onValueChanged.Unsubscribe(token);
  // Cleared only while it still refers to this panel; another one may have registered itself in
  // Awake meanwhile.
  if (instance() == this) notificationpanel_detail::currentPanel.Get() = engine::Ref<NotificationUI>();
}

void NotificationUI::ToggleThroughMenus() {
  if (MainMenuPanelManager* menus = MainMenuPanelManager::instance()) menus->OpenNotificationUI();
  else ClosePanel();
}

void NotificationUI::OpenPanel() {
  SafeZoneUIPanel::OpenPanel();
  if (engine::GameObject* shown = content.Get()) shown->SetActive(true);
  // Catches up on the notice selected while the board was closed: it is on view now, so it becomes
  // read and is saved.
  if (NotificationItemComponent* row = lastSelectedItem_.Get()) row->SetRead(true);
}

// The save gives each notice a record, opened or not. At the next load none of them is new, so
// they do not open the board by themselves again.
void NotificationUI::ClosePanel() {
  PanelActiveReposene(false);
  if (engine::GameObject* shown = content.Get()) shown->SetActive(false);
  Save();
}

// Collects positions instead of copying entries, so rows of any filter change the same read state.
// With types EVENT, SYSTEM, EVENT, the EVENT filter yields 0 and 2.
void NotificationUI::ShowNotificationList(NotificationType type) {
  std::vector<int> indexes;
  for (std::size_t i = 0; i < allNotification_.size(); ++i)
    if (type == NotificationType::ALL || allNotification_[i].item->type == type) indexes.push_back(static_cast<int>(i));
  UpdateNotificationList(std::move(indexes));
}

// Sorting happens only when a list is built, so reading a notice does not move its row under the
// player.
void NotificationUI::UpdateNotificationList(std::vector<int> indexes) {
  std::stable_sort(indexes.begin(), indexes.end(), [this](int a, int b) {
    return allNotification_[static_cast<std::size_t>(a)] < allNotification_[static_cast<std::size_t>(b)];
  });
  engine::Transform* parent = itemParent.Get();
  std::vector<NotificationItemComponent*> rows;
  if (parent) {
    for (int i = 0; i < parent->childCount(); ++i)
      if (auto* row = parent->GetChild(i)->GetComponent<NotificationItemComponent>()) rows.push_back(row);
    // Existing rows are reused and just the shortfall is created: with 5 rows, 8 notices add 3,
    // while 3 notices leave the last 2 hidden. Without a prefab, the notices beyond the existing
    // rows are not shown.
    while (rows.size() < indexes.size() && itemPrefab.Get()) {
      auto* row = engine::Object::Instantiate(itemPrefab.Get(), parent);
      row->transform()->SetLocalScale({1, 1, 1});
      rows.push_back(row);
    }
  }
  // The old selection may be a row that Setup is about to give another notice, so it is forgotten
  // before the rows are refilled.
  lastSelectedItem_ = engine::Ref<NotificationItemComponent>();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    rows[i]->gameObject()->SetActive(i < indexes.size());
    if (i < indexes.size()) rows[i]->Setup(indexes[i]);
  }
  if (!indexes.empty() && !rows.empty()) SetSelectedItem(rows.front());
  else UpdateContent(-1);
  UpdateToggleButtons();
}

// The previous row is deselected first, so clicking the selected row again ends with its mark on.
// A null row clears the selection and the detail area.
void NotificationUI::SetSelectedItem(NotificationItemComponent* row) {
  if (NotificationItemComponent* previous = lastSelectedItem_.Get()) previous->SetSelected(false);
  lastSelectedItem_ = engine::Ref<NotificationItemComponent>(row);
  if (!row) return UpdateContent(-1);
  // A list made while the board is closed selects its first notice, which counts as read only
  // once the player sees it.
  const engine::GameObject* shown = content.Get();
  // With no detail object assigned, the board counts as visible and the notice is marked read at
  // once.
  row->SetSelected(true, !shown || shown->activeInHierarchy());
  UpdateContent(row->index());
}

// An index out of range blanks the texts and hides icon and background, so the last notice does
// not linger under an empty filter.
void NotificationUI::UpdateContent(int index) {
  const bool has = index >= 0 && index < static_cast<int>(allNotification_.size());
  const NotificationItem* item = has ? allNotification_[static_cast<std::size_t>(index)].item : nullptr;
  if (engine::Text* text = titleText.Get()) text->text = item ? item->title() : std::string();
  if (engine::Text* text = contentText.Get()) text->text = item ? item->content() : std::string();
  if (engine::Image* icon = contentIcon.Get()) {
    icon->sprite = item ? item->icon.assetName : std::string();
    icon->gameObject()->SetActive(item && !item->icon.empty());
  }
  if (engine::GameObject* bg = contentBg.Get()) bg->SetActive(item != nullptr);
}

// Looks at all notices, not at the filtered list, so choosing one filter does not disable the
// others. The "all" toggle is left alone.
void NotificationUI::UpdateToggleButtons() {
  auto any = [this](NotificationType type) {
    return std::any_of(allNotification_.begin(), allNotification_.end(),
                       [type](const NotificationEntry& e) { return e.item->type == type; });
  };
  if (engine::Toggle* t = updateToggle.Get()) t->interactable = any(NotificationType::UPDATE);
  if (engine::Toggle* t = systemToggle.Get()) t->interactable = any(NotificationType::SYSTEM);
  if (engine::Toggle* t = eventToggle.Get()) t->interactable = any(NotificationType::EVENT);
}

// Changes the entry but not the row's unread mark, which follows at the next Setup. Without
// saving, the change reaches the preferences with the next Save.
void NotificationUI::MarkAsRead(int index, bool saveNotification) {
  if (index < 0 || index >= static_cast<int>(allNotification_.size())) return;
  allNotification_[static_cast<std::size_t>(index)].isRead = true;
  if (saveNotification) Save();
}

void NotificationUI::Save() { NotificationDatabase::SaveNotification(allNotification_); }

void NotificationUI::RefreshDescription() {
  if (NotificationItemComponent* row = lastSelectedItem_.Get()) UpdateContent(row->index());
}

// Affects memory alone; a Save after it would store the notices as unread.
void NotificationUI::ResetNotification() {
  for (NotificationEntry& entry : allNotification_) entry.isRead = false;
}

}  // namespace Korvane::UI

KORVANE_DEFINE_TYPE(Korvane::UI::NotificationItemComponent)
KORVANE_DEFINE_TYPE(Korvane::UI::NotificationUI)
