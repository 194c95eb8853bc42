// The multi-message dialogs and the popups.

#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "toolkit_test_support.h"
#include "ui/toolkit/back_button_detector.h"
#include "ui/toolkit/dialogs.h"
#include "ui/toolkit/multi_message_dialog.h"

namespace multimessagetest {
namespace {

using namespace Korvane::UI;
using toolkittest::HasLog;
using toolkittest::LoadTemplate;

// Opens and closes the confirm dialog of a loaded template and checks three things together: the
// texts shown, the actions run and the claims held on the screen blocker. Tests pass actions made
// by Record(), which append their name to calls, so an empty list proves that none ran. An open
// dialog holds one claim however often it is shown, and every way of closing must bring the count
// back to 0. SetUp steps one frame after loading before it looks up the dialog's instance.
class ConfirmDialog : public ::testing::Test {
 protected:
  // The checks stand here and not in a constructor because a fatal assertion returns from its
  // function, which a constructor does not allow. If one fails, the test body is skipped.
  void SetUp() override {
    ASSERT_TRUE(LoadTemplate("ui/Dialogs.prefab"));
    d.Step();
    dialog = CommonConfirmDialog::instance();
    ASSERT_NE(dialog, nullptr);
  }
  UIProbeReading At(const std::string& leaf) { return UIProbe::Read("Dialogs/CommonConfirmDialog/Content/" + leaf); }
  int claims() const { return ScreenBlocker::instance()->claimCount; }
  // The name is captured by value because the dialog keeps the action after this call has
  // returned.
  CommonConfirmDialog::Action Record(std::string name) {
    return [this, name](CommonConfirmDialog& self) {
      EXPECT_FALSE(self.opened()) << "the action runs once the dialog has closed";
      calls.push_back(name);
    };
  }

