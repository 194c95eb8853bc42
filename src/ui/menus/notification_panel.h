#pragma once
// The hub's notice board: news items (events, updates, system notices) shipped as the content's
// notice database ("notificationdatabase/NotificationDatabase"), listed new first, then unread,
// then latest. What an account has read is kept in the preferences under "Notification_" and the
// signed-in user identifier, as JSON ({"allData": [{key, id, version, isRead}, ...]}); a notice
// with no saved record is new, and raising a notice's version makes it new and unread again.
//
// - NotificationDatabase: the notices of the world, installed by the start-up.
// - NotificationItemComponent: one row; selecting it marks its notice read and saves at once.
// - NotificationUI: the panel. Its object stays active (the detail area `content` opens and
//   closes) so that, with autoShowNewNotification, it opens by itself on the hub when some
//   notice is new. The filter toggles show one type; a type no notice has cannot be chosen.
//   The run-time read marks live in the panel, not on the shared content records.
// Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "content/items/content_reader.h"
#include "content/items/item.h"
#include "content/items/progression.h"
#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/core/transform.h"
#include "engine/ui/ui.h"
#include "ui/menus/safe_zone_ui_panel.h"

namespace Korvane::UI {

enum class NotificationType : int32_t { ALL = 0, EVENT = 1, UPDATE = 2, SYSTEM = 3 };

class NotificationItem final : public ItemSystem::Item {
  KORVANE_ITEM_KIND(NotificationItem, "Korvane.UI.NotificationItem")

 public:
  NotificationType type = NotificationType::SYSTEM;
  std::string titleKey;
  std::string contentKey;
  YearMonthDay createdDate;
  uint32_t version = 0;

  // The translations; the term itself where the table has no text for it.
  std::string title() const;
  std::string content() const;

  void ReadFields(ObjectReader& r) override;
};

// A notice with this account's read state.
struct NotificationEntry {
  const NotificationItem* item = nullptr;
  bool isRead = false;
  bool isNew = false;
  // List order: new first, then unread, later date, higher version, title.
  bool operator<(const NotificationEntry& other) const;
};

// One saved record of the read state, its fields in the stored order.
struct NotificationSavedRecord {
  std::string key;
  uint32_t id = 0;
  uint32_t version = 0;
  bool isRead = false;
  static void DeclareFields(engine::Fields<NotificationSavedRecord>& f) {
    f.Field("key", &NotificationSavedRecord::key)
        .Field("id", &NotificationSavedRecord::id)
        .Field("version", &NotificationSavedRecord::version)
        .Field("isRead", &NotificationSavedRecord::isRead);
  }
};

struct NotificationSavedData {
  std::vector<NotificationSavedRecord> allData;
  static void DeclareFields(engine::Fields<NotificationSavedData>& f) {
    f.Field("allData", &NotificationSavedData::allData);
  }
};

class NotificationDatabase final : public ItemSystem::ItemDatabaseBase<NotificationDatabase> {
 public:
  static constexpr const char* kName = "NotificationDatabase";
  static constexpr const char* kBundle = "notificationdatabase";
  static constexpr const char* playerPrefKey = "Notification_";

  // The preference key of the signed-in account.
  static std::string PreferenceKey();
  // Every notice by creation date (equal dates in database order), with the saved read state.
  std::vector<NotificationEntry> GetAllNotification() const;
  // The account's saved records; none for an empty or unreadable preference.
  static std::vector<NotificationSavedRecord> GetAllSavedData();
  // One record per notice; no notices store the empty text.
  static void SaveNotification(const std::vector<NotificationEntry>& entries);
};

struct NotificationDatabaseLoadResult {
  std::shared_ptr<NotificationDatabase> database;  // null when any error was found
  std::vector<LoadError> errors;
  bool ok() const { return database != nullptr; }
  std::string ErrorText() const;
};
NotificationDatabaseLoadResult ReadNotificationDatabase(const std::string& text, const std::string& file);
// "notificationdatabase/NotificationDatabase" of the source.
NotificationDatabaseLoadResult LoadNotificationDatabase(const DocumentSource& source);
// Holds the database for the world's life and makes it the instance(); none clears it.
void InstallNotificationDatabase(std::shared_ptr<const NotificationDatabase> database);

class NotificationUI;

class NotificationItemComponent : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(NotificationItemComponent, engine::Behaviour, "Korvane.UI.NotificationItemComponent")

