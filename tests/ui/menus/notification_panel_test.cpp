// The hub's notice board of data/ui/NotificationPanel.prefab, read through the probe: the shipped
// notices, what selecting one stores and under which account, when a notice is new again, the
// filters, the board that opens by itself, and read states that do not read.

#include <gtest/gtest.h>

#include <string>

#include "client/session/session_access.h"
#include "content/items/content_reader.h"
#include "content/settings/content_set.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/prefs/player_prefs.h"
#include "engine/testing/driver.h"
#include "engine/ui/ui.h"
#include "ui/menus/install.h"
#include "ui/menus/main_menu_panel_manager.h"
#include "ui/menus/notification_panel.h"
#include "ui/toolkit/probe.h"
#include "ui/toolkit/toolkit_test_support.h"

namespace notificationpaneltest {
namespace {

using Korvane::UI::NotificationDatabase;
using Korvane::UI::NotificationItemComponent;
using Korvane::UI::NotificationUI;
using Korvane::UI::UIProbe;

constexpr const char* kPanel = "Notices/NotificationPanel";
std::string At(const std::string& path) { return std::string(kPanel) + "/" + path; }

// A notice document of `items` (each a record's fields after its kind).
std::string Notices(const std::string& items) { return R"({"latestItemID": 9, "items": [)" + items + "]}"; }
std::string Notice(int id, const std::string& key, const std::string& type, int day, int version) {
  return R"({"kind": "NotificationItem", "id": )" + std::to_string(id) + R"(, "itemNameKey": ")" + key +
         R"(", "type": ")" + type + R"(", "titleKey": ")" + key + R"(_T", "contentKey": ")" + key +
         R"(_C", "createdDate": {"year": 2026, "month": 12, "day": )" + std::to_string(day) +
         R"(}, "version": )" + std::to_string(version) + "}";
}

void Install(const std::string& document) {
  auto read = Korvane::UI::ReadNotificationDatabase(document, "notices");
  ASSERT_TRUE(read.ok()) << read.ErrorText();
  Korvane::UI::InstallNotificationDatabase(read.database);
}

// The shipped content (its texts among them) and its notices.
void InstallShipped() {
  static const Korvane::ContentLoadResult content = Korvane::LoadContentSetFromFolder(KORVANE_DATA_DIR);
  ASSERT_TRUE(content.ok()) << content.ErrorText();
  content.content->Install();
  const Korvane::FolderDocumentSource source(KORVANE_DATA_DIR);
  auto read = Korvane::UI::LoadNotificationDatabase(source);
  ASSERT_TRUE(read.ok()) << read.ErrorText();
  Korvane::UI::InstallNotificationDatabase(read.database);
}

void SignIn(std::uint32_t userId) { Korvane::SessionAccess::Mutable().userId = userId; }

NotificationUI* Panel() { return NotificationUI::instance(); }

// The board's rows in their order, shown or not.
NotificationItemComponent* Row(int i) {
  engine::GameObject* items = UIProbe::Find(At("Content/Items"));
  if (!items || i >= items->transform()->childCount()) return nullptr;
  return items->transform()->GetChild(i)->GetComponent<NotificationItemComponent>();
}
std::string RowTitle(int i) { return Row(i) ? UIProbe::Read(Row(i)->titleText.Get()->gameObject()).text : "(none)"; }
bool Unread(int i) { return Row(i) && Row(i)->unreadMark.Get()->activeInHierarchy(); }
int ShownRows() {
  int shown = 0;
  for (int i = 0; Row(i); ++i) shown += Row(i)->gameObject()->activeSelf() ? 1 : 0;
  return shown;
}

// The probe reads buttons' interactability; the filters are toggles.
bool Choosable(const std::string& path) {
  engine::GameObject* object = UIProbe::Find(At(path));
  auto* toggle = object ? object->GetComponent<engine::Toggle>() : nullptr;
  return toggle && engine::IsInteractable(*toggle);
}

bool Tap(const std::string& path) {
  engine::GameObject* object = UIProbe::Find(At(path));
  if (!object) return false;
  if (auto* button = object->GetComponent<engine::Button>()) return button->Click();
  if (auto* toggle = object->GetComponent<engine::Toggle>()) return toggle->Click();
  return false;
}

class NoticeBoard : public ::testing::Test {
 protected:
  void SetUp() override { Korvane::ui::menus::RegisterTypes(); }
  // The board assembled from data/, started in the next frame.
  void Assemble() {
    ASSERT_TRUE(toolkittest::LoadTemplate("ui/NotificationPanel.prefab"));
    ASSERT_TRUE(Panel());
  }
  void Start() { d.Step(); }
  void Reassemble() {
    if (engine::GameObject* root = UIProbe::Find("Notices")) engine::Object::DestroyImmediate(root);
    d.Step();
    Assemble();
    Start();
  }
  engine::testing::Driver d;
};

TEST_F(NoticeBoard, ShippedNoticesOpenFromTheHubButtonAndSelectingOneStoresItsReadStateAtOnce) {
  InstallShipped();
  SignIn(7);
  Assemble();
  Start();
  EXPECT_FALSE(UIProbe::Read(At("Content")).active) << "the shipped board waits for its button";
  EXPECT_FALSE(engine::PlayerPrefs::HasKey("Notification_7"));

  ASSERT_TRUE(Tap("NoticeButton"));
  ASSERT_TRUE(UIProbe::Read(At("Content")).active);
  // The system notices, latest first; the first is selected, read and stored at once.
  EXPECT_EQ(ShownRows(), 2);
  EXPECT_EQ(RowTitle(0), "Server maintenance");
  EXPECT_EQ(RowTitle(1), "Welcome, soldier");
  EXPECT_FALSE(Unread(0));
  EXPECT_TRUE(Unread(1));
  EXPECT_TRUE(Row(0)->selectedMark.Get()->activeSelf());
  EXPECT_EQ(UIProbe::Read(At("Content/Detail/Title")).text, "Server maintenance");
  EXPECT_EQ(UIProbe::Read(At("Content/Detail/Text")).text,
            "The servers restart every Monday at 03:00 UTC for about ten minutes.");
  EXPECT_TRUE(UIProbe::Read(At("Content/Detail/Background")).active);
  EXPECT_FALSE(UIProbe::Read(At("Content/Detail/Icon")).active) << "a notice without an icon hides it";
  EXPECT_EQ(engine::PlayerPrefs::GetString("Notification_7"),
            R"({"allData":[{"key":"Notice_Welcome","id":1,"version":1,"isRead":false},)"
            R"({"key":"Notice_Maintenance","id":3,"version":1,"isRead":true},)"
            R"({"key":"Notice_WinterEvent","id":2,"version":1,"isRead":false}]})");

  // No update notice ships: its filter cannot be chosen; the event filter shows the event.
  EXPECT_FALSE(Choosable("Content/Filters/UpdateToggle"));
  EXPECT_FALSE(Tap("Content/Filters/UpdateToggle"));
  EXPECT_TRUE(Choosable("Content/Filters/EventToggle"));
  ASSERT_TRUE(Tap("Content/Filters/EventToggle"));
  EXPECT_EQ(ShownRows(), 1);
  EXPECT_EQ(RowTitle(0), "Winter operation");
  EXPECT_FALSE(Choosable("Content/Filters/UpdateToggle")) << "whatever list is shown";

  // The back button closes the board again; the panel's object stays for the next opening.
  ASSERT_TRUE(Tap("Content/BackButton"));
  EXPECT_FALSE(UIProbe::Read(At("Content")).active);
  EXPECT_TRUE(UIProbe::Read(kPanel).active);
}

TEST_F(NoticeBoard, SelectingARowMarksItReadForGoodAndEachAccountKeepsItsOwnState) {
  Install(Notices(Notice(1, "a", "SYSTEM", 1, 1) + "," + Notice(2, "b", "SYSTEM", 2, 1)));
  SignIn(7);
  Assemble();
  Start();
  Tap("NoticeButton");
  ASSERT_EQ(RowTitle(0), "b_T") << "an untranslated title shows its term";
  ASSERT_TRUE(Row(1)->button.Get()->Click());
  EXPECT_TRUE(Row(1)->selectedMark.Get()->activeSelf());
  EXPECT_FALSE(Row(0)->selectedMark.Get()->activeSelf());
  EXPECT_FALSE(Unread(0)) << "deselected, a read notice never shows unread again";
  EXPECT_FALSE(Unread(1));
  const std::string ann = engine::PlayerPrefs::GetString("Notification_7");
  EXPECT_NE(ann.find(R"({"key":"a","id":1,"version":1,"isRead":true})"), std::string::npos) << ann;

  // A second player on the phone starts with every notice new and unread.
  SignIn(8);
  Reassemble();
  Tap("NoticeButton");
  EXPECT_EQ(RowTitle(0), "b_T");
  EXPECT_TRUE(Unread(1));
  EXPECT_EQ(engine::PlayerPrefs::GetString("Notification_7"), ann) << "the first player's state is untouched";

  // The first player again: both read, neither new; the list falls back to date order.
  SignIn(7);
  Reassemble();
  EXPECT_FALSE(Panel()->allNotification()[0].isNew);
  Tap("NoticeButton");
  EXPECT_FALSE(Unread(0));
  EXPECT_FALSE(Unread(1));
}

TEST_F(NoticeBoard, ARaisedVersionMakesANoticeNewAndUnreadAgain) {
  SignIn(7);
  engine::PlayerPrefs::SetString("Notification_7",
                                 R"({"allData":[{"key":"a","id":1,"version":1,"isRead":true},)"
                                 R"({"key":"b","id":2,"version":1,"isRead":true}]})");
  Install(Notices(Notice(1, "a", "SYSTEM", 1, 2) + "," + Notice(2, "b", "SYSTEM", 2, 1)));
  Assemble();
  Start();
  const auto& notices = Panel()->allNotification();
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_TRUE(notices[0].isNew);
  EXPECT_FALSE(notices[0].isRead);
  EXPECT_FALSE(notices[1].isNew);
  EXPECT_TRUE(notices[1].isRead);
  Tap("NoticeButton");
  EXPECT_EQ(RowTitle(0), "a_T") << "the new notice comes first, though older";
}

TEST_F(NoticeBoard, WithAutoShowOneNewNoticeOpensTheBoardOnAllWithItSelectedAndRead) {
  SignIn(7);
  engine::PlayerPrefs::SetString("Notification_7", R"({"allData":[{"key":"a","id":1,"version":1,"isRead":true}]})");
  Install(Notices(Notice(1, "a", "SYSTEM", 1, 1) + "," + Notice(2, "b", "EVENT", 2, 1)));
  Assemble();
  Panel()->autoShowNewNotification = true;
  Start();
  ASSERT_TRUE(UIProbe::Read(At("Content")).active);
  EXPECT_EQ(ShownRows(), 2) << "all types";
  EXPECT_EQ(RowTitle(0), "b_T");
  EXPECT_TRUE(Row(0)->selectedMark.Get()->activeSelf());
  EXPECT_FALSE(Unread(0));
  EXPECT_NE(engine::PlayerPrefs::GetString("Notification_7").find(R"({"key":"b","id":2,"version":1,"isRead":true})"),
            std::string::npos);
  // Opened through the hub's manager, so its back button closes it.
  ASSERT_TRUE(Korvane::UI::MainMenuPanelManager::instance());
  EXPECT_TRUE(Korvane::UI::MainMenuPanelManager::instance()->isOpenTargetPanel(Panel()));
  ASSERT_TRUE(Tap("Content/BackButton"));
  EXPECT_FALSE(UIProbe::Read(At("Content")).active);
}

TEST_F(NoticeBoard, SavedRecordsThatDoNotMatchOrDoNotReadLeaveEveryNoticeNew) {
  Install(Notices(Notice(1, "a", "SYSTEM", 1, 23)));
  SignIn(7);
  const char* cases[] = {
      R"({"allData":[{"key":"a","id":12,"version":3,"isRead":true}]})",  // the same digits, run together
      R"({"allData":[{"key":"a1","id":2,"version":3,"isRead":true}]})",
      "not json at all",
      "[1, 2]",
  };
  for (const char* saved : cases) {
    engine::PlayerPrefs::SetString("Notification_7", saved);
    const auto notices = NotificationDatabase::instance()->GetAllNotification();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_TRUE(notices[0].isNew) << saved;
    EXPECT_FALSE(notices[0].isRead) << saved;
  }
  engine::PlayerPrefs::SetString("Notification_7", R"({"allData":[{"key":"a","id":1,"version":23,"isRead":true}]})");
  EXPECT_FALSE(NotificationDatabase::instance()->GetAllNotification()[0].isNew);
}

TEST(NoticeDatabase, AnUnknownKindOrTypeIsAnErrorNamingItsField) {
  engine::testing::Driver d;
  auto wrongType = Korvane::UI::ReadNotificationDatabase(Notices(Notice(1, "a", "NEWS", 1, 1)), "notices");
  EXPECT_FALSE(wrongType.ok());
  EXPECT_NE(wrongType.ErrorText().find("items[0].type"), std::string::npos) << wrongType.ErrorText();
  auto wrongKind = Korvane::UI::ReadNotificationDatabase(Notices(R"({"kind": "MissionItem", "id": 1})"), "notices");
  EXPECT_FALSE(wrongKind.ok());
  EXPECT_NE(wrongKind.ErrorText().find("items[0].kind"), std::string::npos) << wrongKind.ErrorText();
  EXPECT_FALSE(Korvane::UI::ReadNotificationDatabase("{", "notices").ok());
}

}  // namespace
}  // namespace notificationpaneltest