  engine::testing::Driver d;
  CommonConfirmDialog* dialog = nullptr;
  std::vector<std::string> calls;
};

TEST_F(ConfirmDialog, ButtonZeroRunsTheActionAnyOtherButtonOnlyClosesAndEveryWayGivesTheClaimBack) {
  EXPECT_FALSE(At("Icon").active) << "images start hidden";
  dialog->Show({"Leave", "Leave the game?"}, {Record("leave")});
  EXPECT_TRUE(dialog->opened());
  EXPECT_EQ(At("Title").text, "Leave");
  EXPECT_EQ(At("Question").text, "Leave the game?");
  EXPECT_EQ(claims(), 1);
  dialog->Show({"Leave", "Really?"}, {Record("leave")});  // again while open: no second claim
  EXPECT_EQ(claims(), 1);
  // The list holds just the action for button 0, so index 1 finds none and the dialog closes
  // without running anything.
  EXPECT_TRUE(dialog->confirmButton[1].Get()->Click());  // one action: button 1 only closes
  EXPECT_FALSE(dialog->opened());
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(claims(), 0);
  EXPECT_FALSE(UIProbe::Read("Dialogs/ScreenBlocker/Blocker").active);

  dialog->Show({"Coins", "Not enough coins"}, {Record("market")});
  EXPECT_TRUE(dialog->confirmButton[0].Get()->Click());
  EXPECT_EQ(calls, (std::vector<std::string>{"market"}));
  EXPECT_EQ(claims(), 0);
  // The market action is still stored at this point, so it is the closed state that keeps Close(0)
  // from running it a second time.
  dialog->Close(0);  // closed: nothing more
  EXPECT_EQ(calls.size(), 1u);
}

// Two dialogs are open, each with its own claim. One press of the back key closes both in the next
// frame, and both claims must be returned or the screen would stay blocked.
TEST_F(ConfirmDialog, TheBackKeyClosesItRunsNoActionAndReleasesTheClaim) {
  dialog->Show({"Leave", "Leave the game?"}, {Record("leave"), Record("stay")});
  ErrorDialog::instance()->Show("ISE", nullptr);
  EXPECT_EQ(claims(), 2);
  d.input().PressBack();
  d.Step();
  EXPECT_FALSE(dialog->opened());
  EXPECT_FALSE(ErrorDialog::instance()->opened());
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(claims(), 0);
  EXPECT_EQ(dialog->confirmAction.size(), 2u) << "the actions stay until the next Show";
}

TEST_F(ConfirmDialog, AShowOfTheWrongLengthLogsAndKeepsTheTextsAndActions) {
  dialog->Show({"Leave", "Leave the game?"}, {Record("leave")});
  // Cleared so that the search below finds messages logged by the refused calls and not by earlier
  // ones.
  d.ClearLogs();
  // The dialog has two texts, Title and Question, so lists of one, three and no entries are all
  // refused.
  for (const auto& wrong : std::vector<std::vector<std::string>>{{"only one"}, {"a", "b", "c"}, {}}) {
    dialog->Show(wrong, {Record("other"), Record("other")});
    EXPECT_TRUE(HasLog(d, "Text and message not match Length"));
    EXPECT_EQ(At("Title").text, "Leave");
    EXPECT_EQ(At("Question").text, "Leave the game?");
    // The refused call brought two actions, so a size of 1 shows the earlier list was not
    // replaced.
    EXPECT_EQ(dialog->confirmAction.size(), 1u);
    EXPECT_TRUE(dialog->opened());
  }
  // Running leave and not other confirms that the kept action still works after three refused
  // calls.
  dialog->Close(0);
  EXPECT_EQ(calls, (std::vector<std::string>{"leave"}));
}

TEST_F(ConfirmDialog, AnUnsetActionOrAnIndexOutsideOnlyCloses) {
  // Index 0 finds an action that is null; 5 and -1 lie beyond either end of the one-entry list.
  // Each round shows the dialog again, because the round before closed it.
  for (int index : {0, 5, -1}) {
    dialog->Show({"t", "q"}, {nullptr});
    EXPECT_NO_THROW(dialog->Close(index));
    EXPECT_FALSE(dialog->opened());
  }
  EXPECT_EQ(claims(), 0);
}

TEST_F(ConfirmDialog, RefreshImageShowsTheGivenSpritesAndRefusesAListOfTheWrongLength) {
  dialog->RefreshImage({"Coin"});
  EXPECT_TRUE(At("Icon").active == false) << "the panel is closed";
  dialog->Show({"t", "q"}, {});
  dialog->RefreshImage({"Coin"});
  EXPECT_TRUE(At("Icon").active);
  EXPECT_EQ(At("Icon").sprite, "Coin");
  d.ClearLogs();
  // The dialog has one image, so two sprites do not match. The whole list is refused and the image
  // keeps Coin, not A.
  dialog->RefreshImage({"A", "B"});
  EXPECT_TRUE(HasLog(d, "Image and Sprite List not match"));
  EXPECT_EQ(At("Icon").sprite, "Coin");
  dialog->RefreshImage({""});
  EXPECT_FALSE(At("Icon").active);
  dialog->RefreshImage({"Coin"});
  dialog->Close(-1);
  EXPECT_FALSE(UIProbe::Read(dialog->imageList[0].Get()->gameObject()).active) << "closing hides the images";
}

TEST(ConfirmDialogAlone, WithoutABlockerItOpensAndClosesWithoutBlocking) {
  engine::testing::Driver d;
  auto* object = engine::GameObject::Create("Confirm");
  object->SetActive(false);
  auto* content = engine::GameObject::Create("Content", object->transform());
  auto* dialog = object->AddComponent<CommonConfirmDialog>();
  // The content is set while the object is inactive, so the dialog has it when it first becomes
  // active.
  dialog->content = engine::Ref<engine::GameObject>(content);
  object->SetActive(true);
  int ran = 0;
  // No text elements were given to this dialog, so an empty message list is the matching length
  // and Show accepts it.
  dialog->Show({}, {[&](CommonConfirmDialog&) { ++ran; }});
  EXPECT_TRUE(dialog->opened());
  dialog->Close(0);
  EXPECT_EQ(ran, 1);
}

TEST(Popups, TheAnimMessengerRisesRestartsFromTheBottomAndHidesAtTheEnd) {
  engine::testing::Driver d;
  auto* object = engine::GameObject::Create("Message");
  object->AddComponent<engine::RectTransform>();
  object->AddComponent<engine::Text>()->text = "+100";
  // The messenger sits on an object of its own, so hiding the text at the end does not switch the
  // messenger off, and it can be set up again.
  auto* holder = engine::GameObject::Create("Holder");
  auto* messenger = holder->AddComponent<PopupAnimMessenger>();
  messenger->targetText = engine::Ref<engine::Text>(object->GetComponent<engine::Text>());
  auto* rect = object->GetComponent<engine::RectTransform>();
  // A rise of 100 units in 1 s: after five frames of 0.1 s the text is about halfway, well above
  // 20.
  messenger->Setup(1.0f, 100);
  d.Steps(5, 0.1);
  EXPECT_TRUE(object->activeSelf());
  EXPECT_GT(rect->anchoredPosition.y, 20.0f);
  messenger->Setup(2.0f, 40);  // again while rising: from (0, 0) with the new time and height
  EXPECT_TRUE(object->activeSelf());
  EXPECT_FLOAT_EQ(rect->anchoredPosition.y, 0.0f);
  d.Steps(10, 0.1);
  // After 1 s of 2 s the text is at half of 40, which is 20. A frame moves it 2 units, so the
  // tolerance of 4.5 allows for about two frames of timing difference.
  EXPECT_NEAR(rect->anchoredPosition.y, 40.0f * 1.0f / 2.0f, 4.5f);
  // Another 1.5 s makes 2.5 s in total, past the 2 s rise, so the text is hidden and back at the
  // bottom.
  d.Steps(15, 0.1);
  EXPECT_FALSE(object->activeSelf());
  EXPECT_FLOAT_EQ(rect->anchoredPosition.y, 0.0f);
}

TEST(Popups, TheNoticePanelShowsOneModeAndWaitsForItsStart) {
  engine::testing::Driver d;
  auto* object = engine::GameObject::Create("Notices");
  object->SetActive(false);
  auto* panel = object->AddComponent<PopupNoticePanel>();
  std::vector<engine::GameObject*> panels;
  for (const char* name : {"Wifi", "Feedback", "Alert"}) panels.push_back(engine::GameObject::Create(name));
  panel->WifiConnectObj = engine::Ref<engine::GameObject>(panels[0]);
  panel->FeedbackObj = engine::Ref<engine::GameObject>(panels[1]);
  panel->AlertObj = engine::Ref<engine::GameObject>(panels[2]);
  object->SetActive(true);
  // The mode is remembered, not applied: the Wifi object stays active until frames have run. After
  // that only the object of the chosen mode is active, and the log names both the mode shown and
  // one put away.
  panel->SetPopupNoticeView(PopupNoticeMode::AlertNotice);  // before its start
  EXPECT_TRUE(panels[0]->activeSelf());
  d.Steps(2);
  EXPECT_FALSE(panels[0]->activeSelf());
  EXPECT_FALSE(panels[1]->activeSelf());
  EXPECT_TRUE(panels[2]->activeSelf());
  EXPECT_TRUE(HasLog(d, "doneAlertNotice"));
  EXPECT_TRUE(HasLog(d, "outFeedbackNotice"));
  panel->SetPopupNoticeView(PopupNoticeMode::None);
  d.Step();
  for (auto* p : panels) EXPECT_FALSE(p->activeSelf());
}

TEST(Popups, TheNotificationShowsItsTitleAndHidingLeavesTheTitle) {
  engine::testing::Driver d;
  auto* object = engine::GameObject::Create("Notification");
  auto* parent = engine::GameObject::Create("Parent", object->transform());
  auto* title = engine::GameObject::Create("Title", parent->transform())->AddComponent<engine::Text>();
  auto* notification = object->AddComponent<CommonNotification>();
  notification->parent = engine::Ref<engine::GameObject>(parent);
  notification->titleText = engine::Ref<engine::Text>(title);
  notification->Show(true, "Rewards claimed");
  EXPECT_TRUE(parent->activeSelf());
  EXPECT_EQ(title->text, "Rewards claimed");
  notification->Show(false, "ignored");
  // The title lies under the parent, so hiding the parent hides it as well and its text need not
  // be cleared.
  EXPECT_FALSE(parent->activeSelf());
  EXPECT_EQ(title->text, "Rewards claimed");
}

TEST(Popups, AConfirmPopupHidesItselfWhenConfirmed) {
  engine::testing::Driver d;
  auto* popup = engine::GameObject::Create("Popup");
  auto* button = engine::GameObject::Create("Ok", popup->transform())->AddComponent<engine::Button>();
  // The button is assigned when the component is already on an active object, so a frame is
  // stepped before the click.
  popup->AddComponent<CommonConfirmPopupBase>()->confirmBtn = engine::Ref<engine::Button>(button);
  d.Step();
  EXPECT_TRUE(button->Click());
  EXPECT_FALSE(popup->activeSelf());
}

}  // namespace
}  // namespace multimessagetest
