// The dialogs and the screen blocker, assembled from the dialogs template of data/ui.

#include <string>
#include <vector>

#include "content/localization/localization_table.h"
#include "toolkit_test_support.h"
#include "ui/toolkit/back_button_detector.h"
#include "ui/toolkit/dialogs.h"

namespace dialogstest {
namespace {

using namespace Korvane::UI;
using toolkittest::LoadTemplate;

// Loads the shipped dialogs afresh for each test, so claims, callbacks and open states start from
// the closed template. The tests watch three things together: whether a dialog is open, how many
// claims the blocker holds, and which callbacks were recorded in calls.
class Dialogs : public ::testing::Test {
 protected:
  // Done here and not in a constructor, so that ASSERT can stop a test whose dialogs are missing
  // before it uses a null instance.
  void SetUp() override {
    ASSERT_TRUE(LoadTemplate("ui/Dialogs.prefab"));
    d.Step();
    ASSERT_NE(ErrorDialog::instance(), nullptr);
    ASSERT_NE(WaitingDialog::instance(), nullptr);
    ASSERT_NE(ScreenBlocker::instance(), nullptr);
  }
  // Whether the blocking panel is really shown, as opposed to claims, which reads the count behind
  // it. The tests check both, since the panel must stay up while the count is above zero.
  bool blockerUp() const { return UIProbe::Read("Dialogs/ScreenBlocker/Blocker").active; }
  int claims() const { return ScreenBlocker::instance()->claimCount; }
  // The release and its frame matter as much as the press: without them the key would still be
  // down and a second Back in the same test would not be a new press.
  void Back() {
    d.input().PressBack();
    d.Step();
    d.input().ReleaseKey(engine::KeyCode::Escape);
    d.Step();
  }

