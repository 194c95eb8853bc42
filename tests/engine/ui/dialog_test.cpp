// The dialogs' answers and the widgets they are made of.

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/game_object.h"
#include "engine/testing/driver.h"
#include "engine/ui/ui.h"

namespace {

using KorvaneUI::ErrorDialog;
using KorvaneUI::NoticeDialog;

// Drives the dialogs by clicking their buttons and compares the answers their callbacks receive:
// true from the confirm button, false from the close button. A dialog goes from Show through one
// click to hidden, and further clicks do nothing until it is shown again. The callback of the
// latest Show is the one that answers, and it may call Show itself. Each test starts with a new
// world, one ErrorDialog and an empty list of answers.
class DialogTest : public ::testing::Test {
 protected:
  // Has to stay above dialog: members are initialised in this order, and the dialog's object is
  // created in the driver's world.
  engine::testing::Driver d;
  ErrorDialog* dialog = engine::GameObject::Create("ErrorDialog")->AddComponent<ErrorDialog>();
  std::vector<bool> answers;
  // The returned function holds a pointer to the fixture and appends to its answers.
  std::function<void(bool)> Record() {
    return [this](bool confirmed) { answers.push_back(confirmed); };
  }
};

TEST_F(DialogTest, EachButtonAnswersOnceAndHidesTheDialog) {
  struct Case {
    bool confirm;
  };
  for (const Case& c : {Case{true}, Case{false}}) {
    // Both rounds use the same dialog and list; without this the second would compare {true,
    // false} with {false}.
    answers.clear();
    dialog->Show("Check your connection", Record());
    EXPECT_TRUE(dialog->isShown());
    EXPECT_EQ(dialog->message(), "Check your connection");
    engine::Button* button = c.confirm ? dialog->confirmButton() : dialog->closeButton();
    EXPECT_TRUE(button->Click());
    EXPECT_FALSE(dialog->isShown());
    // A hidden dialog ignores both buttons.
    EXPECT_FALSE(dialog->confirmButton()->Click());
    EXPECT_FALSE(dialog->closeButton()->Click());
    // Three clicks were made, but only the one on the visible dialog may leave an answer.
    EXPECT_EQ(answers, std::vector<bool>{c.confirm});
  }
}

TEST_F(DialogTest, ShowingAgainReplacesTheTextAndTheCallback) {
  int first = 0;
  dialog->Show("one", [&](bool) { ++first; });
  dialog->Show("two", Record());
  EXPECT_EQ(dialog->message(), "two");
  dialog->confirmButton()->Click();
  EXPECT_EQ(first, 0);
  EXPECT_EQ(answers, std::vector<bool>{true});
}

TEST_F(DialogTest, ACallbackMayShowTheDialogAgain) {
  // The dialog must hide itself before it runs the callback. Hiding afterwards would close the
  // second message as soon as it was shown.
  dialog->Show("first", [&](bool) { dialog->Show("second", Record()); });
  dialog->closeButton()->Click();
  EXPECT_TRUE(dialog->isShown());
  EXPECT_EQ(dialog->message(), "second");
  dialog->closeButton()->Click();
  // The outer callback records nothing, so the one answer comes from the second message.
  EXPECT_EQ(answers, std::vector<bool>{false});
}

TEST_F(DialogTest, EachKindHasItsOwnInstanceForTheDialogsLife) {
  EXPECT_EQ(ErrorDialog::instance(), dialog);
  EXPECT_EQ(NoticeDialog::instance(), nullptr);
  auto* notice = engine::GameObject::Create("NoticeDialog")->AddComponent<NoticeDialog>();
  EXPECT_EQ(NoticeDialog::instance(), notice);
  EXPECT_EQ(ErrorDialog::instance(), dialog);
  engine::Object::Destroy(dialog->gameObject());
  // The instance is looked up after a full frame has followed Destroy.
  d.Step();
  EXPECT_EQ(ErrorDialog::instance(), nullptr);
}

TEST_F(DialogTest, SlidersClampAndButtonsAnswerOnlyWhenTheyCan) {
  auto* slider = engine::GameObject::Create("Slider")->AddComponent<engine::Slider>();
  // Values below 0 become 0, values above 1 become 1, and 0.25 passes unchanged.
  for (auto [in, out] : std::vector<std::pair<float, float>>{{-1, 0}, {0.25f, 0.25f}, {2, 1}}) {
    slider->SetValue(in);
    EXPECT_FLOAT_EQ(slider->value(), out) << in;
  }
  auto* button = engine::GameObject::Create("Button")->AddComponent<engine::Button>();
  int clicks = 0;
  button->onClick.Subscribe([&] { ++clicks; });
  // The two switches are turned off one at a time while the other is on, so each is shown to block
  // the click by itself. The one click that succeeds is the last.
  button->interactable = false;
  EXPECT_FALSE(button->Click());
  button->interactable = true;
  button->SetEnabled(false);
  EXPECT_FALSE(button->Click());
  button->SetEnabled(true);
  EXPECT_TRUE(button->Click());
  EXPECT_EQ(clicks, 1);
}

}  // namespace