 public:
  engine::Ref<engine::Button> button;
  engine::Ref<engine::Text> titleText;
  engine::Ref<engine::GameObject> selectedMark, unreadMark, eventSign, systemSign, updateSign;

  // Shows the panel's notice at `index`.
  void Setup(int index);
  // Selecting marks the notice read unless `markRead` is false (the board is closed).
  void SetSelected(bool isSelected, bool markRead = true);
  void SetRead(bool isRead);
  int index() const { return index_; }

  static void DeclareFields(engine::Fields<NotificationItemComponent>& f) {
    f.Field("button", &NotificationItemComponent::button)
        .Field("titleText", &NotificationItemComponent::titleText)
        .Field("selectedMark", &NotificationItemComponent::selectedMark)
        .Field("unreadMark", &NotificationItemComponent::unreadMark)
        .Field("eventSign", &NotificationItemComponent::eventSign)
        .Field("systemSign", &NotificationItemComponent::systemSign)
        .Field("updateSign", &NotificationItemComponent::updateSign);
  }

 protected:
  void OnDestroy() override;

 private:
  NotificationEntry* entry() const;
  int index_ = -1;
  engine::Ref<engine::Button> bound_;
  engine::EventToken token_;
};

class NotificationUI : public SafeZoneUIPanel {
  KORVANE_DECLARE_TYPE(NotificationUI, SafeZoneUIPanel, "Korvane.UI.NotificationUI")

 public:
  bool autoShowNewNotification = false;
  NotificationType currentNotificationType = NotificationType::SYSTEM;
  engine::Ref<engine::GameObject> content;
  engine::Ref<engine::Toggle> allToggle, eventToggle, updateToggle, systemToggle;
  engine::Ref<engine::Text> titleText, contentText;
  engine::Ref<engine::GameObject> contentBg;
  engine::Ref<engine::Image> contentIcon;
  engine::Ref<engine::Button> backButton;
  // The hub's button that opens the board.
  engine::Ref<engine::Button> openButton;
  engine::Ref<engine::Transform> itemParent;
  engine::Ref<NotificationItemComponent> itemPrefab;

  static NotificationUI* instance();

  std::vector<NotificationEntry>& allNotification() { return allNotification_; }
  NotificationItemComponent* lastSelectedItem() const { return lastSelectedItem_.Get(); }

  void OpenPanel() override;
  void ClosePanel() override;
  void ShowNotificationList(NotificationType type);
  void SetSelectedItem(NotificationItemComponent* row);
  // Index into allNotification(); -1 clears the detail area.
  void UpdateContent(int index);
  void UpdateToggleButtons();
  void MarkAsRead(int index, bool saveNotification);
  void Save();
  void RefreshDescription();
  void ResetNotification();

  static void DeclareFields(engine::Fields<NotificationUI>& f) {
    f.Field("autoShowNewNotification", &NotificationUI::autoShowNewNotification)
        .Field("currentNotificationType", &NotificationUI::currentNotificationType)
        .Field("content", &NotificationUI::content)
        .Field("allToggle", &NotificationUI::allToggle)
        .Field("eventToggle", &NotificationUI::eventToggle)
        .Field("updateToggle", &NotificationUI::updateToggle)
        .Field("systemToggle", &NotificationUI::systemToggle)
        .Field("titleText", &NotificationUI::titleText)
        .Field("contentText", &NotificationUI::contentText)
        .Field("contentBg", &NotificationUI::contentBg)
        .Field("contentIcon", &NotificationUI::contentIcon)
        .Field("backButton", &NotificationUI::backButton)
        .Field("openButton", &NotificationUI::openButton)
        .Field("itemParent", &NotificationUI::itemParent)
        .Field("itemPrefab", &NotificationUI::itemPrefab);
  }

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  void UpdateNotificationList(std::vector<int> indexes);
  // The back and open buttons: the manager toggles the board; without one it closes.
  void ToggleThroughMenus();
  std::vector<NotificationEntry> allNotification_;
  engine::Ref<NotificationItemComponent> lastSelectedItem_;
  std::vector<std::pair<engine::Ref<engine::Toggle>, engine::EventToken>> toggles_;
  std::vector<std::pair<engine::Ref<engine::Button>, engine::EventToken>> buttons_;
  engine::EventToken languageToken_;
};

}  // namespace Korvane::UI

template <>
struct Korvane::EnumNames<Korvane::UI::NotificationType> {
  static constexpr const char* names[] = {"ALL", "EVENT", "UPDATE", "SYSTEM"};
};