  engine::testing::Driver d;
  std::vector<std::string> calls;
  // Makes a callback that notes its name and the answer it got, so calls shows who was called, in
  // what order, and whether with true (confirmed) or false (closed). The name is captured by value
  // because the callback outlives this call.
  std::function<void(bool)> Record(std::string name) {
    return [this, name](bool v) { calls.push_back(name + (v ? ":true" : ":false")); };
  }
};

TEST_F(Dialogs, TheTemplateGivesEveryKindItsPanelTextAndButtonsClosed) {
  const std::vector<Dialog*> kinds{ErrorDialog::instance(),   WaitingDialog::instance(), NoticeDialog::instance(),
                                   WarningDialog::instance(), LoadingDialog::instance(),
                                   ConfirmOrTerminateDialog::instance()};
  for (Dialog* dialog : kinds) {
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->opened());
    EXPECT_NE(dialog->dialogText.Get(), nullptr);
    EXPECT_NE(dialog->confirmButton.Get(), nullptr);
    EXPECT_NE(dialog->closeButton.Get(), nullptr);
    // Each dialog must also be found in the shared table under its own identifier.
    EXPECT_EQ(Dialog::dialogs()[dialog->dialogIdentifier].Get(), dialog);
  }
  EXPECT_FALSE(blockerUp());
  EXPECT_EQ(claims(), 0);
}

// The table of the dialogs' rules, each row a scene of one or two dialogs.
TEST_F(Dialogs, WaitingAndErrorOpenTogetherAndTheBlockerStaysUpUntilTheLastCloses) {
  WaitingDialog::instance()->Show("Processing", nullptr);
  WaitingDialog::instance()->Show("Processing", nullptr);  // shown twice: one claim
  ErrorDialog::instance()->Show("ISE", Record("error"));
  // Three Show calls but two open dialogs: the claim belongs to the open dialog, not to the call.
  EXPECT_EQ(claims(), 2);
  EXPECT_TRUE(blockerUp());
  EXPECT_EQ(UIProbe::Read("Dialogs/ErrorDialog/Content/Text").text, "ISE");
  EXPECT_TRUE(UIProbe::Read("Dialogs/WaitingDialog/Content").active);

  WaitingDialog::instance()->Close();
  EXPECT_FALSE(WaitingDialog::instance()->opened());
  EXPECT_TRUE(blockerUp());
  EXPECT_EQ(claims(), 1);
  WaitingDialog::instance()->Close();  // closed: nothing, no claim given back twice
  EXPECT_EQ(claims(), 1);

  EXPECT_TRUE(UIProbe::Read("Dialogs/ErrorDialog/Content/ConfirmButton").interactable);
  // Goes through the template's button, so it also proves that the button is connected to the
  // dialog's confirmation.
  EXPECT_TRUE(ErrorDialog::instance()->confirmButton.Get()->Click());
  EXPECT_EQ(calls, (std::vector<std::string>{"error:true"}));
  EXPECT_FALSE(blockerUp());
  EXPECT_EQ(claims(), 0);
}

TEST_F(Dialogs, OneBackKeyPressClosesEveryOpenDialogWithFalse) {
  int panelBacks = 0;
  // Stands in for a panel that listens to the same key, to show which of the two groups gets a
  // press.
  auto token = AndriodBackButtonDetector::OnAndriodPanelBackAction().Subscribe([&] { ++panelBacks; });
  ErrorDialog::instance()->Show("first", Record("error"));
  NoticeDialog::instance()->Show("second", Record("notice"));
  Back();
  EXPECT_EQ(calls, (std::vector<std::string>{"error:false", "notice:false"}));  // in the order they opened
  EXPECT_FALSE(ErrorDialog::instance()->opened());
  EXPECT_FALSE(NoticeDialog::instance()->opened());
  EXPECT_FALSE(blockerUp());
  EXPECT_EQ(panelBacks, 0) << "the dialogs took the key";
  // Closing a dialog takes its back action out of the event. If one were left behind, the panels
  // would not get the next press.
  EXPECT_TRUE(AndriodBackButtonDetector::OnAndriodDialogBackAction().empty());
  Back();
  EXPECT_EQ(panelBacks, 1) << "with no dialog open the panels get it";
  // The handler refers to the local panelBacks and the event is reached through a static call, so
  // it has to be removed before this test returns.
  AndriodBackButtonDetector::OnAndriodPanelBackAction().Unsubscribe(token);
}

TEST_F(Dialogs, ASecondShowReplacesTheCallbackWithoutCallingTheFirst) {
  ErrorDialog::instance()->Show("one", Record("first"));
  ErrorDialog::instance()->Show("two", Record("second"));
  EXPECT_EQ(UIProbe::Read("Dialogs/ErrorDialog/Content/Text").text, "two");
  ErrorDialog::instance()->Confirm();
  // The first callback is dropped silently: it gets neither true nor false.
  EXPECT_EQ(calls, (std::vector<std::string>{"second:true"}));
  ErrorDialog::instance()->Confirm();  // closed: no call
  EXPECT_EQ(calls.size(), 1u);
}

TEST_F(Dialogs, ACallbackThatShowsTheDialogAgainSeesItClosedAndItsNewCallbackDropped) {
  auto* dialog = NoticeDialog::instance();
  dialog->Show("first", [&](bool v) {
    EXPECT_TRUE(dialog->opened()) << "the callback runs while the dialog is open";
    calls.push_back(v ? "outer:true" : "outer:false");
    // The dialog is still open here, so this Show only swaps the text and the callback and takes
    // no second claim. Confirm then finishes closing and clears the callback just set, so "inner"
    // is not called and only the new text remains.
    dialog->Show("again", Record("inner"));
  });
  dialog->Confirm();
  EXPECT_FALSE(dialog->opened());
  EXPECT_EQ(UIProbe::Read("Dialogs/NoticeDialog/Content/Text").text, "again");
  EXPECT_EQ(dialog->confirmAction, nullptr);
  EXPECT_EQ(claims(), 0);
  EXPECT_EQ(calls, (std::vector<std::string>{"outer:true"}));
}

TEST_F(Dialogs, AMissingTextOrCallbackShowsWhatWasGivenAndNeverThrows) {
  auto* dialog = WarningDialog::instance();
  // An empty message and a null callback are both accepted, and confirming with no callback simply
  // closes the dialog.
  EXPECT_NO_THROW(dialog->Show("", nullptr));
  EXPECT_TRUE(dialog->opened());
  EXPECT_EQ(UIProbe::Read("Dialogs/WarningDialog/Content/Text").text, "");
  EXPECT_NO_THROW(dialog->Confirm());
  EXPECT_FALSE(dialog->opened());
  // A dialog without a text element ignores the message and still opens and closes.
  dialog->dialogText = nullptr;
  EXPECT_NO_THROW(dialog->Show("ignored", Record("warning")));
  EXPECT_TRUE(dialog->opened());
  dialog->Close();
  // Close answers false, where a confirmation answers true.
  EXPECT_EQ(calls, (std::vector<std::string>{"warning:false"}));
}

TEST_F(Dialogs, TheLoadingDialogShowsTheTranslationOrTheTermItself) {
  auto& table = Korvane::LocalizationTable::instance();
  // One language, so each term below has one translation in its list.
  table.Reset({"English"});
  table.SetTerm("Processing", {"Please wait"});
  table.SetTerm("Blank", {""});
  LoadingDialog::instance()->Show("Processing", nullptr);
  EXPECT_EQ(UIProbe::Read("Dialogs/LoadingDialog/Content/Text").text, "Please wait");
  // A translation that exists but is empty counts as missing, and the term itself is shown.
  LoadingDialog::instance()->Show("Blank", nullptr);
  EXPECT_EQ(UIProbe::Read("Dialogs/LoadingDialog/Content/Text").text, "Blank");
  LoadingDialog::instance()->Show("No such term", nullptr);
  EXPECT_EQ(UIProbe::Read("Dialogs/LoadingDialog/Content/Text").text, "No such term");
  // Three shows of the same dialog without a close in between still hold one claim.
  EXPECT_EQ(claims(), 1);
}

TEST_F(Dialogs, ASecondDialogOfAKindRemovesItselfAndTheNextTakesOverOnceTheFirstIsGone) {
  auto* first = ErrorDialog::instance();
  auto* second = engine::GameObject::Create("SecondError")->AddComponent<ErrorDialog>();
  d.Step();
  EXPECT_EQ(ErrorDialog::instance(), first);
  // The extra dialog removes only its component; its game object is still found by name.
  EXPECT_EQ(engine::GameObject::Find("SecondError")->GetComponent<ErrorDialog>(), nullptr);
  (void)second;
  // The place is freed by destroying the first one. The step lets the destruction take effect
  // before instance is read, and only then can a newcomer take over.
  engine::Object::Destroy(first);
  d.Step();
  EXPECT_EQ(ErrorDialog::instance(), nullptr);
  auto* third = engine::GameObject::Create("ThirdError")->AddComponent<ErrorDialog>();
  d.Step();
  EXPECT_EQ(ErrorDialog::instance(), third);
}

TEST_F(Dialogs, TwoDialogsOfOneIdentifierTheLaterReplacesAndDestroyingEitherRemovesTheEntry) {
  auto make = [](const char* name) {
    auto* object = engine::GameObject::Create(name);
    // Kept inactive until the identifier is set, because the dialog registers itself on waking and
    // would otherwise do so without it.
    object->SetActive(false);
    auto* dialog = object->AddComponent<Dialog>();
    dialog->dialogIdentifier = "Shared";
    object->SetActive(true);  // wakes with its identifier
    return dialog;
  };
  auto* a = make("A");
  EXPECT_EQ(Dialog::dialogs()["Shared"].Get(), a);
  auto* b = make("B");
  EXPECT_EQ(Dialog::dialogs()["Shared"].Get(), b);
  // The entry belongs to b by now, yet destroying a removes it: the removal goes by identifier,
  // not by which dialog holds the entry.
  engine::Object::Destroy(a);
  d.Step();
  EXPECT_EQ(Dialog::dialogs().count("Shared"), 0u);
}

TEST_F(Dialogs, AnOpenDialogThatIsDestroyedGivesBackItsClaimAndItsBackAction) {
  ErrorDialog::instance()->Show("x", Record("error"));
  WaitingDialog::instance()->Show("y", nullptr);
  engine::Object::Destroy(ErrorDialog::instance());
  d.Step();
  // Two dialogs were open, and the destroyed one gave back its own claim only, so the other still
  // holds the blocker.
  EXPECT_EQ(claims(), 1);
  EXPECT_EQ(AndriodBackButtonDetector::OnAndriodDialogBackAction().count(), 1u);
  Back();
  EXPECT_FALSE(blockerUp());
  // Destroying an open dialog is not a close: its callback gets no answer, and the later back key
  // does not reach it.
  EXPECT_TRUE(calls.empty());
}

TEST_F(Dialogs, WithoutABlockerTheDialogsOpenAndCloseWithoutCounting) {
  // Dialogs look for the blocker through its instance, so with none present opening, closing and
  // the callback still have to work.
  engine::Object::Destroy(ScreenBlocker::instance()->gameObject());
  d.Step();
  ASSERT_EQ(ScreenBlocker::instance(), nullptr);
  ErrorDialog::instance()->Show("x", Record("error"));
  EXPECT_TRUE(ErrorDialog::instance()->opened());
  ErrorDialog::instance()->Close();
  EXPECT_EQ(calls, (std::vector<std::string>{"error:false"}));
}

TEST_F(Dialogs, ADialogWithoutAPanelNeverOpensAndNeverHoldsTheBlocker) {
  auto* dialog = NoticeDialog::instance();
  dialog->content = nullptr;
  // Repeated so that a claim or back action taken on each failed Show would pile up and be seen
  // below.
  for (int i = 0; i < 3; ++i) EXPECT_NO_THROW(dialog->Show("no panel", Record("notice")));
  EXPECT_FALSE(dialog->opened());
  EXPECT_EQ(claims(), 0);
  EXPECT_FALSE(blockerUp());
  EXPECT_TRUE(AndriodBackButtonDetector::OnAndriodDialogBackAction().empty()) << "the back key stays the panels'";
}

TEST(ScreenBlockerCount, AnUnclaimWithoutAClaimLeavesTheCountAtZero) {
  engine::testing::Driver d;
  auto* blocker = engine::GameObject::Create("Blocker")->AddComponent<ScreenBlocker>();
  blocker->Unclaim();
  EXPECT_EQ(blocker->claimCount, 0);
  blocker->Claim();
  // One and not zero: the stray Unclaim did not push the count below zero, so the first real claim
  // still counts in full.
  EXPECT_EQ(blocker->claimCount, 1);
}

}  // namespace
}  // namespace dialogstest
